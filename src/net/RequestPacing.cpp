/*
 * Keeps the run's rate limit, request spacing and received-byte count in atomics, so any thread
 * may set or read them. Negative settings are stored as zero, which means off. RatePacer re-reads
 * the limit on each Refill, so a changed limit takes effect at the next check. HostSpacing
 * remembers each host's last start: a caller asks NextStart, then calls Started.
 */
#include "net/RequestPacing.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<qint64> rateLimit{0};
std::atomic<qint64> spacingMs{0};
std::atomic<qint64> receivedBytes{0};

// libcurl's smallest and the fetcher's usual read size.
constexpr long kSmallestRead = 1024;
constexpr long kLargestRead = 102400;

}  // namespace

void SetRateLimit(qint64 bytesPerSecond) {
    rateLimit = std::max<qint64>(bytesPerSecond, 0);
}

qint64 RateLimit() {
    return rateLimit.load();
}

void SetRequestSpacing(std::chrono::milliseconds spacing) {
    spacingMs = std::max<qint64>(spacing.count(), 0);
}

std::chrono::milliseconds RequestSpacing() {
    return std::chrono::milliseconds(spacingMs.load());
}

qint64 ReceivedBytes() {
    return receivedBytes.load(std::memory_order_relaxed);
}

void AddReceivedBytes(qint64 bytes) {
    receivedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

long RatePacer::ReadSize(qint64 bytesPerSecond) {
    if (bytesPerSecond <= 0) {
        return kLargestRead;
    }
    // Example: 100000 B/s gives 5000; 10000 B/s gives 500, raised to 1024; 4000000 B/s gives
    // 200000, cut to 102400.
    return static_cast<long>(std::clamp<qint64>(bytesPerSecond / 20, kSmallestRead, kLargestRead));
}

void RatePacer::Refill(Clock::time_point now) {
    const qint64 rate = RateLimit();
    const double capacity = static_cast<double>(ReadSize(rate));
    // A changed limit, or the first call under one, restarts with a full bucket rather than
    // crediting the new rate for the time since last_.
    if (rate != rate_) {
        rate_ = rate;
        tokens_ = capacity;  // a full bucket: one piece may go at once
        last_ = now;
        return;
    }
    const double seconds = std::chrono::duration<double>(now - last_).count();
    if (seconds > 0) {
        tokens_ = std::min(capacity, tokens_ + seconds * static_cast<double>(rate));
        last_ = now;
    }
}

bool RatePacer::TryTake(qint64 bytes, Clock::time_point now) {
    if (!Available(now)) {
        return false;
    }
    // Tokens may go below zero; that debt must be refilled before Available is true again.
    tokens_ -= static_cast<double>(bytes);
    return true;
}

void RatePacer::Charge(qint64 bytes, Clock::time_point now) {
    Refill(now);
    tokens_ -= static_cast<double>(bytes);
}

bool RatePacer::Available(Clock::time_point now) {
    Refill(now);
    return rate_ <= 0 || tokens_ > 0;
}

RatePacer::Clock::time_point RatePacer::WhenAvailable(Clock::time_point now) {
    if (Available(now)) {
        return now;
    }
    // Counts the time until tokens reach 1, just above zero. Example: at 1000 B/s with tokens_ at
    // -500, (1 + 500) / 1000 = 0.501 s, rounded up.
    const double seconds = (1.0 - tokens_) / static_cast<double>(rate_);
    return now + std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(seconds));
}

HostSpacing::Clock::time_point HostSpacing::NextStart(const QString& host) const {
    const auto found = last_.constFind(host);
    if (found == last_.constEnd()) {
        // A host not asked yet may start at once.
        return Clock::time_point::min();
    }
    return *found + RequestSpacing();
}

void HostSpacing::Started(const QString& host, Clock::time_point now) {
    last_.insert(host, now);
}
