#pragma once
// Pictures saved since the last flush, and the archive rows that record them. A picture's bytes
// reach the disk before its row is committed and before its album's marker is written: a flush
// syncs the files renamed into place since the last one and their album folders, then commits
// their rows in one transaction. The job flushes at most about a second apart while rows wait,
// before it writes an album's marker, and at its end. A file that does not reach the disk is
// told with its album, which then counts as not whole. Used on the job's thread.

#include "download/DownloadArchive.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

class SavedPictures {
public:
    using Clock = std::chrono::steady_clock;

    // archive may be null: then only the files are synced (before markers).
    explicit SavedPictures(DownloadArchive* archive) : archive_(archive) {}

    // A file of the album (its number in the job) now whole under its name, with the row that
    // records it (with an archive).
    void Add(int album, const QString& path, const std::optional<ArchiveRecord>& record);
    // When rows wait: the time of the next flush.
    std::optional<Clock::time_point> NextFlush() const;

    // A file or folder that could not be synced: its album is not known to be whole.
    struct SyncFailure {
        int album = 0;
        QString path;
        QString reason;
    };
    struct Outcome {
        QList<SyncFailure> failures;
        int unrecorded = 0;   // rows not committed (their file did not sync, the archive failed)
        QString recordError;  // why the archive failed to commit them
    };
    // Syncs the waiting files and their folders, then commits the rows of the files synced.
    Outcome Flush();

private:
    struct Waiting {
        int album = 0;
        QString path;
    };

    DownloadArchive* archive_;
    QList<Waiting> files_;
    QHash<QString, QSet<int>> folders_;  // folder -> albums with files waiting in it
    QList<ArchiveRecord> rows_;
    Clock::time_point firstWaiting_{};
};
