/*
 * Shows a notification through the desktop notification service over D-Bus when the build has
 * D-Bus support, and as a system-tray message otherwise or when the bus call fails. Notify sends
 * the call without waiting. A watcher later emits Shown("bus") or falls back to ShowInTray, which
 * emits Shown("tray"), or Shown("") when there is no tray. UseBus swaps the session bus for a
 * private named connection, which the destructor closes.
 */
#include "gui/DesktopNotifier.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>

#ifdef QUORVIX_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

namespace {

// Serves both as the service's bus name and as the interface name in the call.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
constexpr int kBusWaitMs = 5000;     // a notification service that does not answer by then
constexpr int kTrayShownMs = 15000;  // the tray icon stays as long as its message

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

DesktopNotifier::~DesktopNotifier() {
#ifdef QUORVIX_HAS_DBUS
    if (!busName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(busName_);
    }
#endif
}

void DesktopNotifier::UseBus(const QString& address) {
#ifdef QUORVIX_HAS_DBUS
    if (!busName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(busName_);
    }
    static int connections = 0;
    busName_ = QStringLiteral("quorvix-notifier-%1").arg(++connections);
    QDBusConnection::connectToBus(address, busName_);
#else
    Q_UNUSED(address);
#endif
}

void DesktopNotifier::Notify(const QString& summary, const QString& body) {
#ifdef QUORVIX_HAS_DBUS
    const QDBusConnection bus =
        busName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName_);
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/Notifications"), kService,
            QStringLiteral("Notify"));
        // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
        const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quorvix")}};
        // replaces_id 0 asks for a new notification, and expire_timeout -1 leaves the duration to
        // the server, as the notification specification defines.
        call << QStringLiteral("Quorvix") << 0u << QStringLiteral("quorvix") << summary << body
             << QStringList() << hints << -1;
        // The watcher is parented to this notifier and deleted later in its own handler. A service
        // that has not answered within kBusWaitMs finishes with an error and so ends up in the
        // tray.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusWaitMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body] {
            watcher->deleteLater();
            if (watcher->isError()) {
                ShowInTray(summary, body);  // no notification service on this bus
            } else {
                emit Shown(QStringLiteral("bus"));
            }
        });
        return;
    }
#endif
    ShowInTray(summary, body);
}

void DesktopNotifier::ShowInTray(const QString& summary, const QString& body) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        emit Shown(QString());
        return;
    }
    if (tray_ == nullptr) {
        tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
        tray_->setToolTip(QStringLiteral("Quorvix"));
    }
    tray_->show();
    tray_->showMessage(summary, body, QSystemTrayIcon::Information, kTrayShownMs);
    // Hides the icon when its message has run out; using tray_ as the context drops the timer if
    // the icon goes first.
    QTimer::singleShot(kTrayShownMs, tray_, &QSystemTrayIcon::hide);
    emit Shown(QStringLiteral("tray"));
}
