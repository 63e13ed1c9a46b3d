#pragma once
// The panel of the watched sources ("订阅"): per source its address, save folder, last check,
// what that check brought, next check and state; buttons to add the window's current address,
// remove sources, and sync the chosen ones or all now. It only shows and asks: the window adds,
// removes and runs the syncs.

#include "download/Collection.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTableWidget;

class DlgSync : public QDialog {
    Q_OBJECT

public:
    explicit DlgSync(QWidget* parent = nullptr);

    // Fills the table; the source being synced (0: none) shows so, and its remove is refused.
    void SetSources(const QList<WatchedSource>& sources, qint64 syncing, qint64 now);
    // While a sync runs, "立即同步" stops it and "全部同步" waits.
    void SetSyncRunning(bool running);
    // The ids of the chosen rows, in table order.
    QList<qint64> ChosenSources() const;

signals:
    void AddRequested();
    void RemoveRequested(const QList<qint64>& ids);
    // Syncs the sources now; every source when the list is empty.
    void SyncRequested(const QList<qint64>& ids);
    void StopRequested();

private:
    void UpdateButtons();

    QTableWidget* table_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* syncNow_ = nullptr;
    QPushButton* syncAll_ = nullptr;
    bool running_ = false;
};
