/*
 * Stores the watched sources, and what was last seen of their albums, in the SQLite connection
 * held by the archive. The sources table has one row per address, source_albums holds the albums,
 * and source_pictures lists each album's picture addresses in order. Every method prepares its own
 * Statement, binds, steps, and turns a failure into the connection's message. Remove and Record
 * run in an IMMEDIATE transaction so that their several statements take effect together or not at
 * all; the other writes are single statements. Reads return nullopt on a database failure, and
 * Find also does when no row matches.
 */
#include "download/Collection.h"

#include "download/SqliteStatement.h"

#include <QUrl>

namespace {

// This order fixes the indexes SourceOf reads, from id at 0 to state at 14, so a column added here
// must be read there at the same position.
constexpr const char* kSourceColumns =
    "id, address, service, save_folder, options, added_at, last_check, next_check, interval, "
    "min_interval, max_interval, new_albums, new_pictures, failed, state";

WatchedSource SourceOf(const Statement& row) {
    WatchedSource source;
    source.id = row.Number(0);
    source.address = row.Text(1);
    source.service = row.Text(2);
    source.saveFolder = row.Text(3);
    source.options = row.Text(4);
    source.addedAt = row.Number(5);
    source.lastCheck = row.Number(6);
    source.nextCheck = row.Number(7);
    source.interval = row.Number(8);
    source.minInterval = row.Number(9);
    source.maxInterval = row.Number(10);
    source.newAlbums = static_cast<int>(row.Number(11));
    source.newPictures = static_cast<int>(row.Number(12));
    source.failed = static_cast<int>(row.Number(13));
    source.state = row.Text(14);
    return source;
}

// This is the connection's message for its latest failure, so it must be read before another
// statement runs on the same connection.
QString Error(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

}  // namespace

// The trimmed address's host is compared case-insensitively with one fixed host. That host gives
// "xiangce"; every other address, including one that does not parse and has no host, gives
// "tieba".
QString ServiceOfAddress(const QString& address) {
    return QUrl(address.trimmed())
                       .host()
                       .compare(QLatin1String("xiangce.baidu.com"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("xiangce")
               : QStringLiteral("tieba");
}

// Only the columns a new source needs are inserted; last_check, the counts, failed and state are
// left out. The result is the new row's id.
std::optional<qint64> Collection::Add(WatchedSource source, QString& error) {
    sqlite3* db = archive_.db_;
    Statement insert(db,
                     "INSERT INTO sources (address, service, save_folder, options, added_at, "
                     "next_check, interval, min_interval, max_interval) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // A statement that failed to prepare is treated as SQLITE_ERROR so that it takes the same
    // error path.
    const int step = insert.ok() ? insert.Bind(1, source.address)
                                       .Bind(2, source.service)
                                       .Bind(3, source.saveFolder)
                                       .Bind(4, source.options)
                                       .Bind(5, source.addedAt)
                                       .Bind(6, source.nextCheck)
                                       .Bind(7, source.interval)
                                       .Bind(8, source.minInterval)
                                       .Bind(9, source.maxInterval)
                                       .Step()
                                 : SQLITE_ERROR;
    if (step != SQLITE_DONE) {
        // The extended code is checked because the plain one is only SQLITE_CONSTRAINT; a
        // unique-constraint failure is reported as the address already being watched.
        error = sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE
                    ? QStringLiteral("the address is watched already")
                    : Error(db);
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(db);
}

std::optional<QList<WatchedSource>> Collection::Sources(QString& error) {
    sqlite3* db = archive_.db_;
    Statement select(
        db, (QByteArray("SELECT ") + kSourceColumns + " FROM sources ORDER BY id").constData());
    QList<WatchedSource> sources;
    // step starts as SQLITE_ROW only when the statement prepared, so a failed prepare skips the
    // loop and is reported. A full read must end on SQLITE_DONE; any other code midway discards
    // the rows gathered so far.
    int step = select.ok() ? SQLITE_ROW : SQLITE_ERROR;
    while (select.ok() && (step = select.Step()) == SQLITE_ROW) {
        sources.append(SourceOf(select));
    }
    if (step != SQLITE_DONE) {
        error = Error(db);
        return std::nullopt;
    }
    return sources;
}

std::optional<WatchedSource> Collection::Find(const QString& idOrAddress, QString& error) {
    sqlite3* db = archive_.db_;
    bool isId = false;
    // Text that parses as an integer is looked up as an id, and anything else as a trimmed
    // address. For example, "42" finds id 42, while a link is matched by address.
    const qint64 id = idOrAddress.toLongLong(&isId);
    Statement select(db, (QByteArray("SELECT ") + kSourceColumns + " FROM sources WHERE " +
                          (isId ? "id = ?1" : "address = ?1"))
                             .constData());
    if (!select.ok()) {
        error = Error(db);
        return std::nullopt;
    }
    if (isId) {
        select.Bind(1, id);
    } else {
        select.Bind(1, idOrAddress.trimmed());
    }
    const int step = select.Step();
    if (step == SQLITE_ROW) {
        return SourceOf(select);
    }
    // When no row matches, nullopt is returned with error left as it was, unlike a database
    // failure, which sets it.
    if (step != SQLITE_DONE) {
        error = Error(db);
    }
    return std::nullopt;
}

bool Collection::Remove(qint64 id, QString& error) {
    sqlite3* db = archive_.db_;
    // The source's picture rows and album rows are deleted first, then its own row. All three
    // deletes share one transaction, and any failure rolls back all of them, so no source is left
    // half removed.
    bool ok = Execute(db, "BEGIN IMMEDIATE");
    for (const char* sql :
         {"DELETE FROM source_pictures WHERE source_id = ?1",
          "DELETE FROM source_albums WHERE source_id = ?1", "DELETE FROM sources WHERE id = ?1"}) {
        Statement remove(db, sql);
        // Once ok is false, the remaining statements are still prepared but never stepped.
        ok = ok && remove.ok() && remove.Bind(1, id).Step() == SQLITE_DONE;
    }
    if (!ok || !Execute(db, "COMMIT")) {
        error = Error(db);
        Execute(db, "ROLLBACK");
        return false;
    }
    return true;
}

bool Collection::Update(const WatchedSource& source, QString& error) {
    sqlite3* db = archive_.db_;
    // address, service and added_at are never rewritten. An id with no row still returns true,
    // because an UPDATE that matches nothing finishes with SQLITE_DONE.
    Statement update(db,
                     "UPDATE sources SET save_folder = ?2, options = ?3, last_check = ?4, "
                     "next_check = ?5, interval = ?6, min_interval = ?7, max_interval = ?8, "
                     "new_albums = ?9, new_pictures = ?10, failed = ?11, state = ?12 "
                     "WHERE id = ?1");
    // The int counts are widened to qint64 for Bind.
    if (!update.ok() || update.Bind(1, source.id)
                                .Bind(2, source.saveFolder)
                                .Bind(3, source.options)
                                .Bind(4, source.lastCheck)
                                .Bind(5, source.nextCheck)
                                .Bind(6, source.interval)
                                .Bind(7, source.minInterval)
                                .Bind(8, source.maxInterval)
                                .Bind(9, qint64{source.newAlbums})
                                .Bind(10, qint64{source.newPictures})
                                .Bind(11, qint64{source.failed})
                                .Bind(12, source.state)
                                .Step() != SQLITE_DONE) {
        error = Error(db);
        return false;
    }
    return true;
}

// The source's albums are returned keyed by album_key; whole is stored as 0 or 1 and read back as
// true when it is non-zero.
std::optional<QHash<QString, SourceAlbum>> Collection::Albums(qint64 source, QString& error) {
    sqlite3* db = archive_.db_;
    Statement select(db,
                     "SELECT album_key, album_name, stated_count, whole, synced_at "
                     "FROM source_albums WHERE source_id = ?1");
    QHash<QString, SourceAlbum> albums;
    // This uses the same start value as Sources: a failed prepare leaves SQLITE_ERROR and is
    // reported without stepping.
    int step = select.ok() ? SQLITE_ROW : SQLITE_ERROR;
    if (select.ok()) {
        select.Bind(1, source);
    }
    while (select.ok() && (step = select.Step()) == SQLITE_ROW) {
        albums.insert(select.Text(0),
                      {select.Text(0), select.Text(1), static_cast<int>(select.Number(2)),
                       select.Number(3) != 0, select.Number(4)});
    }
    if (step != SQLITE_DONE) {
        error = Error(db);
        return std::nullopt;
    }
    return albums;
}

// Replaces what is known of one album: its row is upserted, its old picture rows are deleted and
// the new addresses inserted. All of this runs in one transaction, so a failure midway leaves the
// previous list in place.
bool Collection::Record(qint64 source, const SourceAlbum& album, const QStringList& addresses,
                        QString& error) {
    sqlite3* db = archive_.db_;
    bool ok = Execute(db, "BEGIN IMMEDIATE");
    // INSERT OR REPLACE deletes any row that collides on a uniqueness constraint before inserting,
    // so an existing album row is rewritten instead of making the insert fail.
    Statement upsert(db,
                     "INSERT OR REPLACE INTO source_albums (source_id, album_key, album_name, "
                     "stated_count, whole, synced_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    ok = ok && upsert.ok() &&
         upsert.Bind(1, source)
                 .Bind(2, album.key)
                 .Bind(3, album.name)
                 .Bind(4, qint64{album.statedCount})
                 .Bind(5, qint64{album.whole ? 1 : 0})
                 .Bind(6, album.syncedAt)
                 .Step() == SQLITE_DONE;
    Statement clear(db, "DELETE FROM source_pictures WHERE source_id = ?1 AND album_key = ?2");
    ok = ok && clear.ok() && clear.Bind(1, source).Bind(2, album.key).Step() == SQLITE_DONE;
    Statement insert(db,
                     "INSERT INTO source_pictures (source_id, album_key, position, address) "
                     "VALUES (?1, ?2, ?3, ?4)");
    ok = ok && insert.ok();
    // Each address's index in the list becomes its position, so [a, b, c] gives 0, 1, 2, which is
    // the order Addresses reads back. The loop stops at the first failed insert.
    for (qsizetype i = 0; ok && i < addresses.size(); ++i) {
        // The single prepared insert is reused for every address and is reset before each use so
        // it can be stepped again.
        insert.Reset();
        ok = insert.Bind(1, source)
                 .Bind(2, album.key)
                 .Bind(3, qint64{i})
                 .Bind(4, addresses[i])
                 .Step() == SQLITE_DONE;
    }
    if (!ok || !Execute(db, "COMMIT")) {
        error = Error(db);
        Execute(db, "ROLLBACK");
        return false;
    }
    return true;
}

// The album's addresses come back in the order Record stored them. An album with no pictures, or
// an unknown key, gives an empty list rather than nullopt.
std::optional<QStringList> Collection::Addresses(qint64 source, const QString& albumKey,
                                                 QString& error) {
    sqlite3* db = archive_.db_;
    Statement select(db,
                     "SELECT address FROM source_pictures WHERE source_id = ?1 AND album_key = ?2 "
                     "ORDER BY position");
    QStringList addresses;
    int step = select.ok() ? SQLITE_ROW : SQLITE_ERROR;
    if (select.ok()) {
        select.Bind(1, source).Bind(2, albumKey);
    }
    while (select.ok() && (step = select.Step()) == SQLITE_ROW) {
        addresses.append(select.Text(0));
    }
    if (step != SQLITE_DONE) {
        error = Error(db);
        return std::nullopt;
    }
    return addresses;
}

// Clears whole for one album and leaves its picture list untouched. A key with no row still
// returns true, since the UPDATE simply matches nothing.
bool Collection::MarkNotWhole(qint64 source, const QString& albumKey, QString& error) {
    sqlite3* db = archive_.db_;
    Statement update(db,
                     "UPDATE source_albums SET whole = 0 WHERE source_id = ?1 AND album_key = ?2");
    if (!update.ok() || update.Bind(1, source).Bind(2, albumKey).Step() != SQLITE_DONE) {
        error = Error(db);
        return false;
    }
    return true;
}
