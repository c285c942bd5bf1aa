#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/CEvent.h"
#include "core/CEventReceiver.h"

// A receiver that keeps every event it is given, in order, and lets a test wait
// until a number of them has arrived on the event-queue thread. The wait has a
// generous real-time limit only as a safety net; it never waits for a time-out.
class RecordingReceiver : public CEventReceiver
{
public:
    static constexpr std::chrono::seconds kSafetyLimit{20};

    RecordingReceiver() = default;
    ~RecordingReceiver() override;

    // Registers with the queue of this id through the queue list; the result of
    // the registration.
    int RegisterWith(std::uint32_t queueId, int eventClass);

    void OnEvent(const CRefHandle<CEvent>& event) override;

    // Runs on the event-queue thread before the event is recorded, so a wait
    // for the event returns only once its action is done with what it uses.
    void SetAction(std::function<void(const CRefHandle<CEvent>&)> action);

    std::vector<CRefHandle<CEvent>> Events() const;
    std::size_t Count() const;
    std::size_t CountOfClass(int eventClass) const;
    // The parameter-300 times of the ticks received, in order.
    std::vector<std::uint64_t> TickTimes() const;

    // True once at least `count` events (of any class, or of one class) arrived.
    bool WaitForCount(std::size_t count) const;
    bool WaitForClassCount(int eventClass, std::size_t count) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<CRefHandle<CEvent>> m_events;
    std::function<void(const CRefHandle<CEvent>&)> m_action;
};

// A plain int event of class 3 with parameter 400, for tests that only care
// about order and delivery.
CRefHandle<CEvent> MakeNumberedEvent(int number, int eventClass = kEventClassMidi);
// Parameter 400 of the event, or -1.
int EventNumber(const CRefHandle<CEvent>& event);
