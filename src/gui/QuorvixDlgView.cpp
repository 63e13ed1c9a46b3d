// What the jobs show in the main window: status lines, grid rows, window states, questions.
// Job threads call these; each call is carried out on the window's thread.

#include "gui/ComboBox2.h"
#include "gui/CoverLoader.h"
#include "gui/DlgFailures.h"
#include "gui/DlgFind.h"
#include "gui/MessageBox.h"
#include "gui/MyGridCtrl.h"
#include "gui/QuorvixDlg.h"
#include "gui/ThumbnailCache.h"

#include "app/Version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QUrl>

// Runs each window change on the window's thread so that job threads never touch widgets: status
// lines, group title and grid rows, the progress shown in the title, button states through listing
// and download, questions and typed values read back for a job, and follow-up actions such as
// opening a folder. Job events reach the window in order, since each is queued. Calls that read a
// value back block until it is read. Grid rows come from harvest_->albums in one of two layouts: a
// numbered list or thumbnail cells, switched while nModeState_ tracks any rebuild in progress. On
// the window's thread fn runs at once, whatever wait says; from any other thread it is queued, and
// while the window is closing it is dropped. Closing is checked again inside the queued lambda,
// because the window may begin closing between queueing and running. A blocking call waits until
// fn has run, which is what lets callers capture locals by reference; if fn is dropped, those
// locals keep their starting values.
void CQuorvixDlg::RunOnUiThread(const std::function<void()>& fn, bool wait) {
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    if (closing_.load()) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, fn] {
            if (!closing_.load()) {
                fn();
            }
        },
        wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void CQuorvixDlg::SetStatus1(const QString& text) {
    RunOnUiThread([this, text] { status1_->setText(text); }, false);
}

void CQuorvixDlg::SetStatus2(const QString& text) {
    RunOnUiThread([this, text] { status2_->setText(text); }, false);
}

void CQuorvixDlg::SetGroupText(const QString& text) {
    RunOnUiThread([this, text] { group_->setTitle(text); }, false);
}

void CQuorvixDlg::ResetGrid() {
    RunOnUiThread([this] { SetUpGridLayout(); }, false);
}

void CQuorvixDlg::RefreshGrid() {
    RunOnUiThread([this] { grid_->viewport()->update(); }, false);
}

// Updates only the lines the event supplies, so an event without line2 leaves the second status
// line as it was. It is called only from code already on the window's thread.
void CQuorvixDlg::ApplyStatus(const StatusLines& lines) {
    if (lines.line1) {
        status1_->setText(*lines.line1);
    }
    if (lines.line2) {
        status2_->setText(*lines.line2);
    }
}

// --- Job events ----------------------------------------------------------------------------

void CQuorvixDlg::ListingStarted() {
    RunOnUiThread(
        [this] {
            group_->setTitle(QStringLiteral("相册列表"));
            ApplyStatus(ListingStartedText());
            ShowListing();
        },
        false);
}

void CQuorvixDlg::ListingFinished(const ListingSummary& summary) {
    RunOnUiThread(
        [this, summary] {
            // The group title and the window state both depend on the summary; with no albums the
            // download button stays disabled.
            group_->setTitle(ListingGroupText(summary));
            ApplyStatus(ListingFinishedText(summary));
            ShowListed(summary.albums > 0);
        },
        false);
}

// Called only from inside lambdas that already run on the window's thread. The 64-bit product
// keeps ended*100 from overflowing int. For example, 3 ended of 8 listed gives 300/8 = 37, so the
// title reads "37% " followed by the product title. Listing nothing gives 0%.
void CQuorvixDlg::ShowJobProgress(const JobProgress& progress) {
    // The title is the progress display the task bar shows too: the share of the pictures
    // listed so far whose transfer has ended.
    const int percent =
        progress.listed > 0 ? static_cast<int>(qint64{progress.ended} * 100 / progress.listed) : 0;
    const QString title = QStringLiteral("%1% ").arg(percent) + ProductTitle();
    // Picture events arrive one by one, so the title is reset only when the percentage changes.
    if (windowTitle() != title) {
        setWindowTitle(title);
    }
}

void CQuorvixDlg::JobStarted(int albums) {
    RunOnUiThread(
        [this, albums] {
            // The failures link from the previous job is hidden until this job's result is known.
            failuresLink_->hide();
            ApplyStatus(downloadText_.JobStarted());
            // Resets the title from an empty progress before any picture event arrives.
            ShowJobProgress({});
            ShowDownloading();
            // The save folder goes into the history only when the job has albums to download.
            if (albums > 0) {
                RememberSaveFolder(downloadFolder_);
            }
        },
        false);
}

void CQuorvixDlg::AlbumStarted(const AlbumStartedEvent& event) {
    RunOnUiThread([this, event] { ApplyStatus(downloadText_.AlbumStarted(event)); }, false);
}

void CQuorvixDlg::PictureListed(const PictureListedEvent& event) {
    RunOnUiThread(
        [this, event] {
            ApplyStatus(downloadText_.PictureListed(event));
            ShowJobProgress(event.job);
        },
        false);
}

void CQuorvixDlg::AlbumListed(const AlbumListedEvent& event) {
    RunOnUiThread([this, event] { ApplyStatus(downloadText_.AlbumListed(event)); }, false);
}

void CQuorvixDlg::PictureEnded(const PictureEndedEvent& event) {
    RunOnUiThread(
        [this, event] {
            ApplyStatus(downloadText_.PictureEnded(event));
            ShowJobProgress(event.job);
        },
        false);
}

void CQuorvixDlg::AlbumFinished(const AlbumFinishedEvent& event) {
    // The album's end notice: the window only shows the count once more.
    RunOnUiThread([this, event] { ApplyStatus(downloadText_.AlbumFinished(event)); }, false);
}

void CQuorvixDlg::PageFailed(const PageFailure&) {
    // Told with the job's end, in the first status line.
}

void CQuorvixDlg::JobFinished(const JobResult& result) {
    RunOnUiThread(
        [this, result] {
            ApplyStatus(downloadText_.JobFinished(result));
            // The link to the failures dialog is shown only when some picture failed.
            failuresLink_->setVisible(!result.failures.isEmpty());
            // Drops the percentage from the title once the job is over.
            setWindowTitle(ProductTitle());
            ShowDownloaded();
        },
        false);
}

// --- Grid layouts and rows -----------------------------------------------------------------

void CQuorvixDlg::SetUpGridLayout() {
    selectAll_->setChecked(false);
    // The list layout has a header row whose titles and widths are set column by column; the two
    // untitled columns get width 0.
    if (!bPreview_) {
        grid_->InitGrid(1, 1, 6, true);
        const QStringList headers = {QStringLiteral("序号"),
                                     QStringLiteral("名称"),
                                     QStringLiteral("数量"),
                                     QStringLiteral("备注"),
                                     QString(),
                                     QString()};
        const int widths[] = {50, 575, 50, 100, 0, 0};
        for (int c = 0; c < 6; ++c) {
            grid_->SetCellText(0, c, headers[c]);
            grid_->SetColumnWidth(c, widths[c]);
        }
    } else {
        // In the preview layout every column holds one thumbnail plus a margin on both sides.
        grid_->InitGrid(0, 0, thumbnailsPerRow_, false);
        for (int c = 0; c < thumbnailsPerRow_; ++c) {
            grid_->SetColumnWidth(c, thumbWidth_ + 2 * CMyGridCtrl::kCellMargin);
        }
    }
}

void CQuorvixDlg::AddGridRow(int index) {
    RunOnUiThread(
        [this, index] {
            // The album is copied, so the cell text does not depend on the list changing
            // afterwards.
            const ST_PERLISTRECORD album = harvest_->albums.at(index);
            if (bPreview_) {
                // Album indexes fill the cells row by row; with 4 per row, index 9 goes to row 2,
                // column 1. A new row is inserted only at column 0, so indexes have to arrive in
                // ascending order from 0.
                const int column = index % thumbnailsPerRow_;
                const int row = index / thumbnailsPerRow_;
                if (column == 0) {
                    // Room for the thumbnail and its caption line.
                    grid_->SetRowHeight(grid_->InsertRow(),
                                        thumbHeight_ + fontMetrics().height() + 10);
                }
                grid_->SetCellText(row, column,
                                   QStringLiteral("%1.%2").arg(index + 1).arg(album.strName));
                // The cell keeps the album index, so a selected cell can be traced back to its
                // album.
                grid_->SetItemData(row, column, index);
                // A non-negative nThumb means the thumbnail is already on hand. Otherwise the
                // cover is requested, and the mode stays running until ThumbnailArrived fills the
                // cell.
                if (album.nThumb >= 0) {
                    grid_->SetCellHasThumbnail(row, column);
                } else {
                    nModeState_ = MODE_RUNNING;  // thumbnails are still on their way
                    covers_->Request(index, album.strCover);
                }
                return;
            }
            // In list mode a filter drops albums whose names lack the text. Rows then no longer
            // match album indexes, which is why the index is kept as item data.
            if (!filterText_.isEmpty() && !album.strName.contains(filterText_)) {
                return;
            }
            const int row = grid_->InsertRow();
            // The number shown is the grid row, zero-padded to four digits: row 7 shows "0007".
            grid_->SetCellText(row, 0, QString::asprintf("%04d", row));
            grid_->SetItemData(row, 0, index);
            grid_->SetCellText(row, 1, album.strName);
            grid_->SetCellText(row, 2, FormatPicCount(album.nPicCount));
            grid_->SetCellText(row, 3, FormatRemark(album.nRemark));
        },
        false);
}

// Runs on the window's thread, so each AddGridRow call runs at once rather than being queued.
void CQuorvixDlg::RebuildRows() {
    const int count = harvest_->albums.size();
    // The loop stops early once a layout switch has been cancelled.
    for (int i = 0; i < count && nModeState_ != MODE_STOP_REQUESTED; ++i) {
        AddGridRow(i);
    }
    grid_->viewport()->update();
    // In preview mode the rebuild is finished only when no cover requests remain; otherwise the
    // mode stays running while thumbnails arrive.
    if (!bPreview_ || covers_->Pending() == 0) {
        nModeState_ = MODE_IDLE;
    }
    ShowAlbumCount();
    // The filter applies to this one rebuild only.
    filterText_.clear();
}

void CQuorvixDlg::ThumbnailArrived(int index, bool ok) {
    // Results for a list layout, failed downloads, or indexes past the current album list are
    // ignored.
    if (!bPreview_ || !ok || index >= harvest_->albums.size()) {
        return;
    }
    // Any cached image for this index is discarded, so the freshly downloaded file is loaded
    // instead.
    thumbnails_->Forget(index);  // the file is new
    harvest_->albums.SetThumb(index, index);
    // Uses the same row and column mapping as AddGridRow.
    grid_->SetCellHasThumbnail(index / thumbnailsPerRow_, index % thumbnailsPerRow_);
}

void CQuorvixDlg::OnSwitchLayout(bool checked) {
    // While a rebuild or cover download is running, the layout is not switched. The user may
    // cancel the work, but the check box is set back either way, because no switch took place.
    if (nModeState_ != MODE_IDLE) {
        if (AskYesNoBox(this, QStringLiteral("模式转换未完成,是否中断?"), QStringLiteral("提示"))) {
            nModeState_ = MODE_STOP_REQUESTED;
            covers_->CancelAll();
            nModeState_ = MODE_IDLE;
        }
        previewBox_->setChecked(!checked);
        return;
    }
    // Find and filter work on list rows, so they are closed and disabled in preview.
    if (checked && findBar_) {
        findBar_->hide();
    }
    findLink_->setEnabled(!checked);
    filterLink_->setEnabled(!checked);
    // Marked running before the rebuild; RebuildRows sets it back to idle when it is done.
    nModeState_ = MODE_RUNNING;
    bPreview_ = checked;
    SetUpGridLayout();
    RebuildRows();
}

// --- Window states -------------------------------------------------------------------------

void CQuorvixDlg::SetControlsEnabled(const QList<QWidget*>& controls, bool enabled) {
    for (QWidget* control : controls) {
        control->setEnabled(enabled);
    }
}

// While listing, the controls that would start another job or change the grid are disabled, and
// the listing button becomes the stop button.
void CQuorvixDlg::ShowListing() {
    SetControlsEnabled(
        {sourceKind_, download_, address_, previewBox_, findLink_, filterLink_, exportLink_},
        false);
    selectAll_->setChecked(false);
    getAlbums_->setText(QStringLiteral("终止获取"));
    noteLine_->hide();
}

void CQuorvixDlg::ShowListed(bool haveAlbums) {
    sourceKind_->setEnabled(true);
    download_->setEnabled(haveAlbums);
    getAlbums_->setText(QStringLiteral("获取相册"));
    SetControlsEnabled({address_, previewBox_, exportLink_}, true);
    // Find and filter come back only in the list layout.
    SetControlsEnabled({findLink_, filterLink_}, !bPreview_);
}

void CQuorvixDlg::ShowDownloading() {
    download_->setText(QStringLiteral("终止下载"));
    // The download button stays enabled so it can stop the job, while the inputs that define the
    // job are locked.
    SetControlsEnabled({sourceKind_, getAlbums_, chooseFolder_, address_, savePath_}, false);
}

void CQuorvixDlg::ShowDownloaded() {
    download_->setText(QStringLiteral("下载"));
    SetControlsEnabled({sourceKind_, getAlbums_, chooseFolder_, address_, savePath_}, true);
}

// --- Questions and inputs ------------------------------------------------------------------

void CQuorvixDlg::ShowMessage(const QString& text, const QString& title) {
    RunOnUiThread([this, text, title] { ShowMessageBox(this, text, title); }, true);
}

// Blocks the job thread until the user answers. It returns false if the window is closing and the
// question is never asked.
bool CQuorvixDlg::OfferLogin(const QString& url) {
    bool yes = false;
    RunOnUiThread(
        [this, url, &yes] {
            yes = AskYesNoBox(this, LoginQuestionText(), QStringLiteral("提示"));
            if (yes) {
                OpenLoginWindow(url, true);
            }
        },
        true);
    return yes;
}

// Blocks until the text is read; an empty string comes back if the window is closing.
QString CQuorvixDlg::AddressText() {
    QString text;
    RunOnUiThread([this, &text] { text = address_->currentText(); }, true);
    return text;
}

QString CQuorvixDlg::SavePathText() {
    QString text;
    RunOnUiThread([this, &text] { text = savePath_->currentText(); }, true);
    return text;
}

// Returns -1 when the sub-kind box is hidden or the window is closing.
int CQuorvixDlg::SubKindSelection() {
    int selection = -1;
    RunOnUiThread(
        [this, &selection] { selection = subKind_->isHidden() ? -1 : subKind_->currentIndex(); },
        true);
    return selection;
}

QList<int> CQuorvixDlg::ChosenAlbums() {
    QList<int> chosen;
    // The album count is passed so the grid can limit its answer to existing albums.
    RunOnUiThread([this, &chosen] { chosen = grid_->ChosenAlbums(harvest_->albums.size()); }, true);
    return chosen;
}

void CQuorvixDlg::OnShowFailures() {
    const QList<PictureFailure> failures = harvest_->LastResult().failures;
    if (failures.isEmpty()) {
        return;
    }
    DlgFailures dialog(
        failures,
        [this] {
            // A retry is refused while a sync is running; otherwise the retry command is passed to
            // harvest_.
            if (syncing_) {  // a sync is a job of the window
                ShowMessageBox(this, QStringLiteral("正在同步订阅，请等同步结束后再重新下载"));
                return;
            }
            harvest_->RetryFailedCommand();
        },
        this);
    dialog.exec();
}

// --- Effects -------------------------------------------------------------------------------

void CQuorvixDlg::HistoryAdded(int which, const QString& text) {
    // A which of 0 adds to the address history; any other value adds to the save path history.
    RunOnUiThread([this, which, text] { (which == 0 ? address_ : savePath_)->AddHistory(text); },
                  false);
}

void CQuorvixDlg::StartAutoDownload() {
    RunOnUiThread(
        [this] {
            // Every row is selected first, so the download that follows takes every album.
            grid_->SelectAllRows();
            OnDownload();
        },
        false);
}

void CQuorvixDlg::OpenFolder(const QString& folder) {
    // Captures only the folder, so the lambda does not use the window.
    RunOnUiThread([folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }, false);
}
