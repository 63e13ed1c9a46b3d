#pragma once
// The find bar and the filter dialog of the album grid: one small frameless window with a
// keyword box. As the find bar (non-modal) it searches the grid forward and backward, wrapping
// around at the ends, and says when nothing matches; as the filter dialog (modal) it only asks
// for the keyword. The main window docks its find bar below the grid, in one line, so that it
// never covers the row it found.

#include <QDialog>
#include <QPoint>
#include <QPointer>

#include "gui/MyGridCtrl.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDlgFind : public QDialog {
    Q_OBJECT
public:
    // Floating: a window of its own, dragged by any free spot. Docked: a widget in the parent's
    // layout, its controls in one line.
    enum class Placement { Floating, Docked };
    explicit CDlgFind(QWidget* parent = nullptr, Placement placement = Placement::Floating);

    void SetGrid(CMyGridCtrl* grid) { grid_ = grid; }
    // Find bar (the default): the case and whole-cell boxes and both search buttons are shown.
    // Filter dialog: they are hidden and the one button confirms.
    void SetFindMode(bool findBar);
    bool FindMode() const { return findMode_; }
    // The keyword box's text without white space at its ends.
    QString Keyword() const;
    // Gives the keyboard to the keyword box, its text selected (typing replaces it).
    void FocusKeyword();
    // The searches of the next and previous buttons (also the window's F3 and Shift+F3).
    void FindNext() { Search(true); }
    void FindPrevious() { Search(false); }
    // The controls that take the keyboard, in tab order.
    QList<QWidget*> FocusChain() const;

    // Closing the find bar switches the grid's single-row selection off and hides the bar;
    // closing the filter dialog ends it with cancel.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Search(bool forward);
    void OnNextOrFilter();

    QPointer<CMyGridCtrl> grid_;
    bool findMode_ = true;
    QLineEdit* edit_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* wholeCell_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* notFound_ = nullptr;  // "未找到" after a search without a match
    bool docked_ = false;
    // Offset of the pointer from the window's corner while the bar is dragged.
    QPoint dragOffset_;
    bool dragging_ = false;
};
