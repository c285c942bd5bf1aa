#pragma once

#include <atomic>
#include <cstdint>

#include "core/CPortingSemaphore.h"
#include "core/CPortingThread.h"

class CEventQueue;

// The "Event Queue Thread" of a blocking queue: it delivers the queue's events
// and makes its tick events (class 2). Each turn delivers every event pending
// when it began, and the next turn begins without a wait while events are
// left. The semaphore gets a count when a post finds the queue empty, and
// from wake-ups (a new rate, the stop request); a count whose event an
// earlier turn delivered only costs a turn with nothing to deliver.
class CEventQueueThread : public CPortingThread
{
public:
    static constexpr std::uint64_t kIdleWaitMicroseconds = 1'000'000;

    explicit CEventQueueThread(CEventQueue& queue);
    ~CEventQueueThread() override;

    // Sets the tick interval (0 = no ticks); a non-zero one restarts the tick clock.
    void SetInterval(std::uint64_t microseconds);
    std::uint64_t GetInterval() const { return m_interval.load(); }

    // A count for a post into an empty queue; a wake-up adds one more.
    CPortingSemaphore& GetSemaphore() { return m_semaphore; }

protected:
    int Run() override;

private:
    void WaitForEventOrTick(std::uint64_t interval);
    void PostTickIfDue();

    CPortingSemaphore m_semaphore{0};
    CEventQueue& m_queue;
    std::atomic<std::uint64_t> m_interval{0};
    std::atomic<std::uint64_t> m_lastTick{0};
};
