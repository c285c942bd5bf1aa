/*
 * Records events delivered to a receiver so tests can check and wait for them. The event-queue
 * thread calls OnEvent, which runs the optional action, then appends the event under the mutex and
 * wakes waiters. Test threads read copies of the list or block in the wait methods until enough
 * events arrived or kSafetyLimit passed. Two free helpers build events numbered through the
 * MIDI-kind parameter and read that number back.
 */
#include "tests/support/RecordingReceiver.h"

#include "core/CEventQueueList.h"

RecordingReceiver::~RecordingReceiver()
{
    // Before the members go: a delivery in progress finishes first.
    UnregisterAll();
}

int RecordingReceiver::RegisterWith(std::uint32_t queueId, int eventClass)
{
    return GetEventQueueList().RegisterReceiver(queueId, this, eventClass);
}

void RecordingReceiver::OnEvent(const CRefHandle<CEvent>& event)
{
    // The action is copied under the lock and run outside it, so an action may call SetAction or
    // the readers without deadlocking on the non-recursive m_mutex.
    std::function<void(const CRefHandle<CEvent>&)> action;
    {
        std::lock_guard lock(m_mutex);
        action = m_action;
    }
    // Counted only once the action has run: a case that has waited for its
    // events may let go of whatever its action uses.
    if (action)
        action(event);
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    // Notified after unlocking; each waiter re-checks its own predicate.
    m_arrived.notify_all();
}

void RecordingReceiver::SetAction(std::function<void(const CRefHandle<CEvent>&)> action)
{
    std::lock_guard lock(m_mutex);
    m_action = std::move(action);
}

std::vector<CRefHandle<CEvent>> RecordingReceiver::Events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::size_t RecordingReceiver::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

std::size_t RecordingReceiver::CountOfClass(int eventClass) const
{
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& event : m_events)
        if (event->GetClass() == eventClass)
            ++count;
    return count;
}

// Works on the copy from Events(), so no lock is held while parameters are read. A tick whose time
// cannot be read (non-zero result) is skipped.
std::vector<std::uint64_t> RecordingReceiver::TickTimes() const
{
    std::vector<std::uint64_t> times;
    for (const auto& event : Events()) {
        std::uint64_t time = 0;
        if (event->GetClass() == kEventClassTick && GetInt64Parameter(kEventParmTickTime, *event, time) == 0)
            times.push_back(time);
    }
    return times;
}

bool RecordingReceiver::WaitForCount(std::size_t count) const
{
    std::unique_lock lock(m_mutex);
    // With a predicate, wait_for returns its last value: false only when kSafetyLimit passed with
    // fewer than `count` events.
    return m_arrived.wait_for(lock, kSafetyLimit, [&] { return m_events.size() >= count; });
}

bool RecordingReceiver::WaitForClassCount(int eventClass, std::size_t count) const
{
    std::unique_lock lock(m_mutex);
    // Recounts the class on every wake-up.
    return m_arrived.wait_for(lock, kSafetyLimit, [&] {
        std::size_t seen = 0;
        for (const auto& event : m_events)
            if (event->GetClass() == eventClass)
                ++seen;
        return seen >= count;
    });
}

CRefHandle<CEvent> MakeNumberedEvent(int number, int eventClass)
{
    return MakeEvent(eventClass, 0, CEventParameter::Of(kEventParmMidiKind, number));
}

int EventNumber(const CRefHandle<CEvent>& event)
{
    int number = -1;
    // -1 both for a null handle and for an event without the parameter, so an event numbered -1
    // cannot be told apart from these.
    return event && GetIntParameter(kEventParmMidiKind, *event, number) == 0 ? number : -1;
}
