/*
 * Tests CPortingThread through small subclasses, each overriding Run: one returns a fixed code,
 * one loops until asked to stop, one blocks until released, and one throws. Each destructor makes
 * the thread end and be joined before the derived object goes away. The cases cover Start and Join
 * results, names, stop requests, the real-time bound on Join, exceptions from the body, a thread
 * that never started, and priority mapping.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/CPortingThread.h"
#include "core/PortingStatus.h"
#include "tests/support/FakeClock.h"

namespace {

class ResultThread : public CPortingThread
{
public:
    explicit ResultThread(int result, const char* name = "Result") : CPortingThread(2, name), m_result(result) {}
    // Joining here keeps the body from outliving the derived part whose Run it executes.
    ~ResultThread() override { Join(); }

protected:
    int Run() override { return m_result; }

private:
    int m_result;
};

// Runs until asked to stop.
class LoopThread : public CPortingThread
{
public:
    LoopThread() : CPortingThread(2, "Loop") {}
    ~LoopThread() override
    {
        // The stop request must come first; otherwise Join would wait on a body that never leaves
        // its loop.
        RequestStop();
        Join();
    }

    std::atomic<bool> m_sawStop{false};

protected:
    int Run() override
    {
        while (!IsStopRequested())
            std::this_thread::yield();
        m_sawStop.store(true);
        return 11;
    }
};

// Ignores stop requests and ends only when released.
class StuckThread : public CPortingThread
{
public:
    StuckThread() : CPortingThread(2, "Stuck") {}
    ~StuckThread() override
    {
        // Without the release, Run would wait on the future forever and the join could not collect
        // it.
        Release();
        Join();
    }

    void Release()
    {
        // call_once lets both the test and the destructor call Release, because setting a
        // promise's value twice throws.
        std::call_once(m_releasedOnce, [this] { m_release.set_value(); });
    }

protected:
    int Run() override
    {
        m_released.wait();
        return 12;
    }

private:
    std::promise<void> m_release;
    // This member depends on m_release, which is declared above it and so is constructed first.
    std::shared_future<void> m_released = m_release.get_future().share();
    std::once_flag m_releasedOnce;
};

class ThrowingThread : public CPortingThread
{
public:
    ThrowingThread() : CPortingThread(2, "Throwing") {}
    ~ThrowingThread() override { Join(); }

protected:
    // The test expects Join to report kStatusFailed and the message to reach stderr.
    int Run() override { throw std::runtime_error("broken body"); }
};

} // namespace

TEST(CPortingThread, JoinGivesTheBodyResult)
{
    ResultThread thread(7);
    EXPECT_EQ(thread.Start(), kStatusOk);
    EXPECT_EQ(thread.Join(), 7);
    EXPECT_EQ(thread.GetName(), "Result");
}

TEST(CPortingThread, EmptyNameReadsBackAsUnnamedAfterStart)
{
    ResultThread thread(0, "");
    EXPECT_EQ(thread.GetName(), "");
    thread.Start();
    EXPECT_EQ(thread.GetName(), "Unnamed");
    EXPECT_EQ(thread.Join(), 0);
}

TEST(CPortingThread, StopRequestEndsTheBodyAndJoinCollectsIt)
{
    LoopThread thread;
    EXPECT_FALSE(thread.IsStopRequested());
    thread.Start();
    thread.RequestStop();
    EXPECT_TRUE(thread.IsStopRequested());
    EXPECT_EQ(thread.Join(), 11);
    EXPECT_TRUE(thread.m_sawStop.load());
    // An ended thread keeps its exit code.
    EXPECT_EQ(thread.Join(), 11);
}

TEST(CPortingThread, StopFromTheOwnerAsksAndWaits)
{
    LoopThread thread;
    thread.Start();
    EXPECT_EQ(thread.Stop(), kStatusOk);
    EXPECT_TRUE(thread.m_sawStop.load());
}

// The bound is real time: a fake clock held still, as a test of timers holds
// it, does not keep a join waiting. The program's bound has no shorter setting,
// so this case takes its ten seconds.
TEST(CPortingThread, JoinGivesUpAfterTenSecondsOfRealTimeWithoutKillingTheThread)
{
    using std::chrono::steady_clock;
    // Fake time is held still here, so Join can only give up if its bound runs on real time.
    FakeClock frozen;
    StuckThread thread;
    thread.Start();
    std::promise<int> result;
    std::future<int> joined = result.get_future();
    const auto began = steady_clock::now();
    std::thread joiner([&] { result.set_value(thread.Join()); });
    // The 30-second margin absorbs a slow machine; only a join that ignores its bound fails this
    // wait.
    const auto bound = std::chrono::microseconds(CPortingThread::kExitWaitMicroseconds) + std::chrono::seconds(30);
    const bool gaveUp = joined.wait_for(bound) == std::future_status::ready;
    const auto waited = steady_clock::now() - began;
    // Ends a join that never gave up as well.
    thread.Release();
    joiner.join();

    ASSERT_TRUE(gaveUp) << "the join still waited after the real-time bound";
    EXPECT_EQ(joined.get(), kStatusFailed);
    EXPECT_GE(waited, std::chrono::microseconds(CPortingThread::kExitWaitMicroseconds));
    // Still alive and still joinable once it ends.
    EXPECT_EQ(thread.Join(), 12);
}

TEST(CPortingThread, ExceptionFromTheBodyIsCaughtAndGivesFailure)
{
    ThrowingThread thread;
    testing::internal::CaptureStderr();
    thread.Start();
    EXPECT_EQ(thread.Join(), kStatusFailed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("broken body"), std::string::npos);
}

TEST(CPortingThread, NeverStartedThreadNeitherJoinsNorHangs)
{
    ResultThread thread(3);
    // With no thread ever started, Join fails at once and a stop request is not recorded.
    EXPECT_EQ(thread.Join(), kStatusFailed);
    thread.RequestStop();
    EXPECT_FALSE(thread.IsStopRequested());
}

TEST(CPortingThread, PriorityLevelsMapOntoTheTable)
{
    // Levels index a table; 9 and -1 lie outside it and map to 0.
    const std::pair<int, int> cases[] = {{0, -15}, {1, -1}, {2, 0}, {3, 1}, {4, 2}, {5, 2},
                                         {6, 15}, {7, 15}, {9, 0}, {-1, 0}};
    for (const auto& [level, priority] : cases)
        EXPECT_EQ(MapThreadPriority(level), priority) << "level " << level;
    ResultThread thread(0);
    // The default is the level 2 passed to the base constructor.
    EXPECT_EQ(thread.GetPriority(), 2);
    EXPECT_EQ(thread.SetPriority(5), kStatusOk);
    EXPECT_EQ(thread.GetPriority(), 5);
}
