#pragma once

#include <atomic>
#include <mutex>
#include <thread>

// A recursive lock that remembers its owner. Parameters take their own lock
// again inside locked sections, so the same thread must be able to re-enter.
class CPortingLock
{
public:
    // Both arguments are ignored; they name the lock for the reader only.
    explicit CPortingLock(int kind = 0, const char* name = nullptr);
    ~CPortingLock() = default;

    CPortingLock(const CPortingLock&) = delete;
    CPortingLock& operator=(const CPortingLock&) = delete;

    bool Lock();
    // Clears the owner record on every unlock, also the inner one of a nested pair.
    int Unlock();
    bool IsLockedByCurrentThread() const;

private:
    std::recursive_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
};

// Scoped Lock/Unlock pair.
class CPortingLocker
{
public:
    explicit CPortingLocker(CPortingLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CPortingLocker() { m_lock.Unlock(); }
    CPortingLocker(const CPortingLocker&) = delete;
    CPortingLocker& operator=(const CPortingLocker&) = delete;

private:
    CPortingLock& m_lock;
};
