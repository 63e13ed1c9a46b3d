#pragma once
// The collection: the sources a user watches and what each sync learnt of them, in the download
// archive's file (tables of layout 2). Per source and album: the album's key and name, the count
// its listing stated, whether it was whole after the sync, and the addresses it listed. A sync
// lists only what may have changed: an album that was whole and whose stated count is the same
// costs no list request. Used by one thread at a time, with the archive it was made from.

#include "download/DownloadArchive.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct WatchedSource {
    qint64 id = 0;
    QString address;
    QString service;     // the archive's service name of its pictures ("tieba", "xiangce")
    QString saveFolder;  // absolute
    QString options;     // the download options stored with it (as the command line wrote them)
    qint64 addedAt = 0;  // seconds since the epoch
    qint64 lastCheck = 0;
    qint64 nextCheck = 0;
    qint64 interval = 0;  // seconds between checks now; adapts within the bounds
    qint64 minInterval = 0;
    qint64 maxInterval = 0;
    int newAlbums = 0;  // what the last sync brought
    int newPictures = 0;
    int failed = 0;
    QString state;  // how the last sync ended ("" before the first)
};

struct SourceAlbum {
    QString key;
    QString name;
    int statedCount = 0;  // the count its listing stated (-1: none)
    bool whole = false;   // listed to its end with every picture present
    qint64 syncedAt = 0;
};

// Check intervals of a new source: a day, adapting between an hour and a month.
inline constexpr qint64 kDefaultInterval = 24 * 3600;
inline constexpr qint64 kDefaultMinInterval = 3600;
inline constexpr qint64 kDefaultMaxInterval = 30 * 24 * 3600;

class Collection {
public:
    explicit Collection(DownloadArchive& archive) : archive_(archive) {}

    // Adds a source; its id, or nullopt with the reason (an address watched already among them).
    std::optional<qint64> Add(WatchedSource source, QString& error);
    std::optional<QList<WatchedSource>> Sources(QString& error);
    // The source of an id ("3") or an address; nullopt when none (error empty) or on a failure.
    std::optional<WatchedSource> Find(const QString& idOrAddress, QString& error);
    // Removes the source and what its syncs learnt (the archive's pictures stay).
    bool Remove(qint64 id, QString& error);
    // Stores the source's save folder, options, intervals and what its last check found.
    bool Update(const WatchedSource& source, QString& error);

    // What the syncs learnt of the source's albums, by key.
    std::optional<QHash<QString, SourceAlbum>> Albums(qint64 source, QString& error);
    // Records an album after a sync: its record and the addresses it listed, replacing what was
    // known of it, in one transaction.
    bool Record(qint64 source, const SourceAlbum& album, const QStringList& addresses,
                QString& error);
    // The addresses the album listed at its last sync, in listing order.
    std::optional<QStringList> Addresses(qint64 source, const QString& albumKey, QString& error);
    // The album is to be listed again at the next sync (a picture of it is to be fetched again).
    bool MarkNotWhole(qint64 source, const QString& albumKey, QString& error);

private:
    DownloadArchive& archive_;
};

// The archive's service name of an address's pictures.
QString ServiceOfAddress(const QString& address);
