#pragma once
// Everything a download job needs, read once when it starts, as one value: it never asks the
// window for more.

#include "download/Aria2Target.h"
#include "download/JobResult.h"
#include "download/SaveRules.h"
#include "net/RetryPolicy.h"
#include "sources/AlbumRecord.h"

#include <QList>
#include <QString>

// One address's listing: where its albums go and which lister serves them. Each address of a
// job gets its folders as it would alone.
struct JobSource {
    QString address;            // as given (for the summary)
    QString accountFolder;      // the listing's account folder: empty or ending with "/"
    QString subFolder;          // the listing's sub folder: empty or ending with "/"
    QString forumName;          // the forum name as it stood in the address (forum albums)
    int listType = -1;          // which picture lister serves its albums (ListType)
    uint32_t listedAlbums = 0;  // albums in its whole list, chosen or not (naming code ?7)
};

struct DownloadJobInputs {
    QString savePath;                // the save folder as the user gave it (trimmed by the job)
    QList<JobSource> sources;        // the addresses listed (at least one)
    QList<ST_PERLISTRECORD> albums;  // the chosen albums, copied, in job order
    QList<int> albumSources;         // each album's source; empty: all of source 0
    SaveRules rules;                 // the source kind's rules, with the run's overrides
    DownloadParams params;           // the source kind's parameters, with the run's overrides
    int retries = kDefaultRetries;   // tries after the first, per request
    QString folderRecords;           // which album owns which folder; empty: not recorded
    QString archivePath;             // the download archive; empty: none
    Aria2Target aria2;               // hand the pictures to an aria2 daemon instead
    QString aria2Input;              // write one aria2 input file instead of downloading ("-":
                                     // hand its text back in the result)
    // List and name the pictures only: nothing is fetched and nothing is written (no folder,
    // marker, list, archive row or folder record); each planned picture is told to the view.
    bool simulate = false;
    // Pictures to ask for again (the failures of an earlier job) instead of listing the albums:
    // each under its planned name in its album folder; no marker and no repairs follow.
    QList<PictureFailure> retry;
};
