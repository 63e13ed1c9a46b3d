/*
 * Starts each picture as one asynchronous fetch whose end is pushed onto the job's completion
 * queue, and counts the fetches that have not yet come back through Take.
 */
#include "download/OwnTransfers.h"

#include "download/DownProc.h"

void OwnTransfers::Send(int picture, const PlannedPicture& planned, const QString& address,
                        const QString& path) {
    const UrlRequest request = MakePictureRequest(planned, address, path, params_, cancel_);
    const std::shared_ptr<CompletionQueue> queue = queue_;
    // The count goes up before the fetch starts: a refused fetch still pushes a failed completion,
    // so its later Take brings the count back down.
    ++running_;
    const bool accepted = FetchUrlAsync(
        request, kPictureFetchFlags, [queue, picture](UrlResponse&& response, bool ok) {
            queue->Push({Completion::Picture, 0, picture, ok, std::move(response)});
        });
    if (!accepted) {
        UrlResponse refused;
        refused.error = QStringLiteral("network stopped");
        refused.errorKind = FetchError::Stopped;
        queue_->Push({Completion::Picture, 0, picture, false, std::move(refused)});
    }
}

std::vector<TransportEnd> OwnTransfers::Take(Completion& completion) {
    --running_;
    return {{completion.request, completion.ok, false, std::move(completion.response)}};
}
