// What goes next in a download job, and when the job wakes: never for a picture that cannot
// start (a full daemon or no free slot would make the job spin).

#include "download/JobScheduler.h"

#include <gtest/gtest.h>

namespace {

using Clock = JobScheduler::Clock;
using namespace std::chrono_literals;

TEST(JobScheduler, DelayedPicturesAndBusyHosts) {
    const Clock::time_point now = Clock::now();
    JobScheduler scheduler(2);
    scheduler.Queue(1, QStringLiteral("a"));
    scheduler.Queue(2, QStringLiteral("b"));
    scheduler.Delay(3, now - 1s, QStringLiteral("a"));  // its pause is over
    scheduler.Delay(4, now + 5s, QStringLiteral("b"));  // host b waits 5 s
    EXPECT_EQ(scheduler.NextPicture(now), 3);           // a due retry goes first
    EXPECT_EQ(scheduler.NextPicture(now), 1);
    EXPECT_EQ(scheduler.NextPicture(now), std::nullopt);  // b's picture waits for its host
    EXPECT_EQ(scheduler.NextWake(now, true), now + 5s);
    // A picture that cannot start wakes nobody: the next wake is far off.
    EXPECT_GT(scheduler.NextWake(now, false), now + 30min);
    scheduler.PagePaused(7, now + 2s);
    EXPECT_EQ(scheduler.NextWake(now, false), now + 2s);  // a paused page still wakes it
    EXPECT_EQ(scheduler.NextPicture(now + 6s), 4);
    EXPECT_EQ(scheduler.NextPicture(now + 6s), 2);
}

TEST(JobScheduler, PagesGoFirstWhileFewPicturesWait) {
    JobScheduler scheduler(1);
    EXPECT_TRUE(scheduler.ListFirst());
    for (int i = 0; i < 4; ++i) {
        scheduler.Queue(i, QStringLiteral("h"));
    }
    EXPECT_FALSE(scheduler.ListFirst());
    EXPECT_EQ(scheduler.TakeAll().size(), 4u);
    EXPECT_TRUE(scheduler.ListFirst());
    scheduler.PageReady(3);
    scheduler.PageReady(1);
    EXPECT_EQ(scheduler.FirstReadyPage(), 1);  // in album order
}

}  // namespace
