/*
 * Turns a watched source's stored times, counts and state keys into the panel's cell texts; each
 * function reads only its arguments.
 */
#include "gui/SyncTexts.h"

#include <QDateTime>

QString SyncTimeText(qint64 secondsSinceEpoch, const QString& never) {
    // Zero or a negative time means it never happened, so the caller's placeholder is returned;
    // any other time is shown as local time to the minute.
    if (secondsSinceEpoch <= 0) {
        return never;
    }
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString NextCheckText(const WatchedSource& source, qint64 now) {
    // A check at or before now shows the due text; a later one shows its time.
    return source.nextCheck <= now ? QStringLiteral("到期")
                                   : SyncTimeText(source.nextCheck, QString());
}

QString BroughtText(const WatchedSource& source) {
    if (source.lastCheck <= 0) {
        return QString();
    }
    QString text;
    // Albums come first: with new albums both counts are shown, else only the pictures, else the
    // nothing-new text; failures are appended to any of them.
    if (source.newAlbums > 0) {
        text = QStringLiteral("%1个新相册，%2张图片").arg(source.newAlbums).arg(source.newPictures);
    } else if (source.newPictures > 0) {
        text = QStringLiteral("%1张新图片").arg(source.newPictures);
    } else {
        text = QStringLiteral("没有新图片");
    }
    if (source.failed > 0) {
        text += QStringLiteral("，%1张失败").arg(source.failed);
    }
    return text;
}

QString StateText(const QString& state) {
    static const QLatin1String kFailed("failed: ");
    if (state.isEmpty()) {
        return QStringLiteral("未同步");
    }
    if (state == QLatin1String("ok")) {
        return QStringLiteral("完成");
    }
    if (state == QLatin1String("stopped")) {
        return QStringLiteral("已停止");
    }
    if (state == QLatin1String("listing failed")) {
        return QStringLiteral("获取列表失败");
    }
    if (state == QLatin1String("needs a login")) {
        return QStringLiteral("需要登录");
    }
    if (state == QLatin1String("incomplete")) {
        return QStringLiteral("未完成");
    }
    // Other failure states keep the reason after the prefix; a state not listed here is shown as
    // stored.
    if (state.startsWith(kFailed)) {
        return QStringLiteral("出错：") + state.mid(kFailed.size());
    }
    return state;
}
