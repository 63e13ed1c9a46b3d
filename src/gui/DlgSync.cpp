/*
 * Shows the watched sources in a read-only table and turns its buttons into signals; it changes no
 * source itself. Every cell carries its source's id in Qt::UserRole, and ChosenSources reads the
 * ids of the selected rows from the address column. SetSources rebuilds the table from a fresh
 * list, and SetSyncRunning switches the sync button between start and stop. Both end in
 * UpdateButtons, which also runs on every selection change.
 */
#include "gui/DlgSync.h"

#include "gui/SyncTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// kColumns ends the enum and so counts the columns; kState is the last shown column.
enum Column { kAddress, kSaveFolder, kLastCheck, kBrought, kNextCheck, kState, kColumns };

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // No button becomes the default when it takes the focus, so Enter does not press whichever
    // button last had it.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

DlgSync::DlgSync(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSync"));
    setWindowTitle(QStringLiteral("订阅"));
    auto* layout = new QVBoxLayout(this);
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("tableSources"));
    table_->setHorizontalHeaderLabels({QStringLiteral("地址"), QStringLiteral("保存路径"),
                                       QStringLiteral("上次检查"), QStringLiteral("上次带来"),
                                       QStringLiteral("下次检查"), QStringLiteral("状态")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(kState, QHeaderView::Stretch);
    layout->addWidget(table_);

    auto* row = new QHBoxLayout;
    add_ = Button(QStringLiteral("添加当前地址(&A)"), "buttonWatchAdd", this);
    remove_ = Button(QStringLiteral("删除(&D)"), "buttonWatchRemove", this);
    syncNow_ = Button(QStringLiteral("立即同步(&S)"), "buttonSyncNow", this);
    syncAll_ = Button(QStringLiteral("全部同步(&L)"), "buttonSyncAll", this);
    QPushButton* close = Button(QStringLiteral("关闭"), "buttonSyncClose", this);
    for (QPushButton* button : {add_, remove_, syncNow_, syncAll_}) {
        row->addWidget(button);
    }
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);

    connect(add_, &QPushButton::clicked, this, &DlgSync::AddRequested);
    connect(remove_, &QPushButton::clicked, this, [this] {
        if (!ChosenSources().isEmpty()) {
            emit RemoveRequested(ChosenSources());
        }
    });
    connect(syncNow_, &QPushButton::clicked, this, [this] {
        // While a sync runs, this button stops it whatever is selected. Otherwise it asks only for
        // the chosen sources and does nothing when none is chosen.
        if (running_) {
            emit StopRequested();
        } else if (!ChosenSources().isEmpty()) {
            emit SyncRequested(ChosenSources());
        }
    });
    connect(syncAll_, &QPushButton::clicked, this, [this] { emit SyncRequested({}); });
    // Close only hides the dialog, so the same object and its table are shown again next time.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &DlgSync::UpdateButtons);
    resize(900, 320);
    UpdateButtons();
}

void DlgSync::SetSources(const QList<WatchedSource>& sources, qint64 syncing, qint64 now) {
    // The chosen ids are taken before the table is cleared, as the old rows' selection goes with
    // them.
    const QList<qint64> chosen = ChosenSources();
    // Emptying the table first drops every old item, so no cell of a removed source survives into
    // the new rows.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(sources.size()));
    for (int row = 0; row < sources.size(); ++row) {
        const WatchedSource& source = sources[row];
        const QString never = QStringLiteral("从未");
        const QString cells[kColumns] = {
            source.address,
            source.saveFolder,
            SyncTimeText(source.lastCheck, never),
            BroughtText(source),
            NextCheckText(source, now),
            source.id == syncing ? QStringLiteral("正在同步...") : StateText(source.state),
        };
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The tooltip keeps the full text readable where the column width is capped below.
            item->setToolTip(cells[column]);
            item->setData(Qt::UserRole, source.id);
            table_->setItem(row, column, item);
        }
        if (chosen.contains(source.id)) {
            // The choice stays across a refresh.
            table_->selectionModel()->select(
                table_->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    for (int column = 0; column < kState; ++column) {
        table_->resizeColumnToContents(column);  // the state takes the rest
    }
    // The address and save folder columns are capped at 320 and 220 px after fitting their
    // contents; the state column stretches over what is left.
    table_->setColumnWidth(kAddress, std::min(table_->columnWidth(kAddress), 320));
    table_->setColumnWidth(kSaveFolder, std::min(table_->columnWidth(kSaveFolder), 220));
    UpdateButtons();
}

void DlgSync::SetSyncRunning(bool running) {
    running_ = running;
    syncNow_->setText(running ? QStringLiteral("停止同步(&S)") : QStringLiteral("立即同步(&S)"));
    UpdateButtons();
}

QList<qint64> DlgSync::ChosenSources() const {
    QList<qint64> ids;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* item = table_->item(row, kAddress);
        if (item != nullptr && item->isSelected()) {
            ids.append(item->data(Qt::UserRole).toLongLong());
        }
    }
    return ids;
}

void DlgSync::UpdateButtons() {
    const bool chosen = !ChosenSources().isEmpty();
    remove_->setEnabled(chosen);
    // The sync-now button stays usable during a sync even with nothing selected, as it then stops
    // the sync. Sync-all is off while a sync runs and when the table is empty.
    syncNow_->setEnabled(running_ || chosen);
    syncAll_->setEnabled(!running_ && table_->rowCount() > 0);
}
