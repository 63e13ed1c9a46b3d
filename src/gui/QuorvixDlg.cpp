/*
 * Builds and drives the main window: the constructor resolves the settings folder, creates the
 * Harvest object whose state and commands the handlers use, plus the cover loader and thumbnail
 * cache, then the controls, menu and grid layout. Start-up is split: a worker thread runs the
 * source-kind table while a splash shows and the window stays hidden, and FinishStartup, queued
 * back to the window thread, fills the kind box, marks Harvest ready and shows the window. Most
 * command handlers forward to Harvest; the rest edit the address and save-path boxes, their
 * histories, and the grid's find and filter state.
 */
#include "gui/QuorvixDlg.h"

#include "app/SettingsFolder.h"
#include "app/SyncRun.h"
#include "app/Version.h"
#include "gui/Clipboard.h"
#include "gui/ComboBox2.h"
#include "gui/CoverLoader.h"
#include "gui/DesktopNotifier.h"
#include "gui/DlgFind.h"
#include "gui/LinkLabel.h"
#include "gui/MessageBox.h"
#include "gui/MyGridCtrl.h"
#include "gui/SplashScreenEx.h"
#include "gui/SyncEvents.h"
#include "gui/ThumbnailCache.h"
#include "net/CookieShare.h"
#include "sources/SourceKinds.h"
#ifdef QUORVIX_HAS_WEBENGINE
#include "gui/webengine/DlgWebOpen.h"
#endif

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <thread>

namespace {

// The default href "#" is only a marker: the handlers connected to linkActivated ignore the link
// text, except the home-page link, whose handler opens the address it is given.
QLabel* MakeLink(const QString& text, const char* name, QWidget* parent,
                 const QString& href = QStringLiteral("#")) {
    auto* link = new LinkLabel(text, href, parent);
    link->setObjectName(QLatin1String(name));
    return link;
}

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Appends a slash unless the text is empty or already ends with one: "a/b" gives "a/b/", and ""
// stays "", so callers can still test for emptiness afterwards.
QString WithSeparator(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

}  // namespace

CQuorvixDlg::CQuorvixDlg(const StartOptions& options, QWidget* parent) : QMainWindow(parent) {
    const QString settingsFolder = ResolveSettingsFolder(options.settingsDir);
    CookieShare::SetCookieFile(settingsFolder + QStringLiteral("cookies.txt"));
    harvest_ = std::make_unique<Harvest>(settingsFolder);
    harvest_->SetView(this);
    // Covers and thumbnails share one folder under the cache location; thumbnails are made at
    // thumbWidth_ by thumbHeight_.
    const QString coverFolder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp/");
    covers_ = std::make_unique<CoverLoader>(coverFolder);
    thumbnails_ = std::make_unique<ThumbnailCache>(coverFolder, QSize(thumbWidth_, thumbHeight_));
    connect(covers_.get(), &CoverLoader::Loaded, this, &CQuorvixDlg::ThumbnailArrived);
    // Once every cover has arrived, a preview-layout listing that still counts as busy is set back
    // to idle; in the list layout the mode is left alone.
    connect(covers_.get(), &CoverLoader::AllDone, this, [this] {
        if (nModeState_ != MODE_IDLE && bPreview_) {
            nModeState_ = MODE_IDLE;
        }
    });

    setWindowTitle(ProductTitle());
    setAcceptDrops(true);
    BuildControls();
    // Must follow BuildControls, which creates grid_; the thumbnail is asked for at the grid's
    // current device pixel ratio, so it matches the screen it is drawn on.
    grid_->SetThumbnailSource(
        [this](int album) { return thumbnails_->Get(album, grid_->devicePixelRatioF()); });
    BuildMenu();
    SetUpGridLayout();

    if (options.readClipboard) {
        // Clipboard text is taken only when it is non-empty after trimming and shorter than 200
        // characters, so a copied block of text does not land in the address box;
        // LoadStartupSettings keeps it.
        const QString clip = GetClipboardText().trimmed();
        if (!clip.isEmpty() && clip.size() < 200) {
            address_->setEditText(clip);
        }
    }
    LoadStartupSettings(options);
    StartStartupWorker();
}

CQuorvixDlg::~CQuorvixDlg() {
    // jobsStopped_ is set when the jobs were stopped on closing; otherwise they are stopped here,
    // before anything else is torn down.
    if (!jobsStopped_) {
        StopJobsAndWait();  // a window destroyed without closing
    }
    // Set before the join, so that FinishStartup, which checks closing_, returns without touching
    // the controls.
    closing_ = true;
    if (startupThread_.joinable()) {
        startupThread_.join();  // a start-up call it queued is dropped with this window
    }
    // harvest_ is released explicitly, after the jobs have stopped and the worker has been joined,
    // rather than in member order.
    harvest_.reset();
}

void CQuorvixDlg::BuildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);

    auto* top = new QHBoxLayout;
    // Top row: source kind, its sub kind, the address box (stretch factor 1, so it takes the spare
    // width) and the listing button.
    sourceKind_ = Named(new QComboBox(central), "combo1002");
    subKind_ = Named(new QComboBox(central), "combo1035");
    address_ = Named(new CComboBox2(central), "combo1001");
    address_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    getAlbums_ = Named(new QPushButton(QStringLiteral("获取相册"), central), "button1004");
    top->addWidget(sourceKind_);
    top->addWidget(subKind_);
    top->addWidget(address_, 1);
    top->addWidget(getAlbums_);
    layout->addLayout(top);

    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(new QLabel(QStringLiteral("保存路径:"), central));
    savePath_ = Named(new CComboBox2(central), "combo1000");
    savePath_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chooseFolder_ = Named(new QPushButton(QStringLiteral("设置"), central), "button1007");
    openFolder_ = Named(new QPushButton(QStringLiteral("打开"), central), "button1008");
    download_ = Named(new QPushButton(QStringLiteral("下载"), central), "button1005");
    download_->setEnabled(false);
    saveRow->addWidget(savePath_, 1);
    saveRow->addWidget(chooseFolder_);
    saveRow->addWidget(openFolder_);
    saveRow->addWidget(download_);
    layout->addLayout(saveRow);

    auto* statusRow = new QHBoxLayout;
    status1_ = Named(new QLabel(QStringLiteral("state1"), central), "label1009");
    status2_ = Named(new QLabel(QStringLiteral("state2"), central), "label1006");
    noteLine_ = Named(
        new QLabel(QStringLiteral("复制相册或贴吧地址后点“获取相册”，选中相册后点“下载”"), central),
        "label1013");
    // Shown after a job in which pictures failed: opens their list.
    failuresLink_ = MakeLink(QStringLiteral("查看失败的图片"), "linkFailures", central);
    failuresLink_->hide();
    statusRow->addWidget(status1_, 1);
    statusRow->addWidget(status2_, 1);
    statusRow->addWidget(failuresLink_);
    layout->addLayout(statusRow);
    layout->addWidget(noteLine_);

    group_ = Named(new QGroupBox(QStringLiteral("相册列表"), central), "group1011");
    auto* groupLayout = new QVBoxLayout(group_);
    grid_ = new CMyGridCtrl(group_);
    groupLayout->addWidget(grid_);
    auto* gridRow = new QHBoxLayout;
    selectAll_ = Named(new QCheckBox(QStringLiteral("全选"), group_), "check1012");
    previewBox_ = Named(new QCheckBox(QStringLiteral("预览图"), group_), "check1014");
    findLink_ = MakeLink(QStringLiteral("查找"), "link1034", group_);
    filterLink_ = MakeLink(QStringLiteral("筛选"), "link1036", group_);
    exportLink_ = MakeLink(QStringLiteral("导出"), "link1037", group_);
    for (QWidget* w : std::initializer_list<QWidget*>{selectAll_, previewBox_, findLink_,
                                                      filterLink_, exportLink_}) {
        gridRow->addWidget(w);
    }
    gridRow->addStretch(1);
    groupLayout->addLayout(gridRow);
    // The find bar docks at the bottom of the album frame: the grid gives up the room it takes,
    // so it covers no row.
    findBar_ = new CDlgFind(group_, CDlgFind::Placement::Docked);
    findBar_->SetGrid(grid_);
    findBar_->hide();
    // The window filters the bar's Show and Hide events (eventFilter) to switch the close action
    // and to give the keyboard back to the grid.
    findBar_->installEventFilter(this);
    groupLayout->addWidget(findBar_);
    layout->addWidget(group_, 1);

    auto* bottom = new QHBoxLayout;
    bottomLine_ = Named(new QLabel(central), "label1031");
    webLink_ = MakeLink(QStringLiteral("Quorvix 主页"), "link1032", central,
                        QStringLiteral("https://quorvix.invalid/"));
    webLink_->setEnabled(false);
    bottom->addWidget(bottomLine_, 1);
    bottom->addWidget(webLink_);
    layout->addLayout(bottom);
    // Starting size; FitToScreen shrinks it when the screen's available area is smaller.
    resize(960, 620);
    // SetTabOrder reads the find bar's focus chain, so it has to follow the bar's creation.
    SetTabOrder();

    connect(getAlbums_, &QPushButton::clicked, this, &CQuorvixDlg::OnGetAlbums);
    connect(download_, &QPushButton::clicked, this, &CQuorvixDlg::OnDownload);
    connect(chooseFolder_, &QPushButton::clicked, this, &CQuorvixDlg::OnChooseFolder);
    connect(openFolder_, &QPushButton::clicked, this, &CQuorvixDlg::OnOpenFolder);
    connect(selectAll_, &QCheckBox::clicked, this, &CQuorvixDlg::OnSelectAll);
    connect(previewBox_, &QCheckBox::clicked, this, &CQuorvixDlg::OnSwitchLayout);
    connect(findLink_, &QLabel::linkActivated, this, &CQuorvixDlg::OnFind);
    connect(failuresLink_, &QLabel::linkActivated, this, &CQuorvixDlg::OnShowFailures);
    connect(filterLink_, &QLabel::linkActivated, this, &CQuorvixDlg::OnFilter);
    connect(exportLink_, &QLabel::linkActivated, this, &CQuorvixDlg::OnExport);
    connect(webLink_, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    // activated fires only when the user picks an entry, not on setCurrentIndex, so
    // RecognizeAddress calls OnSourceKindChanged itself.
    connect(sourceKind_, &QComboBox::activated, this, &CQuorvixDlg::OnSourceKindChanged);
    // Each edit of the address reruns recognition, and Enter in the box starts a listing from the
    // keyboard.
    connect(address_, &CComboBox2::EditChanged, this, &CQuorvixDlg::RecognizeAddress);
    connect(address_, &QComboBox::activated, this, &CQuorvixDlg::OnAddressPicked);
    connect(address_, &CComboBox2::EnterPressed, this, &CQuorvixDlg::StartListingByKey);
}

void CQuorvixDlg::SetTabOrder() {
    // The rows from left to right and top to bottom: the grid, then the controls below it.
    QList<QWidget*> chain = {sourceKind_,   subKind_,    address_,    getAlbums_, savePath_,
                             chooseFolder_, openFolder_, download_,   grid_,      selectAll_,
                             previewBox_,   findLink_,   filterLink_, exportLink_};
    chain += findBar_->FocusChain();
    chain.append(webLink_);
    // setTabOrder is called for each neighbouring pair, so focus follows list order: n widgets
    // take n-1 calls.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

void CQuorvixDlg::FitToScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    // Room for the frame and title bar the desktop adds around the window.
    const QRect available = screen->availableGeometry();
    const QSize room = available.size() - QSize(16, 40);
    const QSize wanted = size();
    // Shrinks each side to the room, then grows it back to the minimum size hint, so the minimum
    // wins on a very small screen: wanting 960x620 with 1024x600 available gives room 1008x560 and
    // fitting 960x560 (when the hint is smaller).
    const QSize fitting = wanted.boundedTo(room).expandedTo(minimumSizeHint());
    // A window that already fits keeps its size and place.
    if (fitting == wanted) {
        return;
    }
    resize(fitting);
    // Centres the window in the available area, taking the same 16 and 40 off again and never
    // going above its top-left corner: for 1024x600 available and 960x560 fitting, x =
    // (1024-960-16)/2 = 24 and y = max(0, (600-560-40)/2) = 0.
    move(available.topLeft() +
         QPoint(std::max(0, (available.width() - fitting.width() - 16) / 2),
                std::max(0, (available.height() - fitting.height() - 40) / 2)));
}

void CQuorvixDlg::LoadStartupSettings(const StartOptions& options) {
    const QString settingsFolder = harvest_->settingsFolder();
    QString defaultSave = settingsFolder;
    // Running from a temporary place or keeping settings in the per-user folder: pictures go to
    // the documents folder instead.
    const QString configHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The path is compared in lower case, so "/TMP/" matches too; configHome gets a slash at its
    // end, so a folder whose name merely starts with it does not count.
    if (options.settingsDir.isEmpty() &&
        (settingsFolder.startsWith(WithSeparator(configHome)) ||
         settingsFolder.toLower().contains(QLatin1String("/tmp/")))) {
        defaultSave =
            WithSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                          QStringLiteral("/Velmora"));
        // QDir::mkdir creates only the last folder of the path.
        QDir().mkdir(defaultSave);
    }
    // This default shows until the settings are read, and it is the fallback when the first saved
    // folder is empty.
    savePath_->setEditText(defaultSave);

    harvest_->LoadSettingsFile();
    const SettingsBlock settings = harvest_->Settings();
    const QString typedAddress = address_->currentText();
    // clear() empties both the list and the edit text, so the typed address is read first and put
    // back.
    address_->clear();
    address_->setEditText(typedAddress);  // an address from the clipboard stays
    savePath_->clear();
    // Empty history entries are skipped, so no blank lines appear in either box.
    for (const QString& entry : settings.addressHistory) {
        if (!entry.isEmpty()) {
            address_->AddHistory(entry);
        }
    }
    for (const QString& entry : settings.savePathHistory) {
        if (!entry.isEmpty()) {
            savePath_->AddHistory(entry);
        }
    }
    // The newest save folder, entry 0, wins over the default whenever it is non-empty.
    savePath_->setEditText(settings.savePathHistory[0].isEmpty() ? defaultSave
                                                                 : settings.savePathHistory[0]);
    // The checkbox shows the layout flag as it stands once the settings are loaded.
    previewBox_->setChecked(bPreview_);
}

void CQuorvixDlg::StartStartupWorker() {
    // splash_ is set whether or not CreateSplashWindow succeeds, and FinishStartup calls
    // HideSplash on it either way.
    auto* splash = new CSplashScreenEx;
    splash_ = splash;
    if (splash->CreateSplashWindow(this, QStringLiteral("正在启动 Quorvix ..."))) {
        splash->LoadSplashPicture(CSplashScreenEx::QuorvixSplashPicture());
        splash->SetSplashFont();
        splash->SetTextRect(30, 50, 291, 160);
        splash->SetTextColor(Qt::white);
        splash->SetTextFormat(20);
        splash->ShowSplash();
    }
    // The window stays hidden until FinishStartup shows it, so no control is used before the kind
    // table is ready.
    hide();
    // The start-up work (the service table) runs off the window thread; its end is reported back.
    startupThread_ = std::thread([this] {
        SourceKinds();
        // Queued to this object: the call runs later on the window thread and is dropped when the
        // window is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { FinishStartup(); }, Qt::QueuedConnection);
    });
}

void CQuorvixDlg::FinishStartup() {
    if (harvest_->bReady.load() == 1 || closing_.load()) {
        return;  // already done, or closed while it started
    }
    sourceKind_->clear();
    for (const SourceKindInfo& kind : SourceKinds()) {
        sourceKind_->addItem(kind.displayText);
    }
    // The default kind is set before RecognizeAddress, which replaces it when the address box
    // already holds a web address, from the clipboard or the command line.
    sourceKind_->setCurrentIndex(kBaiduKind);
    RecognizeAddress();
    // bReady is set before OnSourceKindChanged runs and before the window appears, and a second
    // queued FinishStartup returns on it.
    harvest_->bReady = 1;
    OnSourceKindChanged();
    if (splash_) {
        splash_->HideSplash();  // the splash deletes itself once hidden
    }
    webLink_->setEnabled(true);
    // Fitting before show makes the window appear at its fitted size and place.
    FitToScreen();
    show();
}

int CQuorvixDlg::CurrentKind() const {
    // Keeps the stored kind within 0..kSourceKindSlots-1: -1 gives 0, and kSourceKindSlots gives
    // kSourceKindSlots-1.
    return std::clamp(harvest_->nSourceKind.load(), 0, kSourceKindSlots - 1);
}

// --- Source recognition --------------------------------------------------------------------

void CQuorvixDlg::OnSourceKindChanged() {
    harvest_->nSourceKind = kBaiduKind;
    // Only kind 0 has sub kinds; the box is refilled and set back to its first entry each time, so
    // an earlier sub-kind choice is lost.
    if (sourceKind_->currentIndex() == 0) {
        subKind_->clear();
        subKind_->addItems(SubKindTexts());
        subKind_->setCurrentIndex(0);
        subKind_->show();
    } else {
        subKind_->hide();  // the address box takes the freed room
    }
}

void CQuorvixDlg::RecognizeAddress() {
    const QString text = address_->currentText();
    // Text without a web scheme leaves both boxes as they are, so a half-typed address does not
    // switch kinds.
    if (!HasWebScheme(text)) {
        return;
    }
    // The sub kind is recognised only after OnSourceKindChanged, because that call refills the
    // sub-kind box and resets it to 0.
    const int kind = RecognizeSourceKind(text, sourceKind_->currentIndex());
    sourceKind_->setCurrentIndex(kind);
    OnSourceKindChanged();
    if (kind == 0) {
        subKind_->setCurrentIndex(RecognizeSubKind(text));
    }
}

void CQuorvixDlg::OnAddressPicked(int index) {
    // index is -1 when nothing was picked; the edit text then stays, and recognition still runs.
    if (index >= 0) {
        address_->setEditText(address_->itemText(index));
    }
    RecognizeAddress();
}

void CQuorvixDlg::SetAddressText(const QString& text) {
    address_->setEditText(text);
    RecognizeAddress();
}

// --- Commands ------------------------------------------------------------------------------

void CQuorvixDlg::OnGetAlbums() {
    if (syncing_) {
        return;  // a sync is a job of the window: no listing starts meanwhile
    }
    // Old thumbnails and pending cover loads are dropped only when no listing is running, so a
    // listing in progress keeps its covers.
    if (harvest_->nListState.load() == LIST_IDLE) {
        thumbnails_->Clear();
        covers_->CancelAll();
    }
    harvest_->GetAlbumsCommand();
}

void CQuorvixDlg::OnDownload() {
    if (syncing_) {
        StopSync();  // the button stops a sync as it stops a download
        return;
    }
    // The job reads the save-path box now; its folder is remembered once the job has begun.
    downloadFolder_ = harvest_->jobState.load() == JOB_IDLE ? savePath_->currentText() : QString();
    harvest_->DownloadCommand();
}

void CQuorvixDlg::RememberSaveFolder(const QString& folder) {
    // Blank text adds nothing to the history.
    const QString typed = folder.trimmed();
    if (typed.isEmpty()) {
        return;
    }
    // As the job used it: relative to the current folder, with the separator at its end.
    const QString used = WithSeparator(QDir::cleanPath(QFileInfo(typed).absoluteFilePath()));
    // The box gains the entry only when AddToHistory returns true, which keeps it in step with the
    // history Harvest holds.
    if (harvest_->AddToHistory(HISTORY_SAVE_FOLDERS, used)) {
        savePath_->AddHistory(used);
    }
}

void CQuorvixDlg::OnChooseFolder() {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("请选择文件保存目录："), savePath_->currentText());
    // An empty result means the dialog was cancelled.
    if (chosen.isEmpty()) {
        return;
    }
    // Chosen folders are stored with a slash at the end, like those from RememberSaveFolder and
    // from drops.
    const QString folder = WithSeparator(chosen);
    savePath_->setEditText(folder);
    if (harvest_->AddToHistory(HISTORY_SAVE_FOLDERS, folder)) {
        savePath_->AddHistory(folder);
    }
}

void CQuorvixDlg::OpenLoginWindow(const QString& url, bool modal) {
#ifdef QUORVIX_HAS_WEBENGINE
    // Modal: exec blocks until the dialog closes, and the cookies are saved right after.
    if (modal) {
        CDlgWebOpen window(this);
        window.SetStartAddress(url);
        window.Prepare();
        window.exec();
        QCoreApplication::processEvents();  // cookies the page set last
        CookieShare::SaveCookies();
        return;
    }
    auto* window = new CDlgWebOpen(this);  // lives, hidden after closing, until this window goes
    window->SetStartAddress(url);
    window->Prepare();
    // The non-modal window saves cookies each time it finishes; loginWindow_ keeps a pointer to
    // it.
    connect(window, &QDialog::finished, this, [] { CookieShare::SaveCookies(); });
    loginWindow_ = window;
    window->show();
#else
    // Without the built-in browser the address opens in the system browser, and modal has no
    // effect.
    QDesktopServices::openUrl(QUrl(url));
    ShowMessageBox(this, QStringLiteral("已在系统浏览器中打开登录页面。此版本没有内置浏览器，"
                                        "在系统浏览器中的登录不会与本程序共享。"));
    Q_UNUSED(modal);
#endif
}

void CQuorvixDlg::OnOpenFolder() {
    // While a download runs, the button opens the album folder being written; otherwise it opens
    // the folder typed in the save-path box.
    const QString folder =
        harvest_->DownloadRunning() ? harvest_->CurrentAlbumFolder() : savePath_->currentText();
    if (!folder.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
}

void CQuorvixDlg::SetSaveFolderFromDrop(const QString& item) {
    // Long paths are cut to 255 characters before anything else.
    QString folder = item.left(255);
    // A dot after the last slash is taken for a file name: "/a/b/x.jpg" gives "/a/b", while
    // "/a/b.c/d" stays as it is; a folder whose last name holds a dot is also cut back to its
    // parent.
    if (folder.lastIndexOf(u'.') > folder.lastIndexOf(u'/')) {
        folder = folder.left(folder.lastIndexOf(u'/'));  // a file: its folder
    }
    folder = WithSeparator(folder);
    // WithSeparator leaves an empty path empty, so an empty drop stops here.
    if (folder.isEmpty()) {
        return;
    }
    savePath_->setEditText(folder);
    if (harvest_->AddToHistory(HISTORY_SAVE_FOLDERS, folder)) {
        savePath_->AddHistory(folder);
    }
}

void CQuorvixDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag that carries URLs is accepted here; dropEvent then uses only the first URL, and
    // only when it is a local path.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CQuorvixDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        SetSaveFolderFromDrop(urls.first().toLocalFile());
        event->acceptProposedAction();
    }
}

void CQuorvixDlg::OnSelectAll(bool checked) {
    // checked comes from clicked, so selecting rows by hand never reaches here.
    if (checked) {
        grid_->SelectAllRows();
    } else {
        grid_->ClearSelection();
    }
}

void CQuorvixDlg::OnFind() {
    // The bar is pointed at the grid again each time, and the grid allows one selected row while
    // the bar is open; eventFilter undoes that on Hide.
    findBar_->SetGrid(grid_);
    grid_->SetSingleRowSelection(true);
    findBar_->SetFindMode(true);
    findBar_->show();
    findBar_->FocusKeyword();
}

bool CQuorvixDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == findBar_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const bool shown = event->type() == QEvent::Show;
        // The null check covers any time before the close action exists.
        if (closeFindAction_ != nullptr) {
            closeFindAction_->setEnabled(shown);
        }
        if (!shown) {
            // However the bar went (its × or Esc, the filter, the preview layout), the grid
            // selects several rows again and takes the keyboard back from the bar.
            grid_->SetSingleRowSelection(false);
            QWidget* focus = QApplication::focusWidget();
            // Focus moves to the grid only when nothing has it or the bar held it, so a control
            // the user clicked elsewhere keeps it.
            if (focus == nullptr || findBar_->isAncestorOf(focus)) {
                grid_->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    // The event is always passed on and never consumed.
    return QMainWindow::eventFilter(watched, event);
}

void CQuorvixDlg::ShowAlbumCount() {
    const int albums = harvest_->albums.size();
    // The title shows the counts only in the list layout with a filter set: 40 albums with 13 grid
    // rows left shows 40 and 12, because the header row is subtracted.
    if (!filterText_.isEmpty() && !bPreview_) {
        const int shown = grid_->RowCount() - grid_->FixedRowCount();
        group_->setTitle(QStringLiteral("相册列表(共%1个，筛选后显示%2个)").arg(albums).arg(shown));
        filterShown_ = true;
    } else if (filterShown_) {
        group_->setTitle(ListingGroupText(harvest_->LastListing()));
        filterShown_ = false;
    }
}

void CQuorvixDlg::OnFilter() {
    // The find bar is closed first, and its Hide event makes the grid select several rows again.
    if (findBar_) {
        findBar_->hide();
    }
    // The same find class, shown as a modal dialog in filter mode.
    CDlgFind filter(this);
    filter.SetGrid(grid_);
    filter.SetFindMode(false);
    // Cancel leaves the filter and the rows unchanged.
    if (filter.exec() != QDialog::Accepted) {
        return;
    }
    filterText_ = filter.Keyword();
    // Cutting back to the fixed rows keeps the header; RebuildRows then refills the grid with the
    // new filterText_ already set.
    grid_->SetRowCount(grid_->FixedRowCount());
    RebuildRows();
}

void CQuorvixDlg::OnExport() {
    // The grid asks for the file itself and writes the rows from row 1 on, so only the rows the
    // filter left are exported.
    grid_->ExportCsv();
}
