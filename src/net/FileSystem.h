#pragma once
// The file-system calls the portable code has no form for: a rename that never replaces a file,
// and flushing files and folders to the disk. The one place with POSIX calls of this kind.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct RenameResult {
    bool ok = false;
    bool exists = false;  // a file is already under the new name (it is left as it is)
    QString error;        // the system's reason when not ok
};

// Renames `from` to `to` unless something is already under `to`.
RenameResult RenameNoReplace(const QString& from, const QString& to);
// Renames `from` to `to`, taking the place of a file already there.
RenameResult RenameReplacing(const QString& from, const QString& to);

// Writes the file's (or folder's) data and metadata to the disk; false with the reason.
bool SyncToDisk(const QString& path, QString* error = nullptr);

// Writes everything of the file systems the paths lie on to the disk, one call per file system
// (syncfs) rather than one per file; where that fails, each path of that file system is synced
// on its own. The paths that could not be synced, with the reasons.
QList<std::pair<QString, QString>> SyncAllToDisk(const QStringList& paths);

// Whether the two files hold the same bytes (false when either cannot be read).
bool SameBytes(const QString& first, const QString& second);
