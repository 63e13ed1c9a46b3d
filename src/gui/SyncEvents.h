#pragma once
// What a sync of a watched source reports, shown by the window: the listing's and the download's
// texts in the status lines and the share done in the title, as for the window's own jobs. The
// window's grid, album list and histories stay as they are. A sync the schedule started asks
// nothing and shows no box: what it could not do is recorded in its source's state.

#include "app/JobStatusText.h"
#include "app/Version.h"
#include "gui/QuorvixDlg.h"

class CQuorvixDlg::SyncEvents : public HarvestView {
public:
    explicit SyncEvents(CQuorvixDlg& window) : window_(window) {}

    std::atomic<bool> asks{true};  // the user started the sync: questions and boxes reach him

    void ListingStarted() override {
        Show([] { return ListingStartedText(); });
    }
    void ResetGrid() override {}
    void AddGridRow(int) override {}
    void RefreshGrid() override {}
    void ListingFinished(const ListingSummary& summary) override {
        Show([summary] { return ListingFinishedText(summary); });
    }
    QString AddressText() override { return QString(); }
    QString SavePathText() override { return QString(); }
    int SubKindSelection() override { return -1; }
    QList<int> ChosenAlbums() override { return {}; }
    void HistoryAdded(int, const QString&) override {}
    void StartAutoDownload() override {}

    void JobStarted(int) override {
        Show([this] {
            window_.ShowJobProgress({});
            return text_.JobStarted();
        });
    }
    void AlbumStarted(const AlbumStartedEvent& event) override {
        Show([this, event] { return text_.AlbumStarted(event); });
    }
    void PictureListed(const PictureListedEvent& event) override {
        Show([this, event] {
            window_.ShowJobProgress(event.job);
            return text_.PictureListed(event);
        });
    }
    void AlbumListed(const AlbumListedEvent& event) override {
        Show([this, event] { return text_.AlbumListed(event); });
    }
    void PictureEnded(const PictureEndedEvent& event) override {
        Show([this, event] {
            window_.ShowJobProgress(event.job);
            return text_.PictureEnded(event);
        });
    }
    void AlbumFinished(const AlbumFinishedEvent& event) override {
        Show([this, event] { return text_.AlbumFinished(event); });
    }
    void PageFailed(const PageFailure&) override {}  // told with the job's end
    void JobFinished(const JobResult& result) override {
        Show([this, result] {
            window_.setWindowTitle(ProductTitle());
            return text_.JobFinished(result);
        });
    }
    void ShowMessage(const QString& text, const QString& title) override {
        if (asks.load()) {
            window_.ShowMessage(text, title);
        }
    }
    bool OfferLogin(const QString& url) override { return asks.load() && window_.OfferLogin(url); }
    void OpenFolder(const QString&) override {}

private:
    // Shows the lines the function makes, on the window's thread (where text_ lives).
    template <typename MakeLines>
    void Show(MakeLines make) {
        window_.RunOnUiThread([this, make]() mutable { window_.ApplyStatus(make()); }, false);
    }

    CQuorvixDlg& window_;
    DownloadStatusText text_;  // the window's thread only
};
