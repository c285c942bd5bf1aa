/*
 * Reports whether the calling thread holds the owner record.
 */
#include "core/CPortingLock.h"

CPortingLock::CPortingLock(int, const char*) {}

bool CPortingLock::IsLockedByCurrentThread() const
{
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
