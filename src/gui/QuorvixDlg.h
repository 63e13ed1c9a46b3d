#pragma once
// The main window: address and source selectors, the save-path box, the get-albums and download
// buttons, the album grid, two status lines and the menu. It owns the harvest, starts its jobs
// and shows what they report: every HarvestView call from a job thread is carried out on this
// window's thread.

#include "app/Harvest.h"
#include "app/HarvestView.h"
#include "app/JobStatusText.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CComboBox2;
class CDlgFind;
class Collection;
class DesktopNotifier;
class DlgSync;
class SyncRun;
struct SyncOutcome;
class QDialog;
class CMyGridCtrl;
class CSplashScreenEx;
class CoverLoader;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class ThumbnailCache;

// Values of nModeState: the grid rebuild after a layout switch.
enum ModeState : uint8_t { MODE_IDLE = 0, MODE_RUNNING = 1, MODE_STOP_REQUESTED = 2 };

struct StartOptions {
    QString settingsDir;  // --settings-dir; empty for the usual choice
    bool readClipboard = true;
};

class CQuorvixDlg : public QMainWindow, public HarvestView {
    Q_OBJECT

public:
    explicit CQuorvixDlg(const StartOptions& options, QWidget* parent = nullptr);
    ~CQuorvixDlg() override;

    Harvest& harvest() { return *harvest_; }
    CMyGridCtrl* grid() const { return grid_; }
    bool preview() const { return bPreview_; }
    uint8_t modeState() const { return nModeState_; }

    // Puts a text into the address box (as typing it would).
    void SetAddressText(const QString& text);

    // Commands of the buttons and links (also driven by tests).
    void OnGetAlbums();
    void OnDownload();
    void OnChooseFolder();
    void OnOpenFolder();
    void OnSelectAll(bool checked);
    void OnSwitchLayout(bool checked);
    void OnFind();
    // The list of the pictures the last job could not save, with their retry.
    void OnShowFailures();
    void OnFilter();
    void OnExport();
    void SetSaveFolderFromDrop(const QString& item);

    // Source recognition bound to the selectors and the address box.
    void OnSourceKindChanged();
    void RecognizeAddress();
    void OnAddressPicked(int index);

    // The start-up worker has ended: hide the splash, show the window, accept commands.
    void FinishStartup();

    // The keyboard's commands, which only ever start: F5 and Enter in the address box list
    // when the get-albums button could start a listing; Ctrl+S downloads when the download
    // button could start a download. While a job runs they do nothing.
    void StartListingByKey();
    void StartDownloadByKey();
    // Ctrl+A: every album, the select-all box ticked.
    void SelectAllAlbums();
    // F3 and Shift+F3: the find bar's next and previous match (the bar opens when it is closed).
    void FindNextByKey(bool forward);

    // The watched sources ("订阅"). The panel lists them; a sync runs as a job of the window, on a
    // thread of its own, one source after the other, showing its progress in the status lines.
    void OnSyncPanel();
    DlgSync* syncPanel() const;
    // Adds the address box's address with the save-path box's folder and the current rules;
    // false (and the user told why) when it cannot be watched.
    bool WatchCurrentAddress();
    void RemoveWatched(const QList<qint64>& ids);
    // Syncs the sources now (every source when the list is empty), unless a job runs.
    void SyncNow(const QList<qint64>& ids);
    // Stops the running sync and the rest of its batch; the schedule then rests a while.
    void StopSync();
    bool SyncRunning() const { return syncing_; }
    // The schedule (a timer's tick): syncs the due sources once the window is idle, that is no
    // listing, download or sync runs and no dialog waits for an answer. Until then they wait.
    void SyncDueSources();
    bool SyncWaiting() const { return syncWaiting_; }
    DesktopNotifier& notifier() { return *notifier_; }
    // The download archive of the settings folder, which holds the collection.
    QString ArchivePath() const;

    // Closing from the desktop's session end or a termination signal: no question; the running
    // job is stopped as by its stop button and the window closes.
    void CloseWithoutAsking();
    // The question a close asks while a listing or download runs; empty when none runs.
    QString CloseQuestion() const;

    // The two status lines and the grid's frame text.
    void SetStatus1(const QString& text);
    void SetStatus2(const QString& text);
    void SetGroupText(const QString& text);

    // HarvestView.
    void ListingStarted() override;
    void ResetGrid() override;
    void AddGridRow(int index) override;
    void RefreshGrid() override;
    void ListingFinished(const ListingSummary& summary) override;
    void JobStarted(int albums) override;
    void AlbumStarted(const AlbumStartedEvent& event) override;
    void PictureListed(const PictureListedEvent& event) override;
    void AlbumListed(const AlbumListedEvent& event) override;
    void PictureEnded(const PictureEndedEvent& event) override;
    void AlbumFinished(const AlbumFinishedEvent& event) override;
    void PageFailed(const PageFailure& failure) override;
    void JobFinished(const JobResult& result) override;
    void ShowMessage(const QString& text, const QString& title) override;
    bool OfferLogin(const QString& url) override;
    QString AddressText() override;
    QString SavePathText() override;
    int SubKindSelection() override;
    QList<int> ChosenAlbums() override;
    void HistoryAdded(int which, const QString& text) override;
    void StartAutoDownload() override;
    void OpenFolder(const QString& folder) override;

    // Opens a login window at the address: modal (a lister waits) or left open (menu entries).
    void OpenLoginWindow(const QString& url, bool modal);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void BuildCommandMenus();
    void BuildSyncMenu();
    // The enabled states of the command entries while their menu is open.
    void UpdateCommandEntries(bool menuOpen);
    // Whether the get-albums and download buttons would start a job now.
    bool CanStartListing() const;
    bool CanStartDownload() const;
    void SetTabOrder();
    // The first window's size: the usual one, shrunk to fit the screen it opens on.
    void FitToScreen();
    // The grid frame's text after a refill: how many of the albums a filter left shown.
    void ShowAlbumCount();
    // A download began in the folder typed or chosen: it enters the save-path history.
    void RememberSaveFolder(const QString& folder);
    // Asks the jobs to stop and waits for their end, serving what they still ask meanwhile.
    void StopJobsAndWait();
    void UpdateMenuMarks(QMenu* menu);
    void OnMenuCommand(int id);
    void ToggleOption(uint16_t bit, uint16_t exclusiveWith = 0);
    void OpenLoginEntry(int id);
    void SetUpGridLayout();
    void RebuildRows();
    void ThumbnailArrived(int index, bool ok);
    void LoadStartupSettings(const StartOptions& options);
    void StartStartupWorker();
    void SetControlsEnabled(const QList<QWidget*>& controls, bool enabled);
    // Window states.
    void ShowListing();
    void ShowListed(bool haveAlbums);
    void ShowDownloading();
    void ShowDownloaded();
    // Shows the status texts an event gives (on the window's thread).
    void ApplyStatus(const StatusLines& lines);
    // The window title with the job's share of pictures finished.
    void ShowJobProgress(const JobProgress& progress);
    int CurrentKind() const;
    // Syncs: whether the user's jobs leave the window idle; the collection opened for one use
    // (false, and told when `tell`, when the archive cannot be used); the batch of sources.
    bool UserJobsIdle() const;
    bool UseCollection(const std::function<bool(Collection&, QString&)>& use, bool tell);
    void StartSyncs(const QList<qint64>& ids, bool byUser);
    void StartNextSync();
    void SyncEnded(const SyncOutcome& outcome);
    void FinishSyncs();
    void ShowSyncing(bool syncing);
    void RefreshSyncPanel();
    // Runs fn on this window's thread and waits for it (at once when already there). While the
    // window closes, returns without running it.
    void RunOnUiThread(const std::function<void()>& fn, bool wait);

    std::unique_ptr<Harvest> harvest_;
    std::atomic<bool> closing_{false};
    std::thread startupThread_;

    // Controls, named by their ids.
    QLabel* status1_ = nullptr;            // 1009
    QLabel* status2_ = nullptr;            // 1006
    QLabel* noteLine_ = nullptr;           // 1013
    QLabel* failuresLink_ = nullptr;       // the last job's failed pictures
    QComboBox* sourceKind_ = nullptr;      // 1002
    QComboBox* subKind_ = nullptr;         // 1035
    CComboBox2* address_ = nullptr;        // 1001
    QPushButton* getAlbums_ = nullptr;     // 1004
    QPushButton* download_ = nullptr;      // 1005
    CComboBox2* savePath_ = nullptr;       // 1000
    QPushButton* chooseFolder_ = nullptr;  // 1007
    QPushButton* openFolder_ = nullptr;    // 1008
    QGroupBox* group_ = nullptr;           // 1011
    CMyGridCtrl* grid_ = nullptr;          // 1003
    QCheckBox* selectAll_ = nullptr;       // 1012
    QCheckBox* previewBox_ = nullptr;      // 1014
    QLabel* findLink_ = nullptr;           // 1034
    QLabel* filterLink_ = nullptr;         // 1036
    QLabel* exportLink_ = nullptr;         // 1037
    QLabel* bottomLine_ = nullptr;         // 1031
    QLabel* webLink_ = nullptr;            // 1032
    QPointer<CSplashScreenEx> splash_;

    QPointer<CDlgFind> findBar_;  // docked below the grid, hidden until opened
    QAction* getAlbumsAction_ = nullptr;
    QAction* downloadAction_ = nullptr;
    QAction* findNextAction_ = nullptr;
    QAction* findPreviousAction_ = nullptr;
    QAction* closeFindAction_ = nullptr;
    bool askOnClose_ = true;
    bool jobsStopped_ = false;
    bool filterShown_ = false;       // the grid frame tells a filter's count
    QString downloadFolder_;         // the save folder the download being started read
    QPointer<QDialog> loginWindow_;  // the most recent one from the menu
    std::unique_ptr<CoverLoader> covers_;
    std::unique_ptr<ThumbnailCache> thumbnails_;  // the preview layout's decoded covers
    QString filterText_;
    DownloadStatusText downloadText_;  // used on the window's thread
    bool bPreview_ = false;
    int thumbnailsPerRow_ = 6;
    int thumbWidth_ = 113;
    int thumbHeight_ = 120;
    uint8_t nModeState_ = MODE_IDLE;

    // Syncs of the watched sources: used on the window's thread; the sync's own thread touches
    // only its SyncRun, the events object and syncThreadActive_.
    class SyncEvents;
    std::unique_ptr<SyncEvents> syncEvents_;
    std::unique_ptr<SyncRun> syncRun_;  // the source being synced
    std::thread syncThread_;
    std::atomic<bool> syncThreadActive_{false};
    bool syncing_ = false;      // a batch of syncs runs
    bool syncByUser_ = false;   // the user started it (it may ask questions)
    bool syncWaiting_ = false;  // due sources wait for the window to be idle
    QList<qint64> syncQueue_;   // the sources of the batch still to sync
    qint64 syncingId_ = 0;
    int syncSaved_ = 0;           // pictures the batch brought
    int syncSourcesGrown_ = 0;    // sources of the batch that brought any
    qint64 syncPausedUntil_ = 0;  // the schedule rests a while after the user stopped a sync
    bool downloadWasEnabled_ = false;
    QTimer* syncTimer_ = nullptr;
    QPointer<DlgSync> syncPanel_;
    std::unique_ptr<DesktopNotifier> notifier_;
};
