/*
 * Tests the clocks against the C library's time and against each other, and threads through an
 * atomic counter that addOne raises by one per run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>

#include "platform/clock.h"
#include "platform/thread.h"

using namespace platform;

TEST(PlatformClock, CurrentTimeIsTheCLibraryTime) {
    std::int64_t ours = currentTime();
    // One second of slack, since the second may turn over between the two readings.
    EXPECT_LE(std::abs(ours - static_cast<std::int64_t>(std::time(nullptr))), 1);
}

TEST(PlatformClock, FileTimeCountsHundredNanosecondsFrom1601) {
    // Ten million ticks make a second, and 11644473600 seconds lie between 1601 and 1970.
    const std::int64_t seconds = currentFileTime() / 10000000 - 11644473600LL;
    EXPECT_LE(std::abs(seconds - currentTime()), 1);
}

TEST(PlatformClock, SleepWaitsOnTheMonotonicClock) {
    std::int64_t start = monotonicMilliseconds();
    sleepMilliseconds(60);
    std::int64_t waited = monotonicMilliseconds() - start;
    EXPECT_GE(waited, 40);  // the system tick may be as coarse as 16 ms
}

namespace {
void addOne(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
}
}  // namespace

TEST(PlatformThread, RunsAtEitherPriorityAndJoins) {
    for (ThreadPriority priority : {ThreadPriority::Idle, ThreadPriority::Normal}) {
        std::atomic<int> counter{0};
        Thread thread;
        ASSERT_TRUE(thread.start(addOne, &counter, priority));
        EXPECT_TRUE(thread.started());
        // A refused start must not run addOne either: the count after the join stays 1.
        EXPECT_FALSE(thread.start(addOne, &counter, priority)) << "one thread per object";
        thread.join();
        EXPECT_FALSE(thread.started());
        EXPECT_EQ(counter.load(), 1);
    }
}

TEST(PlatformThread, ADetachedThreadFinishesOnItsOwn) {
    std::atomic<int> counter{0};
    {
        Thread thread;
        ASSERT_TRUE(thread.start(addOne, &counter, ThreadPriority::Normal));
    }
    // Nothing can be joined any more, so this polls for at most 200 x 10 ms of sleep.
    for (int round = 0; round < 200 && counter.load() == 0; ++round) sleepMilliseconds(10);
    EXPECT_EQ(counter.load(), 1);
}
