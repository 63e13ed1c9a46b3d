#pragma once
// One download job: the chosen albums listed and downloaded as one pipeline.
//
// Every planned picture has one life (PictureLife) and ends exactly once, in Finish, which does
// all that its end means: the counts, the view's event, the archive's row, the album's tally. The
// scheduler (JobScheduler) shares one request budget among list pages and pictures; the ledger
// (AlbumLedger) finishes the albums in album order; the pictures travel by the job's own
// transfers or an aria2 daemon (PictureTransport), which end and stop by the same rules.
//
// Run happens on the job's own thread; the network thread only hands outcomes back through a
// queue. A stop (RequestStop, from any thread) aborts the requests in flight and wakes the job at
// once; no further album begins.

#include "download/JobEvents.h"
#include "download/JobInputs.h"
#include "download/JobResult.h"
#include "sources/PictureListers.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CompletionQueue;

class DownloadJob {
public:
    // Makes the picture lister of one album; by default the one the list type names.
    using CursorFactory =
        std::function<std::unique_ptr<PictureCursor>(const ST_PERLISTRECORD& album)>;

    DownloadJob(DownloadJobInputs inputs, JobView& view, CursorFactory makeCursor = nullptr);
    ~DownloadJob();
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // Runs the job to its end (once).
    JobResult Run();
    // Asks the job to stop: from any thread, at any time, any number of times.
    void RequestStop();
    bool StopRequested() const { return stop_->load(); }
    // The folder of the album whose listing began last (the job folder before the first).
    QString CurrentAlbumFolder() const;

private:
    class JobRun;
    friend class JobRun;
    void SetCurrentAlbumFolder(const QString& folder);

    DownloadJobInputs inputs_;
    JobView& view_;
    CursorFactory makeCursor_;
    const std::shared_ptr<std::atomic_bool> stop_;  // shared with every request as its cancel flag
    std::shared_ptr<CompletionQueue> queue_;
    mutable std::mutex mutex_;  // guards currentFolder_
    QString currentFolder_;
};
