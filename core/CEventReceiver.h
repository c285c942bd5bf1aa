#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "core/CEvent.h"

class CEventQueue;

// Base of everything that receives events. A receiver remembers each queue and
// class it is registered for, and its destructor removes it from all of them.
//
// A receiver that can be called on the event-queue thread while another thread
// destroys it must unregister in its own destructor (UnregisterAll), so that no
// delivery reaches a half-destroyed object; unregistering waits for a delivery
// in progress.
class CEventReceiver
{
public:
    CEventReceiver() = default;
    virtual ~CEventReceiver();

    CEventReceiver(const CEventReceiver&) = delete;
    CEventReceiver& operator=(const CEventReceiver&) = delete;

    // Called on the queue's event-queue thread, one event at a time. It may
    // post events and register or unregister receivers, itself included.
    virtual void OnEvent(const CRefHandle<CEvent>& event) = 0;

    // The queue it is registered with (the first, if several), or null.
    CEventQueue* GetQueue() const;
    // Whether it is registered with `queue` for class 0..3.
    bool IsRegistered(const CEventQueue* queue, int eventClass) const;
    // Removes it from every class of every queue it is registered with.
    void UnregisterAll();

private:
    friend class CEventQueue;
    // Kept by the queue, under its receivers lock.
    void NoteAdded(CEventQueue* queue, int eventClass);
    void NoteRemoved(CEventQueue* queue, int eventClass);
    void ForgetQueue(CEventQueue* queue);

    mutable std::mutex m_mutex;
    // Each queue with the bit set of its classes.
    std::vector<std::pair<CEventQueue*, unsigned>> m_registrations;
};
