// The main window driven headless against the fake service, through http_proxy.

#include "MainWindowFixture.h"
#include "app/LinuxSettings.h"
#include "app/Version.h"
#include "fakeservice/FakeService.h"
#include "gui/ComboBox2.h"
#include "gui/DlgFailures.h"
#include "gui/MessageBox.h"
#include "gui/MyGridCtrl.h"
#include "gui/QuorvixApp.h"
#include "gui/QuorvixDlg.h"
#include "support/Aria2Daemon.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The fixture's ListAlbums clears the status line first and then waits for both the final listing
// text and the idle label on button1004, so the checks below see the finished listing only. Kind
// index 1 is what the window chose for this forum address.
TEST_F(MainWindow, ListsSelectsAllAndDownloads) {
    ListAlbums(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
    EXPECT_EQ(Control<QComboBox>("combo1002")->currentIndex(), 1);
    EXPECT_EQ(Control<QGroupBox>("group1011")->title(), QStringLiteral("相册列表(共8个)"));
    EXPECT_EQ(Grid()->RowCount(), 9);  // the header row and eight albums
    EXPECT_EQ(Grid()->CellText(2, 1), QStringLiteral("春天的花"));
    EXPECT_TRUE(Button("button1005")->isEnabled());
    EXPECT_EQ(Button("button1004")->text(), QStringLiteral("获取相册"));

    // Clicking the check box selects every album row, so ChosenAlbums over all eight albums
    // returns all eight.
    Control<QCheckBox>("check1012")->click();  // 全选
    EXPECT_EQ(Grid()->ChosenAlbums(8).size(), 8);
    Control<CComboBox2>("combo1000")->setEditText(save.path());
    // The title is the progress display while the job runs (the task bar shows it too).
    QStringList titles;
    // The title slot is connected before the download starts, so the first title recorded is the
    // job's opening 0% title.
    QObject::connect(window.get(), &QWidget::windowTitleChanged,
                     [&titles](const QString& title) { titles << title; });
    Button("button1005")->click();
    WaitForDownload();
    EXPECT_EQ(Button("button1005")->text(), QStringLiteral("下载"));
    EXPECT_TRUE(Button("button1004")->isEnabled());
    // 251 files is the album's 250 pictures plus one more file, as the aria2 test below counts 12
    // pictures plus its marker as 13.
    EXPECT_EQ(QDir(save.file(QStringLiteral("demo/大相册"))).entryList(QDir::Files).size(), 251);
    // At least three titles are needed: the opening 0%, the closing 100%, and the plain product
    // title restored after the job.
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles.first(), QStringLiteral("0% ") + ProductTitle());
    EXPECT_EQ(titles.at(titles.size() - 2), QStringLiteral("100% ") + ProductTitle());
    EXPECT_EQ(titles.last(), ProductTitle());
    EXPECT_EQ(window->windowTitle(), ProductTitle());
    // The pattern takes 0 to 100 with no leading zero: "7% ", "42% " and "100% " match, but "07% "
    // and "101% " do not. Every recorded title except the final plain one must match, hence size
    // minus one.
    const QRegularExpression progress(QStringLiteral("^(\\d|[1-9]\\d|100)% ") +
                                      QRegularExpression::escape(ProductTitle()) + u'$');
    EXPECT_EQ(titles.filter(progress).size(), titles.size() - 1);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    // The address entered the history box.
    EXPECT_EQ(Control<CComboBox2>("combo1001")->History().first(),
              QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
}

// The window said "获取相册列表完成，共0个" for a host it could not reach, as for an empty forum;
// a download that met a page it could not fetch said only "下载完毕".
TEST_F(MainWindow, PagesThatCannotBeFetchedAreToldInTheStatusLine) {
    ListAlbums(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
    // The fake service answers 404 for a forum picture list page whose request matches "&pn=1&".
    // The download still ends, and the status line adds the host and the code it failed with.
    service.overrideNext({FakePathKind::ForumPictureList, "&pn=1&", 404, 1, {}});
    Grid()->SelectAllRows();
    Control<CComboBox2>("combo1000")->setEditText(save.path());
    Button("button1005")->click();
    ASSERT_TRUE(WaitUntil([this] {
        return window->harvest().jobState.load() == JOB_IDLE &&
               Status1().startsWith(QStringLiteral("下载完毕"));
    }));
    EXPECT_EQ(Status1(),
              QStringLiteral("下载完毕，有页面获取失败（tieba.baidu.com 服务器返回 404）"));

    // The service is built and destroyed inside the block, so its proxy address names a port
    // nothing listens on any more. Routing through it makes each fetch meet a refused connection.
    QString closed;
    {
        FakeService gone;
        closed = gone.proxyUrl();
    }
    HttpProxyGuard unreachable(closed);
    window->harvest().retries = 0;  // a refused connection is not worth waiting for here
    window->SetAddressText(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
    Button("button1004")->click();
    ASSERT_TRUE(
        WaitUntil([this] { return Status1().startsWith(QStringLiteral("获取相册列表失败")); }));
    EXPECT_EQ(Status1(), QStringLiteral("获取相册列表失败（代理服务器 %1 连接被拒绝），共0个")
                             .arg(QUrl(closed).authority()));
    // With no albums listed there is nothing to download, so the download button stays off.
    EXPECT_FALSE(Button("button1005")->isEnabled());
}

// The save folder is set before the click because a single-post address (photo/p with a tid) is
// downloaded straight from the list button. No album grid or button1005 is involved.
TEST_F(MainWindow, SinglePostDownloadsByItself) {
    Control<CComboBox2>("combo1000")->setEditText(save.path());
    window->SetAddressText(QStringLiteral("http://tieba.baidu.com/photo/p?kw=demo&tid=1001"));
    Button("button1004")->click();
    ASSERT_TRUE(WaitUntil([this] { return Status1() == QStringLiteral("下载完毕"); }));
    EXPECT_EQ(QDir(save.file(QStringLiteral("demo/手机相册"))).entryList(QDir::Files).size(), 4);
}

// A 40 ms delay on every answer keeps the listing running long enough to stop it partway through.
TEST_F(MainWindow, StopsListingAndDownloading) {
    FakeOptions slow = service.options();
    slow.latencyMs = 40;
    service.setOptions(slow);
    window->SetAddressText(QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-300x1"));
    Button("button1004")->click();
    // The test waits for the first album row, so the stop lands mid-listing. While listing, the
    // list button reads as a stop button and the address box is locked.
    ASSERT_TRUE(WaitUntil([this] { return Grid()->RowCount() > 1; }));
    EXPECT_EQ(Button("button1004")->text(), QStringLiteral("终止获取"));
    EXPECT_FALSE(Control<QComboBox>("combo1001")->isEnabled());
    Button("button1004")->click();
    ASSERT_TRUE(WaitUntil([this] { return window->harvest().nListState.load() == LIST_IDLE; }));
    // A stopped listing leaves fewer rows than the full 300 albums plus header. The grid, less its
    // header, still matches the albums the harvest holds.
    EXPECT_LT(Grid()->RowCount(), 301);
    EXPECT_EQ(Grid()->RowCount() - 1, window->harvest().albums.size());

    ListAlbums(QStringLiteral("http://tieba.baidu.com/photo/g?kw=faults"));
    Grid()->SelectRowAndScroll(3);  // 停滞: pictures that never end
    Control<CComboBox2>("combo1000")->setEditText(save.path());
    Button("button1005")->click();
    // Both conditions are required: one picture has been requested and the button shows its stop
    // label. Together they mean the job is running when the stop is clicked.
    ASSERT_TRUE(WaitUntil([this] {
        return service.requestCount(FakePathKind::ForumPicture) >= 1 &&
               Button("button1005")->text() == QStringLiteral("终止下载");
    }));
    // While a download runs the list button is disabled, so a listing cannot start over a job.
    EXPECT_FALSE(Button("button1004")->isEnabled());
    Button("button1005")->click();
    WaitForDownload(QStringLiteral("已停止下载"));  // a stop is told as a stop
    EXPECT_EQ(Button("button1005")->text(), QStringLiteral("下载"));
}

TEST_F(MainWindow, RecognizesAddressesWhileTyping) {
    QComboBox* kind = Control<QComboBox>("combo1002");
    QComboBox* subKind = Control<QComboBox>("combo1035");
    // Recognition runs on SetAddressText alone, without the list button: each address sets the
    // kind combo, and the sub-kind combo is shown only for the kinds that use it.
    window->SetAddressText(QStringLiteral("http://t.qq.com/someone"));
    EXPECT_EQ(kind->currentIndex(), 0);
    EXPECT_FALSE(subKind->isHidden());
    EXPECT_EQ(subKind->currentIndex(), 2);
    window->SetAddressText(QStringLiteral("http://xiangce.baidu.com/u/demo"));
    EXPECT_EQ(kind->currentIndex(), 1);
    EXPECT_TRUE(subKind->isHidden());
    window->SetAddressText(QStringLiteral("weibo.com/ without a scheme"));
    // An address without a scheme leaves the kind index at 1, the same as the address before it.
    EXPECT_EQ(kind->currentIndex(), 1);
}

TEST_F(MainWindow, MenuMarksAndToggles) {
    QMenu* menu = SettingsMenu();
    // aboutToShow is emitted by hand so the menu refreshes its enabled and checked marks without
    // being opened. It is emitted again after each trigger before checking a mark.
    Q_EMIT menu->aboutToShow();
    for (int id : {32776, 32808, 32814}) {
        EXPECT_FALSE(MenuAction(id)->isEnabled()) << id;  // only for kinds 7 and 11
    }
    EXPECT_FALSE(MenuAction(32799)->isChecked());
    MenuAction(32799)->trigger();  // 修正图片顺序
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(MenuAction(32799)->isChecked());
    MenuAction(32808)->trigger();  // disabled for this kind: nothing happens
    const uint16_t flags = window->harvest().Settings().saveRules[1].optionFlags;
    // The flags are exactly OPT_FIX_ORDER, which shows that triggering the disabled action 32808
    // added no bit.
    EXPECT_EQ(flags, OPT_FIX_ORDER);
    // Saved at once.
    SettingsBlock stored;
    // Reading the settings folder back proves the change was written to disk when triggered, not
    // when the window closes.
    ASSERT_TRUE(LoadSettings(stored, settings.path()));
    EXPECT_EQ(stored.saveRules[1].optionFlags, flags);
    MenuAction(32799)->trigger();
    // A second trigger toggles the bit off again.
    EXPECT_FALSE(window->harvest().Settings().saveRules[1].optionFlags & OPT_FIX_ORDER);
}

// The download archive is an option of the menu, kept in quorvix.ini; with it a second download
// of an album fetches nothing and says why.
TEST_F(MainWindow, ArchiveOptionMakesRerunsFetchOnlyWhatIsMissing) {
    QMenu* menu = SettingsMenu();
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(MenuAction(40001)->isChecked());
    MenuAction(40001)->trigger();
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(MenuAction(40001)->isChecked());
    // The archive flag lives in the Linux settings file in the settings folder, whose loader takes
    // the path with a trailing slash.
    EXPECT_TRUE(LoadLinuxSettings(settings.path() + u'/').archive);

    ListAlbums(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
    Control<CComboBox2>("combo1000")->setEditText(save.path());
    for (int run = 0; run < 2; ++run) {
        Grid()->SelectRowAndScroll(2);  // 春天的花, 12 pictures
        // The first run's end text must not count as the second's: a rerun that fetches nothing
        // can end before the window has shown any of its events.
        Control<QLabel>("label1009")->clear();
        Button("button1005")->click();
        WaitForDownload();
    }
    // Twelve picture requests over two runs of the same 12-picture album mean the second run
    // fetched none. label1006 says how many were skipped.
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 12);
    EXPECT_EQ(Control<QLabel>("label1006")->text(), QStringLiteral("12张图片已下载过，未再下载"));
    // The archive database is kept in the settings folder beside the other settings.
    EXPECT_TRUE(QFileInfo::exists(settings.file(QStringLiteral("archive.sqlite"))));

    MenuAction(40001)->trigger();
    EXPECT_FALSE(LoadLinuxSettings(settings.path() + u'/').archive);
}

// With the aria2 setting the window's download goes to the daemon and ends as its own would.
TEST_F(MainWindow, HandsTheDownloadToAria2WhenSetSo) {
    // The daemon is given the fake service's proxy, so its own fetches reach the fake pictures.
    Aria2Daemon daemon(service.proxyUrl());
    ASSERT_TRUE(daemon.ready()) << daemon.failure().toStdString();
    LinuxSettings handOver;
    handOver.transport = TransportChoice::Aria2Rpc;
    handOver.aria2Rpc = daemon.rpc();
    handOver.aria2Secret = daemon.secret();
    // The aria2 transport and its RPC address and secret are written into the settings folder of
    // the already running window before the download starts.
    ASSERT_TRUE(SaveLinuxSettings(settings.path() + u'/', handOver));

    ListAlbums(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
    Grid()->SelectRowAndScroll(2);  // 春天的花, 12 pictures
    Control<CComboBox2>("combo1000")->setEditText(save.path());
    Button("button1005")->click();
    WaitForDownload();
    EXPECT_EQ(Status1(), QStringLiteral("下载完毕"));
    QStringList files = QDir(save.file(QStringLiteral("demo/春天的花"))).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 13) << files.join(u' ').toStdString();  // and the marker
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u' ').toStdString();
}

TEST_F(MainWindow, DroppedItemsSetTheSaveFolder) {
    CComboBox2* savePath = Control<CComboBox2>("combo1000");
    const QString picture = save.write(QStringLiteral("pics/a.jpg"), "x");
    // A dropped file sets its folder with a trailing separator.
    window->SetSaveFolderFromDrop(picture);
    EXPECT_EQ(savePath->currentText(), save.file(QStringLiteral("pics/")));
    // A name with no dot is taken for a folder and gets the separator appended.
    window->SetSaveFolderFromDrop(save.file(QStringLiteral("folder")));
    EXPECT_EQ(savePath->currentText(), save.file(QStringLiteral("folder/")));
    // "v1.2" has a dot, so it is taken for a file and its parent, save.path(), is used.
    window->SetSaveFolderFromDrop(save.file(QStringLiteral("v1.2")));  // taken for a file
    EXPECT_EQ(savePath->currentText(), save.path());
    EXPECT_EQ(window->harvest().Settings().savePathHistory[0], save.path());
    // Three drops leave three history entries, and the latest one is first in savePathHistory.
    EXPECT_EQ(savePath->History().size(), 3);
}

// Album-service covers never loaded: their addresses kept the JSON escapes ("http:\\/\\/...").
TEST_F(MainWindow, PreviewLayoutShowsCoverThumbnails) {
    for (const char* address :
         {"http://tieba.baidu.com/photo/g?kw=demo", "http://xiangce.baidu.com/u/demo"}) {
        SCOPED_TRACE(address);
        // Counters are reset for each address so that listing does not see the previous address's
        // requests.
        service.resetCounters();
        ListAlbums(QString::fromLatin1(address));
        Control<QCheckBox>("check1014")->click();
        EXPECT_TRUE(window->preview());
        EXPECT_FALSE(Control<QLabel>("link1034")->isEnabled());
        // Waiting for MODE_IDLE lets the cover thumbnails load before the grid is checked and
        // painted.
        ASSERT_TRUE(WaitUntil([this] { return window->modeState() == MODE_IDLE; }));
        EXPECT_EQ(Grid()->RowCount(), 2);  // eight albums, six to a row
        // Row 1, column 1 holds album 7, consistent with six albums to a row: 6 × 1 + 1 = 7.
        EXPECT_EQ(Grid()->ItemData(1, 1), 7);
        EXPECT_GE(window->harvest().albums.at(1).nThumb, 0);
        // The cell draws the cover above its caption.
        const QImage drawn = Grid()->viewport()->grab().toImage();
        const QRect cell = Grid()->visualRect(Grid()->model()->index(0, 1));
        // A pixel 30 px below the cell's top differing from the base colour shows something, the
        // cover, was drawn above the caption.
        EXPECT_NE(drawn.pixelColor(cell.center().x(), cell.top() + 30),
                  Grid()->palette().color(QPalette::Base));
        Control<QCheckBox>("check1014")->click();
        EXPECT_FALSE(window->preview());
        // Leaving the preview layout restores the list: a header row and eight albums.
        EXPECT_EQ(Grid()->RowCount(), 9);
    }
}

TEST_F(MainWindow, RefusesDownloadWithoutSaveFolder) {
    ListAlbums(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
    Grid()->SelectRowAndScroll(1);
    // An empty save box makes the download refuse through the message hook. The job then returns
    // to idle with the download label restored.
    Control<CComboBox2>("combo1000")->setEditText(QString());
    Button("button1005")->click();
    ASSERT_TRUE(WaitUntil([this] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.first(), QStringLiteral("请先设置保存路径"));
    ASSERT_TRUE(WaitUntil([this] { return window->harvest().jobState.load() == JOB_IDLE; }));
    EXPECT_EQ(Button("button1005")->text(), QStringLiteral("下载"));
}

TEST_F(MainWindow, FilterListsMatchingAlbumsOnce) {
    ListAlbums(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
    // The user types a keyword into the filter dialog and confirms it.
    auto filterWith = [this](const QString& keyword) {
        // The zero-delay timer is queued before OnFilter and fires while the filter dialog is
        // visible. It fills the keyword and confirms, as a user would.
        QTimer::singleShot(0, [keyword] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("dlgFind") && widget->isVisible()) {
                    widget->findChild<QLineEdit*>(QStringLiteral("edit1639"))->setText(keyword);
                    widget->findChild<QPushButton*>(QStringLiteral("button1006"))->click();
                }
            }
        });
        window->OnFilter();
    };
    filterWith(QStringLiteral("旅行"));
    // Two albums match, plus the header row, giving 3 rows; the frame title reports the two shown
    // of eight.
    ASSERT_EQ(Grid()->RowCount(), 3);
    EXPECT_EQ(Grid()->CellText(2, 1), QStringLiteral("旅行 (1)"));
    EXPECT_EQ(Grid()->ItemData(2, 0), 4);  // the album index travels with the row
    // The frame says that a filter left only some albums shown.
    EXPECT_EQ(Control<QGroupBox>("group1011")->title(),
              QStringLiteral("相册列表(共8个，筛选后显示2个)"));
    // A keyword of only spaces clears the filter and shows all eight albums again.
    filterWith(QStringLiteral("  "));
    EXPECT_EQ(Grid()->RowCount(), 9);
    EXPECT_EQ(Control<QGroupBox>("group1011")->title(), QStringLiteral("相册列表(共8个)"));
}

// A save folder typed into the box and used by a download was forgotten at the next start.
TEST_F(MainWindow, TypedSaveFolderEntersTheHistory) {
    ListAlbums(kDemoForum);
    // The typed folder does not exist yet and has no trailing separator; the download creates it,
    // and the history keeps it with '/' appended.
    const QString typed = save.file(QStringLiteral("typed"));  // no separator at its end
    Control<CComboBox2>("combo1000")->setEditText(typed);
    Grid()->SelectRowAndScroll(2);
    Button("button1005")->click();
    WaitForDownload();
    EXPECT_TRUE(QDir(typed).exists());
    EXPECT_EQ(Control<CComboBox2>("combo1000")->History().last(), typed + u'/');

    // The first window is closed and destroyed before a new one starts on the same settings
    // folder, as a restart does.
    window->close();
    window.reset();
    StartWindow();
    auto* savePath = Control<CComboBox2>("combo1000");
    EXPECT_TRUE(savePath->History().contains(typed + u'/'));
    EXPECT_EQ(savePath->currentText(), typed + u'/');
    EXPECT_EQ(window->harvest().Settings().savePathHistory[0], typed + u'/');
}

TEST(MainWindowStart, ClipboardAddressFillsTheAddressBox) {
    TempDir settings;
    // readClipboard keeps its default here, so the window reads the clipboard at start and trims
    // the spaces around the address.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("  http://tieba.baidu.com/photo/g?kw=abc "));
    StartOptions options;
    options.settingsDir = settings.path();
    CQuorvixDlg window(options);
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("combo1001"))->currentText(),
              QStringLiteral("http://tieba.baidu.com/photo/g?kw=abc"));
    // A 200-character text is not taken, so the second window's address box stays empty.
    QGuiApplication::clipboard()->setText(QString(200, u'x'));
    CQuorvixDlg second(options);
    EXPECT_TRUE(second.findChild<QComboBox*>(QStringLiteral("combo1001"))->currentText().isEmpty());
}

// The desktop entry hands the address as the one positional argument (its %u).
TEST(MainWindowStart, AddressFromTheCommandLine) {
    struct Case {
        QStringList arguments;
        QString address;
    };
    // With no argument the address is empty; one positional argument becomes the address. An
    // --address value wins over the positional argument after it.
    const Case cases[] = {
        {{QStringLiteral("quorvix")}, QString()},
        {{QStringLiteral("quorvix"), QStringLiteral("http://tieba.baidu.com/photo/g?kw=a")},
         QStringLiteral("http://tieba.baidu.com/photo/g?kw=a")},
        {{QStringLiteral("quorvix"), QStringLiteral("--address"), QStringLiteral("first"),
          QStringLiteral("second")},
         QStringLiteral("first")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseAppArguments(c.arguments).address, c.address)
            << c.arguments.join(u' ').toStdString();
    }
    // --settings-dir takes its value as the settings folder.
    const AppArguments withFolder = ParseAppArguments(
        {QStringLiteral("quorvix"), QStringLiteral("--settings-dir"), QStringLiteral("/tmp/x")});
    EXPECT_EQ(withFolder.settingsDir, QStringLiteral("/tmp/x"));
}

}  // namespace

namespace {

// After a job in which pictures failed, the status row offers their list; its button asks for
// just those pictures again.
TEST_F(MainWindow, FailedPicturesAreListedAndAskedForAgain) {
    // With no retries the four failing pictures fail at once instead of after waiting.
    window->harvest().retries = 0;
    ListAlbums(QStringLiteral("http://tieba.baidu.com/photo/g?kw=faults"));
    Grid()->SelectRowAndScroll(2);  // 失败: two pictures saved, four fail
    Control<CComboBox2>("combo1000")->setEditText(save.path());
    Button("button1005")->click();
    WaitForDownload();
    QLabel* link = Control<QLabel>("linkFailures");
    EXPECT_TRUE(link->isVisible());
    const int before = service.requestCount(FakePathKind::ForumPicture);

    // rows stays -1 if no failures dialog was ever found.
    int rows = -1;
    // The timer is queued before OnShowFailures, so it finds the dialog while it is shown, counts
    // its rows and clicks retry.
    QTimer::singleShot(0, [&rows] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<DlgFailures*>(widget)) {
                rows =
                    dialog->findChild<QTableWidget*>(QStringLiteral("failuresTable"))->rowCount();
                dialog->findChild<QPushButton*>(QStringLiteral("buttonRetry"))->click();
            }
        }
    });
    window->OnShowFailures();
    EXPECT_EQ(rows, 4);
    WaitForDownload();
    // Exactly four new picture requests show that the retry asked only for the failed pictures,
    // not the two saved ones.
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture) - before, 4);
    EXPECT_TRUE(link->isVisible());  // they failed again
}

}  // namespace
