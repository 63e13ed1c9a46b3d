#pragma once
// The download of one picture: its request, and what each outcome means for it (saved, failed,
// left out by the size filter, stopped, the fallback address next, the same address again after
// a pause, or a whole file that still needs a free name).

#include "download/DownloadBatch.h"
#include "download/SaveRules.h"
#include "net/URLSource2.h"

#include <QString>

#include <atomic>
#include <memory>

// How far one picture's requests have got.
struct PictureTry {
    bool onFallback = false;  // the fallback address is being fetched
    int retries = 0;          // requests repeated after a failure so far
};

// The address a picture's next request goes to.
inline QString CurrentAddress(const PlannedPicture& picture, const PictureTry& state) {
    return picture.addresses.value(state.onFallback ? 1 : 0);
}

// The request for the address into `path`: the parameters' read time-out and size limits, the
// picture's header lines, failing on an error status, resumable.
UrlRequest MakePictureRequest(const PlannedPicture& picture, const QString& address,
                              const QString& path, const DownloadParams& params,
                              const std::shared_ptr<std::atomic_bool>& cancel);

struct PictureVerdict {
    enum Step { Saved, Failed, SkippedBySize, Stopped, Fallback, Retry, Place } step = Failed;
    int waitSeconds = 0;  // Retry
    QString reason;       // Failed, SkippedBySize, Stopped
};

// What the outcome of one request means. A failed request (an empty answer among them) goes on
// with the fallback address when there is one not tried yet; a busy server is asked again as the
// retry rule says; a body outside the size limits is left out, not failed; a whole body that
// found a file under its name is placed beside it (or found to be that file).
PictureVerdict JudgePicture(bool ok, const UrlResponse& response, const PlannedPicture& picture,
                            const PictureTry& state, int maxRetries, bool stopping);

// Fetch flags of a picture request.
inline constexpr unsigned kPictureFetchFlags = FETCH_NO_RELOAD;
