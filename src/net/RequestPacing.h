#pragma once
// Politeness towards the services, for every request of the process: a limit on the bytes
// received per second by all transfers together, and a least spacing between the starts of two
// requests to one host. A run sets them before its first request; the network thread applies
// them (RatePacer, HostSpacing: network thread only).

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>

// Bytes per second for all transfers together; 0: no limit.
void SetRateLimit(qint64 bytesPerSecond);
qint64 RateLimit();
// The least time between the starts of two requests to one host; zero: none.
void SetRequestSpacing(std::chrono::milliseconds spacing);
std::chrono::milliseconds RequestSpacing();
// Body bytes received by all transfers of the process so far (for progress displays).
qint64 ReceivedBytes();
void AddReceivedBytes(qint64 bytes);

// A token bucket over the rate limit. Bytes are taken as they arrive; a transfer that finds the
// bucket empty is paused until it refills. A piece that arrives while the bucket holds anything
// is taken whole, leaving a debt that the next pieces wait for: over time, exactly the rate.
class RatePacer {
public:
    using Clock = std::chrono::steady_clock;

    // The read size that keeps one piece a twentieth of a second's worth (the overshoot of a
    // piece taken on debt stays that small), within libcurl's bounds.
    static long ReadSize(qint64 bytesPerSecond);

    bool Active() const { return RateLimit() > 0; }
    // Takes the piece when the bucket holds anything; false when it is empty (the transfer
    // pauses and tries again once Available).
    bool TryTake(qint64 bytes, Clock::time_point now);
    // Takes the piece whatever the bucket holds (a transfer that cannot be paused).
    void Charge(qint64 bytes, Clock::time_point now);
    bool Available(Clock::time_point now);
    // When the bucket holds something again.
    Clock::time_point WhenAvailable(Clock::time_point now);

private:
    void Refill(Clock::time_point now);

    qint64 rate_ = 0;  // the limit the bucket was filled for
    double tokens_ = 0;
    Clock::time_point last_{};
};

// When each host may be asked next.
class HostSpacing {
public:
    using Clock = std::chrono::steady_clock;

    bool Active() const { return RequestSpacing().count() > 0; }
    Clock::time_point NextStart(const QString& host) const;
    void Started(const QString& host, Clock::time_point now);

private:
    QHash<QString, Clock::time_point> last_;
};
