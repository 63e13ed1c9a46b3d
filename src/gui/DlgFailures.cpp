/*
 * Lists the failed pictures in a read-only table, one row per failure with its album, file,
 * address and reason, with a retry button and a close button.
 */
#include "gui/DlgFailures.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

DlgFailures::DlgFailures(const QList<PictureFailure>& failures, std::function<void()> retry,
                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("下载失败的图片"));
    auto* layout = new QVBoxLayout(this);
    auto* table = new QTableWidget(static_cast<int>(failures.size()), 4, this);
    table->setObjectName(QStringLiteral("failuresTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("相册"), QStringLiteral("文件"),
                                      QStringLiteral("地址"), QStringLiteral("原因")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    for (int row = 0; row < failures.size(); ++row) {
        const PictureFailure& failure = failures[row];
        const QStringList cells = {failure.albumName, failure.fileName, failure.address,
                                   failure.reason};
        for (int column = 0; column < cells.size(); ++column) {
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    // Columns first take their contents' width; the reason column then stretches over the rest.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* again =
        buttons->addButton(QStringLiteral("重新下载失败的图片"), QDialogButtonBox::AcceptRole);
    again->setObjectName(QStringLiteral("buttonRetry"));
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the retry button's own click is wired, not the box's accepted signal. It closes the
    // dialog with accept first and then runs retry, which is moved into the lambda and lives as
    // long as the connection.
    connect(again, &QPushButton::clicked, this, [this, retry = std::move(retry)] {
        accept();
        retry();
    });
    layout->addWidget(buttons);
    resize(720, 360);
}
