/*
 * Runs HTTP exchanges on the network thread and gives callers either a blocking result or a
 * callback, with retries. Perform wraps one exchange in a Transfer, submits it, and waits on a
 * promise that the Transfer's done callback fulfils. FetchUrl repeats Perform on the calling
 * thread, sleeping between attempts. AsyncFetch does the same work on the network thread, using
 * timers for the pauses. Each posted lambda, Transfer callback and timer it creates holds a
 * shared_ptr to the AsyncFetch, which keeps it alive until Report. GetText turns the stored bytes
 * into text.
 */
#include "net/URLSource2.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <future>
#include <thread>

#include "net/HeaderFields.h"
#include "net/NetworkThread.h"
#include "net/Transfer.h"
#include "text/StringCtrl.h"

namespace {

constexpr char kRejected[] = "answer rejected (too short or retry marker)";
constexpr char kStopped[] = "network stopped";
constexpr char kOnNetworkThread[] = "blocking fetch on the network thread";

// A request without a cancel flag is never cancelled.
bool Cancelled(const UrlRequest& request) {
    return request.cancel && request.cancel->load();
}

// Whether a completed exchange is a valid answer: longer than minValidLength and free of the retry
// marker. A body saved to a file is judged by its length only.
bool AttemptIsValid(const UrlRequest& request, const UrlResponse& response) {
    // With neither criterion set, any completed exchange counts as valid, even one with an empty
    // body.
    if (request.minValidLength == 0 && request.retryMarker.isEmpty()) {
        return true;
    }
    if (!request.savePath.isEmpty()) {
        // Strictly longer: with minValidLength 100, a 100-byte file is rejected and a 101-byte
        // file passes.
        return response.bodyLength > static_cast<qint64>(request.minValidLength);
    }
    return response.body.size() > static_cast<qsizetype>(request.minValidLength) &&
           (request.retryMarker.isEmpty() || !response.body.contains(request.retryMarker));
}

// The pause after a failed attempt; ends early when the request is cancelled.
void PauseBeforeRetry(const UrlRequest& request) {
    using namespace std::chrono;
    // Polls every 50 ms, so a cancel ends the pause within about 50 ms. A retryDelaySec of 0 skips
    // the loop.
    const auto until = steady_clock::now() + seconds(request.retryDelaySec);
    while (!Cancelled(request) && steady_clock::now() < until) {
        std::this_thread::sleep_for(
            std::min<steady_clock::duration>(milliseconds(50), until - steady_clock::now()));
    }
}

// The attempts of one FetchUrlAsync call, run on the network thread; retry pauses are timers.
class AsyncFetch : public std::enable_shared_from_this<AsyncFetch> {
public:
    AsyncFetch(const UrlRequest& request, unsigned flags, FetchDone done)
        : request_(request), flags_(flags), done_(std::move(done)) {}

    // last_.headers goes in as previousHeaders, so an attempt that gets no response keeps the
    // header block of the one before it.
    void NextAttempt() {
        if (request_.attempts == 0) {
            last_.error = QStringLiteral("no attempts");
            last_.errorKind = FetchError::Other;
            Report(false);
            return;
        }
        ++attempt_;
        auto self = shared_from_this();
        NetworkThread::Instance().Start(std::make_unique<Transfer>(
            request_, flags_, last_.headers,
            [self](UrlResponse&& response, bool ok) { self->Judge(std::move(response), ok); }));
    }

private:
    // An exchange that completed but fails AttemptIsValid becomes a Rejected failure and takes the
    // retry path below.
    void Judge(UrlResponse&& response, bool ok) {
        last_ = std::move(response);
        if (ok) {
            if (AttemptIsValid(request_, last_)) {
                Report(true);
                return;
            }
            last_.error = QString::fromLatin1(kRejected);
            last_.errorKind = FetchError::Rejected;
        }
        NetworkThread& net = NetworkThread::Instance();
        if (Cancelled(request_) || net.Stopping()) {
            Report(false);
            return;
        }
        auto self = shared_from_this();
        // The pause is scheduled even after the last attempt, as in FetchUrl. AfterPause then
        // reports the failure.
        net.AddTimer(
            NetworkThread::Clock::now() + std::chrono::seconds(request_.retryDelaySec),
            [self] { self->AfterPause(); }, request_.cancel);
    }

    void AfterPause() {
        if (attempt_ >= request_.attempts || Cancelled(request_) ||
            NetworkThread::Instance().Stopping()) {
            Report(false);
        } else {
            NextAttempt();
        }
    }

    // The callback moves into a local, so its captures are released when Report returns rather
    // than when the fetch is destroyed.
    void Report(bool ok) {
        FetchDone done = std::move(done_);
        done(std::move(last_), ok);
    }

    UrlRequest request_;
    unsigned flags_;
    FetchDone done_;
    UrlResponse last_;
    // Counts started attempts. AfterPause compares it with request_.attempts, so attempts 3 allows
    // at most three Transfers.
    unsigned attempt_ = 0;
};

// A page that says it is GBK (or GB2312, which GBK contains) is read as GBK whatever the flags.
bool DeclaredGbk(const QString& headers) {
    const QByteArray charset = CharsetOf(headers);
    return charset == "gbk" || charset == "gb2312";
}

// Choice order: a declared GBK charset overrides every flag, then UTF-8, EUC-KR and Big5 in that
// order, then auto-detected UTF-8, then the ANSI code page. For example, flags TEXT_UTF8|TEXT_BIG5
// decode as UTF-8.
QString DecodeBytes(const QByteArray& bytes, const QString& headers, unsigned textFlags) {
    if (DeclaredGbk(headers)) {
        return AnsiToWide(bytes.constData());
    }
    if (textFlags & TEXT_UTF8) {
        return BytesToWide(bytes, CP_UTF8);
    }
    if (textFlags & TEXT_EUC_KR) {
        return BytesToWide(bytes, CP_EUC_KR);
    }
    if (textFlags & TEXT_BIG5) {
        return BytesToWide(bytes, CP_BIG5);
    }
    if ((textFlags & TEXT_AUTO_UTF8) && IsUtf8Text(bytes)) {
        return BytesToWide(bytes, CP_UTF8);
    }
    return AnsiToWide(bytes.constData());
}

}  // namespace

// A single timeout sets both the read limit and the connect limit.
UrlRequest::UrlRequest(const QString& url, const QString& savePath, uint32_t timeoutMs)
    : url(url), savePath(savePath), readTimeoutMs(timeoutMs), connectTimeoutMs(timeoutMs) {}

// The cancel flag, direct, resume, replaceExisting and failOnHttpError are also left as they are.
void UrlRequest::Reset() {
    url.clear();
    extraHeaders.clear();
    savePath.clear();
    verb = QStringLiteral("GET");
    beginMarker.clear();
    endMarker.clear();
    readTimeoutMs = kDefaultTimeoutMs;
    connectTimeoutMs = kDefaultTimeoutMs;
    postBody.reset();
    minSizeKb = 0;
    maxSizeKb = 0;
}

// Everything except headers is cleared up front, so an early return below never carries values
// from an earlier call. headers is kept because it becomes the Transfer's previousHeaders.
bool UrlResponse::Perform(const UrlRequest& request, unsigned fetchFlags) {
    body.clear();
    statusCode = 0;
    bodyLength = 0;
    error.clear();
    errorKind = FetchError::None;
    NetworkThread& net = NetworkThread::Instance();
    // Waiting on the network thread for a Transfer that this same thread must run would never end.
    if (net.IsCurrent()) {
        error = QString::fromLatin1(kOnNetworkThread);
        errorKind = FetchError::Other;
        return false;
    }
    // The callback refers to this stack's promise. result.get() below does not return until
    // set_value has run.
    std::promise<std::pair<UrlResponse, bool>> promise;
    std::future<std::pair<UrlResponse, bool>> result = promise.get_future();
    auto transfer = std::make_unique<Transfer>(request, fetchFlags, headers,
                                               [&promise](UrlResponse&& response, bool ok) {
                                                   promise.set_value({std::move(response), ok});
                                               });
    if (!net.Submit(std::move(transfer))) {
        error = QString::fromLatin1(kStopped);
        errorKind = FetchError::Stopped;
        return false;
    }
    auto [response, ok] = result.get();
    *this = std::move(response);
    return ok;
}

bool FetchUrl(const UrlRequest& request, UrlResponse& response, unsigned fetchFlags) {
    if (request.attempts == 0) {
        response.error = QStringLiteral("no attempts");
        response.errorKind = FetchError::Other;
        return false;
    }
    if (NetworkThread::Instance().IsCurrent()) {
        response.error = QString::fromLatin1(kOnNetworkThread);  // it would block every transfer
        response.errorKind = FetchError::Other;
        return false;
    }
    // Order per attempt: Perform, validity check, cancel check, pause, count check. With attempts
    // 3 and retryDelaySec 1, three failures cost three Performs and about 3 s of pauses, including
    // one after the last attempt.
    for (unsigned attempt = 1;; ++attempt) {
        if (response.Perform(request, fetchFlags)) {
            if (AttemptIsValid(request, response)) {
                return true;
            }
            response.error = QString::fromLatin1(kRejected);
            response.errorKind = FetchError::Rejected;
        }
        // A cancelled request returns without the pause.
        if (Cancelled(request)) {
            return false;
        }
        PauseBeforeRetry(request);
        if (attempt >= request.attempts) {
            return false;
        }
    }
}

bool FetchUrlAsync(const UrlRequest& request, unsigned fetchFlags, FetchDone done) {
    // The posted lambda keeps the fetch alive until NextAttempt hands it to a Transfer's callback.
    auto fetch = std::make_shared<AsyncFetch>(request, fetchFlags, std::move(done));
    // Once refused, the callback is dropped with the fetch: it never runs inside this call.
    return NetworkThread::Instance().Post([fetch] { fetch->NextAttempt(); });
}

void UrlResponse::GetText(QString& text, unsigned textFlags) const {
    text = DecodeBytes(body, headers, textFlags);
    DecodeHtmlEntities(text);
}
