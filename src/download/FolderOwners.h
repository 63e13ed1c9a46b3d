#pragma once
// Which album owns which album folder, across jobs and processes. Kept outside the save folders
// (a SQLite file in the per-user data folder), keyed by the folder's absolute path with letter
// case ignored, so nothing new appears among the pictures and save trees copied to a file system
// that ignores case stay apart. A claim costs one indexed lookup, however many folders were made
// before.

#include <QString>

struct sqlite3;

class FolderOwners {
public:
    // The record file; made on the first claim. Records of the earlier text file beside it
    // ("album-folders.txt") are taken over when the file is made.
    // readOnly: the records are read where they exist, and nothing is made or claimed.
    explicit FolderOwners(const QString& recordFile, bool readOnly = false)
        : file_(recordFile), readOnly_(readOnly) {}
    ~FolderOwners();
    FolderOwners(const FolderOwners&) = delete;
    FolderOwners& operator=(const FolderOwners&) = delete;

    // Makes the album the folder's owner unless another album owns it already; true when the
    // album owns it now (read-only: when no other album owns it). A folder without a record is free
    // (as folders made before the records are); so is every folder while the records cannot be
    // used.
    bool TryClaim(const QString& folder, const QString& album);
    // The folder's owner, or an empty text.
    QString OwnerOf(const QString& folder);

private:
    bool Open();

    QString file_;
    bool readOnly_;
    sqlite3* db_ = nullptr;
    bool unusable_ = false;
};

// The key of a folder in the records: its absolute path without the final "/", case-folded.
QString FolderKey(const QString& folder);
