/*
 * Builds the JSON Lines output: one object per ended picture, one per finished album and one
 * summary, each on a single line ending in a newline. Every line goes through Line, which writes
 * the fields in the order listed, with "type" first. OutcomeName and EndName turn the enum values
 * into fixed lowercase words, and the summary gathers the job's failure lists into arrays of
 * objects.
 */
#include "cli/JsonLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>
#include <utility>

namespace {

// One object on one line, its fields in the order given ("type" first), which QJsonObject
// (sorted by name) would not keep.
QByteArray Line(std::initializer_list<std::pair<const char*, QJsonValue>> fields) {
    QByteArray line = "{";
    for (const auto& [name, value] : fields) {
        // A comma goes before every field but the first; until the first field the line holds only
        // "{".
        if (line.size() > 1) {
            line += ',';
        }
        // QJsonDocument takes only an array or an object, so each value is wrapped in a
        // one-element array and the brackets are cut off: the string a"b encodes as ["a\"b"],
        // leaving "a\"b" with its escapes. Names are written without escaping, so they must need
        // none.
        const QByteArray encoded = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        line += '"' + QByteArray(name) + "\":" + encoded.mid(1, encoded.size() - 2);
    }
    return line + "}\n";
}

QString EndName(ListingEnd end) {
    switch (end) {
        case ListingEnd::Complete:
            return QStringLiteral("complete");
        case ListingEnd::Stopped:
            return QStringLiteral("stopped");
        case ListingEnd::PageFailed:
            return QStringLiteral("page-failed");
        case ListingEnd::NeedsLogin:
            return QStringLiteral("needs-login");
    }
    // Reached only for a value outside the enum's cases, which then reads as complete.
    return QStringLiteral("complete");
}

QJsonObject PageObject(const PageFailure& failure) {
    return {{QStringLiteral("url"), failure.url}, {QStringLiteral("reason"), failure.reason}};
}

}  // namespace

QString OutcomeName(PictureOutcome outcome) {
    switch (outcome) {
        case PictureOutcome::Saved:
            return QStringLiteral("saved");
        case PictureOutcome::AlreadyOnDisk:
            return QStringLiteral("already");
        case PictureOutcome::AlreadyDownloaded:
            return QStringLiteral("skipped");
        case PictureOutcome::SkippedBySize:
            return QStringLiteral("filtered");
        case PictureOutcome::Failed:
            return QStringLiteral("failed");
        case PictureOutcome::Stopped:
            return QStringLiteral("stopped");
        case PictureOutcome::HandedOver:
            return QStringLiteral("handed-over");
        case PictureOutcome::Planned:
            return QStringLiteral("planned");
    }
    // Reached only for a value outside the enum's cases, which then reads as failed.
    return QStringLiteral("failed");
}

QByteArray PictureLine(const PictureEndedEvent& event) {
    QString reason = event.reason;
    // An empty reason is filled in only for these two outcomes; all other outcomes keep the
    // event's reason, even when it is empty.
    if (reason.isEmpty() && event.outcome == PictureOutcome::AlreadyDownloaded) {
        reason = QStringLiteral("in the download archive");
    } else if (reason.isEmpty() && event.outcome == PictureOutcome::AlreadyOnDisk) {
        reason = QStringLiteral("a file with the same bytes is there");
    }
    return Line({{"type", QStringLiteral("picture")},
                 {"album", event.albumName},
                 {"path", event.path},
                 {"address", event.address},
                 {"outcome", OutcomeName(event.outcome)},
                 {"bytes", event.bytes},
                 {"reason", reason}});
}

QByteArray AlbumLine(const AlbumFinishedEvent& event) {
    return Line({{"type", QStringLiteral("album")},
                 {"position", event.position},
                 {"album", event.name},
                 {"folder", event.folder},
                 {"pictures", event.pictures},
                 {"saved", event.saved},
                 {"failed", event.failed},
                 {"end", EndName(event.end)},
                 {"marked", event.marked}});
}

QByteArray SummaryLine(const JobResult& result, const ListingSummary& listing, int exitStatus) {
    QJsonArray failures;
    for (const PictureFailure& failure : result.failures) {
        failures.append(
            QJsonObject{{QStringLiteral("album"), failure.albumName},
                        {QStringLiteral("path"), failure.albumFolder + failure.fileName},
                        {QStringLiteral("address"), failure.address},
                        {QStringLiteral("reason"), failure.reason}});
    }
    QJsonArray files;
    for (const FileFailure& failure : result.fileFailures) {
        files.append(QJsonObject{{QStringLiteral("album"), failure.albumName},
                                 {QStringLiteral("path"), failure.path},
                                 {QStringLiteral("reason"), failure.reason}});
    }
    QJsonArray pages;
    // A failure of the album listing itself comes first, before the job's own page failures.
    if (listing.failure) {
        pages.append(PageObject(*listing.failure));
    }
    for (const PageFailure& failure : result.pageFailures) {
        pages.append(PageObject(failure));
    }
    QJsonArray logins;
    for (const LoginAlbum& album : result.loginAlbums) {
        logins.append(
            QJsonObject{{QStringLiteral("album"), album.name}, {QStringLiteral("url"), album.url}});
    }
    QJsonArray busy;
    for (const BusyAlbum& album : result.busyAlbums) {
        busy.append(QJsonObject{{QStringLiteral("album"), album.name},
                                {QStringLiteral("folder"), album.folder}});
    }
    // Some counts appear under other names: already is alreadyOnDisk, skipped is
    // alreadyDownloaded, filtered is skippedBySize and albumsAlreadyDownloaded is skippedByRule.
    // stopped is true when either the job or the listing stopped.
    return Line({
        {"type", QStringLiteral("summary")},
        {"exitStatus", exitStatus},
        {"albumsListed", listing.albums},
        {"albums", result.albums},
        {"pictures", result.listed},
        {"saved", result.saved},
        {"already", result.alreadyOnDisk},
        {"skipped", result.alreadyDownloaded},
        {"filtered", result.skippedBySize},
        {"failed", result.failed()},
        {"stopped", result.stopped || listing.stopped},
        {"stoppedPictures", result.stoppedPictures},
        {"handedOver", result.handedOver},
        {"albumsAlreadyDownloaded", result.skippedByRule},
        {"listsWritten", result.listsWritten},
        {"partialsKept", result.partialsKept},
        {"simulated", result.simulated},
        {"aria2Input", result.inputFile},
        {"archiveError", result.archiveError},
        {"unrecorded", result.unrecorded},
        {"failures", failures},
        {"fileFailures", files},
        {"pageFailures", pages},
        {"loginAlbums", logins},
        {"busyAlbums", busy},
    });
}
