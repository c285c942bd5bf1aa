#include "core/CBlockingEventQueue.h"

#include "core/CEventQueueList.h"

CBlockingEventQueue::CBlockingEventQueue(std::uint32_t queueId)
    : CEventQueue(queueId), m_thread(std::make_unique<CEventQueueThread>(*this))
{
    m_thread->Start();
}

CBlockingEventQueue::~CBlockingEventQueue()
{
    StopThread();
    m_thread.reset();
}

void CBlockingEventQueue::StopThread()
{
    if (m_stopped.exchange(true))
        return;
    // Out of the list first, so that no broadcast posts to a queue whose thread is gone.
    GetEventQueueList().RemoveQueue(this);
    m_thread->RequestStop();
    m_thread->GetSemaphore().Release(1);
    m_thread->Join();
}

void CBlockingEventQueue::PostEvent(const CRefHandle<CEvent>& event)
{
    // While the thread is delivering, what it has not reached yet keeps it
    // going: only the first pending event needs to wake it.
    if (AppendEvent(event)) {
        m_wakes.fetch_add(1, std::memory_order_relaxed);
        m_thread->GetSemaphore().Release(1);
    }
}

void CBlockingEventQueue::SetTimerRate(int ticksPerSecond)
{
    if (ticksPerSecond == 0) {
        StopTimer();
        return;
    }
    const unsigned rate = static_cast<unsigned>(ticksPerSecond) > kMaximumTickRate
                              ? kMaximumTickRate
                              : static_cast<unsigned>(ticksPerSecond);
    const auto interval = static_cast<std::uint64_t>(1.0 / rate * 1'000'000 + 0.5);
    m_thread->SetInterval(interval);
    m_tickRate.store(static_cast<int>(rate));
    // Wake the thread from a wait without ticks so the first tick is not late.
    // The extra count only makes one turn that finds nothing to deliver.
    m_thread->GetSemaphore().Release(1);
}

void CBlockingEventQueue::StopTimer()
{
    m_thread->SetInterval(0);
    m_tickRate.store(0);
}
