/*
 * Decides whether a request is tried again and after how many seconds, from its status, its
 * failure kind and any Retry-After header. Every wait is capped at 30 seconds, and once maxRetries
 * is reached there is no retry.
 */
#include "net/RetryPolicy.h"

#include "net/HeaderFields.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr int kLongestWait = 30;

// About 1, 2, 4, 8 s, growing with each retry; at most 30.
int BackOffSeconds(int retriesSoFar) {
    // Example: 0 retries gives 1 s and 3 gives 8 s; 4 and more give 16 s, below the cap.
    return std::min(1 << std::clamp(retriesSoFar, 0, 4), kLongestWait);
}

}  // namespace

int RetryAfterSeconds(const QString& headerBlock, int retriesSoFar) {
    const int backOff = BackOffSeconds(retriesSoFar);
    const QString value = HeaderValue(headerBlock, "Retry-After").value_or(QString());
    if (value.isEmpty()) {
        return backOff;
    }
    bool isNumber = false;
    // Retry-After is either a count of seconds or a date. A negative or very large count is
    // clamped to 0..30.
    const qint64 seconds = value.toLongLong(&isNumber);
    if (isNumber) {
        return static_cast<int>(std::clamp<qint64>(seconds, 0, kLongestWait));
    }
    const QDateTime when = QDateTime::fromString(value, Qt::RFC2822Date);
    if (when.isValid()) {
        // A date already past gives a negative wait, clamped to 0: retry at once.
        const qint64 wait = QDateTime::currentDateTimeUtc().secsTo(when);
        return static_cast<int>(std::clamp<qint64>(wait, 0, kLongestWait));
    }
    // A value that is neither form falls back to the back-off.
    return backOff;
}

RetryDecision DecideRetry(const UrlResponse& response, bool ok, int retriesSoFar, int maxRetries) {
    if (retriesSoFar >= maxRetries) {
        return {};
    }
    const int status = response.statusCode;
    // A list page arrives with its status (ok); a picture fails on it in the fetcher.
    if (ok || response.errorKind == FetchError::HttpStatus) {
        if (status == 429 || status == 503) {
            return {true, RetryAfterSeconds(response.headers, retriesSoFar)};
        }
        if (status >= 500 && status < 600) {
            return {true, BackOffSeconds(retriesSoFar)};
        }
        // Any other status, including 4xx other than 429, is not retried.
        return {};
    }
    // Only failures to connect, time-outs and dropped connections are retried; anything else is
    // final.
    switch (response.errorKind) {
        case FetchError::Refused:
        case FetchError::Unreachable:
        case FetchError::TimedOut:
        case FetchError::Reset:
            return {true, BackOffSeconds(retriesSoFar)};
        default:
            return {};
    }
}
