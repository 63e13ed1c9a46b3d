#pragma once
// Pictures saved since the last flush, and the archive rows that record them. A picture's bytes
// reach the disk before its row is committed: a flush syncs the files renamed into place since
// the last one and their album folders, then commits their rows in one transaction. The job
// flushes at most about a second apart while rows wait, before it writes an album's marker, and
// at its end. Used on the job's thread.

#include "download/DownloadArchive.h"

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

    // A file now whole under its name, with the row that records it (with an archive).
    void Add(const QString& path, const std::optional<ArchiveRecord>& record);
    // When rows wait: the time of the next flush.
    std::optional<Clock::time_point> NextFlush() const;

    struct Outcome {
        int unrecorded = 0;  // rows not committed (a file that did not sync, the archive failed)
        QString error;       // the first reason
    };
    // Syncs the waiting files and their folders, then commits the waiting rows.
    Outcome Flush();

private:
    DownloadArchive* archive_;
    QList<QString> files_;
    QSet<QString> folders_;
    QList<ArchiveRecord> rows_;
    Clock::time_point firstWaiting_{};
};
