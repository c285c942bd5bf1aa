#include <gtest/gtest.h>

#include <thread>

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

    bool otherGotIt = false;
    std::thread other([&] {
        CPortingLocker hold(lock);
        otherGotIt = lock.IsLockedByCurrentThread();
    });
    other.join();
    EXPECT_TRUE(otherGotIt);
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
    EXPECT_GE(GetMicroseconds(), before);
}

TEST(PortingTime, EpochOffsetIsFrom1601To2005)
{
    EXPECT_DOUBLE_EQ(GetEpochOffsetSeconds(), 12749011200.0);
    EXPECT_GT(GetPrecisionSeconds(), 6.0e8); // well after 2024
}
