/*
 * Builds one keyword bar that serves either as a find bar over a CMyGridCtrl or as a filter
 * prompt, floating as a frameless tool window or docked as a plain widget in one line. The next
 * button goes through OnNextOrFilter. In find mode it runs Search, which asks the grid for a match
 * below the top selected row and wraps once before showing the not-found label. In filter mode it
 * accepts, leaving the keyword for Keyword(). Searching does nothing until SetGrid has given it a
 * grid.
 */
#include "gui/DlgFind.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

CDlgFind::CDlgFind(QWidget* parent, Placement placement)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), docked_(placement == Placement::Docked) {
    setObjectName(QStringLiteral("dlgFind"));
    setWindowTitle(QStringLiteral("相册搜索"));
    if (docked_) {
        setWindowFlags(Qt::Widget);  // a part of the parent's layout, not a window
    }

    // The bar has no caption: the title label stands in for it, the × button closes.
    auto* title = new QLabel(QStringLiteral("相册搜索"), this);
    auto* close = new QPushButton(QStringLiteral("×"), this);
    close->setObjectName(QStringLiteral("button1699"));
    close->setAutoDefault(false);
    close->setFocusPolicy(Qt::NoFocus);  // the keyword box takes the focus when the bar opens
    close->setFlat(true);
    // The close button is sized from the font so it scales with the text: for a 16 px line height
    // it is 20 by 18 px.
    close->setFixedSize(close->fontMetrics().height() + 4, close->fontMetrics().height() + 2);

    auto* label = new QLabel(QStringLiteral("关键字:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit1639"));
    matchCase_ = new QCheckBox(QStringLiteral("区分大小写"), this);
    matchCase_->setObjectName(QStringLiteral("check1033"));
    wholeCell_ = new QCheckBox(QStringLiteral("全字匹配"), this);
    wholeCell_->setObjectName(QStringLiteral("check1034"));
    previous_ = new QPushButton(QStringLiteral("上一个"), this);
    previous_->setObjectName(QStringLiteral("button1701"));
    next_ = new QPushButton(QStringLiteral("下一个"), this);
    next_->setObjectName(QStringLiteral("button1006"));
    next_->setDefault(true);
    notFound_ = new QLabel(this);
    notFound_->setObjectName(QStringLiteral("labelNotFound"));
    QPalette warning = notFound_->palette();
    warning.setColor(QPalette::WindowText, QColor(192, 0, 0));
    notFound_->setPalette(warning);

    if (docked_) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(4, 2, 2, 2);
        line->addWidget(title);
        line->addSpacing(8);
        line->addWidget(label);
        // Gives the keyword box room for about 24 average characters, which the line layout would
        // otherwise squeeze.
        edit_->setMinimumWidth(edit_->fontMetrics().averageCharWidth() * 24);
        line->addWidget(edit_);
        for (QWidget* w :
             std::initializer_list<QWidget*>{matchCase_, wholeCell_, previous_, next_, notFound_}) {
            line->addWidget(w);
        }
        line->addStretch(1);
        line->addWidget(close, 0, Qt::AlignTop);
    } else {
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(title, 1);
        titleRow->addWidget(close, 0, Qt::AlignTop);

        auto* grid = new QGridLayout;
        grid->addWidget(label, 0, 0);
        grid->addWidget(edit_, 0, 1, 1, 2);
        grid->addWidget(matchCase_, 1, 0, 1, 2);
        grid->addWidget(wholeCell_, 1, 2);
        grid->addWidget(previous_, 2, 0, 1, 2, Qt::AlignLeft);
        grid->addWidget(next_, 2, 2, Qt::AlignRight);
        grid->addWidget(notFound_, 3, 0, 1, 3, Qt::AlignHCenter);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 2, 2, 6);
        layout->addLayout(titleRow);
        layout->addLayout(grid);
        // SetFixedSize makes the floating window exactly the size its contents ask for, so it
        // cannot be resized.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    notFound_->hide();

    connect(previous_, &QPushButton::clicked, this, [this] { Search(false); });
    connect(next_, &QPushButton::clicked, this, &CDlgFind::OnNextOrFilter);
    connect(close, &QPushButton::clicked, this, &CDlgFind::reject);
    // Only user edits hide the not-found label; textEdited is not emitted when the text is set
    // from code.
    connect(edit_, &QLineEdit::textEdited, notFound_, &QWidget::hide);
}

QList<QWidget*> CDlgFind::FocusChain() const {
    return {edit_, matchCase_, wholeCell_, previous_, next_};
}

void CDlgFind::SetFindMode(bool findBar) {
    findMode_ = findBar;
    matchCase_->setVisible(findBar);
    wholeCell_->setVisible(findBar);
    previous_->setVisible(findBar);
    notFound_->hide();
    next_->setText(findBar ? QStringLiteral("下一个") : QStringLiteral("筛选"));
}

void CDlgFind::FocusKeyword() {
    raise();
    activateWindow();
    edit_->setFocus(Qt::OtherFocusReason);
    edit_->selectAll();
}

QString CDlgFind::Keyword() const {
    return edit_->text().trimmed();
}

void CDlgFind::OnNextOrFilter() {
    if (findMode_) {
        Search(true);
    } else {
        accept();  // the keyword stays in the box for Keyword()
    }
}

void CDlgFind::Search(bool forward) {
    // grid_ is a QPointer, so it is also null once the grid has been destroyed.
    if (grid_ == nullptr) {
        return;
    }
    const QString keyword = Keyword();
    const bool ignoreCase = !matchCase_->isChecked();
    const bool wholeCell = wholeCell_->isChecked();
    // SelectedTopRow gives the first selected row, or the row count when nothing is selected. A
    // forward search from there finds nothing on the first pass and goes straight to the wrap.
    const int start = grid_->SelectedTopRow();
    notFound_->hide();
    // FindRow also returns true for an empty keyword, after its own message box, so neither the
    // wrap nor the not-found label follows.
    if (grid_->FindRow(start, keyword, forward, ignoreCase, wholeCell)) {
        return;
    }
    // Wrap around: from just above the first album row, or from below the last row.
    const int wrapStart = forward ? grid_->FixedRowCount() - 1 : grid_->RowCount();
    if (grid_->FindRow(wrapStart, keyword, forward, ignoreCase, wholeCell)) {
        return;
    }
    // No row holds the keyword: say so, and leave no row marked as if it had been found.
    grid_->ClearSelection();
    notFound_->setText(QStringLiteral("未找到"));
    notFound_->show();
}

void CDlgFind::reject() {
    if (findMode_ && grid_ != nullptr) {
        grid_->SetSingleRowSelection(false);
    }
    notFound_->hide();
    QDialog::reject();
}

void CDlgFind::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // A thin border, as the window has no frame of its own.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The left button pressed anywhere on the floating bar (outside its controls) drags the window.
void CDlgFind::mousePressEvent(QMouseEvent* event) {
    if (docked_ || event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    // The offset is taken from the frame's corner, so the move below keeps the pointer on the same
    // spot of the bar.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void CDlgFind::mouseMoveEvent(QMouseEvent* event) {
    // The bar moves only while the press started a drag and the left button is still held.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
}

void CDlgFind::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
    }
    QDialog::mouseReleaseEvent(event);
}
