#pragma once
// How a download job's pictures travel: its own transfers on the network thread, or an aria2
// daemon. Both take a picture with its address and save path and report its end the same way;
// the job decides what each end means. Used on the job's thread; what comes back arrives through
// the job's completion queue.

#include "download/JobQueue.h"

#include <chrono>
#include <vector>

struct PlannedPicture;

// One picture's end as its transport saw it.
struct TransportEnd {
    int picture = 0;          // the job's number of the picture
    bool ok = false;          // saved whole under its name
    bool handedOver = false;  // the daemon has it now and the job is done with it (detached)
    UrlResponse response;     // the outcome: bodyLength, or error and errorKind
};

class PictureTransport {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PictureTransport() = default;

    // Starts the picture: fetched from `address` into `path` (absolute).
    virtual void Send(int picture, const PlannedPicture& planned, const QString& address,
                      const QString& path) = 0;
    // Whether it takes no further picture now.
    virtual bool Full() const = 0;
    // Whether its pictures take the job's request slots (own transfers do; a daemon runs as many
    // at once as it is set to).
    virtual bool TakesSlots() const = 0;
    // Pictures sent and not ended yet.
    virtual int Running() const = 0;
    // Work of its own that is due (calls to a daemon), and when the next is.
    virtual void Pump(Clock::time_point) {}
    virtual Clock::time_point NextPump(Clock::time_point now) const {
        return now + std::chrono::hours(1);
    }
    // An arrival from the queue: the pictures that ended with it.
    virtual std::vector<TransportEnd> Take(Completion& completion) = 0;
    // The stop: pictures that can end now end (a whole one as saved, the rest as cancelled); the
    // others end later through Take.
    virtual std::vector<TransportEnd> Stop() = 0;
};
