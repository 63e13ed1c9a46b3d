/*
 * Sends every write to standard output under one mutex, flushing each one, and keeps the reason of
 * the first failure; after that, every write is refused. The failure handler is copied under the
 * lock and run outside it, so it may write again without deadlocking. Close flushes once more and
 * returns the kept reason.
 */
#include "cli/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex mutex;
QString failure;  // guarded by mutex
std::function<void()> onFailure;

// After a failed write or flush: notes why, once; true for the first failure.
bool NoteFailure(int error) {
    if (!failure.isEmpty()) {
        return false;
    }
    // An errno of 0 becomes EIO, so a failure always has a reason.
    failure = QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
    return true;
}

}  // namespace

namespace StandardOutput {

bool Write(const QByteArray& bytes) {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex);
        if (!failure.isEmpty()) {
            return false;
        }
        // errno is cleared first, so a short write that sets none is reported as EIO rather than
        // with a stale error.
        errno = 0;
        const size_t written =
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        if (written == static_cast<size_t>(bytes.size()) && std::fflush(stdout) == 0) {
            return true;
        }
        NoteFailure(errno);
        handler = onFailure;
    }
    if (handler) {
        handler();
    }
    return false;
}

void SetFailureHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex);
    onFailure = std::move(handler);
}

QString Close() {
    std::lock_guard lock(mutex);
    errno = 0;
    if (failure.isEmpty() && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        NoteFailure(errno);
    }
    return failure;
}

}  // namespace StandardOutput
