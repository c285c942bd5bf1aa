#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/CEventQueue.h"
#include "core/CEventQueueThread.h"

// An event queue with its own "Event Queue Thread", which delivers the events
// and, once a rate is set, makes tick events (class 2, parameter 300).
class CBlockingEventQueue : public CEventQueue
{
public:
    static constexpr int kMaximumTickRate = 100;

    // Starts the thread at once; no ticks until a rate is set.
    explicit CBlockingEventQueue(std::uint32_t queueId);
    // Leaves the queue list, stops, wakes and joins the thread.
    ~CBlockingEventQueue() override;

    // The same as the destructor, for an owner that must end the deliveries
    // before the queue itself goes (the program at quit, before the MIDI
    // manager that the receivers send through). Events posted afterwards stay
    // pending; calling it again does nothing.
    void StopThread();

    // Appends the event and wakes the thread, unless events were pending
    // already (the thread then delivers this one in the same turn).
    void PostEvent(const CRefHandle<CEvent>& event) override;

    // Ticks per second: 0 stops the ticks; above 100 (or negative) is 100.
    void SetTimerRate(int ticksPerSecond);
    void StopTimer();
    int GetTimerRate() const { return m_tickRate.load(); }
    std::uint64_t GetTickInterval() const { return m_thread->GetInterval(); }
    // The posts that woke the thread, so far.
    std::uint64_t GetWakeCount() const { return m_wakes.load(); }

private:
    std::atomic<int> m_tickRate{0};
    std::atomic<bool> m_stopped{false};
    std::atomic<std::uint64_t> m_wakes{0};
    std::unique_ptr<CEventQueueThread> m_thread;
};
