// The window's commands from the keyboard: the "文件" and "编辑" menus with their keys. The keys
// only start a job; the buttons they stand for stop it.

#include "gui/DlgFind.h"
#include "gui/MyGridCtrl.h"
#include "gui/QuorvixDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

// The window's commands with their keys, in two menus of their own in front of the bar: the
// keys are shown beside the entries, as desktop users look for them.
void CQuorvixDlg::BuildCommandMenus() {
    QMenuBar* bar = menuBar();
    auto addCommand = [this](QMenu* menu, const char* name, const QString& caption,
                             const QList<QKeySequence>& keys, const std::function<void()>& run) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, run);
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("menuFile"));
    getAlbumsAction_ = addCommand(file, "actionGetAlbums", QStringLiteral("获取相册(&G)"),
                                  {QKeySequence(Qt::Key_F5)}, [this] { StartListingByKey(); });
    downloadAction_ =
        addCommand(file, "actionDownload", QStringLiteral("下载(&D)"),
                   {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { StartDownloadByKey(); });
    file->addSeparator();
    addCommand(file, "actionQuit", QStringLiteral("退出(&X)"), {QKeySequence(Qt::CTRL | Qt::Key_Q)},
               [this] { close(); });

    QMenu* edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    QAction* selectAll =
        addCommand(edit, "actionSelectAll", QStringLiteral("全选相册(&A)"),
                   {QKeySequence(Qt::CTRL | Qt::Key_A)}, [this] { SelectAllAlbums(); });
    edit->addSeparator();
    QAction* find = addCommand(edit, "actionFind", QStringLiteral("查找(&F)..."),
                               {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] {
                                   if (findLink_->isEnabled()) {
                                       OnFind();
                                   }
                               });
    findNextAction_ = addCommand(edit, "actionFindNext", QStringLiteral("查找下一个(&N)"),
                                 {QKeySequence(Qt::Key_F3)}, [this] { FindNextByKey(true); });
    findPreviousAction_ =
        addCommand(edit, "actionFindPrevious", QStringLiteral("查找上一个(&P)"),
                   {QKeySequence(Qt::SHIFT | Qt::Key_F3)}, [this] { FindNextByKey(false); });
    closeFindAction_ = addCommand(edit, "actionCloseFind", QStringLiteral("关闭查找栏(&C)"),
                                  {QKeySequence(Qt::Key_Escape)}, [this] { findBar_->reject(); });
    closeFindAction_->setEnabled(false);  // while the find bar is shown

    // An open menu shows which commands can act now; once it closes, every key reaches its
    // command again, which looks at the window's state itself.
    connect(file, &QMenu::aboutToShow, this, [this] { UpdateCommandEntries(true); });
    connect(file, &QMenu::aboutToHide, this, [this] { UpdateCommandEntries(false); });
    connect(edit, &QMenu::aboutToShow, this, [this, selectAll, find] {
        selectAll->setEnabled(grid_->rowCount() > 0);
        find->setEnabled(findLink_->isEnabled());
        findNextAction_->setEnabled(findLink_->isEnabled());
        findPreviousAction_->setEnabled(findLink_->isEnabled());
    });
    connect(edit, &QMenu::aboutToHide, this, [selectAll, find, this] {
        for (QAction* action : {selectAll, find, findNextAction_, findPreviousAction_}) {
            action->setEnabled(true);
        }
    });
}

void CQuorvixDlg::UpdateCommandEntries(bool menuOpen) {
    getAlbumsAction_->setEnabled(!menuOpen || CanStartListing());
    downloadAction_->setEnabled(!menuOpen || CanStartDownload());
}

bool CQuorvixDlg::CanStartListing() const {
    return harvest_->bReady.load() == 1 && getAlbums_->isEnabled() &&
           harvest_->nListState.load() == LIST_IDLE;
}

bool CQuorvixDlg::CanStartDownload() const {
    return !syncing_ && download_->isEnabled() && harvest_->jobState.load() == JOB_IDLE &&
           harvest_->nListState.load() == LIST_IDLE;
}

void CQuorvixDlg::StartListingByKey() {
    if (CanStartListing()) {
        OnGetAlbums();
    }
}

void CQuorvixDlg::StartDownloadByKey() {
    if (CanStartDownload()) {
        OnDownload();
    }
}

void CQuorvixDlg::SelectAllAlbums() {
    selectAll_->setChecked(true);
    OnSelectAll(true);
}

void CQuorvixDlg::FindNextByKey(bool forward) {
    if (!findBar_->isVisible() || findBar_->Keyword().isEmpty()) {
        if (findLink_->isEnabled()) {
            OnFind();
        }
        return;
    }
    if (forward) {
        findBar_->FindNext();
    } else {
        findBar_->FindPrevious();
    }
}
