// Messages per second from the loopback's far end through the byte-stream
// parser, the input port (and its ring of buffers, for system exclusive) to a
// consumer, in the threaded mode the program runs in.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "link/CMidiConsumer.h"
#include "link/CMidiManager.h"
#include "platform/midi/CLoopbackMidiDriver.h"

namespace {

// Counts only note on, note off, control change, system exclusive and real-time messages; the
// other kinds are accepted and dropped, so a benchmark can wait only on messages of the counted
// kinds.
class CountingConsumer : public CMidiConsumer
{
public:
    void OnNoteOn(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override { Count(); }
    void OnNoteOff(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override { Count(); }
    void OnPolyPressure(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnControlChange(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override { Count(); }
    void OnProgramChange(int, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnChannelPressure(int, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnPitchBend(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnSysEx(int, const std::uint8_t*, std::uint32_t, std::uint64_t) override { Count(); }
    void OnSystemCommon(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnRealTime(int, std::uint8_t, std::uint64_t) override { Count(); }
    void OnPortNotice(int, int) override {}
    void OnPortClosed(int, int) override {}

    // The release increment pairs with the acquire load in WaitFor, so the waiting thread sees
    // everything the input thread did before counting.
    void Count() { received.fetch_add(1, std::memory_order_release); }
    // Spins, yielding between checks, with no timeout: it returns only once the running total
    // reaches count.
    void WaitFor(long count) const
    {
        while (received.load(std::memory_order_acquire) < count)
            std::this_thread::yield();
    }

    // A running total over the whole benchmark, never reset, so callers pass a cumulative target.
    std::atomic<long> received{0};
};

struct Setup
{
    // The pair is added before the manager is built on the driver, and the consumer is attached to
    // port 0 before that port is opened, so no message arrives without a consumer.
    Setup()
    {
        pair = driver->AddDevicePair("Bench");
        manager = std::make_unique<CMidiManager>(driver);
        consumer = new CountingConsumer;
        manager->AddConsumerPort(0, consumer);
        manager->OpenInputPort(0);
    }
    std::shared_ptr<CLoopbackMidiDriver> driver = std::make_shared<CLoopbackMidiDriver>();
    std::shared_ptr<CLoopbackMidiPair> pair;
    std::unique_ptr<CMidiManager> manager;
    // Kept only to read its counter.
    CountingConsumer* consumer;  // owned by the manager
};

void BM_ShortMessages(benchmark::State& state)
{
    Setup setup;
    const int batch = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> bytes;
    // Batch 3 gives B0 00 40 01 40 02 40: seven bytes and three control changes on one status
    // byte; controller numbers wrap at 128, so batch 1000 repeats them.
    for (int i = 0; i < batch; ++i) {
        // Running status after the first, like a controller sweep.
        if (i == 0)
            bytes.push_back(0xB0);
        bytes.push_back(static_cast<std::uint8_t>(i & 0x7F));
        bytes.push_back(0x40);
    }
    // Cumulative, to match the consumer's counter.
    long expected = 0;
    for (auto _ : state) {
        setup.pair->SendToHost(bytes);
        expected += batch;
        // Waiting inside the timed loop puts the delivery through the input threads into each
        // iteration.
        setup.consumer->WaitFor(expected);
    }
    state.SetItemsProcessed(expected);
}
// Real time, because the work runs on other threads while this one only waits.
BENCHMARK(BM_ShortMessages)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

void BM_SysExMessages(benchmark::State& state)
{
    Setup setup;
    const auto length = static_cast<std::size_t>(state.range(0));
    constexpr int kBatch = 16;  // within the 32 buffers queued
    std::vector<std::uint8_t> bytes;
    // Each message is length bytes: F0, length minus two bytes of 0x2A, F7; length 16 carries 14
    // data bytes.
    for (int i = 0; i < kBatch; ++i) {
        std::vector<std::uint8_t> message(length, 0x2A);
        message.front() = 0xF0;
        message.back() = 0xF7;
        bytes.insert(bytes.end(), message.begin(), message.end());
    }
    long expected = 0;
    for (auto _ : state) {
        setup.pair->SendToHost(bytes);
        expected += kBatch;
        setup.consumer->WaitFor(expected);
    }
    state.SetItemsProcessed(expected);
    // Bytes counted include each message's F0 and F7.
    state.SetBytesProcessed(expected * static_cast<long>(length));
}
BENCHMARK(BM_SysExMessages)->Arg(16)->Arg(256)->Arg(512)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
