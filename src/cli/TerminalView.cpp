/*
 * Shows a job on the terminal: it takes listing and job events, prints status lines and a redrawn
 * progress bar to standard error, and writes what scripts read (JSON Lines, saved or planned
 * paths) to standard output. One mutex guards all its state; WriteOutLocked, DrawBar, PrintLine
 * and PrintTransient expect the caller to hold it. When standard error is a terminal, JobStarted
 * starts a ticker thread that redraws the bar every kRedrawMs; StopTicker, called by JobFinished
 * and the destructor, ends and joins it. midLine_ records that the cursor sits after a bar, so the
 * next line clears it first.
 */
#include "cli/TerminalView.h"

#include "cli/CliText.h"
#include "cli/JsonLines.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalText.h"
#include "net/RequestPacing.h"
#include "sources/SourceKinds.h"

#include <QRegularExpression>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// The progress bar is redrawn at most this often.
constexpr qint64 kRedrawMs = 100;
// The rate is the bytes of this last stretch of time.
constexpr qint64 kRateWindowMs = 3000;

// The query values and header lines that may carry a login, as a log shows them.
QString MaskedUrl(const QString& url) {
    // A query name that contains any listed word, in any case, has its value up to the next & or #
    // masked: "?a=1&access_token=xyz&b=2" becomes "?a=1&access_token=***&b=2".
    static const QRegularExpression secret(
        QStringLiteral("([?&](?:[^=&#]*(?:token|secret|passw|auth|session|sid|bduss)[^=&#]*)=)"
                       "[^&#]*"),
        QRegularExpression::CaseInsensitiveOption);
    return QString(url).replace(secret, QStringLiteral("\\1***"));
}

QString MaskedHeader(const QByteArray& line) {
    // The header name is matched in lower case but kept as written: "Cookie: a=b" shows as
    // "Cookie: ***".
    for (const char* name : {"cookie:", "authorization:", "proxy-authorization:"}) {
        if (line.toLower().startsWith(name)) {
            return QString::fromLatin1(line.left(qstrlen(name))) + QStringLiteral(" ***");
        }
    }
    return QString::fromLatin1(line);
}

}  // namespace

// terminal_ decides whether the bar is drawn at all; outTerminal_ whether standard output shares
// the screen with it.
TerminalView::TerminalView(const QString& address, const QString& savePath)
    : address_(address),
      savePath_(savePath),
      terminal_(isatty(STDERR_FILENO)),
      outTerminal_(isatty(STDOUT_FILENO)) {
    clock_.start();
}

TerminalView::~TerminalView() {
    StopTicker();
    // The logger is removed only when this view installed it, so it never calls into a destroyed
    // view.
    if (verbosity_ == Verbosity::Verbose) {
        SetRequestLogger(nullptr);
    }
}

void TerminalView::SetVerbosity(Verbosity verbosity) {
    verbosity_ = verbosity;
    if (verbosity == Verbosity::Verbose) {
        SetRequestLogger([this](const RequestRecord& record) { LogRequest(record); });
    }
}

void TerminalView::SetChosenAlbums(const QList<int>& albums, const QList<int>& statedCounts) {
    chosen_ = albums;
    stated_ = statedCounts;
}

void TerminalView::LogRequest(const RequestRecord& record) {
    // Takes the same lock as the event handlers, so a request line never splits a bar or another
    // line.
    std::lock_guard lock(mutex_);
    const QString outcome = record.error.isEmpty()
                                ? Cli::tr("%1, %2 bytes").arg(record.status).arg(record.bytes)
                                : Cli::tr("failed (%1)").arg(record.error);
    PrintLine(Cli::tr("request %1 -> %2, %3 ms")
                  .arg(TerminalSafe(MaskedUrl(record.url)), TerminalSafe(outcome))
                  .arg(record.milliseconds));
    for (const QByteArray& line : record.headerLines) {
        PrintLine(QStringLiteral("    ") + TerminalSafe(MaskedHeader(line)));
    }
}

void TerminalView::PrintLine(const QString& text) {
    // "\r\033[K" returns to the line's start and erases it, wiping a transient bar before a
    // lasting line is printed.
    std::fprintf(stderr, "%s%s\n", midLine_ ? "\r\033[K" : "", text.toUtf8().constData());
    std::fflush(stderr);
    midLine_ = false;
}

void TerminalView::PrintTransient(const QString& text) {
    std::fprintf(stderr, "\r\033[K%s", text.toUtf8().constData());
    std::fflush(stderr);
    midLine_ = true;
}

void TerminalView::WriteOut(const QByteArray& line) {
    std::lock_guard lock(mutex_);
    WriteOutLocked(line);
}

void TerminalView::WriteOutLocked(const QByteArray& line) {
    // The bar is cleared only when standard output is a terminal too; when it goes to a pipe or
    // file, the bar on standard error stays.
    if (midLine_ && outTerminal_) {
        std::fputs("\r\033[K", stderr);  // the bar leaves the line the output takes
        std::fflush(stderr);
        midLine_ = false;
    }
    StandardOutput::Write(line);
}

void TerminalView::ListingStarted() {
    std::lock_guard lock(mutex_);
    if (!Quiet()) {
        PrintLine(Cli::tr("Listing the albums..."));
    }
}

void TerminalView::ListingFinished(const ListingSummary& summary) {
    std::lock_guard lock(mutex_);
    if (summary.refused || summary.unsupportedKind >= 0) {
        // For a refused listing or an unsupported kind, nothing is printed here, not even the
        // failure.
        return;  // the command says why
    }
    if (summary.failure) {
        PrintFailure(*summary.failure);
    }
    if (Quiet()) {
        return;
    }
    PrintLine(summary.failure ? Cli::tr("Listing incomplete: %1 albums listed").arg(summary.albums)
                              : Cli::tr("Albums listed: %1").arg(summary.albums));
}

void TerminalView::PrintFailure(const PageFailure& failure) {
    PrintLine(Cli::tr("could not fetch %1 (%2)")
                  .arg(TerminalSafe(failure.url), TerminalSafe(failure.reason)));
    if (failure.kind == FetchError::Untrusted) {
        PrintLine(
            Cli::tr("(behind a proxy that re-signs connections, name its CA with "
                    "--ca-certificate FILE or QUORVIX_CA_BUNDLE=FILE)"));
    }
}

void TerminalView::JobStarted(int) {
    std::lock_guard lock(mutex_);
    // Every figure restarts per job: bytesAtStart_ makes the bar count only this job's bytes, and
    // the clock's restart makes elapsed time and the rate per job.
    totals_.SetStated(stated_);
    ended_ = 0;
    lastDrawMs_ = -1;
    samples_.clear();
    bytesAtStart_ = ReceivedBytes();
    clock_.restart();
    // The joinable check keeps a second JobStarted from starting a second ticker thread.
    if (terminal_ && !Quiet() && !ticker_.joinable()) {
        // The bar moves with the bytes as they arrive, not only when a picture ends.
        ticking_ = true;
        ticker_ = std::thread([this] {
            std::unique_lock tickLock(mutex_);
            while (ticking_) {
                // wait_for releases mutex_ while waiting, so events are handled between redraws;
                // StopTicker's notify_all wakes it early.
                tick_.wait_for(tickLock, std::chrono::milliseconds(kRedrawMs));
                if (ticking_) {
                    DrawBar();
                }
            }
        });
    }
}

void TerminalView::StopTicker() {
    {
        // ticking_ is cleared under the lock the thread waits with, so the flag cannot change
        // between the thread's check and its wait.
        std::lock_guard lock(mutex_);
        ticking_ = false;
    }
    tick_.notify_all();
    if (ticker_.joinable()) {
        // Join happens without holding mutex_, since the thread needs that lock to see ticking_
        // and return.
        ticker_.join();
    }
}

void TerminalView::AlbumStarted(const AlbumStartedEvent& event) {
    std::lock_guard lock(mutex_);
    if (Quiet()) {
        return;
    }
    PrintLine(Cli::tr("Album %1/%2: %3")
                  .arg(event.position)
                  .arg(event.albums)
                  .arg(TerminalSafe(event.name)));
}

void TerminalView::PictureListed(const PictureListedEvent& event) {
    std::lock_guard lock(mutex_);
    totals_.Listed(event.position, event.albumListed);
    // While a list-only job plans, the count of pictures listed so far takes the bar's place.
    if (terminal_ && planning_ && !Quiet()) {
        PrintTransient(Cli::tr("Pictures listed: %1").arg(event.job.listed));
    }
}

void TerminalView::AlbumListed(const AlbumListedEvent& event) {
    std::lock_guard lock(mutex_);
    totals_.ListingEnded(event.position, event.pictures);
    // Once any album is list-only, planning stays on for the rest of the job.
    planning_ = planning_ || event.listOnly;
    if (event.end == ListingEnd::NeedsLogin) {
        PrintLine(Cli::tr("album %1 needs a login and was not downloaded: log in with the "
                          "desktop program's login window (its cookies are shared with this "
                          "command), or give --cookies FILE with cookies exported from a browser")
                      .arg(event.position));
    }
    if (event.folderBusy) {
        PrintLine(Cli::tr("album %1 left out: another download is writing into %2")
                      .arg(event.position)
                      .arg(TerminalSafe(event.folder)));
    }
    if (!event.listOnly && event.pictures > 0 && !Quiet()) {
        PrintLine(Cli::tr("Downloading pictures"));
    }
}

void TerminalView::PictureEnded(const PictureEndedEvent& event) {
    std::lock_guard lock(mutex_);
    ended_ = event.job.ended;
    switch (output_) {
        case Output::Json:
            WriteOutLocked(PictureLine(event));
            break;
        case Output::SavedPaths:
            if (event.outcome == PictureOutcome::Saved) {
                WriteOutLocked(TerminalSafe(event.path).toUtf8() + '\n');
            }
            break;
        case Output::PlannedPaths:
            if (event.outcome == PictureOutcome::Planned) {
                WriteOutLocked(TerminalSafe(event.path).toUtf8() + '\n');
            }
            break;
        case Output::None:
            break;
    }
    // Planned outcomes never draw the bar; once ended_ reaches the known total, DrawBar's throttle
    // lets the last picture through at once.
    if (event.outcome != PictureOutcome::Planned && ended_ >= totals_.Known()) {
        DrawBar();  // the last picture shows at once
    }
}

void TerminalView::DrawBar() {
    if (!terminal_ || Quiet() || planning_) {
        return;
    }
    const int total = totals_.Known();
    // With nothing known and nothing ended, no bar is drawn.
    if (total <= 0 && ended_ == 0) {
        return;
    }
    const qint64 now = clock_.elapsed();
    // Redraws are throttled to one per kRedrawMs, except when the job has reached its total.
    if (lastDrawMs_ >= 0 && now - lastDrawMs_ < kRedrawMs && ended_ < total) {
        return;
    }
    lastDrawMs_ = now;
    const qint64 bytes = ReceivedBytes() - bytesAtStart_;
    samples_.emplace_back(now, bytes);
    // At least two samples always stay, and older ones go once they are more than kRateWindowMs
    // behind. With a front sample of (1000 ms, 0 B) and now (4000 ms, 3,000,000 B), the rate is
    // 1,000,000 B/s.
    while (samples_.size() > 2 && now - samples_.front().first > kRateWindowMs) {
        samples_.pop_front();
    }
    ProgressFigures figures;
    figures.ended = ended_;
    figures.total = total;
    figures.bytes = bytes;
    const qint64 span = now - samples_.front().first;
    if (span > 0) {
        figures.bytesPerSecond = static_cast<double>(bytes - samples_.front().second) * 1000.0 /
                                 static_cast<double>(span);
    }
    if (ended_ > 0 && total > ended_) {
        // Time left scales the time so far by the pictures left per picture ended: 60000 ms with
        // 20 of 50 ended gives 60000*30/20/1000 = 90 s.
        figures.secondsLeft = now * (total - ended_) / ended_ / 1000;
    }
    PrintTransient(ProgressBarText(figures));
}

void TerminalView::AlbumFinished(const AlbumFinishedEvent& event) {
    std::lock_guard lock(mutex_);
    if (!Quiet() && event.pictures > 0) {
        PrintLine(
            Cli::tr("Album done: %1 pictures in %2 s").arg(event.pictures).arg(event.seconds));
    }
}

void TerminalView::AlbumEnded(const AlbumFinishedEvent& event) {
    std::lock_guard lock(mutex_);
    if (output_ == Output::Json) {
        WriteOutLocked(AlbumLine(event));
    }
}

void TerminalView::PageFailed(const PageFailure& failure) {
    std::lock_guard lock(mutex_);
    PrintFailure(failure);
}

void TerminalView::JobFinished(const JobResult& result) {
    // The ticker is stopped before the lock is taken, since joining it needs mutex_ free.
    StopTicker();
    std::lock_guard lock(mutex_);
    if (Quiet()) {
        return;
    }
    if (!planning_) {
        DrawBar();
    }
    QString text;
    // The first matching case decides the final line: dry run, stopped, page failures, login
    // albums, lists written, else finished.
    if (result.simulated) {
        text = result.stopped ? Cli::tr("Dry run stopped: nothing was fetched or written")
                              : Cli::tr("Dry run finished: nothing was fetched or written");
    } else if (result.stopped) {
        text = Cli::tr("Download stopped");
    } else if (!result.pageFailures.isEmpty()) {
        text = Cli::tr("Download finished, but pages could not be fetched (%1)")
                   .arg(TerminalSafe(result.pageFailures.first().Describe()));
    } else if (!result.loginAlbums.isEmpty()) {
        text =
            Cli::tr("Download not complete: %1 albums need a login").arg(result.loginAlbums.size());
    } else if (result.listOnly || !result.inputFile.isEmpty()) {
        text = Cli::tr("Lists written");
    } else {
        text = Cli::tr("Download finished");
    }
    PrintLine(text);
}

void TerminalView::ShowMessage(const QString& text, const QString& title) {
    std::lock_guard lock(mutex_);
    const QString safe = TerminalSafe(text, true);
    PrintLine(title.isEmpty() ? safe : title + QStringLiteral(": ") + safe);
}

int TerminalView::SubKindSelection() {
    // The sub-kind selector is shown only while the address selects the first source kind.
    if (RecognizeSourceKind(address_, kBaiduKind) != 0) {
        return -1;
    }
    return RecognizeSubKind(address_);
}

QList<int> TerminalView::ChosenAlbums() {
    return chosen_;
}
