// The widget tests run headless unless a platform is chosen.

#include "gui/AppLook.h"
#include "gui/QuorvixDlg.h"
#include "net/NetworkThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#ifdef QUORVIX_HAS_WEBENGINE
#include "gui/webengine/BrowserProfile.h"
#include "support/Aria2Daemon.h"

#include <QNetworkProxy>
#endif

namespace {

QString RectText(const QRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// The first window as the program opens it, on the screen this process was given (the window
// tests start this program again with another screen): prints the screen's free area and where
// the window and its two command buttons ended up, in the screen's coordinates.
int ProbeFirstWindow() {
    QTemporaryDir settings;
    StartOptions options;
    options.settingsDir = settings.path();
    options.readClipboard = false;
    CQuorvixDlg window(options);
    QElapsedTimer clock;
    clock.start();
    while (!window.isVisible() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    auto global = [](const QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    std::printf(
        "ratio=%g\navailable=%s\nwindow=%s\nframe=%s\nbutton1004=%s\nbutton1005=%s\n",
        window.devicePixelRatioF(), qPrintable(RectText(window.screen()->availableGeometry())),
        qPrintable(RectText(window.geometry())), qPrintable(RectText(window.frameGeometry())),
        qPrintable(RectText(global(window.findChild<QPushButton*>("button1004")))),
        qPrintable(RectText(global(window.findChild<QPushButton*>("button1005")))));
    return window.isVisible() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const QTemporaryDir data;  // the per-user data and cache folders of the tests
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (data.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#ifdef QUORVIX_HAS_WEBENGINE
    PrepareBrowserEngine();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
#endif
    QApplication app(argc, argv);
    ApplyAppLook(app);  // as the program does
#ifdef QUORVIX_HAS_WEBENGINE
    // The login window's browser follows Qt's proxy, not the fetcher's variables: nothing it
    // opens may reach a real host. Loopback pages stay direct (the engine never proxies them).
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), FreeLoopbackPort()));
#endif
    if (argc == 2 && std::strcmp(argv[1], "--probe-first-window") == 0) {
        NetworkScope network;
        return ProbeFirstWindow();
    }
    ::testing::InitGoogleTest(&argc, argv);
    NetworkScope network;
    return RUN_ALL_TESTS();
}
