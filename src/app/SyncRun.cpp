/*
 * Runs one sync of a watched source and schedules its next check. Run takes a per-source lock
 * file, opens the archive, reads the stored options, optionally drops the records of vanished
 * files, and then drives a Harvest. The listing runs first; Run then picks from its albums those
 * that may have changed, and a download job fetches them with the stored options forced in.
 * SyncView sits between the Harvest and the caller's view: it passes events on and records each
 * album in the collection as it ends. RequestStop reaches the running Harvest through harvest_,
 * which is published and cleared under mutex_, while stop_ is checked between the steps.
 */
#include "app/SyncRun.h"

#include "app/Harvest.h"
#include "app/SourceOptions.h"
#include "net/FileLock.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

// The view of the sync's own harvest: the source stands in the address and save-path boxes, the
// planned albums are the chosen ones, no grid and no history change; the events go on to the
// caller's view, and each finished album is recorded in the collection first.
class SyncRun::SyncView : public HarvestView {
public:
    SyncView(HarvestView& outer, const WatchedSource& source, Collection& collection)
        : outer_(outer), source_(source), collection_(collection) {}

    // Indices into the harvest's album list. Run fills them after the listing and before the
    // download, and the view hands them out as the chosen albums.
    QList<int> planned;
    QString recordError;  // the first failure to record an album

    void ListingStarted() override { outer_.ListingStarted(); }
    void ResetGrid() override {}
    void AddGridRow(int) override {}
    void RefreshGrid() override {}
    void ListingFinished(const ListingSummary& summary) override {
        outer_.ListingFinished(summary);
    }
    QString AddressText() override { return source_.address; }
    QString SavePathText() override { return source_.saveFolder; }
    int SubKindSelection() override { return -1; }
    QList<int> ChosenAlbums() override { return planned; }
    void HistoryAdded(int, const QString&) override {}
    void StartAutoDownload() override {}

    void JobStarted(int albums) override { outer_.JobStarted(albums); }
    void AlbumStarted(const AlbumStartedEvent& event) override {
        // Names are kept by position because the listed event carries none, and an empty album is
        // recorded from that event.
        names_.insert(event.position, event.name);
        outer_.AlbumStarted(event);
    }
    void PictureListed(const PictureListedEvent& event) override { outer_.PictureListed(event); }
    void AlbumListed(const AlbumListedEvent& event) override {
        // An album that lists nothing has ended with its listing (no finished notice follows).
        if (event.pictures == 0 && !event.folderBusy) {
            // An empty album that listed completely is recorded as whole; one that needs a login
            // is recorded but not as whole.
            Record(event.end, event.key, names_.value(event.position), event.statedCount,
                   event.end == ListingEnd::Complete, {});
        }
        outer_.AlbumListed(event);
    }
    void PictureEnded(const PictureEndedEvent& event) override { outer_.PictureEnded(event); }
    void AlbumFinished(const AlbumFinishedEvent& event) override {
        Record(event.end, event.key, event.name, event.statedCount, event.whole, event.addresses);
        outer_.AlbumFinished(event);
    }
    void PageFailed(const PageFailure& failure) override { outer_.PageFailed(failure); }
    void JobFinished(const JobResult& result) override { outer_.JobFinished(result); }
    void ShowMessage(const QString& text, const QString& title) override {
        outer_.ShowMessage(text, title);
    }
    bool OfferLogin(const QString& url) override { return outer_.OfferLogin(url); }
    void OpenFolder(const QString&) override {}

private:
    // A listing cut short (a stop, a failed page) tells nothing of the album's end: it stays as
    // it was known, and the next sync lists it again.
    void Record(ListingEnd end, const QString& key, const QString& name, int statedCount,
                bool whole, const QStringList& addresses) {
        if (end != ListingEnd::Complete && end != ListingEnd::NeedsLogin) {
            return;
        }
        const SourceAlbum album{key, name, statedCount, whole, QDateTime::currentSecsSinceEpoch()};
        QString error;
        // Only the first failure is kept; the later albums are still recorded.
        if (!collection_.Record(source_.id, album, addresses, error) && recordError.isEmpty()) {
            recordError = error;
        }
    }

    HarvestView& outer_;
    const WatchedSource source_;
    QHash<int, QString> names_;  // by position in the job (the job thread only)
    Collection& collection_;
};

SyncRun::SyncRun(QString settingsFolder, HarvestView& view)
    : settingsFolder_(std::move(settingsFolder)), view_(view) {}

SyncRun::~SyncRun() = default;

void SyncRun::RequestStop() {
    // stop_ is set before the lock is taken, so a Run that has not yet published its harvest sees
    // the stop at its next check. The exchange only turns a running listing into a stop request
    // and leaves any other state as it is.
    stop_ = true;
    std::lock_guard lock(mutex_);
    if (harvest_ != nullptr) {
        uint8_t running = LIST_RUNNING;
        harvest_->nListState.compare_exchange_strong(running, LIST_STOP_REQUESTED);
        harvest_->RequestDownloadStop();
    }
}

SyncOutcome SyncRun::Run(const SyncRequest& request) {
    SyncOutcome outcome;
    outcome.source = request.source;
    WatchedSource& source = outcome.source;
    // The lock dies with its process: a sync killed half way leaves nothing held.
    const FileLock lock = FileLock::TryExclusive(request.archivePath +
                                                 QStringLiteral(".source-%1.lock").arg(source.id));
    if (!lock.held()) {
        outcome.busy = lock.busy();
        outcome.error = lock.busy() ? QString() : QStringLiteral("cannot lock the source");
        return outcome;
    }
    QString error;
    const std::unique_ptr<DownloadArchive> archive =
        DownloadArchive::Open(request.archivePath, error);
    const std::optional<SourceOptions> options = ParseSourceOptions(source.options);
    if (!archive) {
        outcome.error = error;
        return outcome;
    }
    Collection collection(*archive);
    if (!options) {
        // Recorded, so the source is not taken as due again at once.
        outcome.error = QStringLiteral("the source's options cannot be read");
        // With an error set, ScheduleNextCheck marks the source failed and makes it due again
        // after the short interval.
        ScheduleNextCheck(source, outcome, QDateTime::currentSecsSinceEpoch());
        collection.Update(source, error);
        return outcome;
    }
    if (request.refetchMissing) {
        // Runs before the known albums are read, so the albums it marks as not whole are planned
        // below.
        outcome.refetched = RefetchMissing(collection, *archive, source, error);
    }
    std::optional<QHash<QString, SourceAlbum>> known = collection.Albums(source.id, error);
    if (!known) {
        outcome.error = error;
        return outcome;
    }

    SyncView view(view_, source, collection);
    Harvest harvest(settingsFolder_);
    harvest.SetView(&view);
    harvest.LoadSettingsFile();
    harvest.bReady = 1;
    harvest.retries = request.retries;
    harvest.recordHistory = false;
    {
        std::lock_guard stateLock(mutex_);
        // Published under the mutex so that RequestStop, called from another thread, can reach the
        // harvest while it runs.
        harvest_ = &harvest;
    }
    if (!stop_) {
        harvest.GetAlbumsCommand();
        // A stop that arrived while the listing was starting may have found it not yet running, so
        // the request is repeated here; WaitForJobs then lets the listing end.
        if (stop_) {
            uint8_t running = LIST_RUNNING;
            harvest.nListState.compare_exchange_strong(running, LIST_STOP_REQUESTED);
        }
        harvest.WaitForJobs();
    }
    outcome.listing = harvest.LastListing();
    // Take an album known as whole with 12 pictures: if it lists 12 again, it is counted as
    // unchanged and skipped. An album listing 13, one with a negative (unknown) count, one not
    // whole, a new one, and any album under a full sync are all planned. The match filter is
    // case-sensitive.
    for (int i = 0; i < harvest.albums.size(); ++i) {
        const ST_PERLISTRECORD& album = harvest.albums.at(i);
        if (!options->match.isEmpty() && !album.strName.contains(options->match)) {
            continue;
        }
        const auto was = known->constFind(album.strKey);
        if (was == known->constEnd()) {
            ++outcome.newAlbums;
        } else if (!request.full && was->whole && album.nPicCount >= 0 &&
                   was->statedCount == album.nPicCount) {
            ++outcome.albumsUnchanged;  // nothing may have changed: not listed
            continue;
        }
        view.planned.append(i);
    }
    outcome.albumsListed = static_cast<int>(view.planned.size());
    // Nothing is downloaded after a stop or after a listing that was cut short; albumsListed still
    // tells how many albums were planned.
    if (!view.planned.isEmpty() && !stop_ && !outcome.listing.stopped) {
        const SourceOptions stored = *options;
        // The stored rules and parameters replace the current settings, so files keep the first
        // sync's naming. The archive is the request's own, the aria2 inputs are emptied, and the
        // request's overrides run last, so command-line transfer options win.
        harvest.jobOverrides = [&request, &stored](DownloadJobInputs& inputs) {
            inputs.rules = stored.rules;
            inputs.params = stored.params;
            // A grown album is listed to its end; nothing is opened or only listed.
            inputs.rules.optionFlags &=
                static_cast<uint16_t>(~(OPT_SKIP_DOWNLOADED | OPT_LIST_ONLY | OPT_OPEN_FOLDER));
            inputs.archivePath = request.archivePath;
            inputs.aria2 = {};
            inputs.aria2Input.clear();
            if (request.overrides) {
                request.overrides(inputs);
            }
        };
        harvest.DownloadCommand();
        // Forwards a stop that came while the download was starting.
        if (stop_) {
            harvest.RequestDownloadStop();
        }
        harvest.WaitForJobs();
        outcome.jobRan = true;
        outcome.job = harvest.LastResult();
    }
    {
        std::lock_guard stateLock(mutex_);
        // Cleared before the harvest goes out of scope, so RequestStop never reaches a destroyed
        // object.
        harvest_ = nullptr;
    }
    // A stop before the listing began, or before the download of what it found, leaves the
    // source unchecked: it is told as stopped, never as a check that found nothing new.
    if (stop_ && !outcome.jobRan) {
        outcome.listing.stopped = true;
    }
    if (!view.recordError.isEmpty()) {
        outcome.error = view.recordError;
    }
    ScheduleNextCheck(source, outcome, QDateTime::currentSecsSinceEpoch());
    // The source row is updated even after a failed sync; the update's own error shows only when
    // nothing failed earlier.
    if (!collection.Update(source, error) && outcome.error.isEmpty()) {
        outcome.error = error;
    }
    return outcome;
}

// For each album of the source, each picture address whose archive row points at a missing file is
// forgotten, so that the download fetches it again. The album is then marked as not whole, so the
// next sync lists it. An album whose addresses cannot be read counts as having none, and `error`
// keeps only the last failure.
int SyncRun::RefetchMissing(Collection& collection, DownloadArchive& archive,
                            const WatchedSource& source, QString& error) {
    int refetched = 0;
    const std::optional<QHash<QString, SourceAlbum>> albums = collection.Albums(source.id, error);
    if (!albums) {
        return 0;
    }
    for (const SourceAlbum& album : *albums) {
        const std::optional<QStringList> addresses =
            collection.Addresses(source.id, album.key, error);
        bool missing = false;
        for (const QString& address : addresses.value_or(QStringList())) {
            const std::optional<ArchiveRecord> row = archive.Find(source.service, address, error);
            if (row && !QFileInfo::exists(row->path) &&
                archive.Forget(source.service, address, error)) {
                ++refetched;
                missing = true;
            }
        }
        if (missing) {
            collection.MarkNotWhole(source.id, album.key, error);
        }
    }
    return refetched;
}

void ScheduleNextCheck(WatchedSource& source, const SyncOutcome& outcome, qint64 now) {
    const JobResult& job = outcome.job;
    const bool first = source.lastCheck == 0;  // brings everything: tells nothing of growth
    source.lastCheck = now;
    source.newAlbums = outcome.newAlbums;
    source.newPictures = job.saved;
    source.failed = job.failed() + static_cast<int>(job.fileFailures.size());
    const bool listed = !outcome.listing.failure && !outcome.listing.stopped &&
                        !outcome.listing.refused && outcome.listing.unsupportedKind < 0;
    // The state is chosen in this order of precedence: an error, then an incomplete listing or
    // failed pages, then a stop, then albums that need a login, then an incomplete job.
    if (!outcome.error.isEmpty()) {
        source.state = QStringLiteral("failed: ") + outcome.error;
    } else if (!listed || !job.pageFailures.isEmpty()) {
        source.state = outcome.listing.stopped || job.stopped ? QStringLiteral("stopped")
                                                              : QStringLiteral("listing failed");
    } else if (job.stopped) {
        source.state = QStringLiteral("stopped");
    } else if (!job.loginAlbums.isEmpty()) {
        source.state = QStringLiteral("needs a login");
    } else if (!job.Complete()) {
        source.state = QStringLiteral("incomplete");
    } else {
        source.state = QStringLiteral("ok");
    }
    // The bounds are in seconds. A minInterval under 60 still gives 60, and a maxInterval below
    // that is raised to match it. With min 30 and max 3600, for example, a sync that was not ok is
    // due again after 60 s.
    const qint64 low = std::max<qint64>(source.minInterval, 60);
    const qint64 high = std::max(source.maxInterval, low);
    if (source.state != QLatin1String("ok")) {
        source.nextCheck = now + low;  // what was cut short is tried again soon
        return;
    }
    const bool grew = outcome.newAlbums > 0 || job.saved > 0;
    if (!first) {
        // The interval halves on growth and doubles otherwise: 600 becomes 300 after new pictures
        // and 1200 after none, each kept within the bounds. The first sync leaves it unchanged.
        source.interval = std::clamp(grew ? source.interval / 2 : source.interval * 2, low, high);
    }
    // Clamped again so that an interval never adapted, such as 0 before the first sync, or one
    // whose bounds have changed since, still lands in range.
    source.interval = std::clamp(source.interval, low, high);
    source.nextCheck = now + source.interval;
}
