#pragma once
// Pictures saved since the last flush, and the archive rows that record them. A picture's bytes
// reach the disk before its row is committed and before its album's marker is written: a flush
// reads each file's SHA-256, syncs the files renamed into place since the last flush and the
// folders that hold their names (one sync per file system), then commits their rows in one
// transaction. Flushes run on a thread of their own, so the job goes on scheduling while the
// disk works: the job starts one at most about a second after a row began to wait, and waits for
// one before it writes an album's marker and at its end. A file that does not reach the disk is
// told with its album, which then counts as not whole.

#include "download/DownloadArchive.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SavedPictures {
public:
    using Clock = std::chrono::steady_clock;

    // archivePath empty: no rows, the files are only synced (before markers). The archive is
    // opened anew for the flushing thread.
    explicit SavedPictures(const QString& archivePath);
    ~SavedPictures();  // ends after the flush on its way
    SavedPictures(const SavedPictures&) = delete;
    SavedPictures& operator=(const SavedPictures&) = delete;

    // The archive could not be opened for the flushing thread (why), or empty.
    const QString& openError() const { return openError_; }

    // A file of the album (its number in the job) now whole under its name, with the row that
    // records it when an archive is used (its SHA-256 is read when it is flushed).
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
        void Merge(const Outcome& other);
    };
    // Hands what waits to the flushing thread and goes on.
    void FlushSoon();
    // Flushes what waits and waits until every flush handed over has ended; what they found.
    Outcome Flush();
    // What the flushes that have ended since the last call found (without waiting).
    Outcome TakeFinished();

private:
    struct Waiting {
        int album = 0;
        QString path;
    };
    struct Batch {
        QList<Waiting> files;
        QHash<QString, QSet<int>> folders;  // folder -> albums with files waiting in it
        QList<ArchiveRecord> rows;
    };
    void Work();
    Outcome Write(Batch& batch);

    const bool recording_;
    QString openError_;
    std::unique_ptr<DownloadArchive> archive_;  // the flushing thread's connection

    Batch waiting_;  // the job's thread only
    Clock::time_point firstWaiting_{};

    std::mutex mutex_;  // guards the members below
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    bool writing_ = false;
    bool quit_ = false;
    Outcome finished_;
    std::thread worker_;  // last: starts once the members above exist
};
