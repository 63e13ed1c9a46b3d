#pragma once
// One sync of a watched source: its albums listed; the albums that may have changed (new, with
// another stated count, or not whole at the last sync) listed to their ends and their new
// pictures downloaded into its save folder with its stored options; what was learnt recorded in
// the collection album by album, as each finishes, so a sync cut short (a stop, a failed page, a
// kill) is completed by the next. The skip rule of the options does not apply: a grown album is
// listed to its end. Pictures the archive holds are not fetched again.
//
// Run blocks its caller (the terminal's main thread, or a thread of the window); the listing and
// the download run on threads of their own and report to the view given. Two syncs of one source
// never run at once: the second finds it busy.

#include "app/HarvestView.h"
#include "download/Collection.h"
#include "download/JobInputs.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class Harvest;

struct SyncRequest {
    WatchedSource source;
    QString archivePath;
    bool full = false;              // list every album again (pictures replaced in place)
    bool refetchMissing = false;    // fetch again the pictures whose recorded files are gone
    int retries = kDefaultRetries;  // tries after the first, for list pages and pictures
    // Changes of the job's inputs for this run (transfer options of the command line).
    std::function<void(DownloadJobInputs&)> overrides;
};

struct SyncOutcome {
    bool busy = false;  // another sync holds the source: nothing was done
    QString error;      // the archive or the source's options could not be used
    ListingSummary listing;
    int albumsListed = 0;     // albums whose pictures were listed
    int albumsUnchanged = 0;  // whole at the last sync with the same count: not listed
    int newAlbums = 0;        // albums the collection did not know
    int refetched = 0;        // pictures whose files were gone, asked for again
    bool jobRan = false;
    JobResult job;
    WatchedSource source;  // as recorded after the sync (its next check)
};

class SyncRun {
public:
    SyncRun(QString settingsFolder, HarvestView& view);
    ~SyncRun();
    SyncRun(const SyncRun&) = delete;
    SyncRun& operator=(const SyncRun&) = delete;

    SyncOutcome Run(const SyncRequest& request);
    // Stops the running listing or download (from any thread).
    void RequestStop();
    bool StopRequested() const { return stop_.load(); }

private:
    class SyncView;
    // Drops the archive rows of the source's pictures whose files are gone, so they are fetched
    // again, and marks their albums to be listed; how many.
    static int RefetchMissing(Collection& collection, DownloadArchive& archive,
                              const WatchedSource& source, QString& error);

    const QString settingsFolder_;
    HarvestView& view_;
    std::atomic_bool stop_{false};
    std::mutex mutex_;  // guards harvest_
    Harvest* harvest_ = nullptr;
};

// How a source's next check adapts after a sync that ended so: sooner when it grew, later when
// it brought nothing, soon again when it could not finish.
void ScheduleNextCheck(WatchedSource& source, const SyncOutcome& outcome, qint64 now);
