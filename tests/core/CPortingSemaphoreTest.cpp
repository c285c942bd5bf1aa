#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "core/CPortingSemaphore.h"
#include "core/PortingStatus.h"
#include "tests/support/FakeClock.h"

namespace {

// Advances fake time in steps until the future is ready; the real pause per
// step only lets the waiting thread look at the clock again.
template <class T>
T AdvanceUntilReady(FakeClock& clock, std::future<T>& future, std::uint64_t stepMicroseconds)
{
    while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        clock.Advance(stepMicroseconds);
    return future.get();
}

} // namespace

TEST(CPortingSemaphore, ImmediateAttemptsGiveTheirResults)
{
    struct Case {
        int initialCount;
        std::uint64_t timeout;
        int count;
        int expected;
        std::int64_t left;
    };
    const Case cases[] = {
        {0, 0, 1, kStatusWouldBlock, 0},   // zero time-out on a taken semaphore
        {0, 500, 1, kStatusTimedOut, 0},   // under 1 ms truncates to a poll, but is a time-out
        {1, 0, 1, kStatusOk, 0},
        {3, 0, 2, kStatusOk, 1},
        {1, 999, 2, kStatusTimedOut, 0},   // the first unit stays taken
        {1, 0, 2, kStatusWouldBlock, 0},
    };
    FakeClock clock;
    for (const Case& c : cases) {
        CPortingSemaphore semaphore(c.initialCount);
        EXPECT_EQ(semaphore.AcquireWithTimeout(c.timeout, c.count), c.expected)
            << "initial " << c.initialCount << " timeout " << c.timeout << " count " << c.count;
        EXPECT_EQ(semaphore.GetCount(), c.left);
    }
}

TEST(CPortingSemaphore, TimesOutAfterTheTimeOnTheClock)
{
    FakeClock clock;
    CPortingSemaphore semaphore(0);
    auto waited = std::async(std::launch::async, [&] {
        const std::uint64_t start = GetMicroseconds();
        const int result = semaphore.AcquireWithTimeout(1'000'000, 1);
        EXPECT_EQ(result, kStatusTimedOut);
        return GetMicroseconds() - start;
    });
    const std::uint64_t elapsed = AdvanceUntilReady(clock, waited, 50'000);
    // Never early; how late depends on how often the waiter got to look at
    // the clock while this thread kept advancing it.
    EXPECT_GE(elapsed, 1'000'000u);
}

TEST(CPortingSemaphore, TakesUnitsThatArriveBeforeTheTimeOut)
{
    FakeClock clock;
    CPortingSemaphore semaphore(1);
    auto taken = std::async(std::launch::async, [&] { return semaphore.AcquireWithTimeout(1'000'000, 2); });
    semaphore.Release(1);
    EXPECT_EQ(taken.get(), kStatusOk);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(CPortingSemaphore, LosesNoWakeUpAcrossThreads)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 5000;
    CPortingSemaphore semaphore(0);
    std::atomic<int> taken{0};
    std::thread consumer([&] {
        for (int i = 0; i < kProducers * kPerProducer; ++i) {
            if (semaphore.AcquireWithTimeout(CPortingSemaphore::kInfinite, 1) == kStatusOk)
                taken.fetch_add(1);
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < kPerProducer; ++i)
                semaphore.Release(1);
        });
    for (auto& producer : producers)
        producer.join();
    consumer.join();
    EXPECT_EQ(taken.load(), kProducers * kPerProducer);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(CPortingSemaphore, ReleaseRefusesToPassTheMaximum)
{
    CPortingSemaphore semaphore(0x7FFFFFFE);
    EXPECT_EQ(semaphore.Release(1), kStatusOk);
    testing::internal::CaptureStdout();
    EXPECT_EQ(semaphore.Release(1), kStatusFailed);
    EXPECT_EQ(semaphore.Release(-1), kStatusFailed);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_NE(report.find("ReleaseSemaphore error:"), std::string::npos);
    EXPECT_EQ(semaphore.GetCount(), CPortingSemaphore::kMaximumCount);
}

TEST(CPortingSemaphore, AcquireUntilKeepsItsDeadlineHoweverLateTheWaitBegins)
{
    FakeClock clock(1'000'000);
    CPortingSemaphore semaphore(0);
    // A deadline already reached times out at once, even though a relative
    // wait computed from it would still have time to run.
    EXPECT_EQ(semaphore.AcquireUntil(900'000), kStatusTimedOut);

    auto waiter = std::async(std::launch::async, [&] { return semaphore.AcquireUntil(1'100'000); });
    clock.AdvanceMilliseconds(100);
    EXPECT_EQ(waiter.get(), kStatusTimedOut);

    semaphore.Release(1);
    EXPECT_EQ(semaphore.AcquireUntil(0), kStatusOk);
}
