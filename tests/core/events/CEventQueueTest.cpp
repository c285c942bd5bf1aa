/*
 * Tests for the single-threaded CEventQueue and the global queue list. Posting only stores an
 * event. The test pumps the queue with DispatchEvent or DispatchAllEvents, and each event then
 * goes, in posting order, to the receivers registered for its class. The cases cover registration
 * results and class bounds, receivers that unregister, register or destroy others from inside
 * OnEvent, exceptions thrown by OnEvent, and how destroying a receiver or a queue breaks the link
 * on the other side. Constructing a queue with an id makes it findable through GetEventQueueList,
 * which is how RegisterWith and BroadcastEvent reach it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/CEventQueue.h"
#include "core/CEventQueueList.h"
#include "core/CEventReceiver.h"
#include "tests/support/RecordingReceiver.h"

namespace {

// The fixture queue is found by this id; tests that build extra queues give each one a different
// id so that FindQueue tells them apart.
constexpr std::uint32_t kQueueId = 0x51000001;

// A receiver whose OnEvent runs a test's code.
class ActionReceiver : public CEventReceiver
{
public:
    // May be empty; OnEvent then only counts the call.
    std::function<void(const CRefHandle<CEvent>&)> action;
    // Raised before the action runs, so a call whose action throws or unregisters the receiver
    // still counts.
    int calls = 0;

    void OnEvent(const CRefHandle<CEvent>& event) override
    {
        ++calls;
        if (action)
            action(event);
    }
};

// Plain queues are pumped on the test thread, one event at a time.
class CEventQueueTest : public testing::Test
{
protected:
    // Built fresh for each test, so every test starts with no pending events and no receivers;
    // destroying it at the end removes it from the global list.
    CEventQueue queue{kQueueId};

    // Posts and then pumps every pending event on the test thread, so all receivers have seen the
    // event by the time this returns.
    void Deliver(int number, int eventClass = kEventClassMidi)
    {
        queue.PostEvent(MakeNumberedEvent(number, eventClass));
        queue.DispatchAllEvents();
    }
};

} // namespace

TEST_F(CEventQueueTest, DeliversInPostingOrderToTheReceiversOfTheClass)
{
    RecordingReceiver midi;
    RecordingReceiver ticks;
    ASSERT_EQ(midi.RegisterWith(kQueueId, kEventClassMidi), 0);
    ASSERT_EQ(ticks.RegisterWith(kQueueId, kEventClassTick), 0);
    for (int i = 0; i < 5; ++i)
        queue.PostEvent(MakeNumberedEvent(i));
    queue.PostEvent(MakeNumberedEvent(99, kEventClassTick));
    // Posting alone delivers nothing: all six events are still waiting.
    EXPECT_EQ(queue.GetPendingCount(), 6u);
    // Handles exactly one event and returns true because one was pending; once the queue is empty,
    // the later call returns false.
    EXPECT_TRUE(queue.DispatchEvent());
    EXPECT_EQ(midi.Count(), 1u);
    EXPECT_TRUE(queue.DispatchAllEvents());
    EXPECT_FALSE(queue.DispatchEvent());
    const auto events = midi.Events();
    ASSERT_EQ(events.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(EventNumber(events[static_cast<std::size_t>(i)]), i);
    // The tick event reached only the receiver registered for ticks, never the midi one.
    ASSERT_EQ(ticks.Count(), 1u);
    EXPECT_EQ(EventNumber(ticks.Events()[0]), 99);
}

TEST_F(CEventQueueTest, RegistrationResults)
{
    RecordingReceiver receiver;
    // An id with no queue behind it gives -1, and the receiver stays unlinked.
    EXPECT_EQ(receiver.RegisterWith(0xDEAD0000, kEventClassMidi), -1);
    EXPECT_EQ(receiver.GetQueue(), nullptr);

    EXPECT_EQ(receiver.RegisterWith(kQueueId, kEventClassMidi), 0);
    // A duplicate registration for the same class is refused and adds no second entry, so the
    // event below arrives only once.
    EXPECT_EQ(receiver.RegisterWith(kQueueId, kEventClassMidi), -1);
    Deliver(1);
    EXPECT_EQ(receiver.Count(), 1u); // once, not twice

    // Class 4 after class 3: -1, and it is added to 0, 1 and 2.
    EXPECT_EQ(receiver.RegisterWith(kQueueId, kEventClassAll), -1);
    // Despite the -1, classes 0 to 3 are all registered afterwards, including the midi entry that
    // already existed.
    for (int eventClass = 0; eventClass < 4; ++eventClass)
        EXPECT_TRUE(receiver.IsRegistered(&queue, eventClass)) << eventClass;
    EXPECT_EQ(receiver.GetQueue(), &queue);

    EXPECT_EQ(GetEventQueueList().UnregisterReceiver(kQueueId, &receiver, kEventClassMidi), 0);
    // The first removal succeeds; repeating it, or naming an unknown queue id, gives -1.
    EXPECT_EQ(GetEventQueueList().UnregisterReceiver(kQueueId, &receiver, kEventClassMidi), -1);
    EXPECT_EQ(GetEventQueueList().UnregisterReceiver(0xDEAD0000, &receiver, kEventClassTick), -1);
    // The midi entry is already gone, so this reports -1, yet afterwards the receiver is left with
    // no queue.
    EXPECT_EQ(GetEventQueueList().UnregisterReceiver(kQueueId, &receiver, kEventClassAll), -1);
    EXPECT_EQ(receiver.GetQueue(), nullptr);

    // Classes outside 0..4 are refused instead of indexing past the lists.
    EXPECT_EQ(queue.AddReceiver(&receiver, 5), -2);
    EXPECT_EQ(queue.AddReceiver(&receiver, -1), -2);
    EXPECT_EQ(queue.RemoveReceiver(&receiver, 7), -2);
}

TEST_F(CEventQueueTest, UnregisteringOneClassLeavesTheOthers)
{
    RecordingReceiver receiver;
    receiver.RegisterWith(kQueueId, kEventClassMidi);
    receiver.RegisterWith(kQueueId, kEventClassTick);
    // Removing one class keeps the receiver linked to the queue because its tick registration
    // remains.
    EXPECT_EQ(queue.RemoveReceiver(&receiver, kEventClassMidi), 0);
    EXPECT_EQ(receiver.GetQueue(), &queue);
    Deliver(1, kEventClassMidi);
    Deliver(2, kEventClassTick);
    // Only the tick event arrives after the midi registration is removed.
    ASSERT_EQ(receiver.Count(), 1u);
    EXPECT_EQ(EventNumber(receiver.Events()[0]), 2);
}

TEST_F(CEventQueueTest, DestroyedReceiverLeavesEveryClass)
{
    RecordingReceiver survivor;
    survivor.RegisterWith(kQueueId, kEventClassAll);
    {
        // Registered for four classes with one removed again; its destructor must take it off the
        // three that remain.
        ActionReceiver doomed;
        for (int eventClass = 0; eventClass < 4; ++eventClass)
            queue.AddReceiver(&doomed, eventClass);
        queue.RemoveReceiver(&doomed, kEventClassParmChanged);
    }
    // ASan catches a call into the destroyed receiver.
    for (int eventClass = 0; eventClass < 4; ++eventClass)
        Deliver(eventClass, eventClass);
    // Deliver uses the class as the event number, so the survivor, registered for all classes,
    // sees exactly one event per class.
    EXPECT_EQ(survivor.Count(), 4u);
}

TEST_F(CEventQueueTest, OnEventMayUnregisterItselfAndOthersAndRegisterNewReceivers)
{
    ActionReceiver self;
    ActionReceiver next;
    RecordingReceiver later;
    RecordingReceiver added;
    queue.AddReceiver(&self, kEventClassMidi);
    queue.AddReceiver(&next, kEventClassMidi);
    queue.AddReceiver(&later, kEventClassMidi);
    self.action = [&](const CRefHandle<CEvent>&) {
        // Registrations change only on the first call; the later tick delivery just counts.
        if (self.calls > 1)
            return;
        EXPECT_EQ(queue.RemoveReceiver(&self, kEventClassMidi), 0);
        EXPECT_EQ(queue.RemoveReceiver(&next, kEventClassMidi), 0);
        EXPECT_EQ(queue.AddReceiver(&added, kEventClassMidi), 0);
        EXPECT_EQ(queue.AddReceiver(&self, kEventClassTick), 0);
    };
    Deliver(1);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(next.calls, 0);    // removed before its turn
    EXPECT_EQ(later.Count(), 1u); // the list went on past the removed entries
    EXPECT_EQ(added.Count(), 0u); // added during the delivery: from the next event on
    Deliver(2);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(next.calls, 0);
    EXPECT_EQ(later.Count(), 2u);
    EXPECT_EQ(added.Count(), 1u);
    Deliver(3, kEventClassTick);
    // The tick registration added during the first delivery is live, so self is called again.
    EXPECT_EQ(self.calls, 2);
}

TEST_F(CEventQueueTest, OnEventMayDestroyAnotherReceiver)
{
    ActionReceiver killer;
    auto victim = std::make_unique<ActionReceiver>();
    RecordingReceiver last;
    queue.AddReceiver(&killer, kEventClassMidi);
    queue.AddReceiver(victim.get(), kEventClassMidi);
    queue.AddReceiver(&last, kEventClassMidi);
    // Destroys the victim while the midi list is being walked, between the killer's turn and the
    // victim's; delivery must skip the freed entry and still reach last.
    killer.action = [&](const CRefHandle<CEvent>&) { victim.reset(); };
    Deliver(1);
    Deliver(2);
    EXPECT_EQ(killer.calls, 2);
    EXPECT_EQ(last.Count(), 2u);
}

TEST_F(CEventQueueTest, ExceptionFromOnEventIsLoggedAndDeliveryGoesOn)
{
    ActionReceiver thrower;
    RecordingReceiver after;
    queue.AddReceiver(&thrower, kEventClassMidi);
    queue.AddReceiver(&after, kEventClassMidi);
    thrower.action = [](const CRefHandle<CEvent>& event) {
        // Event 1 throws a std::runtime_error, whose message must appear in the log; event 2
        // throws an int, which is logged as an unknown exception.
        if (EventNumber(event) == 1)
            throw std::runtime_error("receiver broke");
        throw 5;
    };
    // The queue's log goes to stderr, which gtest captures here so the messages can be searched.
    testing::internal::CaptureStderr();
    Deliver(1);
    Deliver(2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("receiver broke"), std::string::npos);
    EXPECT_NE(log.find("unknown exception"), std::string::npos);
    // A throwing receiver stays registered and is called again for the next event.
    EXPECT_EQ(thrower.calls, 2);
    EXPECT_EQ(after.Count(), 2u);
}

TEST_F(CEventQueueTest, EventOfAClassNobodyWantsIsDeliveredToNobodyAndReleased)
{
    RecordingReceiver midi;
    midi.RegisterWith(kQueueId, kEventClassMidi);
    const CRefHandle<CEvent> tick = MakeNumberedEvent(1, kEventClassTick);
    queue.PostEvent(tick);
    // Two references while pending: the test's handle and the queue's. Dispatch must drop the
    // queue's reference even though no receiver takes ticks.
    EXPECT_EQ(tick->GetRefCount(), 2);
    EXPECT_TRUE(queue.DispatchEvent());
    EXPECT_EQ(tick->GetRefCount(), 1);
    EXPECT_EQ(midi.Count(), 0u);
}

TEST(CEventQueueList, BroadcastReachesEveryQueueAndDestroyedQueuesForgetTheirReceivers)
{
    RecordingReceiver first;
    RecordingReceiver second;
    // On the heap so that it can be destroyed halfway through the test.
    auto queueA = std::make_unique<CEventQueue>(0x51000002);
    CEventQueue queueB(0x51000003);
    EXPECT_EQ(GetEventQueueList().FindQueue(0x51000002), queueA.get());
    first.RegisterWith(0x51000002, kEventClassMidi);
    second.RegisterWith(0x51000003, kEventClassMidi);
    const CRefHandle<CEvent> event = MakeNumberedEvent(7);
    // A broadcast posts the same event to each listed queue, so both queues hold it pending.
    GetEventQueueList().BroadcastEvent(event);
    EXPECT_EQ(queueA->GetPendingCount(), 1u);
    EXPECT_EQ(queueB.GetPendingCount(), 1u);
    queueA->DispatchAllEvents();
    queueB.DispatchAllEvents();
    EXPECT_EQ(first.Count(), 1u);
    EXPECT_EQ(second.Count(), 1u);

    GetEventQueueList().BroadcastEvent(event);
    const int before = event->GetRefCount();
    queueA.reset(); // releases its pending event and clears its receivers
    EXPECT_EQ(first.GetQueue(), nullptr);
    // Destroying queueA releases exactly the one reference its pending copy held, with nothing
    // delivered.
    EXPECT_EQ(event->GetRefCount(), before - 1);
    EXPECT_EQ(GetEventQueueList().FindQueue(0x51000002), nullptr);
    // The destroyed queue's id no longer resolves, so registering by it fails.
    EXPECT_EQ(first.RegisterWith(0x51000002, kEventClassMidi), -1);
}

TEST(CEventQueueList, ReceiverMayBelongToSeveralQueues)
{
    CEventQueue queueA(0x51000004);
    CEventQueue queueB(0x51000005);
    RecordingReceiver survivor;
    survivor.RegisterWith(0x51000004, kEventClassMidi);
    survivor.RegisterWith(0x51000005, kEventClassMidi);
    {
        // Linked to two queues under different classes; leaving the block must remove it from
        // both.
        RecordingReceiver both;
        both.RegisterWith(0x51000004, kEventClassMidi);
        both.RegisterWith(0x51000005, kEventClassTick);
        EXPECT_TRUE(both.IsRegistered(&queueA, kEventClassMidi));
        EXPECT_TRUE(both.IsRegistered(&queueB, kEventClassTick));
        EXPECT_FALSE(both.IsRegistered(&queueB, kEventClassMidi));
    }
    queueA.PostEvent(MakeNumberedEvent(1));
    queueB.PostEvent(MakeNumberedEvent(2, kEventClassTick));
    queueB.PostEvent(MakeNumberedEvent(3));
    queueA.DispatchAllEvents();
    queueB.DispatchAllEvents();
    // The survivor receives midi event 1 on queueA and 3 on queueB; tick event 2 has no receiver
    // left.
    EXPECT_EQ(survivor.Count(), 2u);
}
