#pragma once
// Desktop notifications of the window: the desktop's notification service on the session bus
// (org.freedesktop.Notifications), else a message of the system tray where the desktop has one,
// else none.

#include <QObject>
#include <QString>

class QSystemTrayIcon;

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // Sends through the bus at this address from now on instead of the session bus (a bus of
    // the caller's own, as the tests start one).
    void UseBus(const QString& address);
    // Shows the notification. It is on its way when this returns: the bus answers later, and
    // the window never waits for it.
    void Notify(const QString& summary, const QString& body);

signals:
    // Where the notification went: "bus", "tray", or "" when there was nowhere to show it.
    void Shown(const QString& where);

private:
    void ShowInTray(const QString& summary, const QString& body);

    QString busName_;  // the connection used; empty: the session bus
    QSystemTrayIcon* tray_ = nullptr;
};
