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

    // Inline: every packet of a card transfer takes a few of these, most of
    // them again inside a locked section.
    bool Lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_holder.load(std::memory_order_relaxed) == self) {
            ++m_depth;
        } else {
            m_mutex.lock();
            m_holder.store(self, std::memory_order_relaxed);
            m_depth = 1;
        }
        m_owner.store(self, std::memory_order_relaxed);
        return true;
    }
    // Clears the owner record on every unlock, also the inner one of a nested pair.
    int Unlock()
    {
        m_owner.store(std::thread::id{}, std::memory_order_relaxed);
        if (--m_depth == 0) {
            m_holder.store(std::thread::id{}, std::memory_order_relaxed);
            m_mutex.unlock();
        }
        return 0;
    }
    bool IsLockedByCurrentThread() const;

private:
    // A plain mutex with the depth kept here, so that taking the lock again
    // costs no atomic operation. Only the thread holding the mutex writes
    // m_holder (and m_depth); any other thread reading m_holder never finds
    // its own id there.
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_holder{};
    int m_depth = 0;
    // The owner record: set by every Lock, cleared by every Unlock.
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
