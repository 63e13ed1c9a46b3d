// The watched sources in the window: the "订阅" menu and panel, adding the current address,
// syncs that run as a job of the window, the schedule that syncs the due sources while the window
// is idle, and the notification of what a batch of syncs brought while the window is not in
// front.

#include "app/LinuxSettings.h"
#include "app/SourceOptions.h"
#include "app/SyncRun.h"
#include "gui/ComboBox2.h"
#include "gui/DesktopNotifier.h"
#include "gui/DlgSync.h"
#include "gui/MessageBox.h"
#include "gui/QuorvixDlg.h"
#include "gui/SyncEvents.h"
#include "gui/SyncTexts.h"
#include "sources/SourceKinds.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <system_error>

namespace {

// How often SyncDueSources looks for due sources while nothing waits. It restarts the timer on
// every full tick, so the interval returns to this after a wait ends.
constexpr int kScheduleTickMs = 60 * 1000;  // how often the due sources are looked for
// The quicker tick used while syncWaiting_ is set, so due sources start about a second after the
// window becomes idle.
constexpr int kWaitTickMs = 1000;           // while due sources wait for the window to be idle
// StopSync sets syncPausedUntil_ to Now() plus this many seconds, and SyncDueSources returns early
// until then. SyncNow does not check the pause, so the user can still sync by hand.
constexpr qint64 kPauseAfterStopSec = 600;  // a user who stopped a sync has the window to himself

// Whole seconds since the epoch, the unit compared with nextCheck and syncPausedUntil_ and passed
// to the panel.
qint64 Now() {
    return QDateTime::currentSecsSinceEpoch();
}

// Whether the listers serve the address (what the get-albums command would list).
bool Watchable(const QString& address) {
    // An address qualifies only when it has a web scheme, its host maps to no service (negative)
    // or to kBaiduKind, and IsListableAddress accepts it.
    const int service = ServiceOfHost(address);
    return HasWebScheme(address) && (service < 0 || service == kBaiduKind) &&
           IsListableAddress(address);
}

}  // namespace

// Creates the notifier, the events object and the timer that StopJobsAndWait and StartNextSync
// dereference, so it must run before either can. The first scheduled look comes one full tick
// after start.
void CQuorvixDlg::BuildSyncMenu() {
    notifier_ = std::make_unique<DesktopNotifier>();
    syncEvents_ = std::make_unique<SyncEvents>(*this);
    syncTimer_ = new QTimer(this);
    connect(syncTimer_, &QTimer::timeout, this, &CQuorvixDlg::SyncDueSources);
    syncTimer_->start(kScheduleTickMs);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("订阅(&U)"));
    menu->setObjectName(QStringLiteral("menuSync"));
    QAction* panel = menu->addAction(QStringLiteral("订阅列表(&L)..."));
    panel->setObjectName(QStringLiteral("actionSyncPanel"));
    connect(panel, &QAction::triggered, this, &CQuorvixDlg::OnSyncPanel);
    QAction* watch = menu->addAction(QStringLiteral("订阅当前地址(&A)"));
    watch->setObjectName(QStringLiteral("actionWatchCurrent"));
    // The panel opens only when an address was newly added; a refusal or an already watched
    // address leaves it closed.
    connect(watch, &QAction::triggered, this, [this] {
        if (WatchCurrentAddress()) {
            OnSyncPanel();
        }
    });
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("全部立即同步(&S)"));
    all->setObjectName(QStringLiteral("actionSyncAll"));
    connect(all, &QAction::triggered, this, [this] { SyncNow({}); });
    // The sync-all entry is greyed only while the menu is open and a batch runs. Triggered any
    // other way, SyncNow returns at once when syncing_ is set.
    connect(menu, &QMenu::aboutToShow, this, [this, all] { all->setEnabled(!syncing_); });
    connect(menu, &QMenu::aboutToHide, this, [all] { all->setEnabled(true); });
}

// Reads the settings from the settings folder on every call, so a changed archive location takes
// effect on the next use.
QString CQuorvixDlg::ArchivePath() const {
    const QString folder = harvest_->settingsFolder();
    return ArchiveFileOf(LoadLinuxSettings(folder), folder);
}

// The archive is opened anew on each call and the Collection lives only for the duration of `use`.
// It returns true only when the archive opened and `use` succeeded; either failure leaves its text
// in `error`, which is shown with the path when `tell`.
bool CQuorvixDlg::UseCollection(const std::function<bool(Collection&, QString&)>& use, bool tell) {
    QString error;
    const std::unique_ptr<DownloadArchive> archive = DownloadArchive::Open(ArchivePath(), error);
    if (archive) {
        Collection collection(*archive);
        if (use(collection, error)) {
            return true;
        }
    }
    if (tell) {
        ShowMessageBox(this, QStringLiteral("订阅列表无法使用：%1\n%2").arg(error, ArchivePath()));
    }
    return false;
}

// The panel is made once and its signals wired once; later calls reuse it while the QPointer still
// holds it, refreshing its list and running state.
void CQuorvixDlg::OnSyncPanel() {
    if (!syncPanel_) {
        syncPanel_ = new DlgSync(this);
        connect(syncPanel_, &DlgSync::AddRequested, this, &CQuorvixDlg::WatchCurrentAddress);
        connect(syncPanel_, &DlgSync::RemoveRequested, this, &CQuorvixDlg::RemoveWatched);
        connect(syncPanel_, &DlgSync::SyncRequested, this, &CQuorvixDlg::SyncNow);
        connect(syncPanel_, &DlgSync::StopRequested, this, &CQuorvixDlg::StopSync);
    }
    syncPanel_->SetSyncRunning(syncing_);
    RefreshSyncPanel();
    syncPanel_->show();
    syncPanel_->raise();
    syncPanel_->activateWindow();
}

DlgSync* CQuorvixDlg::syncPanel() const {
    return syncPanel_;
}

// A read failure is not reported (tell is false); the panel then gets an empty list. syncingId_
// lets it mark the source being synced.
void CQuorvixDlg::RefreshSyncPanel() {
    if (!syncPanel_) {
        return;
    }
    QList<WatchedSource> sources;
    UseCollection(
        [&sources](Collection& collection, QString& error) {
            sources = collection.Sources(error).value_or(QList<WatchedSource>());
            return error.isEmpty();
        },
        false);
    syncPanel_->SetSources(sources, syncingId_, Now());
}

// Checks the address first, then the save path. It returns true only when a new source was stored,
// which the menu entry uses to decide whether to open the panel.
bool CQuorvixDlg::WatchCurrentAddress() {
    const QString address = address_->currentText().trimmed();
    if (!Watchable(address)) {
        ShowMessageBox(this, QStringLiteral("请先在地址栏中输入要订阅的地址。可以订阅的有：\n"
                                            "贴吧相册、贴吧帖子的图片、百度相册"));
        return false;
    }
    const QString typed = savePath_->currentText().trimmed();
    if (typed.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("请先设置保存路径"));
        return false;
    }
    WatchedSource source;
    source.address = address;
    source.service = ServiceOfAddress(address);
    // As a download would use it: relative to the current folder, with the separator at its end.
    source.saveFolder = QDir::cleanPath(QFileInfo(typed).absoluteFilePath());
    if (!source.saveFolder.endsWith(QLatin1Char('/'))) {
        source.saveFolder += QLatin1Char('/');
    }
    const SettingsBlock settings = harvest_->Settings();
    SourceOptions options;
    // The current kind's rules and parameters are frozen into the source when it is added; later
    // changes to the settings do not reach it.
    options.rules = settings.saveRules[CurrentKind()];
    options.params = settings.downloadParams[CurrentKind()];
    source.options = SourceOptionsText(options);
    source.addedAt = Now();
    // Due at once, so the next schedule tick picks it up if the window is idle.
    source.nextCheck = source.addedAt;  // due at once
    source.interval = kDefaultInterval;
    source.minInterval = kDefaultMinInterval;
    source.maxInterval = kDefaultMaxInterval;

    bool known = false;
    const bool added = UseCollection(
        [&](Collection& collection, QString& error) {
            known = collection.Find(address, error).has_value();
            // A known address skips Add and still counts as success, so `added` is true. The
            // return value below then becomes false, and the user gets the already-watched message
            // instead of the panel.
            return error.isEmpty() && (known || collection.Add(source, error).has_value());
        },
        true);
    if (known) {
        ShowMessageBox(this, QStringLiteral("已订阅此地址"));
    }
    RefreshSyncPanel();
    return added && !known;
}

void CQuorvixDlg::RemoveWatched(const QList<qint64>& ids) {
    QList<qint64> removing = ids;
    // Example: ids {3,5} while 5 syncs gives the refusal message, then a question about the one
    // source left.
    if (removing.removeAll(syncingId_) > 0) {
        ShowMessageBox(this, QStringLiteral("正在同步的订阅不能删除，请先停止同步"));
    }
    if (removing.isEmpty() ||
        !AskYesNoBox(this, QStringLiteral("确定要删除选中的%1个订阅吗？\n已下载的图片不会删除。")
                               .arg(removing.size()))) {
        return;
    }
    // Stops at the first Remove that fails; the sources removed before it stay removed and the
    // error is shown.
    UseCollection(
        [&removing](Collection& collection, QString& error) {
            for (const qint64 id : removing) {
                if (!collection.Remove(id, error)) {
                    return false;
                }
            }
            return true;
        },
        true);
    // The queue is pruned even if removal failed; StartNextSync would skip a vanished source
    // anyway.
    for (const qint64 id : removing) {
        syncQueue_.removeAll(id);
    }
    RefreshSyncPanel();
}

// All four conditions must hold: bReady equals 1, no listing state, no job state, and no job
// running in the harvest.
bool CQuorvixDlg::UserJobsIdle() const {
    return harvest_->bReady.load() == 1 && harvest_->nListState.load() == LIST_IDLE &&
           harvest_->jobState.load() == JOB_IDLE && !harvest_->JobsRunning();
}

// An empty list means every watched source. If reading the list fails, the message is shown and no
// batch starts. Syncs started here may ask questions.
void CQuorvixDlg::SyncNow(const QList<qint64>& ids) {
    if (syncing_ || jobsStopped_) {
        return;
    }
    if (!UserJobsIdle()) {
        ShowMessageBox(this, QStringLiteral("正在获取相册列表或下载，请等它结束后再同步"));
        return;
    }
    QList<qint64> batch = ids;
    if (batch.isEmpty()) {
        UseCollection(
            [&batch](Collection& collection, QString& error) {
                for (const WatchedSource& source :
                     collection.Sources(error).value_or(QList<WatchedSource>())) {
                    batch.append(source.id);
                }
                return error.isEmpty();
            },
            true);
    }
    if (!batch.isEmpty()) {
        StartSyncs(batch, true);
    }
}

// Clearing the queue means the running source's end reaches FinishSyncs. The pause is set only
// when a run exists, so stopping while idle leaves the schedule alone.
void CQuorvixDlg::StopSync() {
    syncQueue_.clear();
    if (syncRun_) {
        syncRun_->RequestStop();
        syncPausedUntil_ = Now() + kPauseAfterStopSec;
    }
}

void CQuorvixDlg::SyncDueSources() {
    if (closing_.load() || jobsStopped_ || syncing_ || Now() < syncPausedUntil_) {
        return;  // the end of the running batch leaves the schedule as it was
    }
    const bool idle = UserJobsIdle() && QApplication::activeModalWidget() == nullptr;
    // Already waiting and still busy: the collection is not read again, and the one-second tick
    // keeps checking.
    if (!idle && syncWaiting_) {
        return;  // the next quick tick looks again
    }
    QList<qint64> due;
    const qint64 now = Now();
    UseCollection(
        [&due, now](Collection& collection, QString& error) {
            for (const WatchedSource& source :
                 collection.Sources(error).value_or(QList<WatchedSource>())) {
                if (source.nextCheck <= now) {
                    due.append(source.id);
                }
            }
            return error.isEmpty();
        },
        false);
    // Example: two sources due while a download runs sets syncWaiting_ and a one-second tick. Once
    // idle, the next tick starts both and the interval returns to sixty seconds.
    syncWaiting_ = !due.isEmpty() && !idle;
    syncTimer_->start(syncWaiting_ ? kWaitTickMs : kScheduleTickMs);
    if (!due.isEmpty() && idle) {
        StartSyncs(due, false);
    }
}

// ShowSyncing runs before the first source starts, so it records the download button's state
// before the sync changes it.
void CQuorvixDlg::StartSyncs(const QList<qint64>& ids, bool byUser) {
    syncing_ = true;
    syncByUser_ = byUser;
    syncQueue_ = ids;
    syncSaved_ = 0;
    syncSourcesGrown_ = 0;
    ShowSyncing(true);
    StartNextSync();
}

void CQuorvixDlg::StartNextSync() {
    // Sources that can no longer be found are skipped. The batch ends through FinishSyncs once the
    // queue is empty, the window closes, or a thread cannot be created.
    while (!syncQueue_.isEmpty() && !closing_.load()) {
        const qint64 id = syncQueue_.takeFirst();
        std::optional<WatchedSource> source;
        UseCollection(
            [&source, id](Collection& collection, QString& error) {
                // The collection's Find is given the id as its text.
                source = collection.Find(QString::number(id), error);
                return error.isEmpty();
            },
            syncByUser_);
        if (!source) {
            continue;  // removed meanwhile
        }
        SyncRequest request;
        request.source = *source;
        request.archivePath = ArchivePath();
        // Questions from the sync are allowed only in a batch the user started.
        syncEvents_->asks = syncByUser_;
        syncRun_ = std::make_unique<SyncRun>(harvest_->settingsFolder(), *syncEvents_);
        syncingId_ = id;
        status1_->setText(QStringLiteral("正在同步：%1").arg(source->address));
        status2_->clear();
        SyncRun* run = syncRun_.get();
        // std::thread throws std::system_error when it cannot create the thread. The loop then
        // breaks and FinishSyncs ends the whole batch.
        try {
            syncThreadActive_ = true;
            // The outcome is posted to the window's thread. It is ignored there while closing,
            // because StopJobsAndWait joins the thread itself. syncThreadActive_ is cleared only
            // after posting, and StopJobsAndWait's loop waits on it.
            syncThread_ = std::thread([this, run, request] {
                const SyncOutcome outcome = run->Run(request);
                QMetaObject::invokeMethod(
                    this,
                    [this, outcome] {
                        if (!closing_.load()) {
                            SyncEnded(outcome);
                        }
                    },
                    Qt::QueuedConnection);
                syncThreadActive_ = false;
            });
        } catch (const std::system_error&) {
            syncThreadActive_ = false;
            syncRun_.reset();
            syncingId_ = 0;
            ShowMessageBox(this, QStringLiteral("Create thread:SyncRun failed."), QString());
            break;
        }
        RefreshSyncPanel();
        return;
    }
    FinishSyncs();
}

void CQuorvixDlg::SyncEnded(const SyncOutcome& outcome) {
    // The thread has already posted and is ending, so this join is brief. Joining is required
    // before syncThread_ can take the next thread.
    if (syncThread_.joinable()) {
        syncThread_.join();
    }
    syncRun_.reset();
    syncingId_ = 0;
    const WatchedSource& source = outcome.source;
    if (outcome.busy) {
        status1_->setText(QStringLiteral("此订阅正在别处同步，已跳过：%1").arg(source.address));
    } else if (!outcome.error.isEmpty()) {
        status1_->setText(QStringLiteral("同步出错：%1").arg(outcome.error));
    } else if (source.state == QLatin1String("ok")) {
        status1_->setText(QStringLiteral("同步完毕：") + BroughtText(source));
    } else {
        status1_->setText(
            QStringLiteral("同步结束（%1）：%2").arg(StateText(source.state), BroughtText(source)));
    }
    // When no download job ran, the second line shows the source's address.
    if (!outcome.jobRan) {
        status2_->setText(source.address);
    }
    // Only sources that saved pictures count. Example: sources saving 4, 0 and 3 give 7 pictures
    // and 2 sources grown.
    if (outcome.job.saved > 0) {
        syncSaved_ += outcome.job.saved;
        ++syncSourcesGrown_;
    }
    RefreshSyncPanel();
    StartNextSync();
}

void CQuorvixDlg::FinishSyncs() {
    syncing_ = false;
    ShowSyncing(false);
    RefreshSyncPanel();
    // Told on the desktop only while no window of the program is in front: there the status
    // line and the panel say it.
    if (syncSaved_ > 0 && QApplication::activeWindow() == nullptr) {
        const QString body = syncSourcesGrown_ > 1
                                 ? QStringLiteral("%1个订阅共新下载了%2张图片")
                                       .arg(syncSourcesGrown_)
                                       .arg(syncSaved_)
                                 : QStringLiteral("新下载了%1张图片").arg(syncSaved_);
        notifier_->Notify(QStringLiteral("订阅有新图片"), body);
    }
}

void CQuorvixDlg::ShowSyncing(bool syncing) {
    // The window is busy as for a download: no listing starts, and the download button stops
    // the sync.
    if (syncing) {
        // Saved so the end of the batch restores the button's enabled state from before the sync.
        downloadWasEnabled_ = download_->isEnabled();
        getAlbums_->setEnabled(false);
        download_->setText(QStringLiteral("终止同步"));
        download_->setEnabled(true);
    } else {
        getAlbums_->setEnabled(true);
        download_->setText(QStringLiteral("下载"));
        download_->setEnabled(downloadWasEnabled_);
        // The title is reset here because a sync's progress may have changed it.
        setWindowTitle(ProductTitle());
    }
    if (syncPanel_) {
        syncPanel_->SetSyncRunning(syncing);
    }
}
