#pragma once
// The job's own transfers: each picture one request on the network thread, its body streamed
// into the partial file and renamed into place when whole.

#include "download/PictureTransport.h"
#include "download/SaveRules.h"

#include <atomic>
#include <memory>

class OwnTransfers : public PictureTransport {
public:
    OwnTransfers(const DownloadParams& params, std::shared_ptr<std::atomic_bool> cancel,
                 std::shared_ptr<CompletionQueue> queue)
        : params_(params), cancel_(std::move(cancel)), queue_(std::move(queue)) {}

    void Send(int picture, const PlannedPicture& planned, const QString& address,
              const QString& path) override;
    bool Full() const override { return false; }  // the job's request budget limits them
    bool TakesSlots() const override { return true; }
    int Running() const override { return running_; }
    std::vector<TransportEnd> Take(Completion& completion) override;
    std::vector<TransportEnd> Stop() override { return {}; }  // the cancel flag ends them

private:
    const DownloadParams params_;
    const std::shared_ptr<std::atomic_bool> cancel_;
    const std::shared_ptr<CompletionQueue> queue_;
    int running_ = 0;
};
