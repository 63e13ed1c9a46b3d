/*
 * Runs one download job on the calling thread through a per-run object. It lists each album's
 * pages, plans every listed picture and checks it against an optional download archive. Each
 * picture then either ends at once (dry run, address list, already recorded) or goes to a
 * scheduler that hands it to a transport. Page and transfer results come back as completions
 * through a queue, which the run loop waits on until the next scheduler, transport or flush
 * deadline. An album ledger keeps albums in order, holding later pages and pictures behind earlier
 * albums, and a shared stop flag makes the loop wind everything down.
 */
#include "download/DownloadJob.h"

#include "download/AlbumLedger.h"
#include "download/Aria2Handoff.h"
#include "download/DownloadArchive.h"
#include "download/FilePlacing.h"
#include "download/JobQueue.h"
#include "download/JobScheduler.h"
#include "download/OwnTransfers.h"
#include "download/PictureLife.h"
#include "download/SavedPictures.h"
#include "net/NetworkThread.h"
#include "net/PartialFile.h"
#include "sources/PageFetch.h"
#include "sources/XiangcePictures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cassert>
#include <chrono>
#include <deque>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Title of every message box the job shows, translated in the same context as the messages
// themselves.
QString MessageTitle() {
    return QCoreApplication::translate("Quorvix", "提示");
}

// Pictures listed but not yet ended beyond which no further list page is asked for.
constexpr int kMostPicturesAhead = 4096;

// The scheduler's per-host key for a picture address; an address that QUrl finds no host in yields
// an empty string, so all such pictures share one key.
QString HostOf(const QString& address) {
    return QUrl(address).host();
}

}  // namespace

// One run of the job; lives on the job's thread only.
class DownloadJob::JobRun {
public:
    // Builds one naming state and one result tally per source from the inputs; it does not touch
    // the disk or the network.
    explicit JobRun(DownloadJob& job);
    // Runs setup, then loops over scheduling and completions until every relevant album has
    // finished, and returns the filled result.
    JobResult Run();

private:
    // The sink one album's cursor hands its pictures to.
    class AlbumPictures : public PictureSink {
    public:
        // Binds an album index so the cursor's callbacks reach that album's ledger entry and
        // source.
        AlbumPictures(JobRun& run, int album) : run_(run), album_(album) {}
        // Passes back PictureListed's answer, which is false once stopping, when a skip rule
        // matched, or when the album's folder is busy.
        bool AddPicture(const PictureEntry& entry) override {
            return run_.PictureListed(album_, entry);
        }
        // Lets the cursor ask the view to offer a login for the album key; refused outright once
        // the job is stopping.
        bool VerifyAlbum(const QString& albumKey) override { return run_.Verify(albumKey); }

    private:
        JobRun& run_;
        int album_;
    };

    // Setup.
    bool PrepareJobFolder();
    bool OpenArchive();
    bool MakeTransport();
    bool WriteAria2Input();

    // Reads the shared atomic stop flag that RequestStop sets from any thread.
    bool Stopping() const { return job_.StopRequested(); }
    // The list-only option is ignored in a dry run, so a dry run with it set still plans pictures
    // one by one instead of writing lists.
    bool ListOnly() const {
        return (inputs_.rules.optionFlags & OPT_LIST_ONLY) != 0 && !inputs_.simulate;
    }
    // Nothing is downloaded: address lists, or one aria2 input file, are written instead, or
    // the pictures are only planned (a dry run).
    bool Planning() const {
        return ListOnly() || !inputs_.aria2Input.isEmpty() || inputs_.simulate;
    }
    bool Done() const;
    // Debug check that completions and picture ends are handled on the thread that built this run;
    // it compiles away when NDEBUG is set.
    void OnJobThread() const { assert(std::this_thread::get_id() == thread_); }
    AlbumLedger& ledger() { return *ledger_; }
    // The source an album of the inputs was listed from.
    int SourceOf(int album) const {
        return std::clamp(inputs_.albumSources.value(album, 0), 0,
                          static_cast<int>(jobSources_.size()) - 1);
    }
    // Per-source counters in the result, chosen by the source the album was added under.
    SourceTally& Tally(int album) { return result_.sources[ledger().at(album).source]; }

    // Scheduling.
    void StartRequests();
    bool StartPage();
    bool StartPicture();
    bool PicturesCanStart() const;
    void BeginAlbum(int index);
    void SetListing(int index, AlbumRun::Listing listing);
    void SubmitPage(int index);
    void Send(int picture);
    Clock::time_point NextWake() const;

    // Listing.
    void Handle(Completion& completion);
    void PageArrived(int index, bool ok, const UrlResponse& response);
    void PageFailed(int index, const PageFailure& failure);
    void TakePage(int index, const QString& text);
    void TakeHeldPages();
    bool PictureListed(int album, const PictureEntry& entry);
    bool Verify(const QString& albumKey);
    void EndListing(int index, ListingEnd end);
    void GiveAlbums();

    // A picture's life.
    PictureLife& Life(int picture) { return lives_[static_cast<size_t>(picture)]; }
    // life.index points into the album's planned batch, in the order the pictures were planned.
    PlannedPicture& Planned(const PictureLife& life) {
        return ledger().at(life.album).naming.batch.pictures[static_cast<size_t>(life.index)];
    }
    QString PathOf(const PictureLife& life) {
        return ledger().at(life.album).naming.batch.albumFolder + Planned(life).fileName;
    }
    int NewLife(int album);
    void Plan(int picture);
    void Arrived(const TransportEnd& end);
    void Place(int picture, const UrlResponse& response);
    void Finish(int picture, const PictureEnd& end);
    void Record(int picture, qint64 size);
    void ApplyStop();
    void ReleaseHeldPictures();
    void Flush();

    // Snapshot passed to the view: pictures listed, pictures ended (planned ones excluded) and
    // bytes saved.
    JobProgress Progress() const { return {listed_, ended_, bytes_}; }

    DownloadJob& job_;
    JobView& view_;
    const DownloadJobInputs& inputs_;
    // Taken in the constructor, so the run must be built on the thread that runs it, which
    // DownloadJob::Run does by building and running it in one expression.
    const std::thread::id thread_;
    // One address of the job: its naming values, its folders, its pictures' archive service.
    struct SourceRun {
        NamingJob naming;
        std::unique_ptr<JobFolders> folders;
        QString service;
    };
    // Indexed in step with jobSources_ and result_.sources; an album's source number picks the
    // same entry in all three.
    std::vector<SourceRun> sources_;
    QList<JobSource> jobSources_;  // the inputs' sources (one, empty, when none was given)
    JobResult result_;
    std::unique_ptr<DownloadArchive> archive_;
    std::unique_ptr<SavedPictures> saved_;
    std::unique_ptr<AlbumLedger> ledger_;
    JobScheduler scheduler_;
    std::unique_ptr<PictureTransport> transport_;
    // Entries are never removed, so a picture number stays valid for the whole run.
    std::deque<PictureLife> lives_;  // by picture number, in listing order
    // Set by the first ApplyStop so that the later passes of the run loop do nothing more.
    bool stopApplied_ = false;

    int listed_ = 0;   // pictures listed
    int ended_ = 0;    // pictures ended, in any way
    // Incremented by every Finish, planned pictures included, whereas ended_ skips planned ones;
    // listed_ minus settled_ counts the pictures still waiting, held or in flight.
    int settled_ = 0;  // pictures that no longer count as listed ahead
    qint64 bytes_ = 0;
};

// The scheduler's budget comes from the configured thread count and is shared by page and picture
// requests.
DownloadJob::JobRun::JobRun(DownloadJob& job)
    : job_(job),
      view_(job.view_),
      inputs_(job.inputs_),
      thread_(std::this_thread::get_id()),
      scheduler_(job.inputs_.params.threadCount) {
    // With no source given, one default source stands in so every album maps to index 0 and
    // sources_ is never empty.
    jobSources_ = inputs_.sources.isEmpty() ? QList<JobSource>{JobSource{}} : inputs_.sources;
    sources_.resize(static_cast<size_t>(jobSources_.size()));
    for (qsizetype s = 0; s < jobSources_.size(); ++s) {
        NamingJob& naming = sources_[static_cast<size_t>(s)].naming;
        naming.rules = inputs_.rules;
        naming.accountFolder = jobSources_[s].accountFolder;
        naming.listedAlbums = jobSources_[s].listedAlbums;
        sources_[static_cast<size_t>(s)].service = ArchiveServiceOf(jobSources_[s].listType);
        // One tally per source, labelled with its address, in the same order as sources_.
        result_.sources.append({jobSources_[s].address});
    }
    // Counts how many input albums each source was chosen for, both in the naming state and in
    // that source's tally.
    for (qsizetype i = 0; i < inputs_.albums.size(); ++i) {
        const int s = SourceOf(static_cast<int>(i));
        ++sources_[static_cast<size_t>(s)].naming.chosenAlbums;  // naming code ?6
        ++result_.sources[s].albums;
    }
    result_.albums = static_cast<int>(inputs_.albums.size());
    // Stored so the caller can tell a list-only run from a download, even if setup fails.
    result_.listOnly = ListOnly();
    result_.simulated = inputs_.simulate;
    result_.minSizeKb = inputs_.params.minSizeKb;
    result_.maxSizeKb = inputs_.params.maxSizeKb;
}

// --- Setup ---------------------------------------------------------------------------------

bool DownloadJob::JobRun::PrepareJobFolder() {
    // Surrounding spaces are dropped; a blank path fails setup before any folder is made.
    QString path = inputs_.savePath.trimmed();
    if (path.isEmpty()) {
        view_.ShowMessage(QCoreApplication::translate("Quorvix", "请先设置保存路径"),
                          MessageTitle());
        result_.setupFailed = true;
        result_.setupError = QStringLiteral("no save folder given");
        return false;
    }
    // A trailing slash lets the account and sub folders be appended directly.
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    // Each address's albums go where they would go alone: its account and sub folders.
    for (size_t s = 0; s < sources_.size(); ++s) {
        const JobSource& source = jobSources_[static_cast<qsizetype>(s)];
        QString folder = path + source.accountFolder + source.subFolder;
        QString error;
        // In a dry run the folder is only normalised into a name, so nothing is created on disk.
        if (inputs_.simulate) {
            folder = NormalizedFolder(folder);  // named, not made
        } else if (!MakeFolderChain(folder, view_, &error)) {
            view_.ShowMessage(
                QCoreApplication::translate("Quorvix", "请检测设置的保存路径是否有误\n%1")
                    .arg(error),
                MessageTitle());
            result_.setupFailed = true;
            result_.setupError = error;
            return false;
        }
        // Each source gets its own JobFolders over the same folder records, created under its list
        // type.
        sources_[s].folders = std::make_unique<JobFolders>(folder, inputs_.folderRecords,
                                                           source.listType, inputs_.simulate);
    }
    // The first source's folder is shown as current until an album begins and replaces it.
    job_.SetCurrentAlbumFolder(sources_.front().folders->jobFolder());
    return true;
}

bool DownloadJob::JobRun::OpenArchive() {
    // With no archive path, or when writing address lists or an aria2 input file, archive_ stays
    // null, so Plan consults nothing and Record keeps no rows.
    if (inputs_.archivePath.isEmpty() || (Planning() && !inputs_.simulate)) {
        return true;  // address lists are written whole, archive or not
    }
    QString error;
    if (inputs_.simulate) {
        // A dry run plans what a download would fetch: the archive's pictures are left out. It
        // only reads the archive, and one that does not exist yet holds nothing.
        if (!QFileInfo::exists(inputs_.archivePath)) {
            return true;
        }
        // The dry run opens the archive read-only: nothing is written to it.
        archive_ = DownloadArchive::OpenForReading(inputs_.archivePath, error);
    } else {
        // A real download opens the archive so that Record's rows can be added through saved_.
        archive_ = DownloadArchive::Open(inputs_.archivePath, error);
    }
    // Either open returns null on failure with the reason in error, and the job ends before any
    // request.
    if (!archive_) {
        view_.ShowMessage(QCoreApplication::translate("Quorvix", "下载记录文件无法使用：%1\n%2")
                              .arg(inputs_.archivePath, error),
                          MessageTitle());
        result_.setupFailed = true;
        result_.setupError =
            QStringLiteral("download archive %1: %2").arg(inputs_.archivePath, error);
        return false;
    }
    return true;
}

// Planning runs get no transport, so PicturesCanStart stays false and no picture is ever sent.
bool DownloadJob::JobRun::MakeTransport() {
    if (Planning()) {
        return true;
    }
    if (!inputs_.aria2.enabled()) {
        // The transfers share the stop flag and completion queue, so their results come back
        // through the run loop's Wait.
        transport_ = std::make_unique<OwnTransfers>(inputs_.params, job_.stop_, job_.queue_);
        return true;
    }
    auto handoff =
        std::make_unique<Aria2Handoff>(inputs_.aria2, inputs_.params, job_.stop_, job_.queue_);
    QString error;
    // Check may fail because the job was stopped meanwhile; then no message box is shown and the
    // error reads as a stop.
    if (!handoff->Check(error)) {
        if (Stopping()) {
            error = QStringLiteral("stopped");
        } else {
            view_.ShowMessage(
                QCoreApplication::translate("Quorvix", "无法交给 aria2 下载：%1").arg(error),
                MessageTitle());
        }
        result_.setupFailed = true;
        result_.setupError = error;
        result_.stopped = Stopping();
        return false;
    }
    transport_ = std::move(handoff);
    return true;
}

// The input file is written whole at the end (only its owner may read it: it holds cookies).
bool DownloadJob::JobRun::WriteAria2Input() {
    const QByteArray& content = ledger().aria2Input();
    // A single dash means standard output, which the caller writes from inputText.
    if (inputs_.aria2Input == QLatin1String("-")) {
        result_.inputText = content;  // for the caller to write (standard output)
        result_.inputFile = inputs_.aria2Input;
        return true;
    }
    QSaveFile file(inputs_.aria2Input);
    // QSaveFile writes to a temporary file and renames it only on commit, so a failure at any step
    // leaves an existing file untouched; permissions are set before the commit makes the file
    // visible.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit()) {
        // Only the input write failed, not setup: Run marks inputFailed and keeps the rest of the
        // result.
        result_.setupError =
            QStringLiteral("cannot write %1: %2").arg(inputs_.aria2Input, file.errorString());
        return false;
    }
    result_.inputFile = inputs_.aria2Input;
    return true;
}

JobResult DownloadJob::JobRun::Run() {
    // Setup runs in order and stops at the first failure, whose fields are already in result_.
    if (!PrepareJobFolder() || !OpenArchive() || !MakeTransport()) {
        return result_;
    }
    // Without an archive, SavedPictures gets an empty path and keeps only file paths.
    saved_ = std::make_unique<SavedPictures>(archive_ ? inputs_.archivePath : QString());
    ledger_ = std::make_unique<AlbumLedger>(
        AlbumLedger::Effects{view_, inputs_, result_, *saved_, archive_.get()});
    view_.JobStarted(result_.albums);
    // A retry job replaces the listed albums with the earlier failures, grouped by folder.
    if (inputs_.retry.isEmpty()) {
        for (qsizetype i = 0; i < inputs_.albums.size(); ++i) {
            const int s = SourceOf(static_cast<int>(i));
            const SourceRun& source = sources_[static_cast<size_t>(s)];
            ledger().Add(inputs_.albums[i], s, source.folders->jobFolder(), source.service);
        }
    } else {
        GiveAlbums();
    }
    // One pass: apply a stop, wake paused pages, let finished albums release held pictures, start
    // what fits, pump the transport, flush saved rows, then wait for completions.
    for (;;) {
        if (Stopping()) {
            ApplyStop();
        }
        const Clock::time_point now = Clock::now();
        scheduler_.MoveDuePages(now);
        if (ledger().FinishInOrder()) {
            // FinishInOrder reports whether any album finished in order on this pass.
            ReleaseHeldPictures();  // the next album sharing a folder may go on
        }
        StartRequests();
        if (transport_) {
            transport_->Pump(now);
        }
        if (const auto flush = saved_->NextFlush(); flush && *flush <= now) {
            saved_->FlushSoon();  // the job goes on while the disk works
        }
        ledger().ApplyFlushed(saved_->TakeFinished());
        if (Done()) {
            break;
        }
        // Wait returns at NextWake or earlier when a completion arrives or RequestStop wakes the
        // queue.
        for (Completion& completion : job_.queue_->Wait(NextWake())) {
            Handle(completion);
        }
    }
    // Written after the loop, so every row flushed follows its picture's file.
    if (archive_) {
        Flush();  // the last rows, after their files
    }
    result_.stopped = Stopping();
    result_.listed = listed_;
    if (!inputs_.aria2Input.isEmpty() && !WriteAria2Input()) {
        result_.inputFailed = true;
    }
    // The folder is offered for opening only when at least one picture was listed.
    if (listed_ > 0 && (inputs_.rules.optionFlags & OPT_OPEN_FOLDER)) {
        result_.openFolder = job_.CurrentAlbumFolder();
    }
    return result_;
}

// Nothing in flight at the scheduler or the transport is a precondition for being done.
bool DownloadJob::JobRun::Done() const {
    if (scheduler_.InFlight() > 0 || (transport_ && transport_->Running() > 0)) {
        return false;
    }
    // After a stop only the albums already begun need to finish, since StartPage begins no new
    // album while stopping.
    const int last = Stopping() ? ledger_->begun() : ledger_->size();
    return ledger_->FinishedUpTo(last);
}

void DownloadJob::JobRun::Flush() {
    ledger().Flush();
}

// The pictures of an earlier job's failures, each album's batch as it was planned.
void DownloadJob::JobRun::GiveAlbums() {
    QHash<QString, int> byFolder;
    for (const PictureFailure& failure : inputs_.retry) {
        // The first failure of a folder adds and begins its album; later failures of the same
        // folder join it.
        int index = byFolder.value(failure.albumFolder, -1);
        if (index < 0) {
            ST_PERLISTRECORD record;
            record.strName = failure.albumName;
            record.strKey = failure.albumKey;
            ledger().Add(record, 0, failure.albumFolder, failure.service);
            index = ledger().size() - 1;
            byFolder.insert(failure.albumFolder, index);
            AlbumRun& album = ledger().at(index);
            album.given = true;
            album.naming.batch.albumFolder = failure.albumFolder;
            // BeginAlbum returns early for given albums, so no cursor or page request is made.
            BeginAlbum(ledger().Begin());
            // A folder another job holds marks the album busy, and every failure of that folder is
            // skipped.
            album.folderBusy = !sources_.front().folders->Lock(failure.albumFolder);
        }
        AlbumRun& album = ledger().at(index);
        if (album.folderBusy) {
            continue;
        }
        PlannedPicture picture;
        picture.addresses = failure.addresses;
        picture.fileName = failure.fileName;
        picture.extraHeaders = failure.extraHeaders;
        picture.id = failure.pictureId;
        // The case-folded name is remembered so that later naming in this batch avoids a clash.
        album.naming.batch.foldedNames.insert(picture.fileName.toCaseFolded());
        album.naming.batch.pictures.push_back(picture);
        // The picture is pushed into the batch first, so its life gets the index of the picture
        // just added.
        const int life = NewLife(index);
        view_.PictureListed({album.position, album.listed(), Progress()});
        Plan(life);
    }
    result_.albums = ledger().size();
    // Every retried album's listing ends complete at once, since all its pictures are already
    // planned.
    for (int i = 0; i < ledger().size(); ++i) {
        EndListing(i, ListingEnd::Complete);
    }
}

// --- Scheduling ----------------------------------------------------------------------------

bool DownloadJob::JobRun::PicturesCanStart() const {
    if (!transport_) {
        return false;
    }
    return transport_->TakesSlots() ? scheduler_.HasSlot() : !transport_->Full();
}

// The scheduler decides whether pages go before pictures; the loop keeps starting until neither a
// page nor a picture can start, or a stop is seen.
void DownloadJob::JobRun::StartRequests() {
    while (!Stopping()) {
        // When listFirst is true, a page is tried, then a picture, and the third branch is
        // skipped; when false, a picture goes first and a page second.
        const bool listFirst = scheduler_.ListFirst();
        if (listFirst && StartPage()) {
            continue;
        }
        if (StartPicture()) {
            continue;
        }
        if (!listFirst && StartPage()) {
            continue;
        }
        break;
    }
}

// Takes a page slot in one of three ways: only the next album to finish when too far ahead, else
// any album with a ready page, else a newly begun album.
bool DownloadJob::JobRun::StartPage() {
    if (!scheduler_.HasSlot()) {
        return false;
    }
    AlbumLedger& albums = ledger();
    if (listed_ - settled_ >= kMostPicturesAhead) {
        // Enough listed ahead: the pictures catch up first. The first unfinished album still
        // lists on, since held pictures of later albums wait for it to finish.
        if (!scheduler_.IsPageReady(albums.nextToFinish())) {
            return false;
        }
        SubmitPage(albums.nextToFinish());
        return true;
    }
    if (const std::optional<int> ready = scheduler_.FirstReadyPage()) {
        SubmitPage(*ready);
        return true;
    }
    // A new album begins only while fewer albums list than twice the budget; with a budget of 4,
    // up to 8 albums list at once.
    if (albums.begun() < albums.size() && albums.listing() < 2 * scheduler_.budget()) {
        const int index = albums.Begin();
        BeginAlbum(index);
        SubmitPage(index);
        return true;
    }
    return false;
}

// NextPicture receives the current time so that delayed pictures whose wait has passed can be
// chosen.
bool DownloadJob::JobRun::StartPicture() {
    if (!PicturesCanStart()) {
        return false;
    }
    const std::optional<int> next = scheduler_.NextPicture(Clock::now());
    if (!next) {
        return false;
    }
    Send(*next);
    return true;
}

// A fallback resends a picture that is still in flight, which is why InFlight and WithDaemon pass
// the check.
void DownloadJob::JobRun::Send(int picture) {
    PictureLife& life = Life(picture);
    assert(life.state == LifeState::Waiting || life.state == LifeState::Delayed ||
           life.state == LifeState::InFlight || life.state == LifeState::WithDaemon);
    if (transport_->TakesSlots()) {
        // The slot taken here is given back by Handle when the picture's completion arrives.
        scheduler_.Took();
        life.state = LifeState::InFlight;
    } else {
        life.state = LifeState::WithDaemon;
        if (inputs_.aria2.detach) {
            // The daemon writes the final name itself: never over a file that is there.
            FreeNameOnDisk(ledger().at(life.album).naming.batch, life.index);
        }
    }
    // CurrentAddress picks the address from the picture's tries, so a fallback sends to a
    // different address.
    const PlannedPicture& planned = Planned(life);
    transport_->Send(picture, planned, CurrentAddress(planned, life.tries), PathOf(life));
}

// Marks the album begun, shows its folder as current and, for a listed album, makes its cursor and
// first page request.
void DownloadJob::JobRun::BeginAlbum(int index) {
    AlbumRun& album = ledger().at(index);
    album.began = Clock::now();
    job_.SetCurrentAlbumFolder(album.naming.batch.albumFolder);
    view_.AlbumStarted({album.position, result_.albums, album.naming.album.strName});
    if (album.given) {
        return;
    }
    // An injected cursor factory, if given, replaces the cursor chosen by the source's list type.
    album.cursor = job_.makeCursor_
                       ? job_.makeCursor_(album.naming.album)
                       : MakePictureCursor(jobSources_[album.source].listType, album.naming.album,
                                           jobSources_[album.source].forumName);
    album.pageRequest = album.cursor->NextRequest();
    SetListing(index, AlbumRun::Listing::Ready);
}

// Waiting is left alone, because PagePaused already gave the scheduler its wake time.
void DownloadJob::JobRun::SetListing(int index, AlbumRun::Listing listing) {
    ledger().at(index).listing = listing;
    if (listing == AlbumRun::Listing::Ready) {
        scheduler_.PageReady(index);
    } else if (listing != AlbumRun::Listing::Waiting) {
        scheduler_.PageNotReady(index);
    }
}

// The stored request is copied so the stop flag can be set as its cancel without changing the
// album's own request.
void DownloadJob::JobRun::SubmitPage(int index) {
    AlbumRun& album = ledger().at(index);
    UrlRequest request = album.pageRequest;
    request.cancel = job_.stop_;
    const std::shared_ptr<CompletionQueue> queue = job_.queue_;
    // The album is marked in flight before the fetch, so a refusal pushed below meets the state a
    // real answer would.
    SetListing(index, AlbumRun::Listing::InFlight);
    scheduler_.Took();
    const bool accepted =
        FetchUrlAsync(request, 0, [queue, index](UrlResponse&& response, bool ok) {
            queue->Push({Completion::Page, index, 0, ok, std::move(response)});
        });
    // A refused fetch is turned into a stopped page failure, so Handle gives back the slot and the
    // album ends like any other failed page.
    if (!accepted) {
        UrlResponse refused;
        refused.error = QStringLiteral("network stopped");
        refused.errorKind = FetchError::Stopped;
        job_.queue_->Push({Completion::Page, index, 0, false, std::move(refused)});
    }
}

// Earliest of the scheduler's own wake (which depends on whether pictures can start), the
// transport's next pump and the next flush.
Clock::time_point DownloadJob::JobRun::NextWake() const {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = scheduler_.NextWake(now, PicturesCanStart());
    if (transport_) {
        next = std::min(next, transport_->NextPump(now));
    }
    if (const auto flush = saved_->NextFlush()) {
        next = std::min(next, *flush);
    }
    return next;
}

// --- Listing -------------------------------------------------------------------------------

void DownloadJob::JobRun::Handle(Completion& completion) {
    OnJobThread();
    if (completion.kind == Completion::Page) {
        scheduler_.Gave();
        PageArrived(completion.album, completion.ok, completion.response);
        return;
    }
    if (completion.kind == Completion::Picture) {
        scheduler_.Gave();
    }
    for (const TransportEnd& end : transport_->Take(completion)) {
        Arrived(end);
    }
}

// A page arriving after a stop ends the album as stopped whatever it holds.
void DownloadJob::JobRun::PageArrived(int index, bool ok, const UrlResponse& response) {
    AlbumRun& album = ledger().at(index);
    if (Stopping()) {
        EndListing(index, ListingEnd::Stopped);
        return;
    }
    const PageVerdict verdict =
        JudgePage(album.pageRequest, response, ok, album.pageRetries, inputs_.retries);
    // A retry pauses the album for the verdict's wait; the page is fetched again when the
    // scheduler moves it back to ready.
    if (verdict.step == PageVerdict::Retry) {
        ++album.pageRetries;
        album.listing = AlbumRun::Listing::Waiting;
        scheduler_.PagePaused(index, Clock::now() + std::chrono::seconds(verdict.waitSeconds));
        return;
    }
    if (verdict.step == PageVerdict::Failed) {
        PageFailed(index, verdict.failure);
        return;
    }
    // The verdict passed, yet an empty body is a failure rather than the album's end.
    if (response.body.isEmpty()) {
        // An empty answer says nothing of the album's end: the album is not known to be whole.
        PageFailed(index, {album.pageRequest.url.trimmed(),
                           QStringLiteral("empty answer"),
                           FetchError::Empty,
                           response.statusCode,
                           {}});
        return;
    }
    QString text;
    // The cursor chooses how the body is decoded into text.
    response.GetText(text, album.cursor->TextFlags());
    album.pageRetries = 0;
    // A page of an album later than the first one without a fixed folder is kept as text; with
    // FirstUnfixed 2, a page of album 3 waits while album 2 lists.
    if (index > ledger().FirstUnfixed()) {
        album.heldText = text;
        SetListing(index, AlbumRun::Listing::Held);
        return;
    }
    TakePage(index, text);
    TakeHeldPages();
}

// The failure is recorded in the result, in the source's tally and at the view, then the album's
// listing ends.
void DownloadJob::JobRun::PageFailed(int index, const PageFailure& failure) {
    result_.pageFailures.append(failure);
    ++Tally(index).pageFailures;
    view_.PageFailed(failure);
    EndListing(index, ListingEnd::PageFailed);
}

// Empty text counts as the album's end without asking the cursor.
void DownloadJob::JobRun::TakePage(int index, const QString& text) {
    AlbumRun& album = ledger().at(index);
    AlbumPictures sink(*this, index);
    const PageStep step = text.isEmpty() ? PageStep::Ended : album.cursor->TakePage(text, sink);
    // A listing already ended keeps its end: EndListing released the cursor, so no next request
    // may be asked of it.
    if (album.listing == AlbumRun::Listing::Ended) {
        return;
    }
    switch (step) {
        case PageStep::More:
            album.pageRequest = album.cursor->NextRequest();
            SetListing(index, AlbumRun::Listing::Ready);
            return;
        case PageStep::NeedsLogin:
            EndListing(index, Stopping() ? ListingEnd::Stopped : ListingEnd::NeedsLogin);
            return;
        case PageStep::Ended:
            EndListing(index, Stopping() ? ListingEnd::Stopped : ListingEnd::Complete);
            return;
    }
}

// Albums name their pictures in album order, so that folder names are numbered as they would be
// one album after the other: a page of a later album waits until the albums before it have
// their folders.
void DownloadJob::JobRun::TakeHeldPages() {
    // Feeds held pages in album order, one album at a time, as long as each one fixes its folder.
    for (;;) {
        const int first = ledger().FirstUnfixed();
        if (first >= ledger().begun()) {
            return;
        }
        AlbumRun& album = ledger().at(first);
        if (album.listing != AlbumRun::Listing::Held) {
            return;
        }
        QString text;
        text.swap(album.heldText);
        TakePage(first, text);
        // A page whose pictures were all known before leaves the folder open, so later albums keep
        // waiting.
        if (!album.folderFixed) {
            return;  // a page of pictures all known before: the folder is still open
        }
    }
}

// The naming step plans the picture or refuses it, which ends the cursor's offer for this picture.
bool DownloadJob::JobRun::PictureListed(int index, const PictureEntry& entry) {
    AlbumRun& album = ledger().at(index);
    if (Stopping()) {
        return false;
    }
    SourceRun& source = sources_[static_cast<size_t>(album.source)];
    switch (AddPicture(source.naming, *source.folders, album.naming, entry)) {
        case NamingOutcome::SkipRule:
            album.skipRule = true;
            return false;
        case NamingOutcome::FolderBusy:
            album.folderBusy = true;
            return false;
        case NamingOutcome::Planned:
            break;
    }
    // The first planned picture fixes the folder; it becomes the current folder only if this is
    // the most recently begun album.
    if (!album.folderFixed) {
        album.folderFixed = true;
        if (index == ledger().begun() - 1) {
            job_.SetCurrentAlbumFolder(album.naming.batch.albumFolder);
        }
    }
    // The life is created after naming added the picture, so its index matches the planned entry.
    const int picture = NewLife(index);
    view_.PictureListed({album.position, album.listed(), Progress()});
    Plan(picture);
    return true;
}

bool DownloadJob::JobRun::Verify(const QString& albumKey) {
    return !Stopping() && view_.OfferLogin(XiangceVerifyUrl(albumKey));
}

// Calling this again for an ended album does nothing, so stops, failures and complete ends do not
// double count.
void DownloadJob::JobRun::EndListing(int index, ListingEnd end) {
    AlbumRun& album = ledger().at(index);
    if (album.listing == AlbumRun::Listing::Ended) {
        return;
    }
    SetListing(index, AlbumRun::Listing::Ended);
    album.end = end;
    album.heldText.clear();
    // The cursor is dropped here; TakePage checks the ended state before using it again.
    album.cursor.reset();
    ledger().ListingEnded(index);
    // An album is counted as skipped by rule only when its listing completed.
    if (album.skipRule && end == ListingEnd::Complete) {
        ++result_.skippedByRule;
    }
    if (album.folderBusy) {
        result_.busyAlbums.append({album.naming.album.strName, album.naming.batch.albumFolder});
        ++Tally(index).busyAlbums;
    }
    if (end == ListingEnd::NeedsLogin) {
        ++Tally(index).loginAlbums;
        result_.loginAlbums.append(
            {album.naming.album.strName, XiangceVerifyUrl(album.naming.album.strKey)});
    }
    view_.AlbumListed({album.position, album.listed(), end, Planning(), album.folderBusy,
                       album.naming.batch.albumFolder, album.naming.album.strKey,
                       album.naming.album.nPicCount});
    // The end may unblock held pages of the next album, since later albums wait on this one.
    TakeHeldPages();
}

// --- A picture's life ----------------------------------------------------------------------

int DownloadJob::JobRun::NewLife(int album) {
    PictureLife life;
    life.album = album;
    life.index = ledger().at(album).listed() - 1;
    lives_.push_back(life);
    ++listed_;
    return static_cast<int>(lives_.size()) - 1;
}

// A listed picture's way: planned into a list, held by the archive, held for an earlier album in
// its folder, or waiting for a slot.
void DownloadJob::JobRun::Plan(int picture) {
    PictureLife& life = Life(picture);
    AlbumRun& album = ledger().at(life.album);
    // Address lists and aria2 input files take every picture, so none is checked against the
    // archive or queued.
    if (Planning() && !inputs_.simulate) {
        Finish(picture, PictureEnd(PictureOutcome::Planned));
        return;
    }
    if (archive_) {
        QString error;
        const std::optional<bool> held =
            archive_->Holds(album.service, Planned(life).addresses.value(0), error);
        if (!held) {
            // An archive that cannot be read: the picture is downloaded as without one.
            result_.ArchiveFailed(inputs_.archivePath, error);
        } else if (*held) {
            Finish(picture, PictureEnd(PictureOutcome::AlreadyDownloaded));
            return;
        }
    }
    if (inputs_.simulate) {
        Finish(picture, PictureEnd(PictureOutcome::Planned));
        return;
    }
    // Once an album holds a picture, its later pictures are held too, so they are queued in
    // listing order.
    if (!album.heldPictures.empty() || ledger().SharesFolderWithUnfinished(life.album)) {
        life.state = LifeState::Held;
        album.heldPictures.push_back(picture);
        return;
    }
    life.state = LifeState::Waiting;
    // Queued under its first address's host, so the scheduler can weigh pictures per host.
    scheduler_.Queue(picture, HostOf(Planned(life).addresses.value(0)));
}

// The held pictures of albums that no unfinished earlier album shares a folder with go on.
void DownloadJob::JobRun::ReleaseHeldPictures() {
    for (int i = ledger().nextToFinish(); i < ledger().begun(); ++i) {
        AlbumRun& album = ledger().at(i);
        if (album.heldPictures.empty() || ledger().SharesFolderWithUnfinished(i)) {
            continue;
        }
        for (const int picture : album.heldPictures) {
            PictureLife& life = Life(picture);
            life.state = LifeState::Waiting;
            scheduler_.Queue(picture, HostOf(Planned(life).addresses.value(0)));
        }
        album.heldPictures.clear();
    }
}

// A picture the transport handed over ends at once; any other result is judged for retry,
// fallback, placing or an end.
void DownloadJob::JobRun::Arrived(const TransportEnd& end) {
    PictureLife& life = Life(end.picture);
    if (end.handedOver) {
        Finish(end.picture, PictureEnd(PictureOutcome::HandedOver));
        return;
    }
    const PlannedPicture& planned = Planned(life);
    const UrlResponse& response = end.response;
    const PictureVerdict verdict =
        JudgePicture(end.ok, response, planned, life.tries, inputs_.retries, Stopping());
    PictureEnd ended;
    ended.reason = verdict.reason;
    ended.partialBytes = response.partialBytes;
    ended.address = CurrentAddress(planned, life.tries);
    switch (verdict.step) {
        case PictureVerdict::Fallback:
            // The fallback is sent at once, without a delay or a new place in the queue.
            life.tries.onFallback = true;
            ++life.tries.retries;  // the fallback counts among the picture's requests
            Send(end.picture);
            return;
        case PictureVerdict::Retry: {
            ++life.tries.retries;
            life.state = LifeState::Delayed;
            // A retry waits for the verdict's seconds and goes back to the scheduler under the
            // host of the address that failed.
            scheduler_.Delay(end.picture, Clock::now() + std::chrono::seconds(verdict.waitSeconds),
                             HostOf(ended.address));
            return;
        }
        case PictureVerdict::Place:
            Place(end.picture, response);
            return;
        case PictureVerdict::Saved:
            ended.outcome = PictureOutcome::Saved;
            ended.bytes = response.bodyLength;
            break;
        case PictureVerdict::SkippedBySize:
            ended.outcome = PictureOutcome::SkippedBySize;
            break;
        case PictureVerdict::Stopped:
            ended.outcome = PictureOutcome::Stopped;
            break;
        case PictureVerdict::Failed:
            ended.outcome = PictureOutcome::Failed;
            break;
    }
    Finish(end.picture, ended);
}

// A whole picture found a file under its name: never written over.
void DownloadJob::JobRun::Place(int picture, const UrlResponse& response) {
    PictureLife& life = Life(picture);
    DownloadBatch& batch = ledger().at(life.album).naming.batch;
    const Placement placement =
        PlaceBesideExisting(batch, life.index, PartialFile(PathOf(life)).path());
    PictureEnd ended;
    ended.bytes = response.bodyLength;
    switch (placement.kind) {
        case Placement::Placed:
            ended.outcome = PictureOutcome::Saved;
            break;
        case Placement::SameFile:
            ended.outcome = PictureOutcome::AlreadyOnDisk;
            break;
        case Placement::Failed:
            ended.outcome = PictureOutcome::Failed;
            ended.reason = placement.error;
            ended.address = CurrentAddress(Planned(life), life.tries);
            break;
    }
    Finish(picture, ended);
}

// The one end of a picture: every effect of it happens here, once.
void DownloadJob::JobRun::Finish(int picture, const PictureEnd& end) {
    OnJobThread();
    PictureLife& life = Life(picture);
    assert(life.state != LifeState::Ended);
    life.state = LifeState::Ended;
    AlbumRun& album = ledger().at(life.album);
    const PlannedPicture& planned = Planned(life);
    ++album.ended;
    // Every end settles the picture, so listing ahead can resume once fewer than
    // kMostPicturesAhead are unsettled.
    ++settled_;
    if (end.outcome == PictureOutcome::Planned) {
        if (inputs_.simulate) {
            view_.PictureEnded({album.position,
                                end.outcome,
                                album.naming.album.strName,
                                PathOf(life),
                                planned.addresses.value(0),
                                {},
                                0,
                                Progress()});
        }
        return;  // written into a list when the album finishes
    }
    ++ended_;
    SourceTally& tally = Tally(life.album);
    switch (end.outcome) {
        case PictureOutcome::Saved:
            ++album.saved;
            ++result_.saved;
            ++tally.saved;
            bytes_ += end.bytes;
            Record(picture, end.bytes);
            break;
        case PictureOutcome::AlreadyOnDisk:
            ++album.saved;
            ++result_.alreadyOnDisk;
            ++tally.alreadyThere;
            // The file is recorded again so its archive row is not lost.
            Record(picture, end.bytes);  // a picture renamed into place before a kill
            break;
        case PictureOutcome::AlreadyDownloaded:
            ++result_.alreadyDownloaded;
            ++tally.alreadyThere;
            break;
        case PictureOutcome::HandedOver:
            ++album.handedOver;
            ++result_.handedOver;
            break;
        case PictureOutcome::Failed:
            ++album.failed;
            ++tally.failed;
            // The full failure, addresses and headers included, lets a later retry job rebuild the
            // picture without listing again.
            result_.failures.append({album.naming.album.strName, album.naming.album.strKey,
                                     album.service, album.naming.batch.albumFolder,
                                     planned.fileName, end.address, planned.addresses,
                                     planned.extraHeaders, planned.id, end.reason});
            break;
        case PictureOutcome::SkippedBySize:
            ++result_.skippedBySize;
            break;
        case PictureOutcome::Stopped:
            ++album.stopped;
            ++result_.stoppedPictures;
            ++tally.stopped;
            break;
        case PictureOutcome::Planned:
            break;
    }
    // Any end but a save that left partial bytes counts as a partial file kept.
    if (end.outcome != PictureOutcome::Saved && end.partialBytes > 0) {
        ++result_.partialsKept;
    }
    view_.PictureEnded({album.position, end.outcome, album.naming.album.strName, PathOf(life),
                        planned.addresses.value(0), end.reason, end.bytes, Progress()});
}

// The picture's row, committed once its file is on the disk.
void DownloadJob::JobRun::Record(int picture, qint64 size) {
    const PictureLife& life = Life(picture);
    const QString path = PathOf(life);
    // Without an archive only the path is kept, with no row.
    if (!archive_) {
        saved_->Add(life.album, path, std::nullopt);
        return;
    }
    AlbumRun& album = ledger().at(life.album);
    const PlannedPicture& planned = Planned(life);
    ArchiveRecord record;
    record.service = album.service;
    record.address = planned.addresses.value(0);
    record.albumKey = album.naming.album.strKey;
    record.albumName = album.naming.album.strName;
    record.pictureId = planned.id;
    record.path = path;
    record.size = size;
    record.savedAt = QDateTime::currentSecsSinceEpoch();
    saved_->Add(life.album, path, record);  // its SHA-256 is read when it is flushed
    // The album remembers which of its pictures were recorded, by index and file name.
    album.recorded.emplace_back(life.index, planned.fileName);
}

// After a stop: nothing more goes out; pictures not started end as stopped; listings that are
// not in flight end now (those in flight end when their page comes back, aborted); the transport
// ends what it can (a whole picture as saved).
void DownloadJob::JobRun::ApplyStop() {
    if (stopApplied_) {
        return;
    }
    stopApplied_ = true;
    const PictureEnd stopped(PictureOutcome::Stopped, QStringLiteral("stopped"));
    // TakeAll empties the scheduler, so nothing queued can be sent after this.
    for (const int picture : scheduler_.TakeAll()) {
        Finish(picture, stopped);
    }
    for (int i = ledger().nextToFinish(); i < ledger().begun(); ++i) {
        AlbumRun& album = ledger().at(i);
        std::vector<int> held;
        // Held lists are swapped out before finishing, so none is left for ReleaseHeldPictures.
        held.swap(album.heldPictures);
        for (const int picture : held) {
            Finish(picture, stopped);
        }
    }
    for (int i = 0; i < ledger().begun(); ++i) {
        const AlbumRun::Listing listing = ledger().at(i).listing;
        // Listings in flight end when their page returns, since PageArrived checks for a stop
        // first.
        if (listing != AlbumRun::Listing::Ended && listing != AlbumRun::Listing::InFlight) {
            EndListing(i, ListingEnd::Stopped);
        }
    }
    if (transport_) {
        // Each end from the transport goes through Arrived, so a picture that finished whole can
        // still end as saved.
        for (const TransportEnd& end : transport_->Stop()) {
            Arrived(end);
        }
    }
}

// --- DownloadJob ---------------------------------------------------------------------------

DownloadJob::DownloadJob(DownloadJobInputs inputs, JobView& view, CursorFactory makeCursor)
    : inputs_(std::move(inputs)),
      view_(view),
      makeCursor_(std::move(makeCursor)),
      stop_(std::make_shared<std::atomic_bool>(false)),
      queue_(std::make_shared<CompletionQueue>()) {}

DownloadJob::~DownloadJob() = default;

// The run object is built and used on the calling thread, which becomes the job thread the asserts
// check.
JobResult DownloadJob::Run() {
    return JobRun(*this).Run();
}

// Callable from any thread; exchange makes every call after the first do nothing.
void DownloadJob::RequestStop() {
    if (stop_->exchange(true)) {
        return;
    }
    NetworkThread::Instance().Wake();  // transfers see their cancel flag at once
    // Waking the queue makes the loop's Wait return, so the next pass applies the stop.
    queue_->Wake();
}

// Locked so a caller on another thread can read the folder while the job thread changes it.
QString DownloadJob::CurrentAlbumFolder() const {
    std::lock_guard lock(mutex_);
    return currentFolder_;
}

// Called from the job thread as albums begin and fix their folders.
void DownloadJob::SetCurrentAlbumFolder(const QString& folder) {
    std::lock_guard lock(mutex_);
    currentFolder_ = folder;
}
