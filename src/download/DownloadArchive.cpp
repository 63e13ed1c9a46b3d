/*
 * Opens the archive's SQLite file in one of three modes, checks its header, and lays out the
 * picture and collection tables inside a write transaction before switching the connection to WAL.
 * Every open goes through OpenFile, then ReadHeader, reached through CheckReadable for reading or
 * Prepare otherwise. The other methods each run one statement over the picture rows and report a
 * failure through the connection's latest message. Batch writes run under BEGIN IMMEDIATE so that
 * all of their rows land or none do.
 */
#include "download/DownloadArchive.h"

#include "download/SqliteStatement.h"
#include "sources/PictureListers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// "QRVX": marks the database as this program's, so another program's is never taken for one.
constexpr int kApplicationId = 0x51525658;
// The SQL text in kCreate cannot use the constant, so it repeats the number as a literal; this
// assertion keeps the two in step, and ReadHeader compares the stored id with kApplicationId.
static_assert(kApplicationId == 1364350552, "the number written by kCreate");
// Passed to sqlite3_busy_timeout, so a statement that meets another process's lock waits up to ten
// seconds before failing with SQLITE_BUSY.
constexpr int kBusyWaitMs = 10000;

// Runs a statement that returns one number and reads its first column. It returns nullopt when
// preparing fails or no row comes back, which is how ReadHeader notices a file that is no
// database.
std::optional<qint64> Pragma(sqlite3* db, const char* sql) {
    Statement statement(db, sql);
    if (!statement.ok() || statement.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return statement.Number(0);
}

// Layout 1 is the picture table keyed by (service, address), an index for per-album lookups, then
// the header numbers. Prepare executes this only when ReadHeader found an empty database, inside
// its transaction.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS pictures ("
    " service TEXT NOT NULL,"
    " address TEXT NOT NULL,"
    " album_key TEXT NOT NULL,"
    " album_name TEXT NOT NULL,"
    " picture_id TEXT NOT NULL,"
    " path TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " sha256 TEXT NOT NULL,"
    " saved_at INTEGER NOT NULL,"
    " PRIMARY KEY (service, address));"
    "CREATE INDEX IF NOT EXISTS pictures_by_album ON pictures (service, album_key);"
    "PRAGMA application_id = 1364350552;"  // kApplicationId
    "PRAGMA user_version = 1;";

// Layout 2 adds the collection: the watched sources, and what each sync learnt per album (its
// stated count, whether it was whole) and the addresses it listed. A layout-1 archive gets them
// in place, its rows untouched.
constexpr const char* kCreateCollection =
    "CREATE TABLE IF NOT EXISTS sources ("
    " id INTEGER PRIMARY KEY,"
    " address TEXT NOT NULL UNIQUE,"
    " service TEXT NOT NULL,"
    " save_folder TEXT NOT NULL,"
    " options TEXT NOT NULL,"
    " added_at INTEGER NOT NULL,"
    " last_check INTEGER NOT NULL DEFAULT 0,"
    " next_check INTEGER NOT NULL DEFAULT 0,"
    " interval INTEGER NOT NULL,"
    " min_interval INTEGER NOT NULL,"
    " max_interval INTEGER NOT NULL,"
    " new_albums INTEGER NOT NULL DEFAULT 0,"
    " new_pictures INTEGER NOT NULL DEFAULT 0,"
    " failed INTEGER NOT NULL DEFAULT 0,"
    " state TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS source_albums ("
    " source_id INTEGER NOT NULL,"
    " album_key TEXT NOT NULL,"
    " album_name TEXT NOT NULL,"
    " stated_count INTEGER NOT NULL,"
    " whole INTEGER NOT NULL,"
    " synced_at INTEGER NOT NULL,"
    " PRIMARY KEY (source_id, album_key)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS source_pictures ("
    " source_id INTEGER NOT NULL,"
    " album_key TEXT NOT NULL,"
    " position INTEGER NOT NULL,"
    " address TEXT NOT NULL,"
    " PRIMARY KEY (source_id, album_key, position)) WITHOUT ROWID;"
    "PRAGMA user_version = 2;";

// The journal mode the connection has after asking for WAL; several processes opening a new
// archive at once may each find the file busy for a moment.
bool SwitchToWal(sqlite3* db) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        Statement statement(db, "PRAGMA journal_mode = WAL");
        if (statement.ok() && statement.Step() == SQLITE_ROW &&
            statement.Text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        sqlite3_sleep(20);
    }
    return false;
}

}  // namespace

// Create mode: a missing file and its folder are made, and an empty database is then laid out by
// Prepare.
std::unique_ptr<DownloadArchive> DownloadArchive::Open(const QString& path, QString& error) {
    return OpenFile(path, Access::Create, error);
}

// Existing mode opens read-write but refuses a missing file; an existing empty database is still
// laid out by Prepare.
std::unique_ptr<DownloadArchive> DownloadArchive::OpenExisting(const QString& path,
                                                               QString& error) {
    return OpenFile(path, Access::Existing, error);
}

// Read mode opens with SQLITE_OPEN_READONLY and runs only CheckReadable, so no transaction, layout
// or journal-mode change is attempted.
std::unique_ptr<DownloadArchive> DownloadArchive::OpenForReading(const QString& path,
                                                                 QString& error) {
    return OpenFile(path, Access::Read, error);
}

std::unique_ptr<DownloadArchive> DownloadArchive::OpenFile(const QString& path, Access access,
                                                           QString& error) {
    const bool create = access == Access::Create;
    const QFileInfo info(path);
    // A folder or other non-file at the path is refused before SQLite sees it.
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("not a file");
        return nullptr;
    }
    if (!info.exists()) {
        if (!create) {
            error = QStringLiteral("no such file");
            return nullptr;
        }
        // mkpath also succeeds when the folder exists already; SQLite's create flag makes only the
        // file, not its folders.
        if (!QDir().mkpath(info.absolutePath())) {
            error = QStringLiteral("cannot create its folder");
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    const int flags = access == Access::Read
                          ? SQLITE_OPEN_READONLY
                          : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // sqlite3_open_v2 can hand back a connection even on failure, so its message is read before
    // closing; closing a null handle does nothing.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        sqlite3_close(db);
        return nullptr;
    }
    // The archive owns the connection from here on, so each later nullptr return closes it through
    // the destructor.
    std::unique_ptr<DownloadArchive> archive(new DownloadArchive(db));
    // Set before Prepare so that its BEGIN IMMEDIATE waits for another process's write instead of
    // failing at once.
    sqlite3_busy_timeout(db, kBusyWaitMs);
    if (!(access == Access::Read ? archive->CheckReadable(error) : archive->Prepare(error))) {
        return nullptr;
    }
    return archive;
}

// What the file's header says: an empty database (nullopt), or whether it is this program's
// archive in a layout it reads (with the reason when not). Reading the header is where a file
// that is no database shows.
std::optional<bool> DownloadArchive::ReadHeader(QString& error, qint64* layout) const {
    // All three numbers are read first; if any cannot be read, the file is no database SQLite can
    // use, and LastError gives the reason.
    const std::optional<qint64> id = Pragma(db_, "PRAGMA application_id");
    const std::optional<qint64> version = Pragma(db_, "PRAGMA user_version");
    const std::optional<qint64> tables = Pragma(db_, "SELECT count(*) FROM sqlite_master");
    if (!id || !version || !tables) {
        error = QStringLiteral("not a download archive (%1)").arg(LastError());
    } else if (*tables == 0 && *id == 0 && *version == 0) {
        return std::nullopt;
    } else if (*id != kApplicationId) {
        error = QStringLiteral("not a download archive of this program");
    } else if (*version > kArchiveSchemaVersion) {
        error = QStringLiteral(
                    "made by a newer version of this program (layout %1; this version reads up "
                    "to %2): use the newer version, or another archive file")
                    .arg(*version)
                    .arg(kArchiveSchemaVersion);
    }
    // The layout is handed out whenever the version could be read, even when the file is refused.
    if (layout != nullptr && version) {
        *layout = *version;
    }
    return error.isEmpty();
}

// For a file that is only read: an empty one holds no archive.
bool DownloadArchive::CheckReadable(QString& error) {
    // Here an empty file (nullopt) is itself a failure, since a read-only connection cannot lay it
    // out.
    const std::optional<bool> archive = ReadHeader(error);
    if (!archive) {
        error = QStringLiteral("not a download archive (empty)");
        return false;
    }
    return *archive;
}

// Checks that the file is this program's archive (or empty, then lays it out) under the write
// lock, so that a process opening the archive while another creates it sees it whole.
bool DownloadArchive::Prepare(QString& error) {
    // The write lock is taken before the header is read, so two processes cannot both find the
    // file empty and both lay it out. The second waits out the first's transaction and then sees
    // its tables.
    if (!Execute(db_, "BEGIN IMMEDIATE")) {
        error = QStringLiteral("not a download archive (%1)").arg(LastError());
        return false;
    }
    qint64 layout = 0;
    const std::optional<bool> archive = ReadHeader(error, &layout);
    // An empty file gets both layouts. A refused file is left alone with its reason already set.
    // An archive at layout 2 or above needs nothing, and a layout-1 archive gets only
    // kCreateCollection, which raises user_version to 2.
    const bool laidOut =
        archive ? !*archive || layout >= kArchiveSchemaVersion || Execute(db_, kCreateCollection)
                : Execute(db_, kCreate) && Execute(db_, kCreateCollection);
    // A refused header already holds its reason, so only a failed CREATE takes the connection's
    // message.
    if (error.isEmpty() && !laidOut) {
        error = LastError();
    }
    // Any error, or a COMMIT that fails, rolls the whole step back, so a half laid-out file is not
    // left behind.
    if (!error.isEmpty() || !Execute(db_, "COMMIT")) {
        if (error.isEmpty()) {
            error = LastError();
        }
        Execute(db_, "ROLLBACK");
        return false;
    }
    // The switch runs after COMMIT because SQLite does not change the journal mode while a
    // transaction is open. Synchronous NORMAL in WAL mode keeps committed data across a process
    // crash but not necessarily across a power loss.
    if (!SwitchToWal(db_) || !Execute(db_, "PRAGMA synchronous = NORMAL")) {
        error = QStringLiteral("cannot use it in WAL mode (%1)").arg(LastError());
        return false;
    }
    return true;
}

DownloadArchive::DownloadArchive(sqlite3* db) : db_(db) {}

// sqlite3_close refuses to close the connection while a statement is still unfinalized, hence this
// order.
DownloadArchive::~DownloadArchive() {
    holds_.reset();  // finalized before the connection closes
    sqlite3_close(db_);
}

// Meaningful only right after the failing call, since any later statement on the connection
// replaces the message.
QString DownloadArchive::LastError() const {
    return QString::fromUtf8(sqlite3_errmsg(db_));
}

std::optional<bool> DownloadArchive::Holds(const QString& service, const QString& address,
                                           QString& error) {
    // Asked once per picture listed: prepared once.
    if (!holds_) {
        holds_ = std::make_unique<Statement>(
            db_, "SELECT 1 FROM pictures WHERE service = ?1 AND address = ?2");
    }
    Statement& statement = *holds_;
    // A statement that failed to prepare stays kept, so each later call reports an error again.
    if (!statement.ok()) {
        error = LastError();
        return std::nullopt;
    }
    // Reset clears the previous call's step so the kept statement can be bound and run again.
    statement.Reset();
    const int step = statement.Bind(1, service).Bind(2, address).Step();
    // Only ROW (held) and DONE (not held) are answers; anything else, such as SQLITE_BUSY after
    // the wait, is an error.
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        error = LastError();
        return std::nullopt;
    }
    return step == SQLITE_ROW;
}

std::optional<ArchiveRecord> DownloadArchive::Find(const QString& service, const QString& address,
                                                   QString& error) {
    Statement statement(db_,
                        "SELECT service, address, album_key, album_name, picture_id, path, size, "
                        "sha256, saved_at FROM pictures WHERE service = ?1 AND address = ?2");
    // A statement that failed to prepare is treated as a failed step, so it reaches the same
    // LastError branch.
    const int step =
        statement.ok() ? statement.Bind(1, service).Bind(2, address).Step() : SQLITE_ERROR;
    // DONE means no row: nullopt with error left untouched, which CheckSource reads as never
    // saved.
    if (step != SQLITE_ROW) {
        if (step != SQLITE_DONE) {
            error = LastError();
        }
        return std::nullopt;
    }
    // The columns come in the order of ArchiveRecord's fields.
    return ArchiveRecord{statement.Text(0),   statement.Text(1), statement.Text(2),
                         statement.Text(3),   statement.Text(4), statement.Text(5),
                         statement.Number(6), statement.Text(7), statement.Number(8)};
}

bool DownloadArchive::Forget(const QString& service, const QString& address, QString& error) {
    // Deleting a row that is absent still steps to DONE, so forgetting an unknown picture
    // succeeds.
    Statement statement(db_, "DELETE FROM pictures WHERE service = ?1 AND address = ?2");
    if (!statement.ok() || statement.Bind(1, service).Bind(2, address).Step() != SQLITE_DONE) {
        error = LastError();
        return false;
    }
    return true;
}

bool DownloadArchive::RecordAll(const QList<ArchiveRecord>& records, QString& error) {
    // Each Record call runs inside this one transaction, and the first failure rolls back every
    // row already written. An empty list commits an empty transaction and returns true.
    if (!Execute(db_, "BEGIN IMMEDIATE")) {
        error = LastError();
        return false;
    }
    for (const ArchiveRecord& record : records) {
        if (!Record(record, error)) {
            Execute(db_, "ROLLBACK");
            return false;
        }
    }
    // A COMMIT that fails, for instance on a busy lock, leaves the transaction open, so it is
    // rolled back explicitly.
    if (!Execute(db_, "COMMIT")) {
        error = LastError();
        Execute(db_, "ROLLBACK");
        return false;
    }
    return true;
}

bool DownloadArchive::Record(const ArchiveRecord& record, QString& error) {
    // INSERT OR REPLACE on the (service, address) key: a second record of a picture deletes the
    // first row and inserts a new one, which can move the picture later in the rowid order of
    // Records and Counts.
    Statement statement(db_,
                        "INSERT OR REPLACE INTO pictures (service, address, album_key, "
                        "album_name, picture_id, path, size, sha256, saved_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!statement.ok() || statement.Bind(1, record.service)
                                   .Bind(2, record.address)
                                   .Bind(3, record.albumKey)
                                   .Bind(4, record.albumName)
                                   .Bind(5, record.pictureId)
                                   .Bind(6, record.path)
                                   .Bind(7, record.size)
                                   .Bind(8, record.sha256)
                                   .Bind(9, record.savedAt)
                                   .Step() != SQLITE_DONE) {
        error = LastError();
        return false;
    }
    return true;
}

bool DownloadArchive::UpdatePath(const QString& service, const QString& address,
                                 const QString& path, QString& error) {
    // An address with no row changes nothing and still returns true.
    Statement statement(db_, "UPDATE pictures SET path = ?3 WHERE service = ?1 AND address = ?2");
    if (!statement.ok() ||
        statement.Bind(1, service).Bind(2, address).Bind(3, path).Step() != SQLITE_DONE) {
        error = LastError();
        return false;
    }
    return true;
}

std::optional<QList<ArchiveAlbumCount>> DownloadArchive::Counts(QString& error) {
    // Rows group by service and album key. The name comes from the album's newest row (latest
    // saved_at, then highest rowid on a tie), so rows saved at 10 as "old" and at 20 as "new" give
    // "new". Albums come in the order of their oldest remaining row.
    Statement statement(db_,
                        "SELECT service, album_key, "
                        " (SELECT album_name FROM pictures p WHERE p.service = q.service AND "
                        "  p.album_key = q.album_key ORDER BY saved_at DESC, rowid DESC LIMIT 1),"
                        " count(*), sum(size) FROM pictures q "
                        "GROUP BY service, album_key ORDER BY min(rowid)");
    if (!statement.ok()) {
        error = LastError();
        return std::nullopt;
    }
    QList<ArchiveAlbumCount> counts;
    int step = SQLITE_ROW;
    // The loop ends on the first non-ROW step; anything but DONE is an error and the partial list
    // is dropped.
    while ((step = statement.Step()) == SQLITE_ROW) {
        counts.append({statement.Text(0), statement.Text(1), statement.Text(2),
                       static_cast<int>(statement.Number(3)), statement.Number(4)});
    }
    if (step != SQLITE_DONE) {
        error = LastError();
        return std::nullopt;
    }
    return counts;
}

std::optional<QList<ArchiveRecord>> DownloadArchive::Records(QString& error) {
    Statement statement(db_,
                        "SELECT service, address, album_key, album_name, picture_id, path, size, "
                        "sha256, saved_at FROM pictures ORDER BY rowid");
    if (!statement.ok()) {
        error = LastError();
        return std::nullopt;
    }
    QList<ArchiveRecord> records;
    int step = SQLITE_ROW;
    while ((step = statement.Step()) == SQLITE_ROW) {
        records.append({statement.Text(0), statement.Text(1), statement.Text(2), statement.Text(3),
                        statement.Text(4), statement.Text(5), statement.Number(6),
                        statement.Text(7), statement.Number(8)});
    }
    if (step != SQLITE_DONE) {
        error = LastError();
        return std::nullopt;
    }
    return records;
}

int DownloadArchive::ForgetMissing(QString& error, const std::function<bool()>& stopped,
                                   bool* wasStopped) {
    // The work runs in three phases: every row is read, the files are looked at outside any lock,
    // and the deletes run under BEGIN IMMEDIATE.
    const std::optional<QList<ArchiveRecord>> records = Records(error);
    if (!records) {
        return -1;
    }
    QList<ArchiveRecord> missing;
    for (const ArchiveRecord& record : *records) {
        // A stop during the file look returns 0 before any transaction, so nothing is dropped.
        if (stopped && stopped()) {
            if (wasStopped != nullptr) {
                *wasStopped = true;
            }
            return 0;
        }
        if (!QFileInfo::exists(record.path)) {
            missing.append(record);
        }
    }
    // When no file is missing, no write lock is taken at all.
    if (missing.isEmpty()) {
        return 0;
    }
    if (!Execute(db_, "BEGIN IMMEDIATE")) {
        error = LastError();
        return -1;
    }
    int forgotten = 0;
    for (const ArchiveRecord& record : missing) {
        // Only the row as it was read: one recorded again since (a new file) stays.
        Statement statement(db_,
                            "DELETE FROM pictures WHERE service = ?1 AND address = ?2 AND "
                            "path = ?3 AND saved_at = ?4 AND sha256 = ?5");
        // Every column that could change on a new record is matched, so the delete hits only the
        // exact row that was read.
        if (!statement.ok() || statement.Bind(1, record.service)
                                       .Bind(2, record.address)
                                       .Bind(3, record.path)
                                       .Bind(4, record.savedAt)
                                       .Bind(5, record.sha256)
                                       .Step() != SQLITE_DONE) {
            error = LastError();
            Execute(db_, "ROLLBACK");
            return -1;
        }
        // A row recorded again since the read matches nothing and adds 0, so with 3 files missing
        // and one picture re-recorded meanwhile the result is 2.
        forgotten += sqlite3_changes(db_);
    }
    // A COMMIT that fails leaves the transaction open; rolling it back keeps every delete undone,
    // so the count is not returned.
    if (!Execute(db_, "COMMIT")) {
        error = LastError();
        Execute(db_, "ROLLBACK");
        return -1;
    }
    return forgotten;
}

QString ArchiveServiceOf(int listType) {
    // Every list type other than LIST_TYPE_XIANGCE, including both forum listers, maps to "tieba".
    return listType == LIST_TYPE_XIANGCE ? QStringLiteral("xiangce") : QStringLiteral("tieba");
}

QString FileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end in pieces rather than loading the file whole. An
    // unopenable or unreadable file gives an empty string, which matches no 64-character hex
    // digest.
    if (!hash.addData(&file)) {
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}
