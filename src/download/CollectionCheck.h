#pragma once
// The check of a watched source's copy on disk, without any request: per album, the pictures its
// listing stated at the last sync, those it listed, those the archive holds, the files present,
// and what is missing (each file named, or the address of a picture never saved). With verify,
// every present file's SHA-256 is compared with the archive's (a changed or damaged file is
// named). A picture counts as present when the archive holds its address and the file recorded
// for it exists, so a picture two albums share is present for both.

#include "download/Collection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct CheckedAlbum {
    QString key;
    QString name;
    int stated = 0;       // the count its listing stated (-1: none)
    int listed = 0;       // pictures its last sync listed
    int held = 0;         // of those, the archive holds
    int present = 0;      // of those, the file recorded is on disk (and unchanged, with verify)
    bool whole = false;   // its last sync listed it to its end with every picture present
    QStringList missing;  // files gone, or addresses never saved
    QStringList changed;  // files whose bytes are not those recorded (verify)

    bool Complete() const { return whole && missing.isEmpty() && changed.isEmpty(); }
};

struct CheckedSource {
    WatchedSource source;
    QList<CheckedAlbum> albums;  // by name

    int Count(int CheckedAlbum::*field) const;
    int Missing() const;
    int Changed() const;
    bool Complete() const;
};

// Checks the source; nullopt with the reason when the archive cannot be read. `stopped` (when
// given) ends the check early (what was checked so far is returned).
std::optional<CheckedSource> CheckSource(Collection& collection, DownloadArchive& archive,
                                         const WatchedSource& source, bool verify, QString& error,
                                         const std::function<bool()>& stopped = nullptr);
