#include "core/CPortingLock.h"

CPortingLock::CPortingLock(int, const char*) {}

bool CPortingLock::Lock()
{
    m_mutex.lock();
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

int CPortingLock::Unlock()
{
    m_owner.store(std::thread::id{}, std::memory_order_relaxed);
    m_mutex.unlock();
    return 0;
}

bool CPortingLock::IsLockedByCurrentThread() const
{
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
