// Closing the window: the question while a job runs, and the ends that never ask (a termination
// signal to the window, and to the desktop program itself).

#include "gui/QuitSignals.h"
#include "gui/QuorvixApp.h"
#include "support/ChildProcess.h"

#include "MainWindowFixture.h"

#include <QFileInfo>

#include <signal.h>

namespace {

// Closing the window while a job ran asked nothing: the window went at once. A sync of a
// watched source is a job of the window as well.
TEST_F(MainWindow, ClosingWithAJobRunningAsksFirst) {
    struct Case {
        const char* what;
        std::function<void()> start;
        QString question;
    };
    const Case cases[] = {
        {"listing",
         [this] {
             FakeOptions slow = service.options();
             slow.latencyMs = 40;
             service.setOptions(slow);
             window->SetAddressText(QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-300x1"));
             Button("button1004")->click();
             ASSERT_TRUE(WaitUntil([this] { return Grid()->RowCount() > 1; }));
         },
         QStringLiteral("正在获取相册列表，确定要退出吗？")},
        {"syncing",
         [this] {
             FakeOptions slow = service.options();
             slow.latencyMs = 40;
             service.setOptions(slow);
             window->SetAddressText(QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-300x1"));
             Control<CComboBox2>("combo1000")->setEditText(save.path());
             ASSERT_TRUE(window->WatchCurrentAddress());
             window->SyncNow({});
             ASSERT_TRUE(window->SyncRunning());
         },
         QStringLiteral("正在同步订阅，确定要退出吗？")},
        {"downloading", [this] { StartSlowDownload(); },
         QStringLiteral("正在下载，确定要退出吗？")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service.setOptions({});
        StartWindow();
        c.start();
        questions.clear();
        answerYes = false;
        EXPECT_FALSE(window->close());
        EXPECT_EQ(questions, QStringList{c.question});
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->harvest().nListState.load() == LIST_RUNNING ||
                    window->harvest().jobState.load() == JOB_RUNNING || window->SyncRunning());

        answerYes = true;
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->harvest().JobsRunning());
        EXPECT_EQ(window->harvest().nListState.load(), LIST_IDLE);
        EXPECT_EQ(window->harvest().jobState.load(), JOB_IDLE);
        EXPECT_FALSE(window->SyncRunning());
    }
    // The download ended as its stop button ends it.
    EXPECT_TRUE(window->harvest().LastResult().stopped);
}

TEST_F(MainWindow, TerminationSignalStopsTheJobAndClosesWithoutAsking) {
    QuitSignals quitSignals;
    ASSERT_TRUE(quitSignals.installed());
    ConnectQuitRequests(*window, quitSignals);
    StartSlowDownload();
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(
        WaitUntil([this] { return !window->isVisible() && !window->harvest().JobsRunning(); }));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(quitSignals.ExitStatus(), 143);
    EXPECT_TRUE(window->harvest().LastResult().stopped);
}

TEST(DesktopProgram, EndsOnSigtermWithItsStatus) {
    TempDir settings;
    QStringList environment = EnvironmentWithout({QStringLiteral("QT_QPA_PLATFORM")});
    environment << QStringLiteral("QT_QPA_PLATFORM=offscreen");
    ChildProcess program(QStringLiteral(QUORVIX_GUI_EXE),
                         {QStringLiteral("--settings-dir"), settings.path()}, environment);
    ASSERT_TRUE(program.started());
    bool sent = false;
    const bool ended = program.Wait(60000, [&] {
        // The settings file is written once the window exists (after the handler).
        if (!sent && QFileInfo::exists(settings.file(QStringLiteral("soft.dat")))) {
            program.Signal(SIGTERM);
            sent = true;
        }
    });
    EXPECT_TRUE(sent);
    ASSERT_TRUE(ended) << program.err.toStdString();
    EXPECT_EQ(program.exitCode(), 143) << program.err.toStdString();
}

}  // namespace
