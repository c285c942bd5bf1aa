#pragma once

#include <cstdint>
#include <vector>

#include "core/CEvent.h"
#include "core/CPortingLock.h"

class CEventQueue;
class CEventReceiver;

// The process-wide list of queues: producers broadcast through it, receivers
// register with a queue by its id.
class CEventQueueList
{
public:
    void AddQueue(CEventQueue* queue);
    // Removes the first entry equal to the queue. When it returns, no broadcast
    // is posting to that queue any more.
    void RemoveQueue(CEventQueue* queue);

    // Posts the event to every queue, in list order.
    void BroadcastEvent(const CRefHandle<CEvent>& event);

    // The first queue with the id: its AddReceiver / RemoveReceiver result; -1
    // when no queue has the id.
    int RegisterReceiver(std::uint32_t queueId, CEventReceiver* receiver, int eventClass);
    int UnregisterReceiver(std::uint32_t queueId, CEventReceiver* receiver, int eventClass);

    // The first queue with the id, or null.
    CEventQueue* FindQueue(std::uint32_t queueId);

private:
    CPortingLock m_lock;
    std::vector<CEventQueue*> m_queues;
};

// Created on first use; it stays alive until the process ends.
CEventQueueList& GetEventQueueList();
