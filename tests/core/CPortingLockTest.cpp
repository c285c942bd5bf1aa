/*
 * Checks that CPortingLock can be taken again by the thread holding it, records that thread, and
 * keeps all other threads out while held. It also checks the PortingTime clock helpers against
 * GetMicroseconds. FakeClock swaps in a fixed time source for its lifetime, which gives exact
 * expected values.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/CPortingLock.h"
#include "core/PortingTime.h"
#include "tests/support/FakeClock.h"

TEST(CPortingLock, IsRecursiveAndTracksOwner)
{
    CPortingLock lock(0, "test");
    EXPECT_FALSE(lock.IsLockedByCurrentThread());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.IsLockedByCurrentThread());
    EXPECT_EQ(lock.Unlock(), 0);
    // The inner unlock clears the owner record as well.
    EXPECT_FALSE(lock.IsLockedByCurrentThread());
    EXPECT_EQ(lock.Unlock(), 0);

    // Both levels are released by now, so the other thread's CPortingLocker can acquire the lock;
    // a level still held by this thread would block it and the join would hang.
    bool otherGotIt = false;
    std::thread other([&] {
        CPortingLocker hold(lock);
        otherGotIt = lock.IsLockedByCurrentThread();
    });
    other.join();
    EXPECT_TRUE(otherGotIt);
}

TEST(CPortingLock, ExcludesEveryOtherThreadWhileHeld)
{
    CPortingLock lock(0, "test");
    constexpr int kThreads = 4;
    constexpr int kRounds = 5'000;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    long counter = 0; // plain on purpose: only the lock guards it
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                CPortingLocker hold(lock);
                // A non-zero value from fetch_add means another thread was already inside the
                // section.
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                // Reading, yielding and then writing leaves a gap in which an unguarded update
                // would be lost, so the counter would fall short of 4 × 5000 = 20000.
                const long seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                inside.fetch_sub(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, long{kThreads} * kRounds);

    // While one thread holds it, another's Lock waits until it is released.
    std::atomic<bool> released{false};
    std::atomic<bool> otherHadIt{false};
    // The flag is set before Unlock, so the other thread reads true only if its lock waited for
    // the release; the yield gives it time to reach that wait.
    lock.Lock();
    std::thread other([&] {
        CPortingLocker hold(lock);
        otherHadIt = released.load();
    });
    std::this_thread::yield();
    released = true;
    lock.Unlock();
    other.join();
    EXPECT_TRUE(otherHadIt.load()) << "the other thread got the lock before it was released";
}

TEST(PortingTime, FakeClockReplacesAndRestoresTheSource)
{
    const std::uint64_t before = GetMicroseconds();
    {
        FakeClock clock(5'000'000);
        EXPECT_EQ(GetMicroseconds(), 5'000'000u);
        clock.AdvanceMilliseconds(100);
        EXPECT_EQ(GetMicroseconds(), 5'100'000u);
    }
    // Once the FakeClock is destroyed, the real source is back, and it must not read earlier than
    // the reading taken before.
    EXPECT_GE(GetMicroseconds(), before);
}

// Read on the steady clock itself, the deadline lies between the readings
// taken around it: never early, however far a coarse clock may lag.
TEST(PortingTime, DeadlineIsNeverEarlyNorLaterThanTheClockAfterIt)
{
    const std::uint64_t before = GetMicroseconds();
    const std::uint64_t deadline = DeadlineAfterMicroseconds(500'000);
    const std::uint64_t after = GetMicroseconds();
    EXPECT_GE(deadline, before + 500'000);
    EXPECT_LE(deadline, after + 500'000);
    FakeClock clock(5'000'000);
    // A fake time of 5,000,000 plus 500,000 gives exactly 5,500,000.
    EXPECT_EQ(DeadlineAfterMicroseconds(500'000), 5'500'000u);
}

TEST(PortingTime, EpochOffsetIsFrom1601To2005)
{
    EXPECT_DOUBLE_EQ(GetEpochOffsetSeconds(), 12749011200.0);
    EXPECT_GT(GetPrecisionSeconds(), 6.0e8); // well after 2024
}
