#include "core/CEventQueueList.h"

#include <algorithm>

#include "core/CEventQueue.h"

CEventQueueList& GetEventQueueList()
{
    // Never destroyed, so queues and producers that outlive main's return still find it.
    static auto* list = new CEventQueueList;
    return *list;
}

void CEventQueueList::AddQueue(CEventQueue* queue)
{
    CPortingLocker lock(m_lock);
    m_queues.push_back(queue);
}

void CEventQueueList::RemoveQueue(CEventQueue* queue)
{
    CPortingLocker lock(m_lock);
    const auto it = std::find(m_queues.begin(), m_queues.end(), queue);
    if (it != m_queues.end())
        m_queues.erase(it);
}

void CEventQueueList::BroadcastEvent(const CRefHandle<CEvent>& event)
{
    // Posting takes only each queue's events lock, which never waits on this one.
    CPortingLocker lock(m_lock);
    for (CEventQueue* queue : m_queues)
        queue->PostEvent(event);
}

CEventQueue* CEventQueueList::FindQueue(std::uint32_t queueId)
{
    CPortingLocker lock(m_lock);
    const auto it = std::find_if(m_queues.begin(), m_queues.end(),
                                 [queueId](const CEventQueue* queue) { return queue->GetId() == queueId; });
    return it == m_queues.end() ? nullptr : *it;
}

// The list lock is not held while the queue registers: OnEvent, which runs
// under the queue's receivers lock, may itself register through this list.
int CEventQueueList::RegisterReceiver(std::uint32_t queueId, CEventReceiver* receiver, int eventClass)
{
    CEventQueue* queue = FindQueue(queueId);
    return queue ? queue->AddReceiver(receiver, eventClass) : kStatusAbsent;
}

int CEventQueueList::UnregisterReceiver(std::uint32_t queueId, CEventReceiver* receiver, int eventClass)
{
    CEventQueue* queue = FindQueue(queueId);
    return queue ? queue->RemoveReceiver(receiver, eventClass) : kStatusAbsent;
}
