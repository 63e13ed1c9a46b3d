/*
 * Keeps the folder-owner records in a SQLite table that is opened lazily on first use. TryClaim
 * and OwnerOf both go through Open, which after one failure marks the records unusable, so later
 * calls treat every folder as free and do not retry. A writable open creates the table and, for a
 * new file, imports the older text records in the same immediate transaction. A claim does
 * insert-or-ignore and then reads the owner back, so the first album recorded for a key keeps it.
 */
#include "download/FolderOwners.h"

#include "download/SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Statements wait up to 10 s for another process's lock instead of failing at once.
constexpr int kBusyWaitMs = 10000;
// At most 64 MiB of the text file is read; lines beyond that are not taken over.
constexpr qint64 kLongestTextRecords = 64 * 1024 * 1024;

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS owners (folder TEXT PRIMARY KEY NOT NULL, owner TEXT NOT NULL) "
    "WITHOUT ROWID";

// The records of the earlier text file: one per line, the folder's key and its owner, both
// percent-encoded, a tab between.
void TakeOverTextRecords(sqlite3* db, const QString& textFile) {
    QFile file(textFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    for (const QByteArray& line : file.read(kLongestTextRecords).split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // Lines without a tab, or with an empty key, are skipped; a duplicate key keeps its first
        // owner.
        if (tab > 0) {
            Statement insert(db, "INSERT OR IGNORE INTO owners (folder, owner) VALUES (?1, ?2)");
            insert.Bind(1, QUrl::fromPercentEncoding(line.left(tab)))
                .Bind(2, QUrl::fromPercentEncoding(line.mid(tab + 1)))
                .Step();
        }
    }
}

}  // namespace

QString FolderKey(const QString& folder) {
    // cleanPath drops a trailing "/", so "/Save/Album/" becomes the key "/save/album".
    QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return key.toCaseFolded();
}

FolderOwners::~FolderOwners() {
    sqlite3_close(db_);
}

bool FolderOwners::Open() {
    // Returns the cached outcome: an open handle gives true, an earlier failure gives false with
    // no retry.
    if (db_ != nullptr || unusable_) {
        return db_ != nullptr;
    }
    if (readOnly_) {
        // Read-only never creates the file, so a missing file leaves the records unusable.
        if (!QFileInfo::exists(file_) ||
            sqlite3_open_v2(QFile::encodeName(file_).constData(), &db_, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            unusable_ = true;  // no records: every folder counts as free
            return false;
        }
        sqlite3_busy_timeout(db_, kBusyWaitMs);
        return true;
    }
    QDir().mkpath(QFileInfo(file_).absolutePath());
    // Tested before opening, because SQLITE_OPEN_CREATE would make the file.
    const bool existed = QFileInfo::exists(file_);
    if (sqlite3_open_v2(QFile::encodeName(file_).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        unusable_ = true;
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    // Made and filled under the write lock, so another process sees it whole.
    bool ok = Execute(db_, "BEGIN IMMEDIATE") && Execute(db_, kCreate);
    if (ok && !existed) {
        // "folders.db" gives "folders.txt"; an empty base falls back to the whole record file
        // name.
        const QString base = file_.section(QLatin1Char('.'), 0, -2);
        TakeOverTextRecords(db_, (base.isEmpty() ? file_ : base) + QStringLiteral(".txt"));
    }
    ok = ok && Execute(db_, "COMMIT");
    if (!ok) {
        Execute(db_, "ROLLBACK");
        sqlite3_close(db_);
        db_ = nullptr;
        unusable_ = true;  // not a records file: every folder counts as free
        return false;
    }
    // Set after the commit; their results are not checked and do not change Open's result.
    Execute(db_, "PRAGMA journal_mode = WAL");
    Execute(db_, "PRAGMA synchronous = NORMAL");
    return true;
}

bool FolderOwners::TryClaim(const QString& folder, const QString& album) {
    if (!Open()) {
        // Unusable records mean every claim succeeds.
        return true;
    }
    if (!readOnly_) {
        Statement insert(db_, "INSERT OR IGNORE INTO owners (folder, owner) VALUES (?1, ?2)");
        insert.Bind(1, FolderKey(folder)).Bind(2, album).Step();
    }
    // Reading the owner back catches an album, of this or another process, that recorded the key
    // first; no row means free.
    const QString owner = OwnerOf(folder);
    return owner.isEmpty() || owner == album;
}

QString FolderOwners::OwnerOf(const QString& folder) {
    if (!Open()) {
        return {};
    }
    Statement select(db_, "SELECT owner FROM owners WHERE folder = ?1");
    if (!select.ok() || select.Bind(1, FolderKey(folder)).Step() != SQLITE_ROW) {
        return {};
    }
    return select.Text(0);
}
