#pragma once
// The main window driven headless against the fake service, through http_proxy: the fixture of
// the window's tests.

#include "app/Harvest.h"
#include "fakeservice/FakeService.h"
#include "gui/ComboBox2.h"
#include "gui/MessageBox.h"
#include "gui/MyGridCtrl.h"
#include "gui/QuorvixDlg.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline const QString kDemoForum = QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo");

// Spins the event loop until the condition holds or ten seconds have passed.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

class MainWindow : public ::testing::Test {
protected:
    MainWindow() : proxy(service) {
        previousHook = SetMessageBoxHook(
            {[this](QWidget*, const QString& text, const QString&) { messages << text; },
             [this](QWidget*, const QString& text, const QString&) {
                 questions << text;
                 return answerYes;
             }});
        StartWindow();
    }
    ~MainWindow() override {
        answerYes = true;
        window->close();
        window.reset();
        SetMessageBoxHook(previousHook);
    }

    // A window on the fixture's settings folder, started as far as it accepts commands.
    void StartWindow() {
        StartOptions options;
        options.settingsDir = settings.path();
        options.readClipboard = false;
        window = std::make_unique<CQuorvixDlg>(options);
        EXPECT_TRUE(WaitUntil([this] { return window->harvest().bReady.load() == 1; }));
    }

    template <typename T>
    T* Control(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QPushButton* Button(const char* name) const { return Control<QPushButton>(name); }
    QString Status1() const { return Control<QLabel>("label1009")->text(); }
    CMyGridCtrl* Grid() const { return window->grid(); }

    void ListAlbums(const QString& address) {
        window->SetAddressText(address);
        Control<QLabel>("label1009")->clear();  // so only this listing's final text counts
        Button("button1004")->click();
        WaitForListing();
    }
    void WaitForListing() {
        ASSERT_TRUE(WaitUntil([this] {
            // The final status comes before the idle state's controls: wait for both.
            return Status1().startsWith(QStringLiteral("获取相册列表完成")) &&
                   Button("button1004")->text() == QStringLiteral("获取相册");
        }));
    }
    // Until the job has ended and the window says how (the first status line).
    void WaitForDownload(const QString& end = QStringLiteral("下载完毕")) {
        ASSERT_TRUE(WaitUntil([this, end] {
            return window->harvest().jobState.load() == JOB_IDLE && Status1() == end;
        })) << Status1().toStdString();
    }
    QAction* MenuAction(int id) const {
        return window->findChild<QAction*>(QStringLiteral("menu%1").arg(id));
    }
    QMenu* SettingsMenu() const {
        return window->findChild<QMenu*>(QStringLiteral("menuSettings"));
    }
    QList<int> SelectedRows() const {
        QList<int> rows;
        for (int row = Grid()->GetNextSelectedRow(-1); row >= 0;
             row = Grid()->GetNextSelectedRow(row)) {
            rows.append(row);
        }
        return rows;
    }
    // Starts a download of 大相册 (250 pictures, answered slowly) and waits until it runs.
    void StartSlowDownload() {
        ListAlbums(kDemoForum);
        FakeOptions slow = service.options();
        slow.latencyMs = 150;
        service.setOptions(slow);
        Grid()->SelectRowAndScroll(8);
        Control<CComboBox2>("combo1000")->setEditText(save.path());
        Button("button1005")->click();
        ASSERT_TRUE(WaitUntil([this] {
            return service.requestCount(FakePathKind::ForumPicture) >= 1 &&
                   window->harvest().jobState.load() == JOB_RUNNING;
        }));
    }

    TempDir settings;
    TempDir save;
    FakeService service;
    HttpProxyGuard proxy;
    QStringList messages;
    QStringList questions;
    bool answerYes = false;
    MessageBoxHook previousHook;
    std::unique_ptr<CQuorvixDlg> window;
};
