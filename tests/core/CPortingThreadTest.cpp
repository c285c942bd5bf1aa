#include <gtest/gtest.h>

#include <atomic>
#include <future>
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
    ~ResultThread() override { Join(); }

protected:
    int Run() override { return m_result; }

private:
    int m_result;
};

// Runs until asked to stop, or until released when it ignores stop requests.
class LoopThread : public CPortingThread
{
public:
    explicit LoopThread(bool honourStop = true) : CPortingThread(2, "Loop"), m_honourStop(honourStop) {}
    ~LoopThread() override
    {
        m_release.store(true);
        RequestStop();
        Join();
    }

    std::atomic<bool> m_sawStop{false};
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_started{false};

protected:
    int Run() override
    {
        m_started.store(true);
        while (!m_release.load()) {
            if (m_honourStop && IsStopRequested()) {
                m_sawStop.store(true);
                return 11;
            }
            std::this_thread::yield();
        }
        return 12;
    }

private:
    bool m_honourStop;
};

class ThrowingThread : public CPortingThread
{
public:
    ThrowingThread() : CPortingThread(2, "Throwing") {}
    ~ThrowingThread() override { Join(); }

protected:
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

TEST(CPortingThread, JoinGivesUpAfterTenSecondsWithoutKillingTheThread)
{
    FakeClock clock;
    LoopThread thread(false);
    thread.Start();
    auto joined = std::async(std::launch::async, [&] { return thread.Join(); });
    while (joined.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        clock.Advance(500'000);
    EXPECT_EQ(joined.get(), kStatusFailed);
    EXPECT_TRUE(thread.m_started.load());
    // Still alive and still joinable once it ends.
    thread.m_release.store(true);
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
    EXPECT_EQ(thread.Join(), kStatusFailed);
    thread.RequestStop();
    EXPECT_FALSE(thread.IsStopRequested());
}

TEST(CPortingThread, PriorityLevelsMapOntoTheTable)
{
    const std::pair<int, int> cases[] = {{0, -15}, {1, -1}, {2, 0}, {3, 1}, {4, 2}, {5, 2},
                                         {6, 15}, {7, 15}, {9, 0}, {-1, 0}};
    for (const auto& [level, priority] : cases)
        EXPECT_EQ(MapThreadPriority(level), priority) << "level " << level;
    ResultThread thread(0);
    EXPECT_EQ(thread.GetPriority(), 2);
    EXPECT_EQ(thread.SetPriority(5), kStatusOk);
    EXPECT_EQ(thread.GetPriority(), 5);
}
