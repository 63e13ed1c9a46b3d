/*
 * Keeps the job's albums in the order they were added and decides what each album's end does. Add
 * records an album whose folder starts as the job folder; Begin, ListingEnded and FirstUnfixed
 * track which albums are listing and which have fixed folders. FinishInOrder moves nextToFinish_
 * forward only past albums whose listing and pictures have all ended, and Finish then writes aria2
 * entries, an address list or the marker and repairs, tells the view, and drops the album's
 * picture data. Flush failures reach finished albums at once and later ones through their failed
 * file.
 */
#include "download/AlbumLedger.h"

#include "download/Aria2Input.h"
#include "download/DownloadArchive.h"
#include "download/ListFiles.h"
#include "download/Repairs.h"
#include "net/CookieShare.h"

void AlbumLedger::Add(const ST_PERLISTRECORD& album, int source, const QString& jobFolder,
                      const QString& service) {
    AlbumRun run;
    run.naming.album = album;
    run.naming.batch.albumFolder = jobFolder;
    // position is 1-based: the first album added sees size() 0 and gets 1.
    run.position = size() + 1;
    run.source = source;
    run.service = service;
    albums_.push_back(std::move(run));
    // The starting folder is kept per album so SharesFolderWithUnfinished can tell whether the
    // album still uses the job folder.
    jobFolders_.push_back(jobFolder);
}

int AlbumLedger::Begin() {
    ++listing_;
    // Returns the value before the increment: the first call gives 0, the next 1, so the result is
    // the album's index for at().
    return begun_++;
}

void AlbumLedger::ListingEnded(int index) {
    // Setting folderFixed here lets FirstUnfixed move past an album whose listing ended without
    // naming any picture.
    at(index).folderFixed = true;
    --listing_;
}

int AlbumLedger::FirstUnfixed() {
    // firstUnfixed_ only moves forward and never past begun_; with begun_ 3 and albums 0 and 1
    // fixed, it returns 2.
    while (firstUnfixed_ < begun_ && at(firstUnfixed_).folderFixed) {
        ++firstUnfixed_;
    }
    return firstUnfixed_;
}

bool AlbumLedger::FinishInOrder() {
    bool finished = false;
    while (nextToFinish_ < begun_) {
        AlbumRun& album = at(nextToFinish_);
        // The loop stops at the first album not done, so later finished albums wait; an album with
        // 5 listed and 4 ended holds back every album after it.
        if (album.listing != AlbumRun::Listing::Ended || album.ended < album.listed()) {
            break;
        }
        Finish(album);
        ++nextToFinish_;
        finished = true;
    }
    return finished;
}

bool AlbumLedger::SharesFolderWithUnfinished(int index) const {
    const QString& folder = at(index).naming.batch.albumFolder;
    if (folder != jobFolders_[static_cast<size_t>(index)]) {
        return false;  // an album's own folder is never given to another album
    }
    // Only albums from nextToFinish_ up to index are unfinished and come before it; any of them on
    // the same folder makes this album wait.
    for (int i = nextToFinish_; i < index; ++i) {
        if (at(i).naming.batch.albumFolder == folder) {
            return true;
        }
    }
    return false;
}

void AlbumLedger::FileFailed(const AlbumRun& album, const QString& path, const QString& reason) {
    fx_.result.fileFailures.append({album.naming.album.strName, path, reason});
    ++fx_.result.sources[album.source].failed;
}

void AlbumLedger::Finish(AlbumRun& album) {
    DownloadBatch& batch = album.naming.batch;
    bool marked = false;
    bool whole = false;
    // Albums with no listed pictures skip straight to the failure report and the view notice.
    if (batch.size() > 0 && !fx_.inputs.simulate) {  // a dry run writes nothing
        if (!fx_.inputs.aria2Input.isEmpty()) {
            // The logins as they are now: one made during the job applies to later albums.
            const QList<StoredCookie> cookies = CookieShare::AllCookies();
            for (const PlannedPicture& picture : batch.pictures) {
                // The cookies are read once per album and go with each of its entries.
                aria2Input_ += Aria2InputEntry(picture, batch.albumFolder, cookies);
            }
        } else if (fx_.inputs.rules.optionFlags & OPT_LIST_ONLY) {
            WriteAddressList(album);
        } else {
            marked = FinishDownloaded(album, whole);
        }
    }
    // The album's first unwritable file is reported in every mode, a dry run included.
    if (!album.naming.failedFile.isEmpty()) {
        FileFailed(album, album.naming.failedFile, album.naming.failedReason);
    }
    fx_.view.AlbumEnded(EndEvent(album, whole, marked));
    // What the album still holds is no longer needed.
    batch.pictures = {};
    batch.foldedNames = {};
    album.recorded = {};
}

void AlbumLedger::WriteAddressList(AlbumRun& album) {
    // A listing ended by a stop leaves no address list.
    if (album.end == ListingEnd::Stopped) {
        return;
    }
    const DownloadBatch& batch = album.naming.batch;
    const QString path =
        batch.albumFolder + ListFileBaseName(album.naming.album.strName) + QStringLiteral(".lst");
    QString reason;
    if (WriteDownloadList(batch, path, &reason)) {
        ++fx_.result.listsWritten;
    } else {
        FileFailed(album, path, reason);
    }
}

qint64 AlbumLedger::Seconds(const AlbumRun& album) {
    return std::chrono::duration_cast<std::chrono::seconds>(AlbumRun::Clock::now() - album.began)
        .count();
}

AlbumFinishedEvent AlbumLedger::EndEvent(const AlbumRun& album, bool whole, bool marked) {
    const DownloadBatch& batch = album.naming.batch;
    QStringList addresses;
    addresses.reserve(batch.size());
    for (const PlannedPicture& picture : batch.pictures) {
        // value(0) gives an empty string for a picture without addresses, so each picture still
        // has one entry.
        addresses.append(picture.addresses.value(0));
    }
    return {album.position,
            album.naming.album.strName,
            batch.albumFolder,
            album.listed(),
            album.saved,
            album.failed,
            Seconds(album),
            marked,
            album.end,
            album.naming.album.strKey,
            album.naming.album.nPicCount,
            whole,
            addresses};
}

bool AlbumLedger::FinishDownloaded(AlbumRun& album, bool& whole) {
    DownloadBatch& batch = album.naming.batch;
    // The marker says the album is whole: its pictures reach the disk first, all of them.
    if (album.Whole() && !album.given) {
        // The flush comes first because a file that fails to sync sets failedFile, which makes
        // Whole() false on the next line.
        Flush();
    }
    whole = album.Whole() && !album.given;
    // Told before the marker: the marked field says that the album is whole.
    fx_.view.AlbumFinished(EndEvent(album, whole, whole));
    bool marked = false;
    if (whole) {
        QString reason;
        // Only reached when the batch is not empty, so front() has a picture.
        marked = WriteDownloadedMarker(batch.pictures.front().AddressEntry(), batch.albumFolder,
                                       &reason);
        if (!marked) {
            FileFailed(album, MarkerPath(batch.albumFolder), reason);
        }
    }
    // With any picture left with the daemon or pictures given with the job, options is 0 and no
    // repair runs.
    const uint16_t options = album.handedOver > 0 || album.given ? 0 : fx_.inputs.rules.optionFlags;
    if (options & OPT_FIX_FORMAT) {
        // RecordRepairs updates archive rows, so they must be committed before the names change.
        Flush();  // the rows to update are committed
        FixPictureFormats(batch);
        RecordRepairs(album);
    }
    if (options & OPT_FIX_ORDER) {
        FixPictureOrder(batch);
    }
    return marked;
}

void AlbumLedger::Flush() {
    ApplyFlushed(fx_.saved.Flush());
}

void AlbumLedger::ApplyFlushed(const SavedPictures::Outcome& outcome) {
    for (const SavedPictures::SyncFailure& failure : outcome.failures) {
        AlbumRun& album = at(failure.album);
        // An index below nextToFinish_ means Finish already ran, so the failure cannot wait for
        // it.
        if (failure.album < nextToFinish_) {
            FileFailed(album, failure.path, failure.reason);  // finished already: told now
        } else if (album.naming.failedFile.isEmpty()) {
            album.naming.failedFile = failure.path;  // not whole; told when it finishes
            album.naming.failedReason = failure.reason;
        }
    }
    fx_.result.unrecorded += outcome.unrecorded;
    if (!outcome.recordError.isEmpty()) {
        fx_.result.ArchiveFailed(fx_.inputs.archivePath, outcome.recordError);
    }
}

// The records follow the files that a repair renamed.
void AlbumLedger::RecordRepairs(AlbumRun& album) {
    if (fx_.archive == nullptr) {
        return;
    }
    const DownloadBatch& batch = album.naming.batch;
    // Only pictures whose current name differs from the recorded one get their path updated; each
    // failed update counts one unrecorded picture.
    for (const auto& [picture, nameThen] : album.recorded) {
        const PlannedPicture& planned = batch.pictures[static_cast<size_t>(picture)];
        QString error;
        if (planned.fileName != nameThen &&
            !fx_.archive->UpdatePath(album.service, planned.addresses.value(0),
                                     batch.albumFolder + planned.fileName, error)) {
            ++fx_.result.unrecorded;
            fx_.result.ArchiveFailed(fx_.inputs.archivePath, error);
        }
    }
}
