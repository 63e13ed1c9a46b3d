#pragma once
// What a download job did, for the view's end state and the command line's summary and exit
// status.

#include "sources/Sinks.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A picture that was not saved: where it belongs and why, with what it takes to ask for it
// again (the window's retry of failed pictures).
struct PictureFailure {
    QString albumName;
    QString albumKey;
    QString service;        // the archive's name of its service
    QString albumFolder;    // ends with "/"
    QString fileName;       // as planned within the album folder
    QString address;        // the address that failed last
    QStringList addresses;  // the picture's addresses, the fallback second
    QString extraHeaders;
    QString pictureId;
    QString reason;
};

// A file of an album folder that could not be written (address list, marker, source names): the
// album counts as failed.
struct FileFailure {
    QString albumName;
    QString path;
    QString reason;
};

// An album left out because another download writes into its folder.
struct BusyAlbum {
    QString name;
    QString folder;
};

// An album that lists nothing without a login the run did not give.
struct LoginAlbum {
    QString name;
    QString url;  // where the login is done
};

// What became of one address's albums, for its line of the summary.
struct SourceTally {
    QString address;
    int albums = 0;
    int saved = 0;
    int alreadyThere = 0;  // in the archive, or on disk with the same bytes
    int failed = 0;        // pictures, and files of album folders
    int pageFailures = 0;
    int loginAlbums = 0;
    int busyAlbums = 0;
    int stopped = 0;  // pictures the stop left
};

struct JobResult {
    int albums = 0;          // albums the job was given
    int listed = 0;          // pictures listed, all albums
    int saved = 0;           // pictures saved whole under their names
    int alreadyOnDisk = 0;   // pictures whose file was there already with the same bytes
    int skippedBySize = 0;   // left out by the size filter (limits below)
    uint16_t minSizeKb = 0;  // the size filter the job used
    uint16_t maxSizeKb = 0;
    int skippedByRule = 0;      // albums whose listing ended at a picture downloaded before
    int listsWritten = 0;       // address lists written instead of downloading
    int partialsKept = 0;       // pictures not saved whose partial file is kept for resuming
    int alreadyDownloaded = 0;  // pictures the download archive holds: not asked for again
    int handedOver = 0;         // pictures left with an aria2 daemon (detached hand-off)
    int stoppedPictures = 0;    // pictures listed that the stop left unfinished
    int unrecorded = 0;         // pictures saved that the archive could not record
    QString archiveError;       // why (the first failure)
    QList<PictureFailure> failures;
    QList<FileFailure> fileFailures;
    QList<PageFailure> pageFailures;  // list pages that could not be fetched
    QList<BusyAlbum> busyAlbums;      // albums left out: another download writes into their folder
    QList<LoginAlbum> loginAlbums;    // albums not downloaded: they need a login
    QList<SourceTally> sources;       // per address of the job
    bool listOnly = false;            // address lists were written instead of downloading
    bool stopped = false;             // the user (or an interrupt) stopped the job
    bool setupFailed = false;         // the save folder or the archive was unusable: nothing
                                      // was fetched
    QString setupError;               // why, naming the folder or the archive
    QString openFolder;               // folder to open at the end (the open-folder option)
    QString inputFile;                // the aria2 input file written instead of downloading
    QByteArray inputText;             // its text, when it was asked for rather than written
    bool simulated = false;           // a dry run: pictures were planned, nothing was fetched
    bool inputFailed = false;         // it could not be written (setupError says why)

    int failed() const { return static_cast<int>(failures.size()); }
    // Notes the first failure of the download archive.
    void ArchiveFailed(const QString& archivePath, const QString& error) {
        if (archiveError.isEmpty()) {
            archiveError = QStringLiteral("download archive %1: %2").arg(archivePath, error);
        }
    }
    // Pictures that ended without a transfer because they were there already (archive or disk).
    int alreadyThere() const { return alreadyDownloaded + alreadyOnDisk; }
    // Everything listed is on disk or was left out on purpose: nothing failed, nothing is missing.
    bool Complete() const {
        return !stopped && failures.isEmpty() && fileFailures.isEmpty() && pageFailures.isEmpty() &&
               busyAlbums.isEmpty() && loginAlbums.isEmpty() && archiveError.isEmpty() &&
               !inputFailed;
    }
};
