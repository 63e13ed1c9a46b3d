#pragma once
// The terminal front end's view of a job: progress and messages go to standard error (the bar
// redrawn in place on a terminal, at most ten times a second), what scripts read goes to standard
// output (saved paths, planned paths or JSON Lines), questions are answered "no". Outcomes come
// from the jobs' summaries, not from what is printed.

#include "app/HarvestView.h"
#include "cli/ProgressBar.h"
#include "net/RequestLog.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

class TerminalView : public HarvestView {
public:
    enum class Verbosity {
        Quiet,    // errors and the summary only
        Normal,   // and the progress of the listing and the albums
        Verbose,  // and every request with its outcome
    };
    // What goes to standard output.
    enum class Output {
        None,
        SavedPaths,    // each saved picture's path
        PlannedPaths,  // each planned picture's path (a dry run)
        Json,          // JSON Lines of pictures and albums as they end
    };

    TerminalView(const QString& address, const QString& savePath);
    ~TerminalView() override;

    void SetVerbosity(Verbosity verbosity);
    bool Quiet() const { return verbosity_ == Verbosity::Quiet; }
    void SetOutput(Output output) { output_ = output; }
    // The job writes lists or plans its pictures: nothing is fetched, there is no bar.
    void SetPlanning(bool planning) { planning_ = planning; }
    // One request and its outcome (verbose), secrets masked.
    void LogRequest(const RequestRecord& record);

    void ListingStarted() override;
    void ResetGrid() override {}
    void AddGridRow(int) override {}
    void RefreshGrid() override {}
    void ListingFinished(const ListingSummary& summary) override;

    void JobStarted(int albums) override;
    void AlbumStarted(const AlbumStartedEvent& event) override;
    void PictureListed(const PictureListedEvent& event) override;
    void AlbumListed(const AlbumListedEvent& event) override;
    void PictureEnded(const PictureEndedEvent& event) override;
    void AlbumFinished(const AlbumFinishedEvent& event) override;
    void AlbumEnded(const AlbumFinishedEvent& event) override;
    void PageFailed(const PageFailure& failure) override;
    void JobFinished(const JobResult& result) override;

    void ShowMessage(const QString& text, const QString& title) override;
    // No login window here: the album is said to need a login (AlbumListed), nothing is asked.
    bool OfferLogin(const QString&) override { return false; }
    void OpenFolder(const QString&) override {}

    QString AddressText() override { return address_; }
    QString SavePathText() override { return savePath_; }
    int SubKindSelection() override;
    QList<int> ChosenAlbums() override;
    void HistoryAdded(int, const QString&) override {}
    void StartAutoDownload() override {}

    // The albums of the job (album indexes, in job order) and the picture counts the listing
    // stated for them (the bar's total until their listings end).
    void SetChosenAlbums(const QList<int>& albums, const QList<int>& statedCounts = {});
    // A line for standard output, written at once (the bar is cleared first when both go to
    // one terminal).
    void WriteOut(const QByteArray& line);

private:
    void PrintLine(const QString& text);
    void PrintTransient(const QString& text);
    void PrintFailure(const PageFailure& failure);
    void WriteOutLocked(const QByteArray& line);
    void DrawBar();  // under mutex_
    void StopTicker();

    const QString address_;
    const QString savePath_;
    const bool terminal_;     // standard error is a terminal: progress lines are redrawn in place
    const bool outTerminal_;  // standard output is one too
    Verbosity verbosity_ = Verbosity::Normal;
    Output output_ = Output::None;
    QList<int> chosen_;
    QList<int> stated_;

    std::mutex mutex_;  // guards what follows
    bool midLine_ = false;
    bool planning_ = false;  // the job writes lists or plans: no picture is fetched
    PictureTotals totals_;
    int ended_ = 0;
    qint64 bytesAtStart_ = 0;
    qint64 lastDrawMs_ = -1;
    std::deque<std::pair<qint64, qint64>> samples_;  // (ms, bytes received) for the rate
    QElapsedTimer clock_;
    std::condition_variable tick_;
    bool ticking_ = false;
    std::thread ticker_;
};
