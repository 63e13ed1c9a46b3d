// Closing the window: the question while a job runs, and the ends that never ask (the desktop
// session's end, a termination signal).

#include "app/SyncRun.h"
#include "gui/CoverLoader.h"
#include "gui/DlgFind.h"
#include "gui/MessageBox.h"
#include "gui/QuorvixDlg.h"
#include "net/CookieShare.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

QString CQuorvixDlg::CloseQuestion() const {
    if (harvest_->jobState.load() == JOB_RUNNING) {
        return QStringLiteral("正在下载，确定要退出吗？");
    }
    if (harvest_->nListState.load() == LIST_RUNNING) {
        return QStringLiteral("正在获取相册列表，确定要退出吗？");
    }
    if (syncing_) {
        return QStringLiteral("正在同步订阅，确定要退出吗？");
    }
    return QString();
}

void CQuorvixDlg::closeEvent(QCloseEvent* event) {
    if (!jobsStopped_ && askOnClose_) {
        const QString question = CloseQuestion();
        // A close without asking that came while the question was open wins over its answer.
        if (!question.isEmpty() && !AskYesNoBox(this, question, QStringLiteral("提示")) &&
            askOnClose_) {
            event->ignore();
            return;
        }
    }
    StopJobsAndWait();
    event->accept();
}

void CQuorvixDlg::CloseWithoutAsking() {
    askOnClose_ = false;
    if (isVisible()) {
        close();
    } else {
        StopJobsAndWait();  // still starting: nothing to close, but nothing may run on
    }
}

void CQuorvixDlg::StopJobsAndWait() {
    if (jobsStopped_) {
        return;
    }
    jobsStopped_ = true;
    // Jobs are stopped as by their stop buttons (the listing keeps what it found, the download
    // keeps its partial files for resuming); questions they still ask are answered at once
    // while they end.
    closing_ = true;
    if (findBar_) {
        findBar_->hide();
    }
    covers_->CancelAll();
    uint8_t listing = LIST_RUNNING;
    harvest_->nListState.compare_exchange_strong(listing, LIST_STOP_REQUESTED);
    harvest_->RequestDownloadStop();
    syncTimer_->stop();
    StopSync();  // a sync stopped half way is completed by the next
    while (harvest_->JobsRunning() || syncThreadActive_.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    harvest_->WaitForJobs();
    if (syncThread_.joinable()) {
        syncThread_.join();
    }
    syncRun_.reset();
    syncing_ = false;
    syncingId_ = 0;
    CookieShare::SaveCookies();
}
