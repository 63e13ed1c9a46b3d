/*
 * Fetches the list pages of a listing as text, asking a busy server again and giving up at once
 * when a stop is seen. FetchListPage loops over tries. FetchUnlessStopped hands one exchange to
 * the network thread and blocks on a condition variable, cancelling the transfer when the stop
 * check turns true. JudgePage turns each result into text, a retry with its pause, or a
 * PageFailure. PauseUnlessStopped then waits out that pause in 50 ms slices. A stop seen after an
 * exchange or during a pause becomes a failure of kind Cancelled, which FailedListing reports as a
 * stopped listing rather than a failed page.
 */
#include "sources/PageFetch.h"

#include "net/NetworkThread.h"
#include "net/RetryPolicy.h"
#include "sources/ServiceAddress.h"

#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

QString PageFailure::Host() const {
    return QUrl(url).host();
}

// With a proxy named, the reason is returned alone; otherwise the url's host prefixes it, so host
// h with reason "HTTP 404" gives "h: HTTP 404", and an unparsable url gives the bare reason.
QString PageFailure::Describe() const {
    if (!proxy.isEmpty()) {
        return reason;  // it names the proxy
    }
    const QString host = Host();
    return host.isEmpty() ? reason : host + QStringLiteral(": ") + reason;
}

UrlRequest MakePageRequest(const QString& url) {
    UrlRequest request(ServiceRequestAddress(url), QString(), kDefaultTimeoutMs);
    // The fetcher decodes either as the page arrives; a page that does not decode fails.
    request.extraHeaders = QStringLiteral("Accept-Encoding: gzip, deflate");
    request.retryDelaySec = 0;  // the retry rule of list pages spaces the tries
    return request;
}

PageVerdict JudgePage(const UrlRequest& request, const UrlResponse& response, bool ok,
                      int retriesSoFar, int maxRetries) {
    // A transport success with status 399 is still text; 400 and above go to the retry rule.
    if (ok && response.statusCode < 400) {
        return {PageVerdict::Text, 0, {}};
    }
    // DecideRetry alone decides whether to ask again and how long to wait; this function only
    // packs its answer.
    const RetryDecision retry = DecideRetry(response, ok, retriesSoFar, maxRetries);
    if (retry.retry) {
        return {PageVerdict::Retry, retry.waitSeconds, {}};
    }
    PageFailure failure;
    failure.url = request.url.trimmed();
    failure.status = response.statusCode;
    // With ok true the server did answer, so the failure is its status, e.g. "HTTP 404"; otherwise
    // the transport's own kind, proxy and message are kept.
    if (ok) {
        failure.kind = FetchError::HttpStatus;
        failure.reason = QStringLiteral("HTTP %1").arg(response.statusCode);
    } else {
        failure.kind = response.errorKind;
        failure.proxy = response.failedProxy;
        failure.reason =
            response.errorKind == FetchError::TooLarge
                ? QStringLiteral("page text beyond %1 MiB").arg(kTextCap / (1024 * 1024))
                : response.error;
    }
    return {PageVerdict::Failed, 0, failure};
}

namespace {

// The polling slice bounds how late a stop is noticed, both during a pause and while waiting for a
// transfer.
constexpr auto kStopCheck = std::chrono::milliseconds(50);

// Waits the seconds; false when a stop came first.
bool PauseUnlessStopped(int seconds, const StopCheck& stopped) {
    using namespace std::chrono;
    // The steady clock keeps changes of the wall clock from stretching or cutting the pause; zero
    // or negative seconds skip the loop.
    const auto until = steady_clock::now() + std::chrono::seconds(seconds);
    while (steady_clock::now() < until) {
        if (stopped && stopped()) {
            return false;
        }
        // Sleeps the smaller of the slice and the time left, so a 2 s pause is about 40 slices and
        // the last one does not overshoot.
        std::this_thread::sleep_for(
            std::min<steady_clock::duration>(kStopCheck, until - steady_clock::now()));
    }
    // Checked once more so that a stop arriving in the final slice still counts.
    return !(stopped && stopped());
}

// One exchange on the network thread, waited for here; a stop cancels the transfer, so a
// stalled server never keeps a stop waiting for its time-out.
bool FetchUnlessStopped(UrlRequest request, UrlResponse& response, const StopCheck& stopped) {
    // Shared through shared_ptr, so the callback's copy keeps this state alive even if the network
    // thread answers after this function has returned.
    struct Arrival {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool ok = false;
        UrlResponse response;
    };
    const auto arrival = std::make_shared<Arrival>();
    // The flag travels in the request; setting it asks the network thread to drop the transfer.
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    request.cancel = cancel;
    const bool accepted = FetchUrlAsync(request, 0, [arrival](UrlResponse&& answer, bool ok) {
        std::lock_guard lock(arrival->mutex);
        arrival->response = std::move(answer);
        arrival->ok = ok;
        arrival->done = true;
        arrival->changed.notify_all();
    });
    // A refused request never calls back, so waiting here would never end.
    if (!accepted) {
        response.error = QStringLiteral("network stopped");
        response.errorKind = FetchError::Stopped;
        return false;
    }
    std::unique_lock lock(arrival->mutex);
    // Even after a cancel, it keeps waiting for the callback, so the response returned is the one
    // the cancelled transfer delivered. Each wait times out after 50 ms so the stop check can be
    // polled again.
    while (!arrival->done) {
        // Cancels only once, and wakes the network thread so it sees the flag without waiting for
        // its own next event.
        if (!cancel->load() && stopped && stopped()) {
            cancel->store(true);
            NetworkThread::Instance().Wake();
        }
        arrival->changed.wait_for(lock, kStopCheck);
    }
    response = std::move(arrival->response);
    return arrival->ok;
}

// Keeps the status of whatever response did arrive, so a cancelled page may carry a non-zero
// status.
PageFailure Cancelled(const UrlRequest& request, int status) {
    return {request.url.trimmed(), QStringLiteral("cancelled"), FetchError::Cancelled, status, {}};
}

}  // namespace

PageText FetchListPage(const UrlRequest& request, unsigned textFlags, int maxRetries,
                       const StopCheck& stopped) {
    PageText page;
    // retries counts the tries already made: the first exchange passes 0 as retriesSoFar.
    for (int retries = 0;; ++retries) {
        UrlResponse response;
        const bool ok = FetchUnlessStopped(request, response, stopped);
        // Checked after every exchange, so a stop wins even over a page that arrived whole.
        if (stopped && stopped()) {
            page.failure = Cancelled(request, response.statusCode);
            return page;
        }
        const PageVerdict verdict = JudgePage(request, response, ok, retries, maxRetries);
        if (verdict.step == PageVerdict::Text) {
            // The text may still be empty; the caller decides what an empty page means.
            response.GetText(page.text, textFlags);
            page.ok = true;
            return page;
        }
        if (verdict.step == PageVerdict::Failed) {
            page.failure = verdict.failure;
            return page;
        }
        if (!PauseUnlessStopped(verdict.waitSeconds, stopped)) {
            page.failure = Cancelled(request, response.statusCode);
            return page;
        }
    }
}

ListingResult FailedListing(const PageFailure& failure) {
    // A page given up because a stop came is the stop, not a fault of the service.
    if (failure.kind == FetchError::Cancelled) {
        return {ListingEnd::Stopped, {}};
    }
    return {ListingEnd::PageFailed, failure};
}

// Examples: "  -42abc" gives -42, "abc" gives 0, and "99999999999" clamps to 2147483647
// (-2147483647 with a minus sign).
int DecimalValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Clamping at each digit keeps a long run of digits from overflowing the long long
        // accumulator.
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max();
        }
    }
    return static_cast<int>(negative ? -value : value);
}

QString UnescapeSlashes(QString text) {
    // For example, "a\/b" becomes "a/b".
    return text.replace(QLatin1String("\\/"), QLatin1String("/"));
}
