/*
 * Wraps a QTableWidget as a grid whose row numbers count an optional fixed row first. The fixed
 * row is shown by the horizontal header, so grid row r is table row r minus the fixed-row count,
 * and Item, MakeItem and TableRow translate between the two. Cells are read-only GridItems that
 * sort by plain text, drawn by GridDelegate, which can pull a cell's thumbnail from the thumbnail
 * source. Header clicks sort by a column and then Renumber rewrites column 0. FindRow and the
 * selection helpers serve the find bar, and ChosenAlbums turns the selection into album indices.
 */
#include "gui/MyGridCtrl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "gui/MessageBox.h"

namespace {

// A read-only cell that sorts by its text compared as plain UTF-16 code units ("10" < "9").
class GridItem : public QTableWidgetItem {
public:
    GridItem() { setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled); }
    QTableWidgetItem* clone() const override { return new GridItem(*this); }
    bool operator<(const QTableWidgetItem& other) const override {
        // The order is case-sensitive, so "B" sorts before "a", and an empty cell sorts before any
        // text in ascending order.
        return QString::compare(text(), other.text(), Qt::CaseSensitive) < 0;
    }
};

// Whether a cell's thumbnail comes from the grid's thumbnail source.
constexpr int kThumbnailRole = Qt::UserRole + 1;

// Draws no focus frame; a cell with a thumbnail shows it above its caption.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(CMyGridCtrl* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Clears the focus state so the style draws no focus frame per cell; the grid draws its
        // own mark in paintEvent.
        option->state &= ~QStyle::State_HasFocus;
        if (index.data(kThumbnailRole).toBool()) {
            // The thumbnail is looked up by the cell's Qt::UserRole data. With no source or a null
            // pixmap, the cell is drawn as text alone.
            const QPixmap thumbnail = grid_->ThumbnailOf(index.data(Qt::UserRole).toInt());
            if (!thumbnail.isNull()) {
                option->features |= QStyleOptionViewItem::HasDecoration;
                option->icon = QIcon(thumbnail);
                // The size in device-independent pixels keeps a high-DPI pixmap at its intended
                // size rather than its pixel count.
                option->decorationSize = thumbnail.deviceIndependentSize().toSize();
            }
        }
        if (option->features & QStyleOptionViewItem::HasDecoration) {
            option->decorationPosition = QStyleOptionViewItem::Top;
            option->decorationAlignment = Qt::AlignHCenter | Qt::AlignTop;
            option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
        }
    }

private:
    CMyGridCtrl* grid_;
};

}  // namespace

CMyGridCtrl::CMyGridCtrl(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("grid1003"));
    setItemPrototype(new GridItem);
    setItemDelegate(new GridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setCornerButtonEnabled(false);
    setWordWrap(false);  // a long name is cut with an ellipsis, on one line
    // Tab leaves the grid for the next control; the arrow keys move between the rows.
    setTabKeyNavigation(false);
    verticalHeader()->hide();

    // A header click sorts and renumbers; it never selects the column.
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // Removes the view's own handling of header press and drag, which selects columns, so that a
    // header click only sorts.
    disconnect(header, SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(header, SIGNAL(sectionEntered(int)), this, nullptr);
    connect(header, &QHeaderView::sectionClicked, this, &CMyGridCtrl::OnHeaderClicked);

    QPalette colours = palette();
    // Active and inactive share the same colours, so selected rows keep their look when the grid
    // loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(199, 227, 227));
        colours.setColor(group, QPalette::HighlightedText, Qt::black);
        colours.setColor(group, QPalette::Base, Qt::white);
    }
    setPalette(colours);
}

bool CMyGridCtrl::event(QEvent* event) {
    // Painting runs after the base class has painted, on the widget itself rather than its
    // viewport, so the frame lies over the grid's border.
    const bool handled = QTableWidget::event(event);
    if (event->type() == QEvent::Paint && hasFocus()) {
        // The focus frame, over the grid's own frame, in the application's highlight colour
        // (the grid's palette holds the colour of selected rows).
        QPainter painter(this);
        QPen pen(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
        pen.setWidth(2);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    return handled;
}

void CMyGridCtrl::paintEvent(QPaintEvent* event) {
    QTableWidget::paintEvent(event);
    const QModelIndex current = currentIndex();
    // The dotted mark shows only after keyboard use, which a mouse press clears, and only while
    // the grid has the focus.
    if (!hasFocus() || !keyboardUsed_ || !current.isValid()) {
        return;
    }
    QRect mark = visualRect(current);
    if (selectionBehavior() == QAbstractItemView::SelectRows) {
        // In list mode the mark spans the whole row, from the scrolled-off left edge across the
        // full header length.
        mark = QRect(-horizontalOffset(), mark.top(), horizontalHeader()->length(), mark.height());
    }
    QPainter painter(viewport());
    painter.setPen(
        QPen(QApplication::palette().color(QPalette::Active, QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRect(mark.adjusted(0, 0, -1, -1));
}

void CMyGridCtrl::keyPressEvent(QKeyEvent* event) {
    keyboardUsed_ = true;
    QTableWidget::keyPressEvent(event);
    // Repaints the viewport so the mark follows the current cell even when the key changed no
    // selection.
    viewport()->update();
}

void CMyGridCtrl::mousePressEvent(QMouseEvent* event) {
    keyboardUsed_ = false;
    QTableWidget::mousePressEvent(event);
}

void CMyGridCtrl::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        keyboardUsed_ = true;
        // Tabbing in lands on a row, so the arrow keys and Space act where the mark is.
        if (!currentIndex().isValid() && rowCount() > 0 && columnCount() > 0) {
            // NoUpdate sets the current cell without selecting it.
            selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
        }
    }
    QTableWidget::focusInEvent(event);
    update();  // the focus frame
}

void CMyGridCtrl::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    update();
}

void CMyGridCtrl::InitGrid(int fixedRows, int rows, int columns, bool listMode) {
    clear();
    setRowCount(0);
    setColumnCount(0);
    // The horizontal header stands for the fixed row, so there is at most one.
    fixedRows_ = std::clamp(fixedRows, 0, 1);
    horizontalHeader()->setVisible(fixedRows_ > 0);
    setColumnCount(std::max(columns, 0));
    for (int col = 0; col < columnCount(); ++col) {
        setColumnHidden(col, false);
        setColumnWidth(col, horizontalHeader()->defaultSectionSize());
        if (fixedRows_ > 0) {
            setHorizontalHeaderItem(col, new QTableWidgetItem);
        }
    }
    SetRowCount(rows);

    listMode_ = listMode;
    setSelectionBehavior(listMode ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    selectionModel()->clear();
    sortColumn_ = -1;
    sortAscending_ = true;
}

void CMyGridCtrl::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    // A grid too short for its fixed row loses it: SetRowCount(0) with one fixed row leaves no
    // fixed row and hides the header.
    if (rows < fixedRows_) {
        fixedRows_ = rows;
        horizontalHeader()->setVisible(false);
    }
    const int before = rowCount();
    setRowCount(rows - fixedRows_);
    // Only rows added by this call are filled. Rows kept from before keep their items, and
    // shrinking drops the cut rows.
    for (int tableRow = before; tableRow < rowCount(); ++tableRow) {
        FillRow(tableRow);
    }
}

int CMyGridCtrl::InsertRow() {
    const int tableRow = rowCount();
    insertRow(tableRow);
    FillRow(tableRow);
    return tableRow + fixedRows_;
}

void CMyGridCtrl::FillRow(int tableRow) {
    // Every cell holds an item, so empty cells sort as empty text rather than last.
    for (int col = 0; col < columnCount(); ++col) {
        if (item(tableRow, col) == nullptr) {
            setItem(tableRow, col, new GridItem);
        }
    }
}

int CMyGridCtrl::TableRow(int row) const {
    // Returns -1 for the fixed row and for any row past the end.
    return row >= fixedRows_ && row < RowCount() ? row - fixedRows_ : -1;
}

QTableWidgetItem* CMyGridCtrl::Item(int row, int col) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= columnCount()) {
        return nullptr;
    }
    // The fixed row's cells are the header items; every other row is shifted down by the fixed-row
    // count.
    return row < fixedRows_ ? horizontalHeaderItem(col) : item(row - fixedRows_, col);
}

QTableWidgetItem* CMyGridCtrl::MakeItem(int row, int col) {
    // An existing cell is reused. Otherwise a new one is made only inside the grid: a header item
    // for the fixed row and a GridItem for the rest.
    if (QTableWidgetItem* existing = Item(row, col)) {
        return existing;
    }
    if (row < 0 || row >= RowCount() || col < 0 || col >= columnCount()) {
        return nullptr;
    }
    if (row < fixedRows_) {
        setHorizontalHeaderItem(col, new QTableWidgetItem);
        return horizontalHeaderItem(col);
    }
    setItem(row - fixedRows_, col, new GridItem);
    return item(row - fixedRows_, col);
}

void CMyGridCtrl::SetCellText(int row, int col, const QString& text) {
    if (QTableWidgetItem* cell = MakeItem(row, col)) {
        cell->setText(text);
    }
}

QString CMyGridCtrl::CellText(int row, int col) const {
    const QTableWidgetItem* cell = Item(row, col);
    return cell != nullptr ? cell->text() : QString();
}

void CMyGridCtrl::SetItemData(int row, int col, int data) {
    if (QTableWidgetItem* cell = MakeItem(row, col)) {
        cell->setData(Qt::UserRole, data);
    }
}

int CMyGridCtrl::ItemData(int row, int col) const {
    const QTableWidgetItem* cell = Item(row, col);
    if (cell == nullptr) {
        return -1;
    }
    const QVariant data = cell->data(Qt::UserRole);
    // Returns -1 for a missing cell or one with no item data, so callers can tell it from a real
    // index 0.
    return data.isValid() ? data.toInt() : -1;
}

void CMyGridCtrl::SetCellImage(int row, int col, const QPixmap& image) {
    if (QTableWidgetItem* cell = MakeItem(row, col)) {
        cell->setData(Qt::DecorationRole, image);
    }
}

void CMyGridCtrl::SetCellHasThumbnail(int row, int col) {
    if (QTableWidgetItem* cell = MakeItem(row, col)) {
        cell->setData(kThumbnailRole, true);
    }
}

QPixmap CMyGridCtrl::ThumbnailOf(int itemData) const {
    return thumbnailSource_ ? thumbnailSource_(itemData) : QPixmap();
}

void CMyGridCtrl::SetColumnWidth(int col, int px) {
    if (col < 0 || col >= columnCount()) {
        return;
    }
    // A width of zero or less hides the column and leaves its last width for when it is shown
    // again.
    setColumnHidden(col, px <= 0);
    if (px > 0) {
        setColumnWidth(col, px);
    }
}

void CMyGridCtrl::SetRowHeight(int row, int px) {
    const int tableRow = TableRow(row);
    // The fixed row's height belongs to the header, so it is not set here; non-positive heights
    // are ignored.
    if (tableRow >= 0 && px > 0) {
        setRowHeight(tableRow, px);
    }
}

int CMyGridCtrl::GetNextSelectedRow(int afterRow) const {
    // first is the table row just after afterRow, never above the data. With one fixed row,
    // afterRow -1 gives table row 0, and afterRow 3 gives table row 3, which is grid row 4.
    const int first = std::max(afterRow + 1, fixedRows_) - fixedRows_;
    int best = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!range.isValid() || range.bottom() < first) {
            continue;
        }
        // A range that starts above first can still reach it, so its part from first on counts;
        // the smallest such row over all ranges wins.
        const int top = std::max(range.top(), first);
        if (best < 0 || top < best) {
            best = top;
        }
    }
    return best < 0 ? -1 : best + fixedRows_;
}

int CMyGridCtrl::SelectedTopRow() const {
    const int row = GetNextSelectedRow(-1);
    // With nothing selected it returns the row count, one past the last grid row.
    return row < 0 ? RowCount() : row;
}

void CMyGridCtrl::SelectAllRows() {
    if (rowCount() == 0 || columnCount() == 0) {
        return;
    }
    // Also while single-row selection is on: the select-all box means every album.
    const QItemSelection all(model()->index(0, 0),
                             model()->index(rowCount() - 1, columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void CMyGridCtrl::ClearSelection() {
    selectionModel()->clearSelection();
}

void CMyGridCtrl::SelectRowAndScroll(int row) {
    if (row == -1) {
        // Row -1 stands for every album and selects them all, unless the grid takes no selection.
        if (selectionMode() != QAbstractItemView::NoSelection) {
            SelectAllRows();
        }
        return;
    }
    // clear also drops the current index, which is set again below without touching the selection.
    selectionModel()->clear();
    const int tableRow = TableRow(row);
    if (tableRow < 0 || columnCount() == 0) {
        return;
    }
    const QModelIndex first = model()->index(tableRow, 0);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(first, model()->index(tableRow, columnCount() - 1)),
                             QItemSelectionModel::Select);
    // The row goes to the top of the view (as far as the range allows, so a match above the
    // view is shown even when the view stands at the end). Only the vertical position moves.
    const int horizontal = horizontalScrollBar()->value();
    scrollTo(first, QAbstractItemView::PositionAtTop);
    horizontalScrollBar()->setValue(horizontal);
}

void CMyGridCtrl::SetSingleRowSelection(bool single) {
    setSelectionMode(single ? QAbstractItemView::SingleSelection
                            : QAbstractItemView::ExtendedSelection);
}

void CMyGridCtrl::OnHeaderClicked(int col) {
    if (col < 0 || col >= columnCount()) {
        return;
    }
    // Column 0 holds the running numbers and is never sorted; clicking it only renumbers. Clicking
    // the sorted column again flips the direction.
    if (col != 0) {
        if (col == sortColumn_) {
            sortAscending_ = !sortAscending_;
        } else {
            sortColumn_ = col;
            sortAscending_ = true;
        }
        // Whole rows move (their cells, item data and selection); the sort is stable.
        sortItems(col, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    Renumber();
    viewport()->update();
}

void CMyGridCtrl::Renumber() {
    if (columnCount() == 0) {
        return;
    }
    for (int tableRow = 0; tableRow < rowCount(); ++tableRow) {
        // Numbers are zero-padded to four digits (row 12 reads "0012"), so up to 9999 they also
        // order correctly as text.
        SetCellText(tableRow + fixedRows_, 0, QString::asprintf("%04d", tableRow + 1));
    }
}

bool CMyGridCtrl::FindRow(int startRow, QString keyword, bool forward, bool ignoreCase,
                          bool wholeCell) {
    if (keyword.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("关键字不能为空"));
        // Returns true, not false, so the caller treats the search as done and does not wrap or
        // report no match.
        return true;
    }
    if (ignoreCase) {
        // The keyword is lowered once here; RowMatches lowers each cell to compare with it.
        keyword = keyword.toLower();
    }
    // Forward runs to the last row; backward stops at the first data row.
    int found = -1;
    if (forward) {
        // A forward search may start at the fixed row, whose header texts are searched too.
        // Starting at the row count or beyond finds nothing.
        for (int row = std::max(startRow + 1, 0); row < RowCount() && found < 0; ++row) {
            found = RowMatches(row, keyword, ignoreCase, wholeCell) ? row : -1;
        }
    } else {
        // A backward search starts no lower than the last row, so a start at the row count
        // searches the whole grid upward.
        for (int row = std::min(startRow - 1, RowCount() - 1); row >= fixedRows_ && found < 0;
             --row) {
            found = RowMatches(row, keyword, ignoreCase, wholeCell) ? row : -1;
        }
    }
    if (found < 0) {
        return false;
    }
    SelectRowAndScroll(found);
    return true;
}

bool CMyGridCtrl::RowMatches(int row, const QString& keyword, bool ignoreCase,
                             bool wholeCell) const {
    for (int col = 0; col < columnCount(); ++col) {  // hidden columns too
        const QString text = ignoreCase ? CellText(row, col).toLower() : CellText(row, col);
        if (wholeCell ? text == keyword : text.contains(keyword)) {
            return true;
        }
    }
    return false;
}

QList<int> CMyGridCtrl::ChosenAlbums(int albumCount) const {
    QList<int> albums;
    // An index outside the album list (a cell without item data) is never taken.
    const auto isAlbum = [albumCount](int index) { return index >= 0 && index < albumCount; };
    if (listMode_) {
        for (int row = GetNextSelectedRow(-1); row >= 0; row = GetNextSelectedRow(row)) {
            if (isAlbum(ItemData(row, 0))) {
                albums.append(ItemData(row, 0));
            }
        }
        return albums;
    }
    QModelIndexList cells = selectionModel()->selectedIndexes();
    // Cells are put in reading order, row by row and left to right within a row.
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    for (const QModelIndex& cell : cells) {
        const int row = cell.row() + fixedRows_;
        // position counts cells in reading order from the fixed row. With one fixed row and 3
        // columns, table cell (1, 2) is grid row 2 and position 8, so it is taken only when
        // albumCount is above 8.
        const int position = row * columnCount() + cell.column();
        const int index = ItemData(row, cell.column());
        if (position < albumCount && isAlbum(index)) {
            albums.append(index);
        }
    }
    return albums;
}
