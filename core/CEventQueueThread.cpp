#include "core/CEventQueueThread.h"

#include "core/CEventQueue.h"
#include "core/PortingTime.h"

CEventQueueThread::CEventQueueThread(CEventQueue& queue)
    : CPortingThread(2, "Event Queue Thread"), m_queue(queue)
{
}

CEventQueueThread::~CEventQueueThread()
{
    // The owning queue stops and joins the thread before it goes; this covers
    // an owner that did not.
    if (!IsCurrentThread()) {
        RequestStop();
        m_semaphore.Release(1);
        Join();
    }
}

void CEventQueueThread::SetInterval(std::uint64_t microseconds)
{
    if (microseconds != 0)
        m_lastTick.store(GetMicroseconds());
    m_interval.store(microseconds);
}

int CEventQueueThread::Run()
{
    bool eventsLeft = false;
    while (true) {
        const std::uint64_t interval = m_interval.load();
        if (eventsLeft)
            PostTickIfDue(); // posts into a busy queue woke no one: no wait
        else if (interval == 0)
            m_semaphore.AcquireWithTimeout(kIdleWaitMicroseconds, 1);
        else
            WaitForEventOrTick(interval);
        if (IsStopRequested())
            return 0;
        eventsLeft = m_queue.DispatchPendingEvents();
    }
}

// Ticks keep their phase: the wait ends when the next tick is due, however long
// the last delivery took, and a tick is still made while events keep arriving
// faster than the interval.
void CEventQueueThread::WaitForEventOrTick(std::uint64_t interval)
{
    // The deadline comes from the last tick itself, not from a fresh reading of
    // the clock: time that passes before the wait begins must not push the tick
    // a whole interval later (with a fake clock it would never come).
    m_semaphore.AcquireUntil(m_lastTick.load() + interval);
    PostTickIfDue();
}

void CEventQueueThread::PostTickIfDue()
{
    // The rate may have changed during a wait; 0 stops the ticks at once.
    const std::uint64_t interval = m_interval.load();
    const std::uint64_t now = GetMicroseconds();
    if (interval == 0 || now - m_lastTick.load() < interval)
        return;
    m_lastTick.store(now);
    // Delivered in this turn with the events pending: it needs no count.
    m_queue.CEventQueue::PostEvent(MakeEvent(kEventClassTick, 0, CEventParameter::Of(kEventParmTickTime, now)));
}
