#include "download/SavedPictures.h"

#include "net/FileSystem.h"

#include <QFileInfo>

namespace {

constexpr auto kFlushEvery = std::chrono::seconds(1);

}  // namespace

void SavedPictures::Add(int album, const QString& path,
                        const std::optional<ArchiveRecord>& record) {
    if (files_.isEmpty()) {
        firstWaiting_ = Clock::now();
    }
    files_.append({album, path});
    folders_[QFileInfo(path).absolutePath()].insert(album);
    if (record && archive_ != nullptr) {
        rows_.append(*record);
    }
}

std::optional<SavedPictures::Clock::time_point> SavedPictures::NextFlush() const {
    if (rows_.isEmpty()) {
        return std::nullopt;  // files alone wait for the next marker
    }
    return firstWaiting_ + kFlushEvery;
}

SavedPictures::Outcome SavedPictures::Flush() {
    Outcome outcome;
    QSet<QString> unsynced;
    for (const Waiting& file : files_) {
        QString error;
        if (!SyncToDisk(file.path, &error)) {
            unsynced.insert(file.path);
            outcome.failures.append(
                {file.album, file.path, QStringLiteral("cannot sync: ") + error});
        }
    }
    for (auto it = folders_.constBegin(); it != folders_.constEnd(); ++it) {
        QString error;
        if (!SyncToDisk(it.key(), &error)) {  // the names renamed into it
            for (const int album : it.value()) {
                outcome.failures.append({album, it.key(), QStringLiteral("cannot sync: ") + error});
            }
        }
    }
    files_.clear();
    folders_.clear();
    QList<ArchiveRecord> rows;
    rows.swap(rows_);
    // A row is committed only for a file that is on the disk.
    rows.removeIf([&](const ArchiveRecord& row) {
        if (!unsynced.contains(row.path)) {
            return false;
        }
        ++outcome.unrecorded;
        return true;
    });
    QString error;
    if (!rows.isEmpty() && archive_ != nullptr && !archive_->RecordAll(rows, error)) {
        outcome.unrecorded += static_cast<int>(rows.size());
        outcome.recordError = error;
    }
    return outcome;
}
