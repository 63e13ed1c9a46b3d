#include "gui/QuorvixApp.h"

#include "app/Version.h"
#include "gui/QuitSignals.h"
#include "gui/QuorvixDlg.h"

#include <QApplication>
#include <QCommandLineParser>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

AppArguments ParseAppArguments(const QStringList& arguments) {
    QCoreApplication::setApplicationVersion(ProductVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quorvix: batch downloader for photo albums."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("settings-dir"),
                      QStringLiteral("Folder of soft.dat and the cookie file."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("address"),
                      QStringLiteral("Address to put into the address box at start."),
                      QStringLiteral("ADDRESS")});
    // Desktops and browsers hand an address this way (the desktop entry's %u).
    parser.addPositionalArgument(QStringLiteral("ADDRESS"),
                                 QStringLiteral("Address to put into the address box at start."),
                                 QStringLiteral("[ADDRESS]"));
    parser.process(arguments);

    AppArguments parsed;
    parsed.settingsDir = parser.value(QStringLiteral("settings-dir"));
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("address"))) {
        parsed.address = parser.value(QStringLiteral("address"));
    } else if (!positional.isEmpty()) {
        parsed.address = positional.first();
    }
    return parsed;
}

void ConnectQuitRequests(CQuorvixDlg& window, QuitSignals& quitSignals) {
    QObject::connect(&quitSignals, &QuitSignals::Received, &window, [&window] {
        window.CloseWithoutAsking();
        QCoreApplication::quit();  // also when the window was not shown yet
    });
#if QT_CONFIG(sessionmanager)
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.CloseWithoutAsking(); });
#endif
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window,
                     [&window] { window.CloseWithoutAsking(); });
}

int CQuorvixApp::Run(const QStringList& arguments) {
    const AppArguments parsed = ParseAppArguments(arguments);
    QuitSignals quitSignals;  // first: from the window's start on, a signal closes it
    StartOptions options;
    options.settingsDir = parsed.settingsDir;
    CQuorvixDlg window(options);
    ConnectQuitRequests(window, quitSignals);
    if (!parsed.address.isEmpty()) {
        window.SetAddressText(parsed.address);
    }
    // A signal taken while the window was being made (its start-up serves events) has closed
    // it already; the quit it asked for found no event loop to end.
    const int status = quitSignals.ExitStatus() == 0 ? QApplication::exec() : 0;
    return quitSignals.ExitStatus() != 0 ? quitSignals.ExitStatus() : status;
}
