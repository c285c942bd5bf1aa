/*
 * Tracks, per queue, a bit set of the event classes the receiver is registered for, updated by the
 * queue through NoteAdded, NoteRemoved and ForgetQueue while it holds its receivers lock.
 * UnregisterAll copies the queues out under the receiver's mutex, then asks each queue to remove
 * it from all classes, which calls back into NoteRemoved.
 */
#include "core/CEventReceiver.h"

#include <algorithm>

#include "core/CEventQueue.h"

CEventReceiver::~CEventReceiver()
{
    UnregisterAll();
}

CEventQueue* CEventReceiver::GetQueue() const
{
    std::lock_guard lock(m_mutex);
    return m_registrations.empty() ? nullptr : m_registrations.front().first;
}

bool CEventReceiver::IsRegistered(const CEventQueue* queue, int eventClass) const
{
    if (eventClass < 0 || eventClass >= kEventClassCount)
        return false;
    std::lock_guard lock(m_mutex);
    for (const auto& [registered, classes] : m_registrations)
        if (registered == queue)
            return (classes & (1u << eventClass)) != 0;
    return false;
}

void CEventReceiver::UnregisterAll()
{
    std::vector<CEventQueue*> queues;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& registration : m_registrations)
            queues.push_back(registration.first);
    }
    // Without our own lock: the queue takes its receivers lock, then ours.
    for (CEventQueue* queue : queues)
        queue->RemoveReceiver(this, kEventClassAll);
}

void CEventReceiver::NoteAdded(CEventQueue* queue, int eventClass)
{
    std::lock_guard lock(m_mutex);
    for (auto& [registered, classes] : m_registrations) {
        if (registered == queue) {
            classes |= 1u << eventClass;
            return;
        }
    }
    m_registrations.emplace_back(queue, 1u << eventClass);
}

void CEventReceiver::NoteRemoved(CEventQueue* queue, int eventClass)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_registrations.begin(); it != m_registrations.end(); ++it) {
        if (it->first == queue) {
            it->second &= ~(1u << eventClass);
            // An entry with no classes left is dropped, so GetQueue reports only queues with a
            // class still set.
            if (it->second == 0)
                m_registrations.erase(it);
            return;
        }
    }
}

void CEventReceiver::ForgetQueue(CEventQueue* queue)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations, [queue](const auto& registration) { return registration.first == queue; });
}
