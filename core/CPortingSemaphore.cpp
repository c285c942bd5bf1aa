/*
 * Counts units under one mutex and waits on a condition variable for them. The timed paths turn a
 * time-out into an absolute deadline on GetMicroseconds time and then wait in slices, rereading
 * that clock after each, so a change to the clock is noticed within one slice. Release adds units
 * and wakes waiters after leaving the lock.
 */
#include "core/CPortingSemaphore.h"

#include <cerrno>
#include <chrono>

#include "core/PortingStatus.h"
#include "core/PortingTime.h"

CPortingSemaphore::CPortingSemaphore(int initialCount, const char*)
    : m_count(initialCount < 0 ? 0 : initialCount)
{
}

int CPortingSemaphore::AcquireWithTimeout(std::uint64_t timeoutMicroseconds, int count)
{
    // The time-out is truncated to whole milliseconds, e.g. 1500 us waits 1000 us and 999 us waits
    // 0. The infinite value is kept as it is, because truncating it would turn it into a finite
    // wait.
    const std::uint64_t wait =
        timeoutMicroseconds == kInfinite ? kInfinite : timeoutMicroseconds / 1000 * 1000;
    std::unique_lock lock(m_mutex);
    for (int unit = 0; unit < count; ++unit) {
        // Each unit gets its own full wait, so taking three units can take up to three time-outs.
        if (!TakeOne(lock, wait))
            return timeoutMicroseconds == 0 ? kStatusWouldBlock : kStatusTimedOut;
    }
    return kStatusOk;
}

int CPortingSemaphore::Acquire(int count)
{
    std::unique_lock lock(m_mutex);
    for (int unit = 0; unit < count; ++unit) {
        m_wake.wait(lock, [this] { return m_count > 0; });
        --m_count;
    }
    return kStatusOk;
}

bool CPortingSemaphore::TakeOne(std::unique_lock<std::mutex>& lock, std::uint64_t waitMicroseconds)
{
    const std::uint64_t start = GetMicroseconds();
    // The sum is clamped at kInfinite rather than wrapping to a small deadline that would already
    // be past.
    const std::uint64_t deadline =
        waitMicroseconds > kInfinite - start ? kInfinite : start + waitMicroseconds;
    return TakeOneBy(lock, deadline);
}

int CPortingSemaphore::AcquireUntil(std::uint64_t deadlineMicroseconds)
{
    std::unique_lock lock(m_mutex);
    return TakeOneBy(lock, deadlineMicroseconds) ? kStatusOk : kStatusTimedOut;
}

bool CPortingSemaphore::TakeOneBy(std::unique_lock<std::mutex>& lock, std::uint64_t deadline)
{
    // A wakeup without a free unit, or a slice running out, loops back and checks the deadline
    // again.
    while (m_count == 0) {
        const std::uint64_t now = GetMicroseconds();
        if (now >= deadline)
            return false;
        const auto slice = std::chrono::microseconds(TimedWaitSliceMicroseconds(deadline - now));
        m_wake.wait_for(lock, slice);
    }
    --m_count;
    return true;
}

int CPortingSemaphore::Release(int count)
{
    {
        std::lock_guard lock(m_mutex);
        if (count < 0 || m_count + count > kMaximumCount) {
            ReportSystemError("ReleaseSemaphore error", EOVERFLOW, "CPortingOS");
            return kStatusFailed;
        }
        m_count += count;
    }
    // One unit can satisfy only one waiter; a larger count may satisfy several, and those waiting
    // for several units each need to recheck.
    if (count == 1)
        m_wake.notify_one();
    else
        m_wake.notify_all();
    return kStatusOk;
}

std::int64_t CPortingSemaphore::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}
