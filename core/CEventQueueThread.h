#pragma once

#include <atomic>
#include <cstdint>

#include "core/CPortingSemaphore.h"
#include "core/CPortingThread.h"

class CEventQueue;

// The "Event Queue Thread" of a blocking queue: it delivers the queue's events
// one at a time and makes its tick events (class 2). The semaphore holds one
// count per pending event, and at most a few more from wake-ups (a new rate, the
// stop request), each of which only costs a turn with nothing to deliver.
class CEventQueueThread : public CPortingThread
{
public:
    static constexpr std::uint64_t kIdleWaitMicroseconds = 1'000'000;

    explicit CEventQueueThread(CEventQueue& queue);
    ~CEventQueueThread() override;

    // Sets the tick interval (0 = no ticks); a non-zero one restarts the tick clock.
    void SetInterval(std::uint64_t microseconds);
    std::uint64_t GetInterval() const { return m_interval.load(); }

    // One count per posted event; a wake-up adds one more.
    CPortingSemaphore& GetSemaphore() { return m_semaphore; }

protected:
    int Run() override;

private:
    void WaitForEventOrTick(std::uint64_t interval);
    void PostTick(std::uint64_t now, bool releaseSemaphore);

    CPortingSemaphore m_semaphore{0};
    CEventQueue& m_queue;
    std::atomic<std::uint64_t> m_interval{0};
    std::atomic<std::uint64_t> m_lastTick{0};
};
