#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/CBlockingEventQueue.h"
#include "core/CEventQueueList.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingReceiver.h"

namespace {

constexpr std::uint32_t kQueueId = 0xF00000F7;
constexpr std::uint64_t kStart = 5'000'000;

// The fake clock is installed before the queue, so every wait of its thread
// runs on fake time.
class CBlockingEventQueueTest : public testing::Test
{
protected:
    FakeClock clock{kStart};
    std::unique_ptr<CBlockingEventQueue> queue = std::make_unique<CBlockingEventQueue>(kQueueId);
    RecordingReceiver receiver;

    void SetUp() override { ASSERT_EQ(receiver.RegisterWith(kQueueId, kEventClassAll), 0); }
    void TearDown() override
    {
        receiver.UnregisterAll();
        queue.reset();
    }

    // Posts an event and waits until the thread has delivered it.
    void PostAndWait(int number)
    {
        const std::size_t before = receiver.CountOfClass(kEventClassMidi);
        queue->PostEvent(MakeNumberedEvent(number));
        ASSERT_TRUE(receiver.WaitForClassCount(kEventClassMidi, before + 1));
    }
};

} // namespace

TEST_F(CBlockingEventQueueTest, WithoutARateDeliversAtOnceAndNeverTicks)
{
    PostAndWait(1);
    clock.AdvanceMilliseconds(5000);
    PostAndWait(2);
    EXPECT_EQ(receiver.CountOfClass(kEventClassTick), 0u);
    EXPECT_EQ(queue->GetTimerRate(), 0);
}

TEST_F(CBlockingEventQueueTest, TenTicksASecondEachCarryingTheTimeItWasMade)
{
    queue->SetTimerRate(10);
    for (std::size_t tick = 1; tick <= 10; ++tick) {
        clock.AdvanceMilliseconds(100);
        ASSERT_TRUE(receiver.WaitForClassCount(kEventClassTick, tick)) << "tick " << tick;
    }
    const auto times = receiver.TickTimes();
    ASSERT_EQ(times.size(), 10u);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], kStart + (i + 1) * 100'000);
    // Half an interval more makes no tick; the event posted then is delivered alone.
    clock.AdvanceMilliseconds(50);
    PostAndWait(1);
    EXPECT_EQ(receiver.CountOfClass(kEventClassTick), 10u);
}

TEST_F(CBlockingEventQueueTest, TicksStillComeWhileEventsArriveFasterThanTheInterval)
{
    queue->SetTimerRate(10);
    for (int i = 0; i < 9; ++i) {
        clock.AdvanceMilliseconds(20);
        PostAndWait(i);
    }
    ASSERT_TRUE(receiver.WaitForClassCount(kEventClassTick, 1));
    const auto events = receiver.Events();
    EXPECT_EQ(receiver.CountOfClass(kEventClassTick), 1u);
    EXPECT_EQ(receiver.TickTimes().front(), kStart + 100'000);
    // The tick comes after every event posted before its time.
    std::size_t tickAt = 0;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i]->GetClass() == kEventClassTick)
            tickAt = i;
    EXPECT_GE(tickAt, 4u);
    EXPECT_LE(tickAt, 5u);
}

TEST_F(CBlockingEventQueueTest, RateZeroStopsTheTicksAtOnce)
{
    queue->SetTimerRate(10);
    clock.AdvanceMilliseconds(100);
    ASSERT_TRUE(receiver.WaitForClassCount(kEventClassTick, 1));
    queue->SetTimerRate(0);
    clock.AdvanceMilliseconds(1000);
    PostAndWait(1);
    clock.AdvanceMilliseconds(1000);
    PostAndWait(2);
    EXPECT_EQ(receiver.CountOfClass(kEventClassTick), 1u);
}

TEST_F(CBlockingEventQueueTest, TimerRatesBecomeIntervals)
{
    const std::tuple<int, int, std::uint64_t> cases[] = {
        {10, 10, 100000}, {3, 3, 333333}, {7, 7, 142857}, {100, 100, 10000},
        {250, 100, 10000}, {-5, 100, 10000}, {0, 0, 0},
    };
    for (const auto& [rate, stored, interval] : cases) {
        queue->SetTimerRate(rate);
        EXPECT_EQ(queue->GetTimerRate(), stored) << "rate " << rate;
        EXPECT_EQ(queue->GetTickInterval(), interval) << "rate " << rate;
    }
    queue->SetTimerRate(10);
    queue->StopTimer();
    EXPECT_EQ(queue->GetTimerRate(), 0);
    EXPECT_EQ(queue->GetTickInterval(), 0u);
}

TEST_F(CBlockingEventQueueTest, EventsFromSeveralProducersArriveInOrderOnTheOneThread)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    // The action's own: a delivery held past the wait's limit still finds it
    // once the case has returned.
    struct Delivering
    {
        std::mutex mutex;
        std::set<std::thread::id> threads;
    };
    const auto delivering = std::make_shared<Delivering>();
    receiver.SetAction([delivering](const CRefHandle<CEvent>&) {
        std::lock_guard lock(delivering->mutex);
        delivering->threads.insert(std::this_thread::get_id());
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([p] {
            for (int i = 0; i < kPerProducer; ++i)
                GetEventQueueList().BroadcastEvent(MakeNumberedEvent(p * 1'000'000 + i));
        });
    for (auto& producer : producers)
        producer.join();
    ASSERT_TRUE(receiver.WaitForCount(kProducers * kPerProducer));

    std::map<int, int> nextOf;
    for (const auto& event : receiver.Events()) {
        const int number = EventNumber(event);
        const int producer = number / 1'000'000;
        EXPECT_EQ(number % 1'000'000, nextOf[producer]) << "producer " << producer;
        nextOf[producer] = number % 1'000'000 + 1;
    }
    std::lock_guard lock(delivering->mutex);
    ASSERT_EQ(delivering->threads.size(), 1u);
    EXPECT_NE(*delivering->threads.begin(), std::this_thread::get_id());
}

TEST_F(CBlockingEventQueueTest, ReceiversMayPostFromOnEventForALaterTurn)
{
    receiver.SetAction([](const CRefHandle<CEvent>& event) {
        const int number = EventNumber(event);
        if (number < 5)
            GetEventQueueList().BroadcastEvent(MakeNumberedEvent(number + 1));
    });
    PostAndWait(0);
    ASSERT_TRUE(receiver.WaitForCount(6));
    const auto events = receiver.Events();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(EventNumber(events[static_cast<std::size_t>(i)]), i);
}

// A stream of events into a busy queue wakes its thread once, not once an
// event: what it has not reached yet keeps it going.
TEST_F(CBlockingEventQueueTest, PostsIntoABusyQueueWakeNoOne)
{
    constexpr int kLater = 100;
    const auto entered = std::make_shared<std::promise<void>>();
    std::future<void> hasEntered = entered->get_future();
    // The case's own: a case that returns early lets the held action go.
    std::promise<void> release;
    receiver.SetAction([entered, released = release.get_future().share()](const CRefHandle<CEvent>& event) {
        if (EventNumber(event) == 0) {
            entered->set_value();
            released.wait();
        }
    });
    queue->PostEvent(MakeNumberedEvent(0));
    ASSERT_EQ(hasEntered.wait_for(RecordingReceiver::kSafetyLimit), std::future_status::ready);
    for (int i = 1; i <= kLater; ++i)
        queue->PostEvent(MakeNumberedEvent(i));
    // The first post woke the thread; the one after it took the queue empty.
    EXPECT_EQ(queue->GetWakeCount(), 2u);
    release.set_value();
    ASSERT_TRUE(receiver.WaitForClassCount(kEventClassMidi, kLater + 1));
    const auto events = receiver.Events();
    for (int i = 0; i <= kLater; ++i)
        EXPECT_EQ(EventNumber(events[static_cast<std::size_t>(i)]), i);
    receiver.SetAction(nullptr);
    PostAndWait(kLater + 1);
    EXPECT_EQ(queue->GetWakeCount(), 3u) << "an idle queue is woken again";
}

TEST_F(CBlockingEventQueueTest, UnregisteringFromAnotherThreadWaitsForTheDeliveryInProgress)
{
    struct Delivery
    {
        std::promise<void> entered;
        std::atomic<bool> finished{false};
    };
    const auto delivery = std::make_shared<Delivery>();
    std::future<void> entered = delivery->entered.get_future();
    std::promise<void> unregistering;
    receiver.SetAction([delivery, unregistered = unregistering.get_future().share()](const CRefHandle<CEvent>&) {
        delivery->entered.set_value();
        unregistered.wait();
        delivery->finished.store(true);
    });
    queue->PostEvent(MakeNumberedEvent(1));
    ASSERT_EQ(entered.wait_for(RecordingReceiver::kSafetyLimit), std::future_status::ready);
    std::thread other([&] {
        unregistering.set_value();
        EXPECT_EQ(GetEventQueueList().UnregisterReceiver(kQueueId, &receiver, kEventClassAll), 0);
        EXPECT_TRUE(delivery->finished.load());
    });
    other.join();
    receiver.SetAction(nullptr);
}

// A case whose action uses its locals waits for its event and returns. The
// event thread is held inside that action, as a preempted thread may be, and
// let go only once the case has returned, if the case can return: the action
// must still find the case's locals alive. The case waits once the action
// holds the thread, so a count taken before the action is seen at once.
TEST_F(CBlockingEventQueueTest, AnActionHeldUntilItsCaseReturnsNeverOutlivesTheCaseLocals)
{
    struct Hold
    {
        std::promise<void> entered;
        std::atomic<bool> caseGone{false};
        std::atomic<bool> ranAfterTheCase{false};
    };
    const auto hold = std::make_shared<Hold>();
    const std::shared_future<void> entered = hold->entered.get_future().share();
    std::promise<void> open;
    const std::shared_future<void> opened = open.get_future().share();
    std::promise<void> caseReturned;
    std::future<void> returned = caseReturned.get_future();

    std::thread caseBody([&] {
        {
            int deliveries = 0;
            receiver.SetAction([hold, opened, &deliveries](const CRefHandle<CEvent>&) {
                hold->entered.set_value();
                opened.wait();
                if (hold->caseGone.load())
                    hold->ranAfterTheCase.store(true); // `deliveries` is gone: leave it
                else
                    ++deliveries;
            });
            queue->PostEvent(MakeNumberedEvent(1));
            if (entered.wait_for(RecordingReceiver::kSafetyLimit) == std::future_status::ready) {
                EXPECT_TRUE(receiver.WaitForCount(1));
                EXPECT_EQ(deliveries, 1) << "the wait returned before the action had run";
            }
            hold->caseGone.store(true);
        }
        caseReturned.set_value();
    });

    const bool held = entered.wait_for(RecordingReceiver::kSafetyLimit) == std::future_status::ready;
    // An event that counts while its action holds the thread lets the case
    // return: the action is held until it has.
    const std::size_t countedWhileHeld = receiver.Count();
    if (held && countedWhileHeld > 0)
        returned.wait_for(RecordingReceiver::kSafetyLimit);
    open.set_value();
    caseBody.join();
    // Waits for the delivery in progress.
    receiver.UnregisterAll();
    receiver.SetAction(nullptr);

    ASSERT_TRUE(held) << "the event never reached its action";
    EXPECT_EQ(countedWhileHeld, 0u) << "the event counted before its action was done";
    EXPECT_FALSE(hold->ranAfterTheCase.load()) << "the action ran after the case had returned";
}

TEST(CBlockingEventQueue, TeardownWakesAWaitingThreadAndReleasesPendingEvents)
{
    // Real clock: the thread sleeps in its one-second idle wait until woken.
    auto queue = std::make_unique<CBlockingEventQueue>(0x51000010);
    RecordingReceiver receiver;
    const auto entered = std::make_shared<std::promise<void>>();
    std::future<void> hasEntered = entered->get_future();
    std::promise<void> proceed;
    receiver.SetAction([entered, proceeding = proceed.get_future().share()](const CRefHandle<CEvent>& event) {
        if (EventNumber(event) == 1) {
            entered->set_value();
            proceeding.wait();
        }
    });
    receiver.RegisterWith(0x51000010, kEventClassMidi);
    queue->PostEvent(MakeNumberedEvent(1));
    ASSERT_EQ(hasEntered.wait_for(RecordingReceiver::kSafetyLimit), std::future_status::ready);
    const CRefHandle<CEvent> pending = MakeNumberedEvent(2);
    queue->PostEvent(pending);
    EXPECT_EQ(pending->GetRefCount(), 2);

    std::thread destroyer([&] { queue.reset(); });
    proceed.set_value();
    destroyer.join();
    // Whether or not the thread delivered it before it saw the stop request,
    // the queue holds no reference any more.
    const int recorded = receiver.Count() == 2 ? 1 : 0;
    EXPECT_EQ(pending->GetRefCount(), 1 + recorded);
    EXPECT_EQ(receiver.GetQueue(), nullptr);

}

TEST(CBlockingEventQueue, StoppingWakesTheIdleThreadAndLeavesLaterEventsPending)
{
    // A clock that never moves: a thread that is not woken waits for ever in
    // its idle wait, so the stop completes only because it wakes the thread.
    FakeClock clock(kStart);
    auto queue = std::make_shared<CBlockingEventQueue>(0x51000011);
    ASSERT_EQ(GetEventQueueList().FindQueue(0x51000011), queue.get());
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    // On a thread of its own, so a stop that hangs fails the test instead of stopping it.
    std::thread([queue, stopped] {
        queue->StopThread();
        stopped->set_value();
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);

    EXPECT_EQ(GetEventQueueList().FindQueue(0x51000011), nullptr) << "out of the list";
    queue->PostEvent(MakeNumberedEvent(1));
    EXPECT_EQ(queue->GetPendingCount(), 1u) << "nobody delivers after the stop";
    queue->StopThread(); // a second stop does nothing
}
