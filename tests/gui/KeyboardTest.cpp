// The window from the keyboard: Enter in the address box, the menus' keys and access keys, the
// find keys, the tab order and the marks that show which control holds the keyboard.

#include "MainWindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

namespace {

// The window shown and active, as a user's window is; keys go to the widget with the focus.
class KeyboardWindow : public MainWindow {
protected:
    KeyboardWindow() {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : window.get(), key, modifiers);
    }
    // The control with the focus (an editable box for its edit).
    QWidget* Focused() const {
        QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr && qobject_cast<QComboBox*>(focus->parentWidget()) != nullptr) {
            return focus->parentWidget();
        }
        return focus;
    }
    QString FocusName() const { return Focused() ? Focused()->objectName() : QString(); }
    QWidget* FindBar() const { return Control<QWidget>("dlgFind"); }
};

// Enter gave nothing: the history list popped up and kept the keyboard.
TEST_F(KeyboardWindow, EnterInTheAddressBoxLists) {
    auto* address = Control<CComboBox2>("combo1001");
    struct Case {
        const char* what;
        QString typed;
        bool inList;        // pressed in the open history list
        bool pickWithDown;  // an entry is chosen first
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Enter", kDemoForum, false, false, Qt::Key_Return, Qt::NoModifier},
        {"the keypad's Enter", kDemoForum, false, false, Qt::Key_Enter, Qt::KeypadModifier},
        {"Enter in the open list", kDemoForum, true, false, Qt::Key_Return, Qt::NoModifier},
        {"an entry taken with Down and Enter", QStringLiteral("kw=de"), true, true, Qt::Key_Return,
         Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Control<QLabel>("label1009")->clear();
        address->setEditText(QString());
        address->lineEdit()->setFocus();
        QTest::keyClicks(address->lineEdit(), c.typed);  // after the first listing: its history
        if (c.inList) {
            ASSERT_TRUE(address->view()->isVisible());
            if (c.pickWithDown) {
                QTest::keyClick(address->view(), Qt::Key_Down);
            }
            QTest::keyClick(address->view(), c.key, c.modifiers);
        } else {
            address->hidePopup();
            QTest::keyClick(address->lineEdit(), c.key, c.modifiers);
        }
        WaitForListing();
        EXPECT_FALSE(address->view()->isVisible());
        EXPECT_EQ(address->currentText(), kDemoForum);
        EXPECT_EQ(Grid()->RowCount(), 9);
    }
}

TEST_F(KeyboardWindow, EnterInTheSavePathBoxStartsNothing) {
    ListAlbums(kDemoForum);
    Grid()->SelectRowAndScroll(2);
    auto* savePath = Control<CComboBox2>("combo1000");
    savePath->AddHistory(save.path());
    savePath->setEditText(QString());
    savePath->lineEdit()->setFocus();
    QTest::keyClicks(savePath->lineEdit(), save.path());
    ASSERT_TRUE(savePath->view()->isVisible());
    QTest::keyClick(savePath->view(), Qt::Key_Return);
    EXPECT_FALSE(savePath->view()->isVisible());  // the list lets the keyboard go
    QTest::keyClick(savePath->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->harvest().jobState.load(), JOB_IDLE);
    EXPECT_EQ(window->harvest().nListState.load(), LIST_IDLE);
    EXPECT_EQ(savePath->currentText(), save.path());
    EXPECT_EQ(Grid()->RowCount(), 9);
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPictureList), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u' ').toStdString();
}

TEST_F(KeyboardWindow, MenusShowTheKeysAndChineseAccessKeys) {
    struct Entry {
        const char* name;
        QKeySequence key;
    };
    const Entry entries[] = {
        {"actionGetAlbums", QKeySequence(Qt::Key_F5)},
        {"actionDownload", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"actionQuit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"actionSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"actionFind", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"actionFindNext", QKeySequence(Qt::Key_F3)},
        {"actionFindPrevious", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"actionCloseFind", QKeySequence(Qt::Key_Escape)},
    };
    QList<QAction*> shown;  // every entry of the bar's menus
    for (QAction* title : window->menuBar()->actions()) {
        if (title->menu() != nullptr) {
            shown += title->menu()->actions();
        }
    }
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        auto* action = Control<QAction>(entry.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), entry.key);
        EXPECT_TRUE(shown.contains(action));
    }
    // "设置(&S)": the access key in brackets after the caption, one letter per menu.
    const QRegularExpression accessKey(QStringLiteral("\\(&([A-Z0-9])\\)(\\.\\.\\.)?$"));
    QStringList titleKeys;
    for (QAction* title : window->menuBar()->actions()) {
        if (title->text().isEmpty()) {
            continue;  // the bar's empty, disabled item
        }
        const auto match = accessKey.match(title->text());
        ASSERT_TRUE(match.hasMatch()) << title->text().toStdString();
        titleKeys << match.captured(1);
        QStringList entryKeys;
        for (QAction* entry : title->menu()->actions()) {
            if (!entry->isSeparator()) {
                const auto entryMatch = accessKey.match(entry->text());
                ASSERT_TRUE(entryMatch.hasMatch()) << entry->text().toStdString();
                EXPECT_FALSE(entryKeys.contains(entryMatch.captured(1)))
                    << entry->text().toStdString();
                entryKeys << entryMatch.captured(1);
            }
        }
    }
    EXPECT_EQ(titleKeys, QStringList({"F", "E", "L", "S", "U", "I", "T", "H"}));
}

// The keys only start: while a listing or a download runs, F5 and Ctrl+S leave it running.
TEST_F(KeyboardWindow, KeysStartListingAndDownloadButNeverStopThem) {
    FakeOptions slow = service.options();
    slow.latencyMs = 40;
    service.setOptions(slow);
    window->SetAddressText(QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-300x1"));
    Grid()->setFocus();
    Press(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([this] { return Grid()->RowCount() > 1; }));
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F5, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_S, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        Press(key, modifiers);
        EXPECT_EQ(window->harvest().nListState.load(), LIST_RUNNING);
        EXPECT_EQ(window->harvest().jobState.load(), JOB_IDLE);
    }
    Button("button1004")->click();  // the stop button stops
    ASSERT_TRUE(WaitUntil([this] { return window->harvest().nListState.load() == LIST_IDLE; }));

    slow.latencyMs = 0;
    service.setOptions(slow);
    window->SetAddressText(kDemoForum);
    Control<QLabel>("label1009")->clear();
    Press(Qt::Key_F5);
    WaitForListing();
    ASSERT_EQ(Grid()->RowCount(), 9);

    Grid()->setFocus();
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Grid()->ChosenAlbums(8).size(), 8);
    EXPECT_TRUE(Control<QCheckBox>("check1012")->isChecked());

    slow.latencyMs = 150;
    service.setOptions(slow);
    Control<CComboBox2>("combo1000")->setEditText(save.path());
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([this] {
        return window->harvest().jobState.load() == JOB_RUNNING &&
               Button("button1005")->text() == QStringLiteral("终止下载");
    }));
    const int walls = service.requestCount(FakePathKind::ForumWall);
    Press(Qt::Key_S, Qt::ControlModifier);
    Press(Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->harvest().jobState.load(), JOB_RUNNING);
    EXPECT_EQ(window->harvest().nListState.load(), LIST_IDLE);
    EXPECT_EQ(service.requestCount(FakePathKind::ForumWall), walls);
    Button("button1005")->click();
    ASSERT_TRUE(WaitUntil([this] {
        return window->harvest().jobState.load() == JOB_IDLE &&
               Button("button1005")->text() == QStringLiteral("下载");
    }));

    Press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(KeyboardWindow, FindKeysOpenSearchAndCloseTheBar) {
    ListAlbums(kDemoForum);
    QList<int> travel;  // the rows whose name holds the keyword
    for (int row = 1; row < Grid()->RowCount(); ++row) {
        if (Grid()->CellText(row, 1).contains(QStringLiteral("旅行"))) {
            travel << row;
        }
    }
    ASSERT_EQ(travel.size(), 2);
    Grid()->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(FindBar()->isVisible());
    EXPECT_EQ(FocusName(), QStringLiteral("edit1639"));
    qobject_cast<QLineEdit*>(QApplication::focusWidget())->insert(QStringLiteral("旅行"));
    Press(Qt::Key_F3);
    EXPECT_EQ(SelectedRows(), QList<int>{travel[0]});
    Press(Qt::Key_F3);
    EXPECT_EQ(SelectedRows(), QList<int>{travel[1]});
    Press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), QList<int>{travel[0]});
    Press(Qt::Key_Escape);
    EXPECT_FALSE(FindBar()->isVisible());
    EXPECT_EQ(FocusName(), QStringLiteral("grid1003"));
    EXPECT_EQ(Grid()->selectionMode(), QAbstractItemView::ExtendedSelection);
    Press(Qt::Key_Escape);  // with the bar closed Esc does nothing
    EXPECT_TRUE(window->isVisible());
}

// Tab was caught in the grid's cells, and no control showed that it had the keyboard.
TEST_F(KeyboardWindow, TabGoesThroughEveryControlAndShowsWhereItIs) {
    ListAlbums(kDemoForum);
    const QStringList order = {"combo1002",  "combo1001",  "button1004", "combo1000", "button1007",
                               "button1008", "button1005", "grid1003",   "check1012", "check1014",
                               "link1034",   "link1036",   "link1037",   "link1032"};
    Control<QWidget>("combo1002")->setFocus();
    QStringList forward;
    for (qsizetype i = 0; i <= order.size(); ++i) {
        // Once Tab has been used, every control marks that it holds the keyboard.
        QWidget* before = Focused();
        const QImage marked = i > 0 ? before->grab().toImage() : QImage();
        Press(Qt::Key_Tab);
        forward << FocusName();
        if (i > 0) {
            EXPECT_NE(before->grab().toImage(), marked) << qPrintable(before->objectName());
        }
    }
    EXPECT_EQ(forward, (order + order).mid(1, order.size() + 1));
    QStringList backward;  // from the second control back round to it
    for (qsizetype i = 0; i < order.size(); ++i) {
        Press(Qt::Key_Backtab);
        backward << FocusName();
    }
    QStringList reversed(order.rbegin(), order.rend());
    EXPECT_EQ(backward, reversed.mid(order.size() - 1) + reversed.mid(0, order.size() - 1));

    // In the grid the arrow keys move and Space selects; Ctrl moves without selecting.
    Grid()->ClearSelection();
    Control<QWidget>("button1005")->setFocus();
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), QStringLiteral("grid1003"));
    Press(Qt::Key_Space);
    Press(Qt::Key_Down, Qt::ControlModifier);
    Press(Qt::Key_Down, Qt::ControlModifier);
    Press(Qt::Key_Space);
    EXPECT_EQ(SelectedRows(), QList<int>({1, 3}));
    Press(Qt::Key_Down);
    EXPECT_EQ(SelectedRows(), QList<int>({4}));
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), QStringLiteral("check1012"));
    Press(Qt::Key_Space);  // 全选 by the keyboard
    EXPECT_EQ(Grid()->ChosenAlbums(8).size(), 8);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), QStringLiteral("link1034"));
    Press(Qt::Key_Return);  // a link opens with Enter
    EXPECT_TRUE(FindBar()->isVisible());
}

}  // namespace
