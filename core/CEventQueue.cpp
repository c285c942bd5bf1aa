/*
 * Holds pending events under one lock and delivers each to its class's receiver list under a
 * second lock. DispatchEvent pops one event while holding the events lock and hands it to
 * DeliverEvent after releasing it. Registration keeps each receiver's own record in step through
 * NoteAdded and NoteRemoved. A removal during a delivery only nulls the entry and sets a flag, and
 * CompactIfIdle erases the nulls once no delivery is running.
 */
#include "core/CEventQueue.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/CEventQueueList.h"
#include "core/CEventReceiver.h"

namespace {

bool IsClass(int eventClass)
{
    return eventClass >= 0 && eventClass < kEventClassCount;
}

void LogReceiverException(int eventClass, const char* what)
{
    std::fprintf(stderr, "Event receiver failed on an event of class %d: %s\n", eventClass, what);
}

} // namespace

CEventQueue::CEventQueue(std::uint32_t queueId) : m_id(queueId)
{
    GetEventQueueList().AddQueue(this);
}

CEventQueue::~CEventQueue()
{
    // Leaves the list first, so no broadcast posts into a queue being torn down; each receiver
    // then drops its record of this queue, so its own UnregisterAll will not call back into it.
    GetEventQueueList().RemoveQueue(this);
    {
        CPortingLocker lock(m_eventsLock);
        m_pending.clear();
    }
    CPortingLocker lock(m_receiversLock);
    for (auto& list : m_receivers) {
        for (CEventReceiver* receiver : list)
            if (receiver)
                receiver->ForgetQueue(this);
        list.clear();
    }
}

void CEventQueue::PostEvent(const CRefHandle<CEvent>& event)
{
    AppendEvent(event);
}

bool CEventQueue::AppendEvent(const CRefHandle<CEvent>& event)
{
    if (!event)
        return false;
    CPortingLocker lock(m_eventsLock);
    m_pending.push_back(event);
    // A size of 1 after the push means the queue was empty before, so the caller knows the
    // deliverer may need waking.
    return m_pending.size() == 1;
}

bool CEventQueue::DispatchEvent()
{
    CRefHandle<CEvent> event;
    {
        CPortingLocker lock(m_eventsLock);
        if (m_pending.empty())
            return false;
        // The events lock is released before delivery, so producers are not held up while
        // receivers run.
        event = std::move(m_pending.front());
        m_pending.pop_front();
    }
    DeliverEvent(event);
    return true;
}

bool CEventQueue::DispatchPendingEvents()
{
    // Bounded by the count taken first: with 3 pending and 2 posted meanwhile, 3 are dispatched
    // and true is returned.
    for (std::size_t count = GetPendingCount(); count > 0 && DispatchEvent(); --count) {
    }
    return GetPendingCount() > 0;
}

bool CEventQueue::DispatchAllEvents()
{
    bool any = false;
    while (DispatchEvent())
        any = true;
    return any;
}

void CEventQueue::DeliverEvent(const CRefHandle<CEvent>& event)
{
    if (!event || !IsClass(event->GetClass()))
        return;
    const int eventClass = event->GetClass();
    CPortingLocker lock(m_receiversLock);
    auto& list = m_receivers[static_cast<std::size_t>(eventClass)];
    // The depth counts nested deliveries (a receiver may dispatch again under the recursive lock);
    // while it is above zero, removals only null their entries.
    ++m_deliveryDepth;
    // Receivers added during this delivery see the next event, not this one.
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        CEventReceiver* receiver = list[i];
        if (!receiver)
            continue;
        try {
            receiver->OnEvent(event);
        } catch (const std::exception& error) {
            LogReceiverException(eventClass, error.what());
        } catch (...) {
            LogReceiverException(eventClass, "unknown exception");
        }
    }
    --m_deliveryDepth;
    CompactIfIdle();
}

void CEventQueue::CompactIfIdle()
{
    if (m_deliveryDepth > 0 || !m_hasRemovedEntries)
        return;
    for (auto& list : m_receivers)
        std::erase(list, nullptr);
    m_hasRemovedEntries = false;
}

int CEventQueue::AddReceiver(CEventReceiver* receiver, int eventClass)
{
    if (!receiver)
        return kStatusFailed;
    if (eventClass == kEventClassAll) {
        int result = kStatusOk;
        // Each class is tried even after one fails; any failure makes the combined result
        // kStatusAbsent.
        for (int each = 0; each < kEventClassCount; ++each)
            if (AddReceiverToClass(receiver, each) != kStatusOk)
                result = kStatusAbsent;
        return result;
    }
    return AddReceiverToClass(receiver, eventClass);
}

int CEventQueue::AddReceiverToClass(CEventReceiver* receiver, int eventClass)
{
    if (!receiver || !IsClass(eventClass))
        return kStatusFailed;
    CPortingLocker lock(m_receiversLock);
    auto& list = m_receivers[static_cast<std::size_t>(eventClass)];
    // A duplicate is refused, so a receiver appears at most once per class list and gets each
    // event once.
    if (std::find(list.begin(), list.end(), receiver) != list.end())
        return kStatusAbsent;
    list.push_back(receiver);
    receiver->NoteAdded(this, eventClass);
    return kStatusOk;
}

int CEventQueue::RemoveReceiver(CEventReceiver* receiver, int eventClass)
{
    if (!receiver)
        return kStatusFailed;
    if (eventClass == kEventClassAll) {
        int result = kStatusOk;
        for (int each = 0; each < kEventClassCount; ++each)
            if (RemoveReceiverFromClass(receiver, each) != kStatusOk)
                result = kStatusAbsent;
        return result;
    }
    return RemoveReceiverFromClass(receiver, eventClass);
}

int CEventQueue::RemoveReceiverFromClass(CEventReceiver* receiver, int eventClass)
{
    if (!receiver || !IsClass(eventClass))
        return kStatusFailed;
    CPortingLocker lock(m_receiversLock);
    auto& list = m_receivers[static_cast<std::size_t>(eventClass)];
    const auto it = std::find(list.begin(), list.end(), receiver);
    if (it == list.end())
        return kStatusAbsent;
    // Erasing mid-delivery would shift later entries under the delivery's index; nulling keeps
    // positions, and DeliverEvent skips the null.
    if (m_deliveryDepth > 0) {
        *it = nullptr;
        m_hasRemovedEntries = true;
    } else {
        list.erase(it);
    }
    receiver->NoteRemoved(this, eventClass);
    return kStatusOk;
}

std::size_t CEventQueue::GetPendingCount() const
{
    CPortingLocker lock(m_eventsLock);
    return m_pending.size();
}
