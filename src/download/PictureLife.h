#pragma once
// One planned picture's life in a download job: where it stands now, and what ended it. Every
// picture moves only forward through these states and ends exactly once.

#include "download/DownProc.h"
#include "download/JobEvents.h"

#include <chrono>

enum class LifeState : uint8_t {
    Listed,      // named and planned; its way not decided yet
    Held,        // waits for an earlier album in the same folder to finish
    Waiting,     // waits for a request slot
    InFlight,    // its request runs
    Delayed,     // waits for its pause before it is asked for again
    WithDaemon,  // handed to the aria2 daemon
    Ended,
};

struct PictureLife {
    int album = 0;  // the album's number in the job
    int index = 0;  // its place in the album's batch
    LifeState state = LifeState::Listed;
    PictureTry tries;
};

// How a picture ended, with what the end carries.
struct PictureEnd {
    PictureEnd() = default;
    explicit PictureEnd(PictureOutcome how, QString why = {})
        : outcome(how), reason(std::move(why)) {}

    PictureOutcome outcome = PictureOutcome::Failed;
    QString reason;           // Failed, SkippedBySize, Stopped
    qint64 bytes = 0;         // Saved, AlreadyOnDisk
    qint64 partialBytes = 0;  // not saved: bytes kept for a later try to continue
    QString address;          // Failed: the address asked for last
};
