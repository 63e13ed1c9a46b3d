// The rate limit's bucket and the spacing of requests per host, on a clock of the test's.

#include "net/RequestPacing.h"

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class RatePacing : public ::testing::Test {
protected:
    ~RatePacing() override {
        SetRateLimit(0);
        SetRequestSpacing(milliseconds(0));
    }
};

// A piece is taken whole while the bucket holds anything; the debt it leaves is waited for, so
// that over time exactly the rate goes through, however the pieces fall.
TEST_F(RatePacing, BytesGoThroughAtTheRate) {
    SetRateLimit(100 * 1024);  // pieces of 5 KiB, a twentieth of a second
    EXPECT_EQ(RatePacer::ReadSize(100 * 1024), 5120);
    EXPECT_EQ(RatePacer::ReadSize(1024), 1024);                 // libcurl's smallest read
    EXPECT_EQ(RatePacer::ReadSize(100 * 1024 * 1024), 102400);  // and the usual one
    RatePacer pacer;
    const Clock::time_point start = Clock::now();
    qint64 taken = 0;
    Clock::time_point now = start;
    // Pieces of 3000 bytes asked for every millisecond during two seconds.
    for (int ms = 0; ms < 2000; ++ms) {
        now = start + milliseconds(ms);
        if (pacer.TryTake(3000, now)) {
            taken += 3000;
        }
    }
    // Two seconds' worth, the full bucket at the start and one piece on debt at most more.
    EXPECT_GE(taken, 2 * 100 * 1024 - 3000);
    EXPECT_LE(taken, 2 * 100 * 1024 + 5120 + 3000);
    // An empty bucket says when it holds something again.
    ASSERT_FALSE(pacer.Available(now));
    const Clock::time_point again = pacer.WhenAvailable(now);
    EXPECT_GT(again, now);
    EXPECT_LE(again, now + milliseconds(40));  // the debt is less than one piece
    EXPECT_TRUE(pacer.Available(again));
    // A piece that cannot wait is charged all the same.
    pacer.Charge(50 * 1024, again);
    EXPECT_FALSE(pacer.Available(again + milliseconds(400)));
    EXPECT_TRUE(pacer.Available(again + milliseconds(510)));
    // No limit: everything goes.
    SetRateLimit(0);
    EXPECT_TRUE(pacer.TryTake(1 << 30, again));
}

TEST_F(RatePacing, RequestsToOneHostAreSpaced) {
    HostSpacing spacing;
    EXPECT_FALSE(spacing.Active());
    SetRequestSpacing(milliseconds(500));
    ASSERT_TRUE(spacing.Active());
    const Clock::time_point now = Clock::now();
    EXPECT_LE(spacing.NextStart(QStringLiteral("a.test")), now);  // never asked
    spacing.Started(QStringLiteral("a.test"), now);
    EXPECT_EQ(spacing.NextStart(QStringLiteral("a.test")), now + milliseconds(500));
    EXPECT_LE(spacing.NextStart(QStringLiteral("b.test")), now);  // another host goes at once
}

}  // namespace
