#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A counting semaphore on a mutex and a condition variable. Timed waits run on
// the replaceable microsecond clock, so tests end them by advancing fake time.
class CPortingSemaphore
{
public:
    static constexpr std::int64_t kMaximumCount = 0x7FFFFFFF;
    static constexpr std::uint64_t kInfinite = ~std::uint64_t{0};

    // The name is only for the reader.
    explicit CPortingSemaphore(int initialCount = 0, const char* name = nullptr);
    ~CPortingSemaphore() = default;

    CPortingSemaphore(const CPortingSemaphore&) = delete;
    CPortingSemaphore& operator=(const CPortingSemaphore&) = delete;

    // Takes `count` units, waiting up to the time-out for each. The time-out
    // counts in whole milliseconds (truncated), so one under 1000 us only polls.
    // 0 when every unit was taken; -3 on a time-out, -4 when the time-out was 0.
    // Units taken before a failure stay taken.
    int AcquireWithTimeout(std::uint64_t timeoutMicroseconds, int count = 1);
    // Takes one unit, waiting until the clock reaches `deadlineMicroseconds`
    // (GetMicroseconds time). 0, or -3 when the deadline passed first. A caller
    // that derives its deadline from one clock reading keeps it, however late
    // the wait begins.
    int AcquireUntil(std::uint64_t deadlineMicroseconds);
    // Takes `count` units, waiting as long as it takes. 0.
    int Acquire(int count = 1);
    // Adds `count` units and wakes waiters. 0, or -2 when the count would pass
    // the maximum or is negative (nothing is added then).
    int Release(int count = 1);

    // The number of units free at this moment.
    std::int64_t GetCount() const;

private:
    bool TakeOne(std::unique_lock<std::mutex>& lock, std::uint64_t waitMicroseconds);
    bool TakeOneBy(std::unique_lock<std::mutex>& lock, std::uint64_t deadline);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::int64_t m_count;
};
