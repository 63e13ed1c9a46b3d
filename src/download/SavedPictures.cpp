/*
 * Collects saved files and their archive rows on the job's thread and hands them in batches to a
 * worker thread, which syncs the files, hashes them and commits the rows. The two threads share
 * only the batch queue, the writing flag, the quit flag and the merged outcome, all guarded by the
 * mutex. Flush waits on the condition variable until the queue is empty and no batch is being
 * written.
 */
#include "download/SavedPictures.h"

#include "net/FileSystem.h"

#include <QFileInfo>

namespace {

// The time from the first file added to an empty batch to the flush time that NextFlush reports.
constexpr auto kFlushEvery = std::chrono::milliseconds(250);

}  // namespace

void SavedPictures::Outcome::Merge(const Outcome& other) {
    failures.append(other.failures);
    unrecorded += other.unrecorded;
    // The first archive error merged in is kept, and later ones are dropped.
    if (recordError.isEmpty()) {
        recordError = other.recordError;
    }
}

SavedPictures::SavedPictures(const QString& archivePath) : recording_(!archivePath.isEmpty()) {
    if (recording_) {
        archive_ = DownloadArchive::Open(archivePath, openError_);
    }
    worker_ = std::thread(&SavedPictures::Work, this);
}

SavedPictures::~SavedPictures() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the worker cannot miss it between its check and its wait; the
        // worker still writes every queued batch before it returns.
        quit_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void SavedPictures::Add(int album, const QString& path,
                        const std::optional<ArchiveRecord>& record) {
    if (waiting_.files.isEmpty()) {
        firstWaiting_ = Clock::now();
    }
    waiting_.files.append({album, path});
    waiting_.folders[QFileInfo(path).absolutePath()].insert(album);
    if (record && recording_) {
        waiting_.rows.append(*record);
    }
}

std::optional<SavedPictures::Clock::time_point> SavedPictures::NextFlush() const {
    if (waiting_.rows.isEmpty()) {
        return std::nullopt;  // files alone wait for the next marker
    }
    return firstWaiting_ + kFlushEvery;
}

void SavedPictures::FlushSoon() {
    if (waiting_.files.isEmpty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(waiting_));
    }
    // Reset after the move so the next Add starts a fresh batch and sets firstWaiting_ again.
    waiting_ = {};
    changed_.notify_all();
}

SavedPictures::Outcome SavedPictures::Flush() {
    FlushSoon();
    std::unique_lock lock(mutex_);
    // writing_ matters as well: the worker pops a batch before it writes it, so waiting for an
    // empty queue alone would return in the middle of a write.
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
    Outcome outcome;
    std::swap(outcome, finished_);
    return outcome;
}

SavedPictures::Outcome SavedPictures::TakeFinished() {
    std::lock_guard lock(mutex_);
    Outcome outcome;
    std::swap(outcome, finished_);
    return outcome;
}

void SavedPictures::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;  // quit, with nothing left to write
        }
        Batch batch = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // Unlocked during the write so FlushSoon and TakeFinished do not block on disk work.
        lock.unlock();
        const Outcome outcome = Write(batch);
        lock.lock();
        writing_ = false;
        finished_.Merge(outcome);
        changed_.notify_all();
    }
}

SavedPictures::Outcome SavedPictures::Write(Batch& batch) {
    Outcome outcome;
    // The files and the folders that hold their names, one sync per file system.
    QStringList paths;
    QHash<QString, int> albumOf;
    for (const Waiting& file : batch.files) {
        paths.append(file.path);
        albumOf.insert(file.path, file.album);
    }
    paths.append(batch.folders.keys());
    QSet<QString> unsynced;
    for (const auto& [path, reason] : SyncAllToDisk(paths)) {
        unsynced.insert(path);
        const QString why = QStringLiteral("cannot sync: ") + reason;
        // A failed path is either a file, reported with its own album, or a folder, reported once
        // for each album with files in it; a folder holding files of albums 3 and 5 gives two
        // failures.
        if (albumOf.contains(path)) {
            outcome.failures.append({albumOf.value(path), path, why});
        } else {
            for (const int album : batch.folders.value(path)) {
                outcome.failures.append({album, path, why});
            }
        }
    }
    // A row is committed only for a file that is on the disk, with the bytes it holds there.
    QList<ArchiveRecord> rows;
    for (ArchiveRecord& row : batch.rows) {
        if (!unsynced.contains(row.path)) {
            row.sha256 = FileSha256(row.path);
            if (!row.sha256.isEmpty()) {
                rows.append(row);
                continue;
            }
            outcome.failures.append(
                {albumOf.value(row.path), row.path, QStringLiteral("cannot read it back")});
        }
        // Reached only for a row whose file did not sync or could not be hashed.
        ++outcome.unrecorded;
    }
    if (rows.isEmpty()) {
        return outcome;
    }
    // Without an archive the open error is the reason given, and every row counts as unrecorded.
    QString error = openError_;
    if (!archive_ || !archive_->RecordAll(rows, error)) {
        outcome.unrecorded += static_cast<int>(rows.size());
        outcome.recordError = error;
    }
    return outcome;
}
