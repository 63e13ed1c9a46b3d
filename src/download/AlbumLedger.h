#pragma once
// The albums of a download job and what each one's end means, in album order: once an album's
// listing has ended and its last picture has ended, the finished notice, the previously-
// downloaded marker (only when the album is whole, after its pictures reached the disk), the
// repairs; in list-only mode its address list instead; in a dry run nothing. Then the view
// hears of the album's end (every album, whatever the mode). Used on the job's thread.

#include "download/AddPicture.h"
#include "download/JobEvents.h"
#include "download/JobInputs.h"
#include "download/SavedPictures.h"
#include "sources/PictureListers.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

// One album of the job.
struct AlbumRun {
    using Clock = std::chrono::steady_clock;
    enum class Listing {
        NotBegun,
        Ready,     // its next page may be asked for
        InFlight,  // its page is being fetched
        Held,      // its page arrived and waits until the albums before it have their folders
        Waiting,   // a busy server is asked again at pageDue
        Ended,
    };

    AlbumNaming naming;
    std::unique_ptr<PictureCursor> cursor;
    int position = 0;  // 1-based
    int source = 0;    // the job's source (address) it was listed from
    QString service;   // the archive's name of its pictures' service
    Listing listing = Listing::NotBegun;
    ListingEnd end = ListingEnd::Complete;
    bool given = false;        // its pictures came with the job (failed ones asked for again)
    bool skipRule = false;     // the listing ended at a picture downloaded before
    bool folderBusy = false;   // left out: another download writes into the album's folder
    bool folderFixed = false;  // its first picture was named, or its listing ended
    UrlRequest pageRequest;
    int pageRetries = 0;
    QString heldText;
    Clock::time_point began;
    int ended = 0;  // pictures that have ended in any way
    int saved = 0;  // saved, or found on disk with their bytes
    int failed = 0;
    int stopped = 0;                // pictures that the stop left unfinished
    int handedOver = 0;             // pictures left with an aria2 daemon (detached)
    std::vector<int> heldPictures;  // wait for an earlier album in the same folder to finish
    // Pictures recorded in the archive, with their names then (a repair renames them).
    std::vector<std::pair<int, QString>> recorded;

    int listed() const { return naming.batch.size(); }
    bool Whole() const {
        return end == ListingEnd::Complete && !folderBusy && failed == 0 && stopped == 0 &&
               handedOver == 0 && naming.failedFile.isEmpty();
    }
};

class DownloadArchive;

class AlbumLedger {
public:
    // What the albums' ends act on.
    struct Effects {
        JobView& view;
        const DownloadJobInputs& inputs;
        JobResult& result;
        SavedPictures& saved;
        DownloadArchive* archive;  // may be null
    };

    explicit AlbumLedger(Effects effects) : fx_(effects) {}

    AlbumRun& at(int index) { return albums_[static_cast<size_t>(index)]; }
    const AlbumRun& at(int index) const { return albums_[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(albums_.size()); }
    // An album of the source, whose folders go into the job folder (save path, account and sub
    // folders of its source).
    void Add(const ST_PERLISTRECORD& album, int source, const QString& jobFolder,
             const QString& service);

    // Listing order: albums begin in job order; a page of a later album waits until the albums
    // before it have their folders.
    int begun() const { return begun_; }
    int listing() const { return listing_; }
    int Begin();  // the next album's number
    void ListingEnded(int index);
    // The first album whose folder is not fixed yet (its pages go first).
    int FirstUnfixed();
    int nextToFinish() const { return nextToFinish_; }

    // Finishes the albums whose listing and pictures have all ended, in album order; true when
    // any did (held pictures of later albums may then go on).
    bool FinishInOrder();
    // Whether every album up to `last` (exclusive) has finished.
    bool FinishedUpTo(int last) const { return nextToFinish_ >= last; }
    // Albums without a folder of their own share the job folder and go one after the other.
    bool SharesFolderWithUnfinished(int index) const;
    // The aria2 input file's entries of the albums finished so far.
    const QByteArray& aria2Input() const { return aria2Input_; }
    // Syncs the pictures saved since the last flush and commits their rows (waiting for it); a
    // file that does not reach the disk leaves its album not whole.
    void Flush();
    // What a flush found: files that did not reach the disk, rows not committed.
    void ApplyFlushed(const SavedPictures::Outcome& outcome);

private:
    void Finish(AlbumRun& album);
    void WriteAddressList(AlbumRun& album);
    // True when the album's marker was written.
    // Returns whether the marker was written; whole: whether the album is whole on disk.
    bool FinishDownloaded(AlbumRun& album, bool& whole);
    static qint64 Seconds(const AlbumRun& album);
    static AlbumFinishedEvent EndEvent(const AlbumRun& album, bool whole, bool marked);
    void RecordRepairs(AlbumRun& album);
    void FileFailed(const AlbumRun& album, const QString& path, const QString& reason);

    Effects fx_;
    std::vector<AlbumRun> albums_;
    std::vector<QString> jobFolders_;  // of each album
    QByteArray aria2Input_;
    int begun_ = 0;
    int listing_ = 0;
    int firstUnfixed_ = 0;
    int nextToFinish_ = 0;
};
