#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/CEvent.h"
#include "core/CPortingLock.h"

class CEventReceiver;

// Pending events in order, and one receiver list per event class. Posting takes
// only the events lock; delivery runs every receiver under the receivers lock,
// which is recursive so that OnEvent may register and unregister receivers.
class CEventQueue
{
public:
    // Adds itself to the process-wide queue list.
    explicit CEventQueue(std::uint32_t queueId);
    virtual ~CEventQueue();

    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    std::uint32_t GetId() const noexcept { return m_id; }

    // Appends a reference to the event to the pending events.
    virtual void PostEvent(const CRefHandle<CEvent>& event);
    // The same, telling whether the event is the only one pending: only then
    // may the queue's deliverer be idle.
    bool AppendEvent(const CRefHandle<CEvent>& event);
    // Delivers the oldest pending event; false when nothing was pending.
    bool DispatchEvent();
    // Dispatches until nothing is pending; true when anything was dispatched.
    bool DispatchAllEvents();
    // Dispatches the events pending now, not those posted meanwhile (so that a
    // steady stream cannot hold its deliverer for ever); true when events are
    // pending afterwards.
    bool DispatchPendingEvents();
    // Calls OnEvent of every receiver of the event's class, in registration
    // order. A receiver that throws is logged and the others still run.
    void DeliverEvent(const CRefHandle<CEvent>& event);

    // Class 0..3, or 4 for all. 0; -1 when already in a list (for class 4: in
    // any of them; it is still added to the others); -2 for another class.
    int AddReceiver(CEventReceiver* receiver, int eventClass);
    int AddReceiverToClass(CEventReceiver* receiver, int eventClass);
    // 0; -1 when missing from a list (class 4: any of them); -2 for another class.
    // Removal from one class leaves the receiver's other classes as they are.
    int RemoveReceiver(CEventReceiver* receiver, int eventClass);
    int RemoveReceiverFromClass(CEventReceiver* receiver, int eventClass);

    std::size_t GetPendingCount() const;

private:
    void CompactIfIdle();

    const std::uint32_t m_id;
    mutable CPortingLock m_eventsLock;
    CPortingLock m_receiversLock;
    std::deque<CRefHandle<CEvent>> m_pending;
    // Entries removed while a delivery runs become null and are erased after it,
    // so the delivery's position in the list stays valid.
    std::array<std::vector<CEventReceiver*>, kEventClassCount> m_receivers;
    int m_deliveryDepth = 0;
    bool m_hasRemovedEntries = false;
};
