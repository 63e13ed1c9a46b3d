/*
 * Counts the pictures a download job is known to have and turns the job's figures into one bar
 * line. PictureTotals is fed in order: SetStated resets it with the album list's stated counts,
 * Listed raises an album's count as its pages are found, and ListingEnded fixes it; Known sums
 * what each album is believed to hold. ProgressBarText then draws a bar of kBarWidth characters,
 * with FormatBytes and FormatDuration for the sizes, rate and time left.
 */
#include "cli/ProgressBar.h"

#include "cli/CliText.h"

#include <algorithm>

namespace {

constexpr int kBarWidth = 20;

}  // namespace

void PictureTotals::SetStated(const QList<int>& counts) {
    albums_.clear();
    for (const int count : counts) {
        albums_.append(Album{count, 0, false});
    }
}

// Grows the list with default albums (stated -1) up to the 1-based position, so position 3 returns
// albums_[2]; callers pass only positions of 1 or more.
PictureTotals::Album& PictureTotals::At(int position) {
    while (albums_.size() < position) {
        albums_.append(Album{});  // an album the job added (failed pictures asked for again)
    }
    return albums_[position - 1];
}

void PictureTotals::Listed(int position, int albumListed) {
    if (position >= 1) {
        Album& album = At(position);
        // The listed count never goes down here; only ListingEnded may set a lower one.
        album.listed = std::max(album.listed, albumListed);
    }
}

void PictureTotals::ListingEnded(int position, int pictures) {
    if (position >= 1) {
        Album& album = At(position);
        album.listed = pictures;
        album.ended = true;
    }
}

int PictureTotals::Known() const {
    int total = 0;
    for (const Album& album : albums_) {
        // An album stated at 50 with 12 listed counts 50; once its listing ends with 48, it counts
        // 48. With no stated count (-1), the listed count is used.
        total += album.ended ? album.listed : std::max(album.listed, album.stated);
    }
    return total;
}

QString FormatBytes(double bytes) {
    const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    // Divides until below 1024 or at TB: 3500 becomes 3.4 KB, and sizes past 1024 TB stay in TB.
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return unit == 0
               ? QStringLiteral("%1 B").arg(static_cast<qint64>(bytes))
               : QStringLiteral("%1 %2").arg(bytes, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString FormatDuration(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    // 3723 s gives hours 1, minutes 2, rest "03" and prints "1:02:03"; under an hour the minutes
    // are not padded, so 725 s prints "12:05".
    const qint64 minutes = seconds / 60 % 60;
    const QString rest = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest);
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(rest);
}

QString ProgressBarText(const ProgressFigures& figures) {
    // Total is raised to ended so the bar never overfills. With 5 ended of 8, filled is 20*5/8 =
    // 12 '#' and 8 '.'; the product is taken in qint64.
    const int total = std::max(figures.total, figures.ended);
    const int filled =
        total > 0 ? static_cast<int>(static_cast<qint64>(kBarWidth) * figures.ended / total) : 0;
    QString text = QStringLiteral("[%1%2] %3/%4  %5  %6/s")
                       .arg(QString(filled, u'#'), QString(kBarWidth - filled, u'.'))
                       .arg(figures.ended)
                       .arg(total)
                       .arg(FormatBytes(static_cast<double>(figures.bytes)),
                            FormatBytes(figures.bytesPerSecond));
    if (figures.secondsLeft) {
        text += QStringLiteral("  ") + Cli::tr("%1 left").arg(FormatDuration(*figures.secondsLeft));
    }
    return text;
}
