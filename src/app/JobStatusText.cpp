/*
 * Builds the window's status texts from listing summaries, page failures and download job results
 * and events. The free functions keep no state; DownloadStatusText keeps anyEnded_ and the last
 * JobProgress between the events of one job, and JobStarted resets both, so it has to come before
 * that job's other events. Until the first picture ends, the second line follows the listing;
 * after that it shows pictures ended of those listed.
 */
#include "app/JobStatusText.h"

#include "sources/SourceKinds.h"

QString DescribePageFailure(const PageFailure& failure) {
    QString what;
    // Known error kinds get a fixed phrase, HttpStatus adds the status code, and any other kind
    // falls back to failure.reason.
    switch (failure.kind) {
        case FetchError::Refused:
            what = QStringLiteral("连接被拒绝");
            break;
        case FetchError::Unreachable:
            what = QStringLiteral("无法连接");
            break;
        case FetchError::HostNotFound:
            what = QStringLiteral("找不到服务器");
            break;
        case FetchError::Tls:
            what = QStringLiteral("安全连接失败");
            break;
        case FetchError::Untrusted:
            what = QStringLiteral("证书不受信任");
            break;
        case FetchError::TimedOut:
            what = QStringLiteral("连接超时");
            break;
        case FetchError::Reset:
            what = QStringLiteral("连接中断");
            break;
        case FetchError::HttpStatus:
            what = QStringLiteral("服务器返回 %1").arg(failure.status);
            break;
        case FetchError::TooLarge:
            what = QStringLiteral("页面过大");
            break;
        default:
            what = failure.reason;
            break;
    }
    // A proxy failure names the proxy instead of the host; with neither, the phrase stands alone,
    // otherwise the host and phrase are joined by one space.
    if (!failure.proxy.isEmpty()) {
        return QStringLiteral("代理服务器 %1 %2").arg(failure.proxy, what);
    }
    const QString host = failure.Host();
    return host.isEmpty() ? what : host + QStringLiteral(" ") + what;
}

StatusLines ListingStartedText() {
    // The second line is an empty string here, while the finished texts leave it as nullopt.
    return {QStringLiteral("正在获取相册列表，请稍等..."), QString()};
}

StatusLines ListingFinishedText(const ListingSummary& summary) {
    // Checked in this order: an unsupported kind wins over a refusal, a refusal over a page
    // failure; the failure text still carries the albums listed before it.
    if (summary.unsupportedKind >= 0) {
        return {QStringLiteral("暂不支持获取%1的相册")
                    .arg(SourceKinds().value(summary.unsupportedKind).displayText),
                std::nullopt};
    }
    if (summary.refused) {
        return {QStringLiteral("未获取相册列表：地址无法识别"), std::nullopt};
    }
    if (summary.failure) {
        return {QStringLiteral("获取相册列表失败（%1），共%2个")
                    .arg(DescribePageFailure(*summary.failure), QString::number(summary.albums)),
                std::nullopt};
    }
    return {QStringLiteral("获取相册列表完成，共%1个").arg(summary.albums), std::nullopt};
}

QString ListingGroupText(const ListingSummary& summary) {
    return QStringLiteral("相册列表(共%1个)").arg(summary.albums);
}

StatusLines DownloadStatusText::JobStarted() {
    anyEnded_ = false;
    last_ = {};
    return {};
}

StatusLines DownloadStatusText::AlbumStarted(const AlbumStartedEvent& event) {
    StatusLines lines;
    // Position and total of the albums, e.g. 2 and 5 for the second of five.
    lines.line1 = QStringLiteral("正在下载第%1/%2个图集").arg(event.position).arg(event.albums);
    if (!anyEnded_) {
        lines.line2 = QStringLiteral("......");
    }
    return lines;
}

StatusLines DownloadStatusText::PictureListed(const PictureListedEvent& event) {
    // last_ is updated even when no text is returned, so a later Progress counts the pictures
    // listed meanwhile.
    last_ = event.job;
    if (anyEnded_) {
        return {};
    }
    return {std::nullopt, QStringLiteral("已获取到%1张图片信息").arg(event.albumListed)};
}

StatusLines DownloadStatusText::AlbumListed(const AlbumListedEvent& event) {
    // No text after the first ended picture, for a list-only job, or for an album with no
    // pictures.
    if (anyEnded_ || event.listOnly || event.pictures == 0) {
        return {};
    }
    return {std::nullopt, QStringLiteral("已开始下载图片")};
}

StatusLines DownloadStatusText::PictureEnded(const PictureEndedEvent& event) {
    // Once set, anyEnded_ stays true until the next JobStarted.
    anyEnded_ = true;
    last_ = event.job;
    return {std::nullopt, Progress()};
}

StatusLines DownloadStatusText::AlbumFinished(const AlbumFinishedEvent&) {
    // The album's end shows the count once more, as its last picture did.
    return anyEnded_ ? StatusLines{std::nullopt, Progress()} : StatusLines{};
}

StatusLines DownloadStatusText::JobFinished(const JobResult& result) {
    StatusLines lines;
    // First line by precedence: stopped, then the first page failure, then albums needing a login,
    // else done.
    if (result.stopped) {
        lines.line1 = QStringLiteral("已停止下载");
    } else if (!result.pageFailures.isEmpty()) {
        lines.line1 = QStringLiteral("下载完毕，有页面获取失败（%1）")
                          .arg(DescribePageFailure(result.pageFailures.first()));
    } else if (!result.loginAlbums.isEmpty()) {
        lines.line1 = QStringLiteral("下载未完成：%1个相册需要登录").arg(result.loginAlbums.size());
    } else {
        lines.line1 = QStringLiteral("下载完毕");
    }
    lines.line2 = JobNotes(result).join(QStringLiteral("，"));
    return lines;
}

QStringList JobNotes(const JobResult& result) {
    QStringList notes;
    // The first note is one of three: a stopped job, a list-only job without an input file, or a
    // saved count; a job that listed pictures but saved none gets no saved note.
    if (result.stopped) {
        notes << QStringLiteral("已保存%1张图片，%2张未下载")
                     .arg(result.saved)
                     .arg(result.stoppedPictures);
    } else if (result.listOnly && result.inputFile.isEmpty()) {
        notes << QStringLiteral("已生成%1个下载列表").arg(result.listsWritten);
    } else if (result.saved > 0 || result.listed == 0) {
        notes << QStringLiteral("已保存%1张图片").arg(result.saved);
    }
    if (!result.failures.isEmpty()) {
        // Counts with result.failed(), not the size of the failures list.
        notes << QStringLiteral("有%1张图片下载失败").arg(result.failed());
    }
    for (const FileFailure& failure : result.fileFailures) {
        notes << QStringLiteral("文件无法写入：%1（%2）").arg(failure.path, failure.reason);
    }
    for (const LoginAlbum& album : result.loginAlbums) {
        notes << QStringLiteral("相册“%1”需要登录后才能下载，未下载").arg(album.name);
    }
    if (!result.busyAlbums.isEmpty()) {
        notes << QStringLiteral("%1个图集的文件夹正被其他下载使用，已跳过")
                     .arg(result.busyAlbums.size());
    }
    if (result.skippedByRule > 0) {
        notes << QStringLiteral("%1个图集此前已下载过，未再下载").arg(result.skippedByRule);
    }
    if (result.alreadyDownloaded > 0) {
        notes << QStringLiteral("%1张图片已下载过，未再下载").arg(result.alreadyDownloaded);
    }
    if (result.alreadyOnDisk > 0) {
        notes << QStringLiteral("%1张图片已在文件夹中，未再保存").arg(result.alreadyOnDisk);
    }
    if (result.skippedBySize > 0) {
        notes << QStringLiteral("%1张图片因大小限制未保存").arg(result.skippedBySize);
    }
    if (result.handedOver > 0) {
        notes << QStringLiteral("%1张图片已交给 aria2 下载").arg(result.handedOver);
    }
    if (!result.archiveError.isEmpty()) {
        notes << QStringLiteral("下载记录写入失败（%1张图片未记录）").arg(result.unrecorded);
    }
    return notes;
}

QString LoginQuestionText() {
    return QStringLiteral("为非公开相册,是否进行验证？\n\n验证成功后请手动关闭验证框");
}

QString DownloadStatusText::Progress() const {
    // Ended and listed come from the last event's job progress, e.g. 3 and 10 give 3/10.
    return QStringLiteral("已下载%1/%2......").arg(last_.ended).arg(last_.listed);
}
