#include "download/SavedPictures.h"

#include "net/FileSystem.h"

#include <QFileInfo>

namespace {

constexpr auto kFlushEvery = std::chrono::seconds(1);

}  // namespace

void SavedPictures::Add(const QString& path, const std::optional<ArchiveRecord>& record) {
    if (files_.isEmpty()) {
        firstWaiting_ = Clock::now();
    }
    files_.append(path);
    folders_.insert(QFileInfo(path).absolutePath());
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
    for (const QString& file : files_) {
        QString error;
        if (!SyncToDisk(file, &error)) {
            unsynced.insert(file);
            if (outcome.error.isEmpty()) {
                outcome.error = QStringLiteral("cannot sync %1: %2").arg(file, error);
            }
        }
    }
    for (const QString& folder : folders_) {
        SyncToDisk(folder);  // the names renamed into it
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
    if (rows.isEmpty() || archive_ == nullptr) {
        return outcome;
    }
    QString error;
    if (!archive_->RecordAll(rows, error)) {
        outcome.unrecorded += static_cast<int>(rows.size());
        if (outcome.error.isEmpty()) {
            outcome.error = error;
        }
    }
    return outcome;
}
