// The find bar over the album grid and the filter dialog.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "gui/DlgFind.h"
#include "gui/MessageBox.h"

#include "MainWindowFixture.h"

namespace {

// Each test gets a fresh grid and find bar; message boxes are captured into messages_ from SetUp
// until TearDown puts the earlier hook back.
class FindBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousHook_ = SetMessageBoxHook(
            {[this](QWidget*, const QString& text, const QString&) { messages_.append(text); },
             {}});
        grid_.InitGrid(1, 1, 6, true);
        const QStringList names = {"apple", "Banana", "cherry", "banana split"};
        // InsertRow yields rows 1 to 4 here, so row r holds names[r - 1]: 1 apple, 2 Banana, 3
        // cherry, 4 banana split. Column 0 gets the row as four digits, such as 0003.
        for (int i = 0; i < names.size(); ++i) {
            const int row = grid_.InsertRow();
            grid_.SetCellText(row, 0, QString::asprintf("%04d", row));
            grid_.SetItemData(row, 0, i);
            grid_.SetCellText(row, 1, names[i]);
        }
        // The bar is pointed at the grid only once all rows exist.
        bar_.SetGrid(&grid_);
    }
    void TearDown() override { SetMessageBoxHook(previousHook_); }

    template <typename T>
    T* Control(const char* name) {
        T* control = bar_.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Starts from -1 so the first selected row is included, and stops at the first negative
    // answer.
    QList<int> SelectedRows() const {
        QList<int> rows;
        for (int row = grid_.GetNextSelectedRow(-1); row >= 0;
             row = grid_.GetNextSelectedRow(row)) {
            rows.append(row);
        }
        return rows;
    }

    // grid_ is declared before bar_, so it is built first and destroyed last, and the bar never
    // points at a grid that is already gone.
    CMyGridCtrl grid_;
    CDlgFind bar_;
    QStringList messages_;

private:
    MessageBoxHook previousHook_;
};

}  // namespace

TEST_F(FindBarTest, SearchesWrapAroundTheGrid) {
    struct Case {
        int selected;  // -1: nothing selected
        QString keyword;
        bool matchCase, wholeCell, next;
        int found;  // the selected row afterwards, -1 for none
        int messages;
        bool notFound = false;  // the bar says "未找到"
    };
    // Case-blind banana matches rows 2 and 4. Next from 4 wraps to 2 and Previous from 2 wraps to
    // 4. With whole-cell on, row 4 is passed over, so Next from 2 comes back to 2. When nothing
    // matches the selection is cleared; a blank keyword leaves it as it was.
    const Case cases[] = {
        {-1, "banana", false, false, true, 2, 0},   // no selection: from the first album row
        {-1, "banana", false, false, false, 4, 0},  // no selection: from the last row
        {2, "banana", false, false, true, 4, 0},
        {4, "banana", false, false, true, 2, 0},   // wraps to the top
        {2, "banana", false, false, false, 4, 0},  // wraps to the bottom
        {1, "apple", false, false, true, 1, 0},    // the only match is the selected row
        {1, "apple", false, false, false, 1, 0},
        {3, "BANANA", false, false, true, 4, 0},        // case ignored unless the box is ticked
        {3, "BANANA", true, false, true, -1, 0, true},  // no match: said, the mark goes
        {2, "banana", false, true, true, 2, 0},         // whole cell: "banana split" is passed over
        {-1, "  ", false, false, true, -1, 1},          // spaces only: reported once
        {3, "  ", false, false, false, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString() + " from " + std::to_string(c.selected));
        // Cleared per case, so each case counts only its own boxes; the check after the loop
        // therefore sees only the last case's box.
        messages_.clear();
        if (c.selected < 0) {
            grid_.ClearSelection();
        } else {
            grid_.SelectRowAndScroll(c.selected);
        }
        Control<QLineEdit>("edit1639")->setText(c.keyword);
        Control<QCheckBox>("check1033")->setChecked(c.matchCase);
        Control<QCheckBox>("check1034")->setChecked(c.wholeCell);
        // click() emits clicked without the bar being shown. That is also why the label is checked
        // with isHidden: isVisible is false for every child of a window that was never shown.
        Control<QPushButton>(c.next ? "button1006" : "button1701")->click();
        EXPECT_EQ(SelectedRows(), c.found < 0 ? QList<int>() : QList<int>({c.found}));
        EXPECT_EQ(messages_.size(), c.messages);
        EXPECT_EQ(!Control<QLabel>("labelNotFound")->isHidden(), c.notFound);
        if (c.notFound) {
            EXPECT_EQ(Control<QLabel>("labelNotFound")->text(), "未找到");
        }
    }
    EXPECT_EQ(messages_, QStringList({"关键字不能为空"}));
}

TEST_F(FindBarTest, ClosingTheBarEndsSingleRowSelection) {
    grid_.SetSingleRowSelection(true);
    bar_.show();
    // button1699 closes the bar; in find mode closing must also turn the grid back to extended
    // selection.
    Control<QPushButton>("button1699")->click();
    EXPECT_FALSE(bar_.isVisible());
    EXPECT_EQ(grid_.selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(FindBarTest, FilterModeAsksOnlyForTheKeyword) {
    // false switches the bar to filter mode.
    bar_.SetFindMode(false);
    for (const char* name : {"check1033", "check1034", "button1701"}) {
        EXPECT_TRUE(Control<QWidget>(name)->isHidden()) << name;
    }
    EXPECT_EQ(Control<QPushButton>("button1006")->text(), "筛选");

    grid_.SetSingleRowSelection(true);
    bar_.show();
    // Outer spaces are trimmed and the inner one is kept, giving ban ana.
    Control<QLineEdit>("edit1639")->setText("  ban ana ");
    Control<QPushButton>("button1006")->click();
    EXPECT_EQ(bar_.result(), QDialog::Accepted);
    EXPECT_EQ(bar_.Keyword(), "ban ana");
    EXPECT_TRUE(SelectedRows().isEmpty());  // filtering searches nothing

    // Closing in filter mode rejects the bar and, unlike find mode, leaves the single-row
    // selection on.
    bar_.show();
    Control<QPushButton>("button1699")->click();
    EXPECT_EQ(bar_.result(), QDialog::Rejected);
    EXPECT_EQ(grid_.selectionMode(), QAbstractItemView::SingleSelection);

    bar_.SetFindMode(true);
    EXPECT_FALSE(Control<QWidget>("button1701")->isHidden());
    EXPECT_EQ(Control<QPushButton>("button1006")->text(), "下一个");
}

TEST_F(FindBarTest, LeftButtonDragsTheBar) {
    bar_.move(100, 100);
    bar_.show();
    // Waits until the window is really exposed, so pos and mapToGlobal give its true place on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
    const QPoint start = bar_.pos();
    const QPoint local(2, 2);  // on the frame, outside every control
    const QPoint global = bar_.mapToGlobal(local);
    const QPoint delta(30, 20);

    // Events go straight to the bar: a press at the frame point, a move with the left button held,
    // then a release, the last two shifted by (30, 20).
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&bar_, &press);
    QMouseEvent move(QEvent::MouseMove, local + delta, global + delta, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&bar_, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + delta, global + delta, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar_, &release);
    // The bar follows the pointer exactly: from a start at (100, 100) it would end at (130, 120).
    EXPECT_EQ(bar_.pos(), start + delta);
}

namespace {

// The find bar floated over the rows, hiding the match; a word without a match said nothing and
// left the last match marked.
TEST_F(MainWindow, FindBarIsDockedBelowTheGridAndSaysWhenNothingMatches) {
    ListAlbums(kDemoForum);
    window->OnFind();
    auto* bar = Control<QWidget>("dlgFind");
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isWindow());
    // Both rectangles are in the window's coordinates, so the bar must lie wholly inside the
    // window and below the grid, not over it.
    const QRect gridArea(Grid()->mapTo(window.get(), QPoint(0, 0)), Grid()->size());
    const QRect barArea(bar->mapTo(window.get(), QPoint(0, 0)), bar->size());
    EXPECT_FALSE(gridArea.intersects(barArea));
    EXPECT_GE(barArea.top(), gridArea.bottom());
    EXPECT_TRUE(window->rect().contains(barArea));

    auto* edit = bar->findChild<QLineEdit*>(QStringLiteral("edit1639"));
    auto* next = bar->findChild<QPushButton*>(QStringLiteral("button1006"));
    auto* notFound = bar->findChild<QLabel*>(QStringLiteral("labelNotFound"));
    edit->setText(QStringLiteral("大相册"));
    next->click();
    ASSERT_EQ(SelectedRows().size(), 1);
    // The model index is taken one row below the grid row, in column 1; it must lie within the
    // viewport, so the match has been scrolled into view.
    const QRect found = Grid()->visualRect(Grid()->model()->index(SelectedRows()[0] - 1, 1));
    EXPECT_TRUE(Grid()->viewport()->rect().contains(found));
    EXPECT_FALSE(notFound->isVisible());

    edit->setText(QStringLiteral("没有这个相册"));
    // A word with no match shows 未找到 in the bar and clears the selection instead of opening a
    // message box.
    next->click();
    EXPECT_TRUE(notFound->isVisible());
    EXPECT_EQ(notFound->text(), QStringLiteral("未找到"));
    EXPECT_TRUE(SelectedRows().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    QTest::keyClick(edit, Qt::Key_Backspace);  // typing takes the note away
    EXPECT_FALSE(notFound->isVisible());

    // The preview layout hides the bar, and with it the single-row selection goes: it stayed on,
    // so several covers could no longer be chosen.
    ASSERT_EQ(Grid()->selectionMode(), QAbstractItemView::SingleSelection);
    Control<QCheckBox>("check1014")->click();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(Grid()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

}  // namespace
