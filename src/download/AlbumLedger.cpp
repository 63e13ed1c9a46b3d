#include "download/AlbumLedger.h"

#include "download/Aria2Input.h"
#include "download/DownloadArchive.h"
#include "download/ListFiles.h"
#include "download/Repairs.h"
#include "net/CookieShare.h"

AlbumLedger::AlbumLedger(Effects effects, const QString& jobFolder)
    : fx_(effects), jobFolder_(jobFolder) {}

void AlbumLedger::Add(const ST_PERLISTRECORD& album) {
    AlbumRun run;
    run.naming.album = album;
    run.naming.batch.albumFolder = jobFolder_;
    run.position = size() + 1;
    albums_.push_back(std::move(run));
}

int AlbumLedger::Begin() {
    ++listing_;
    return begun_++;
}

void AlbumLedger::ListingEnded(int index) {
    at(index).folderFixed = true;
    --listing_;
}

int AlbumLedger::FirstUnfixed() {
    while (firstUnfixed_ < begun_ && at(firstUnfixed_).folderFixed) {
        ++firstUnfixed_;
    }
    return firstUnfixed_;
}

bool AlbumLedger::FinishInOrder() {
    bool finished = false;
    while (nextToFinish_ < begun_) {
        AlbumRun& album = at(nextToFinish_);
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
    if (folder != jobFolder_) {
        return false;  // an album's own folder is never given to another album
    }
    for (int i = nextToFinish_; i < index; ++i) {
        if (at(i).naming.batch.albumFolder == folder) {
            return true;
        }
    }
    return false;
}

void AlbumLedger::FileFailed(const AlbumRun& album, const QString& path, const QString& reason) {
    fx_.result.fileFailures.append({album.naming.album.strName, path, reason});
}

void AlbumLedger::Finish(AlbumRun& album) {
    DownloadBatch& batch = album.naming.batch;
    if (!album.naming.failedFile.isEmpty()) {
        FileFailed(album, album.naming.failedFile, album.naming.failedReason);
    }
    bool marked = false;
    if (batch.size() > 0 && !fx_.inputs.simulate) {  // a dry run writes nothing
        if (!fx_.inputs.aria2Input.isEmpty()) {
            // The logins as they are now: one made during the job applies to later albums.
            const QList<StoredCookie> cookies = CookieShare::AllCookies();
            for (const PlannedPicture& picture : batch.pictures) {
                aria2Input_ += Aria2InputEntry(picture, batch.albumFolder, cookies);
            }
        } else if (fx_.inputs.rules.optionFlags & OPT_LIST_ONLY) {
            WriteAddressList(album);
        } else {
            marked = FinishDownloaded(album);
        }
    }
    fx_.view.AlbumEnded({album.position, album.naming.album.strName, batch.albumFolder,
                         album.listed(), album.saved, album.failed, Seconds(album), marked,
                         album.end});
    // What the album still holds is no longer needed.
    batch.pictures = {};
    batch.foldedNames = {};
    album.recorded = {};
}

void AlbumLedger::WriteAddressList(AlbumRun& album) {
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

bool AlbumLedger::FinishDownloaded(AlbumRun& album) {
    DownloadBatch& batch = album.naming.batch;
    const bool whole = album.Whole() && !album.given;
    fx_.view.AlbumFinished({album.position, album.naming.album.strName, batch.albumFolder,
                            album.listed(), album.saved, album.failed, Seconds(album), whole,
                            album.end});
    bool marked = false;
    if (whole) {
        // The marker says the album is whole: its pictures reach the disk first.
        Flush();
        QString reason;
        marked = WriteDownloadedMarker(batch.pictures.front().AddressEntry(), batch.albumFolder,
                                       &reason);
        if (!marked) {
            FileFailed(album, MarkerPath(batch.albumFolder), reason);
        }
    }
    const uint16_t options = album.handedOver > 0 || album.given ? 0 : fx_.inputs.rules.optionFlags;
    if (options & OPT_FIX_FORMAT) {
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
    const SavedPictures::Outcome outcome = fx_.saved.Flush();
    if (fx_.archive != nullptr && !outcome.error.isEmpty()) {
        fx_.result.unrecorded += outcome.unrecorded;
        fx_.result.ArchiveFailed(fx_.inputs.archivePath, outcome.error);
    }
}

// The records follow the files that a repair renamed.
void AlbumLedger::RecordRepairs(AlbumRun& album) {
    if (fx_.archive == nullptr) {
        return;
    }
    const DownloadBatch& batch = album.naming.batch;
    for (const auto& [picture, nameThen] : album.recorded) {
        const PlannedPicture& planned = batch.pictures[static_cast<size_t>(picture)];
        QString error;
        if (planned.fileName != nameThen &&
            !fx_.archive->UpdatePath(fx_.service, planned.addresses.value(0),
                                     batch.albumFolder + planned.fileName, error)) {
            ++fx_.result.unrecorded;
            fx_.result.ArchiveFailed(fx_.inputs.archivePath, error);
        }
    }
}
