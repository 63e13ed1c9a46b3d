/*
 * Builds the request for one address of a picture and turns that request's outcome into the next
 * step. JudgePicture reads the PictureTry that the caller advances, and its checks run in a fixed
 * order where the first match wins.
 */
#include "download/DownProc.h"

#include "net/RetryPolicy.h"

UrlRequest MakePictureRequest(const PlannedPicture& picture, const QString& address,
                              const QString& path, const DownloadParams& params,
                              const std::shared_ptr<std::atomic_bool>& cancel) {
    UrlRequest request(address, path, kDefaultTimeoutMs);
    // The parameters give seconds and the request takes milliseconds, so 30 becomes 30000.
    request.readTimeoutMs = static_cast<uint32_t>(params.timeoutSec) * 1000;
    request.minSizeKb = params.minSizeKb;
    request.maxSizeKb = params.maxSizeKb;
    request.extraHeaders = picture.extraHeaders;
    request.failOnHttpError = true;
    request.resume = true;
    request.retryDelaySec = 0;  // the job's retry rule spaces the tries
    request.cancel = cancel;
    return request;
}

PictureVerdict JudgePicture(bool ok, const UrlResponse& response, const PlannedPicture& picture,
                            const PictureTry& state, int maxRetries, bool stopping) {
    const bool fallbackLeft = !state.onFallback && picture.addresses.size() > 1;
    if (ok) {
        return {PictureVerdict::Saved, 0, {}};
    }
    if (response.errorKind == FetchError::Exists) {
        return {PictureVerdict::Place, 0, {}};
    }
    if (stopping || response.errorKind == FetchError::Cancelled) {
        return {PictureVerdict::Stopped, 0, response.error};
    }
    if (response.errorKind == FetchError::UnderSizeLimit ||
        response.errorKind == FetchError::OverSizeLimit) {
        return {PictureVerdict::SkippedBySize, 0, response.error};
    }
    // The fallback comes before any retry: a first address that fails, even with a busy status,
    // goes straight to the second, and DecideRetry is consulted only once no untried address is
    // left. With two addresses, a failing first gives Fallback, and a failing second is then
    // retried or failed by the rule.
    if (fallbackLeft) {
        return {PictureVerdict::Fallback, 0, {}};
    }
    const RetryDecision retry = DecideRetry(response, ok, state.retries, maxRetries);
    if (retry.retry) {
        return {PictureVerdict::Retry, retry.waitSeconds, {}};
    }
    return {PictureVerdict::Failed, 0, response.error};
}
