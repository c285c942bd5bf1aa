// Post-to-delivery throughput: events posted from one producer thread and
// delivered on the consumer thread, through a CBlockingEventQueue and, for
// comparison in the same run, through a plain mutex-and-condition-variable queue.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/CBlockingEventQueue.h"
#include "core/CEventReceiver.h"

namespace {

constexpr std::uint32_t kQueueId = 0xBE0000F7;

class CountingReceiver : public CEventReceiver
{
public:
    ~CountingReceiver() override { UnregisterAll(); }
    void OnEvent(const CRefHandle<CEvent>&) override
    {
        // fetch_add returns the count before this event, so adding one gives the count after it.
        // Only the delivery that reaches the target wakes WaitAll; with a target of 64, the 64th
        // delivery notifies.
        if (m_delivered.fetch_add(1, std::memory_order_release) + 1 == m_target.load(std::memory_order_acquire))
            m_delivered.notify_all();
    }
    // Resets the count before a batch. Call it only once WaitAll for the previous batch has
    // returned, so that no delivery lands between the two stores.
    void Expect(long target)
    {
        m_delivered.store(0);
        m_target.store(target);
    }
    void WaitAll()
    {
        // Each wake-up is followed by another read. wait returns once the value differs from
        // `seen`, or spuriously, and not only when the target is reached.
        long seen = m_delivered.load(std::memory_order_acquire);
        while (seen < m_target.load()) {
            m_delivered.wait(seen);
            seen = m_delivered.load(std::memory_order_acquire);
        }
    }

private:
    std::atomic<long> m_delivered{0};
    std::atomic<long> m_target{0};
};

CRefHandle<CEvent> MakeMidiEvent(int number)
{
    return MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, number));
}

void BM_BlockingEventQueue(benchmark::State& state)
{
    const long batch = state.range(0);
    CBlockingEventQueue queue(kQueueId);
    CountingReceiver receiver;
    queue.AddReceiver(&receiver, kEventClassMidi);
    // Each iteration posts a whole batch, then blocks until the receiver has counted every event,
    // so the time runs from the first post to the last delivery.
    for (auto _ : state) {
        receiver.Expect(batch);
        for (long i = 0; i < batch; ++i)
            queue.PostEvent(MakeMidiEvent(static_cast<int>(i)));
        receiver.WaitAll();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// The same events through the simplest queue one would write by hand.
class PlainQueue
{
public:
    // The thread starts in the member initialiser. m_consumer is declared last, so the mutex,
    // condition variable and deque already exist when Consume first runs.
    PlainQueue() : m_consumer([this] { Consume(); }) {}
    ~PlainQueue()
    {
        {
            std::lock_guard lock(m_mutex);
            // Set under the lock, so the consumer cannot test its predicate and then miss the stop
            // before it waits.
            m_stop = true;
        }
        m_wake.notify_one();
        m_consumer.join();
    }
    void Post(CRefHandle<CEvent> event)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back(std::move(event));
        }
        m_wake.notify_one();
    }
    CountingReceiver receiver;

private:
    void Consume()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
            // Stop returns at once, even if events are still queued.
            if (m_stop)
                return;
            CRefHandle<CEvent> event = std::move(m_pending.front());
            m_pending.pop_front();
            // The lock is released while the receiver runs, so Post can queue the next event
            // meanwhile.
            lock.unlock();
            receiver.OnEvent(event);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<CRefHandle<CEvent>> m_pending;
    bool m_stop = false;
    std::thread m_consumer;
};

void BM_PlainMutexConditionQueue(benchmark::State& state)
{
    const long batch = state.range(0);
    PlainQueue queue;
    for (auto _ : state) {
        queue.receiver.Expect(batch);
        for (long i = 0; i < batch; ++i)
            queue.Post(MakeMidiEvent(static_cast<int>(i)));
        queue.receiver.WaitAll();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

} // namespace

// Real time, because delivery happens on another thread; the posting thread's CPU time alone would
// leave it out.
BENCHMARK(BM_BlockingEventQueue)->Arg(1)->Arg(64)->Arg(4096)->UseRealTime();
BENCHMARK(BM_PlainMutexConditionQueue)->Arg(1)->Arg(64)->Arg(4096)->UseRealTime();

BENCHMARK_MAIN();
