// The window's watched sources: the panel adds the current address, syncs it as a job of the
// window and shows what it brought, a later sync brings what the forum gained, a source is
// removed, and a sync is stopped; the desktop is told of new pictures while the window is not in
// front; a scheduled sync waits while the user's download runs.

#include "download/Collection.h"
#include "gui/DesktopNotifier.h"
#include "gui/DlgSync.h"
#include "support/ChildProcess.h"

#include "MainWindowFixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDirIterator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>

namespace {

const QString kForum = QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-9x3");

// The desktop's notification service, as a test's own object on a bus the test started.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString app;
        QString summary;
        QString body;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        calls.append({app, summary, body});
        return static_cast<uint>(calls.size());
    }
};

class Watching : public MainWindow {
protected:
    // The forum in the address box, the fixture's folder in the save-path box.
    void TypeSource() {
        window->SetAddressText(kForum);
        Control<CComboBox2>("combo1000")->setEditText(save.path());
    }
    QTableWidget* Table() const {
        return window->syncPanel()->findChild<QTableWidget*>(QStringLiteral("tableSources"));
    }
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = Table()->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    QPushButton* PanelButton(const char* name) const {
        return window->syncPanel()->findChild<QPushButton*>(QLatin1String(name));
    }
    void WaitForSyncs() {
        ASSERT_TRUE(WaitUntil([this] { return !window->SyncRunning(); }, 30000));
    }
    std::optional<WatchedSource> Source() const {
        QString error;
        const std::unique_ptr<DownloadArchive> archive =
            DownloadArchive::Open(window->ArchivePath(), error);
        return archive ? Collection(*archive).Find(kForum, error) : std::nullopt;
    }
    int Pictures() const {
        int count = 0;
        QDirIterator it(save.path(), {QStringLiteral("*.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }
};

TEST_F(Watching, ThePanelWatchesTheCurrentAddressSyncsItAndShowsWhatItBrought) {
    TypeSource();
    window->findChild<QAction*>(QStringLiteral("actionSyncPanel"))->trigger();
    ASSERT_NE(window->syncPanel(), nullptr);
    EXPECT_TRUE(window->syncPanel()->isVisible());
    PanelButton("buttonWatchAdd")->click();
    ASSERT_EQ(Table()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), kForum);
    EXPECT_EQ(Cell(0, 1), save.path());
    EXPECT_EQ(Cell(0, 2), QStringLiteral("从未"));
    EXPECT_EQ(Cell(0, 4), QStringLiteral("到期"));
    EXPECT_EQ(Cell(0, 5), QStringLiteral("未同步"));

    Table()->selectRow(0);
    PanelButton("buttonSyncNow")->click();
    // A job of the window: no listing starts meanwhile, and the download button stops it.
    EXPECT_TRUE(window->SyncRunning());
    EXPECT_EQ(PanelButton("buttonSyncNow")->text(), QStringLiteral("停止同步(&S)"));
    EXPECT_EQ(Button("button1005")->text(), QStringLiteral("终止同步"));
    EXPECT_FALSE(Button("button1004")->isEnabled());
    WaitForSyncs();
    EXPECT_EQ(Cell(0, 3), QStringLiteral("9个新相册，27张图片"));
    EXPECT_EQ(Cell(0, 5), QStringLiteral("完成"));
    EXPECT_NE(Cell(0, 2), QStringLiteral("从未"));
    EXPECT_EQ(Status1(), QStringLiteral("同步完毕：9个新相册，27张图片"));
    EXPECT_EQ(Control<QLabel>("label1006")->text(), QStringLiteral("已保存27张图片"));
    EXPECT_EQ(Pictures(), 27);
    EXPECT_TRUE(Button("button1004")->isEnabled());
    EXPECT_EQ(Button("button1005")->text(), QStringLiteral("下载"));

    // The forum grew: the next sync brings exactly that.
    service.grow(QStringLiteral("gen-9x3"), {2, 1, 2});
    PanelButton("buttonSyncAll")->click();
    WaitForSyncs();
    EXPECT_EQ(Cell(0, 3), QStringLiteral("2个新相册，8张图片"));
    EXPECT_EQ(Pictures(), 35);

    // The same address is not watched twice; removing it leaves the pictures.
    PanelButton("buttonWatchAdd")->click();
    EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("已订阅此地址"));
    EXPECT_EQ(Table()->rowCount(), 1);
    answerYes = true;
    Table()->selectRow(0);
    PanelButton("buttonWatchRemove")->click();
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_FALSE(Source());
    EXPECT_EQ(Pictures(), 35);
}

TEST_F(Watching, NewPicturesAreToldOnTheDesktopWhileTheWindowIsNotInFront) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
    }
    TempDir folder;
    const QString address = QStringLiteral("unix:path=") + folder.file(QStringLiteral("bus"));
    ChildProcess bus(daemon,
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--address=") + address},
                     EnvironmentWithout({}), false);
    const QString name = QStringLiteral("test-notifications");
    ASSERT_TRUE(WaitUntil([&] {
        if (QDBusConnection::connectToBus(address, name).isConnected()) {
            return true;
        }
        QDBusConnection::disconnectFromBus(name);  // the bus is not listening yet
        return false;
    }));
    QDBusConnection connection(name);
    window->notifier().UseBus(address);

    // No notification service on the bus: the tray, and here (no tray) nowhere.
    QSignalSpy shown(&window->notifier(), &DesktopNotifier::Shown);
    window->notifier().Notify(QStringLiteral("a"), QStringLiteral("b"));
    ASSERT_TRUE(WaitUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(shown.at(0).at(0).toString(), QString());

    FakeNotifications notifications;
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &notifications, QDBusConnection::ExportAllSlots));

    // In front: the status line tells it, the desktop is not bothered.
    TypeSource();
    ASSERT_TRUE(window->WatchCurrentAddress());
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeWindow() != nullptr; }));
    window->SyncNow({});
    WaitForSyncs();

    service.grow(QStringLiteral("gen-9x3"), {2, 1, 2});
    window->hide();
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeWindow() == nullptr; }));
    window->SyncNow({});
    WaitForSyncs();
    ASSERT_TRUE(WaitUntil([&] { return !notifications.calls.isEmpty(); }));
    ASSERT_EQ(notifications.calls.size(), 1);  // none for the sync in front
    EXPECT_EQ(notifications.calls[0].app, QStringLiteral("Quorvix"));
    EXPECT_EQ(notifications.calls[0].summary, QStringLiteral("订阅有新图片"));
    EXPECT_EQ(notifications.calls[0].body, QStringLiteral("新下载了8张图片"));
    connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(name);
}

TEST_F(Watching, AScheduledSyncWaitsWhileTheUsersDownloadRuns) {
    TypeSource();
    ASSERT_TRUE(window->WatchCurrentAddress());  // due at once
    StartSlowDownload();
    window->SyncDueSources();
    EXPECT_TRUE(window->SyncWaiting());
    EXPECT_FALSE(window->SyncRunning());
    EXPECT_EQ(Source()->lastCheck, 0);

    service.setOptions({});
    Button("button1005")->click();  // the user stops his download; the window is idle again
    ASSERT_TRUE(WaitUntil([this] { return Source()->state == QStringLiteral("ok"); }, 30000));
    WaitForSyncs();
    EXPECT_TRUE(window->harvest().LastResult().stopped);
    EXPECT_FALSE(window->SyncWaiting());
    EXPECT_EQ(Source()->newPictures, 27);
}

TEST_F(Watching, TheDownloadButtonStopsASync) {
    TypeSource();
    ASSERT_TRUE(window->WatchCurrentAddress());
    window->findChild<QAction*>(QStringLiteral("actionSyncPanel"))->trigger();
    const bool downloadEnabled = Button("button1005")->isEnabled();
    window->SyncNow({});
    ASSERT_TRUE(window->SyncRunning());
    Button("button1005")->click();
    WaitForSyncs();
    EXPECT_EQ(Source()->state, QStringLiteral("stopped"));
    EXPECT_EQ(Cell(0, 5), QStringLiteral("已停止"));
    EXPECT_EQ(Button("button1005")->text(), QStringLiteral("下载"));
    EXPECT_EQ(Button("button1005")->isEnabled(), downloadEnabled);
    EXPECT_EQ(PanelButton("buttonSyncNow")->text(), QStringLiteral("立即同步(&S)"));
}

}  // namespace

#include "SyncPanelTest.moc"
