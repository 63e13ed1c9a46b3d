/*
 * Keeps an ordered, mutex-guarded list of text events that tests can read back, and turns each
 * view call into one or more of them. Status lines come from a shared DownloadStatusText, which
 * Render advances under the lock before the resulting lines are recorded. Every test hook
 * (onAddRow, onPictureListed, onPictureEnded, onLogin) runs after the lock is released, so a hook
 * may itself call Events(), Saw() or RowsAdded().
 */
#include "support/RecordingView.h"

void RecordingView::Record(const QString& event) {
    std::lock_guard lock(mutex_);
    events_.append(event);
}

// Only lines that are present become events, so an event with line1 set and line2 empty adds just
// "status1: ...".
void RecordingView::RecordStatus(const StatusLines& lines) {
    if (lines.line1) {
        Record(QStringLiteral("status1: ") + *lines.line1);
    }
    if (lines.line2) {
        Record(QStringLiteral("status2: ") + *lines.line2);
    }
}

// The lock must be released before RecordStatus, because Record takes the same non-recursive
// std::mutex again and would deadlock if the lock were still held.
void RecordingView::Render(const std::function<StatusLines(DownloadStatusText&)>& step) {
    StatusLines lines;
    {
        std::lock_guard lock(mutex_);
        lines = step(text_);
    }
    RecordStatus(lines);
}

void RecordingView::ListingStarted() {
    Record(QStringLiteral("group: 相册列表"));
    RecordStatus(ListingStartedText());
    Record(QStringLiteral("listing"));
}

// The counter is bumped under the lock, but the hook runs outside it so that it can read the view.
void RecordingView::AddGridRow(int index) {
    {
        std::lock_guard lock(mutex_);
        ++rows_;
    }
    if (onAddRow) {
        onAddRow(index);
    }
}

void RecordingView::ListingFinished(const ListingSummary& summary) {
    Record(QStringLiteral("group: ") + ListingGroupText(summary));
    RecordStatus(ListingFinishedText(summary));
    // The closing event depends only on the album count: zero albums gives "listed nothing", one
    // or more gives "listed".
    Record(summary.albums > 0 ? QStringLiteral("listed") : QStringLiteral("listed nothing"));
}

void RecordingView::JobStarted(int) {
    Render([&](DownloadStatusText& text) { return text.JobStarted(); });
    Record(QStringLiteral("downloading"));
}

void RecordingView::AlbumStarted(const AlbumStartedEvent& event) {
    Render([&](DownloadStatusText& text) { return text.AlbumStarted(event); });
}

void RecordingView::PictureListed(const PictureListedEvent& event) {
    Render([&](DownloadStatusText& text) { return text.PictureListed(event); });
    if (onPictureListed) {
        onPictureListed(event);
    }
}

void RecordingView::AlbumListed(const AlbumListedEvent& event) {
    Render([&](DownloadStatusText& text) { return text.AlbumListed(event); });
}

void RecordingView::PictureEnded(const PictureEndedEvent& event) {
    Render([&](DownloadStatusText& text) { return text.PictureEnded(event); });
    // Only failed pictures add an extra event, in the form "failed: <address> (<reason>)". Other
    // outcomes record just their status lines.
    if (event.outcome == PictureOutcome::Failed) {
        Record(QStringLiteral("failed: ") + event.address + QStringLiteral(" (") + event.reason +
               QLatin1Char(')'));
    }
    if (onPictureEnded) {
        onPictureEnded(event);
    }
}

void RecordingView::AlbumFinished(const AlbumFinishedEvent& event) {
    Render([&](DownloadStatusText& text) { return text.AlbumFinished(event); });
    Record(QStringLiteral("finished: %1 pictures").arg(event.pictures));
}

void RecordingView::PageFailed(const PageFailure& failure) {
    Record(QStringLiteral("page failed: ") + failure.Describe());
}

void RecordingView::JobFinished(const JobResult& result) {
    Render([&](DownloadStatusText& text) { return text.JobFinished(result); });
    Record(QStringLiteral("downloaded"));
}

void RecordingView::ShowMessage(const QString& text, const QString& title) {
    Record(QStringLiteral("message: ") + title + QStringLiteral(": ") + text);
}

// The question is always recorded. When answerYes is false the call returns false before the login
// event or the hook, so a test can check that no login window was opened.
bool RecordingView::OfferLogin(const QString& url) {
    Record(QStringLiteral("question: 提示: ") + LoginQuestionText());
    if (!answerYes) {
        return false;
    }
    Record(QStringLiteral("login: ") + url);
    if (onLogin) {
        onLogin(url);
    }
    return true;
}

QString RecordingView::AddressText() {
    std::lock_guard lock(mutex_);
    return address;
}

QString RecordingView::SavePathText() {
    std::lock_guard lock(mutex_);
    return savePath;
}

QList<int> RecordingView::ChosenAlbums() {
    std::lock_guard lock(mutex_);
    return chosen;
}

void RecordingView::HistoryAdded(int which, const QString& text) {
    Record(QStringLiteral("history %1: %2").arg(which).arg(text));
}

QStringList RecordingView::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Filters a snapshot returned by Events(), so the lock is not held during the loop.
QStringList RecordingView::EventsStartingWith(const QString& prefix) const {
    QStringList matching;
    for (const QString& event : Events()) {
        if (event.startsWith(prefix)) {
            matching.append(event);
        }
    }
    return matching;
}

int RecordingView::RowsAdded() const {
    std::lock_guard lock(mutex_);
    return rows_;
}
