// Host CPU time of meter traffic as the program runs it: ten emulated
// VR-4400 consoles, each behind a loopback socket served on its own thread,
// streaming large meter frames at 25 Hz with moving levels, through the
// threaded loopback driver, the MIDI manager, the MIDI In threads and the
// event-queue thread into the meter receiver's parameters. Only the host's
// threads are counted: the consoles' threads are left out by their name.
//
// One iteration is one second of traffic. Counters: core_share (the host's
// CPU time as a fraction of one core's time, 0.01 = 1 %), events_per_s (the
// MIDI events the event-queue thread delivered, 250 expected), and the share
// of the MIDI In threads (midi_in_share) and of the event-queue thread
// (queue_share) alone, and of the socket links' reader threads, which
// stand for the driver's (reader_share), with how often those and the MIDI
// In threads were put on a CPU per event (`*_runs_per_event`). The process-wide objects are made once, so this is a
// program of its own.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/CEventQueueList.h"
#include "core/CEventReceiver.h"
#include "link/CMeterReceiver.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"
#include "link/EventQueueId.h"
#include "platform/midi/CLoopbackSocketLink.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/benchmarks/HostThreadShare.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

constexpr int kConsoles = 10;
constexpr std::uint64_t kFrameIntervalMicroseconds = 40'000; // 25 Hz

std::vector<CEmulatedConsoleConfig> Consoles()
{
    std::vector<CEmulatedConsoleConfig> consoles;
    for (int i = 0; i < kConsoles; ++i) {
        CEmulatedConsoleConfig config = CEmulatedConsoleConfig::VR4400("Desk " + std::to_string(i));
        config.streams.meterIntervalMicroseconds = kFrameIntervalMicroseconds;
        config.streams.movingLevels = true;
        consoles.push_back(config);
    }
    return consoles;
}

bool WaitFor(const std::function<bool()>& condition)
{
    return WaitCoarselyFor(condition, CSocketConsoleLink::kBound);
}

// Counts the MIDI events the event-queue thread delivers.
class CCountingReceiver : public CEventReceiver
{
public:
    CCountingReceiver() { GetEventQueueList().RegisterReceiver(kMainEventQueueId, this, kEventClassMidi); }
    ~CCountingReceiver() override { UnregisterAll(); }
    void OnEvent(const CRefHandle<CEvent>&) override { count.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<std::uint64_t> count{0};
};

void BM_MeterTrafficThroughTheMidiLayer(benchmark::State& state)
{
    const std::unique_ptr<CSocketConsoleLink> owned = CSocketConsoleLink::ForConsoles(Consoles());
    CSocketConsoleLink& link = *owned;
    if (!link.Start()) {
        state.SkipWithError("the link did not start");
        return;
    }
    CMixerRegistry& registry = GetMixerRegistry();
    registry.RestartSearch();
    if (!WaitFor([&] { return registry.GetMixerTokens().size() == kConsoles; })) {
        state.SkipWithError("the consoles were not found");
        return;
    }
    registry.SetSearchState(kSearchStateOnline);
    RegisterConsoleParameters();
    auto receiver = std::make_unique<CMeterReceiver>(kMainEventQueueId, registry);
    receiver->StartMeterStream();
    CCountingReceiver events;
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the streams are running

    double hostSeconds = 0;
    double midiInSeconds = 0;
    double queueSeconds = 0;
    double readerSeconds = 0;
    std::uint64_t readerRuns = 0;
    std::uint64_t midiInRuns = 0;
    double wallSeconds = 0;
    std::uint64_t delivered = 0;
    for (auto _ : state) {
        const auto before = ThreadTimesByName();
        const std::uint64_t eventsBefore = events.count.load();
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        delivered += events.count.load() - eventsBefore;
        for (const auto& [name, times] : ThreadTimesSince(before)) {
            if (name == CEmulatedConsoleServer::kThreadName)
                continue;
            hostSeconds += times.cpuSeconds;
            if (name == CHostThreadShare::kMidiInThread) {
                midiInSeconds += times.cpuSeconds;
                midiInRuns += times.runs;
            }
            else if (name == CHostThreadShare::kQueueThread)
                queueSeconds += times.cpuSeconds;
            else if (name == CLoopbackSocketLink::kReaderThreadName) {
                readerSeconds += times.cpuSeconds;
                readerRuns += times.runs;
            }
        }
    }
    receiver->StopMeterStream();
    receiver.reset();
    link.Stop();
    state.counters["core_share"] = wallSeconds > 0 ? hostSeconds / wallSeconds : 0;
    state.counters["midi_in_share"] = wallSeconds > 0 ? midiInSeconds / wallSeconds : 0;
    state.counters["queue_share"] = wallSeconds > 0 ? queueSeconds / wallSeconds : 0;
    state.counters["reader_share"] = wallSeconds > 0 ? readerSeconds / wallSeconds : 0;
    const double deliveredEvents = delivered > 0 ? static_cast<double>(delivered) : 1;
    state.counters["reader_runs_per_event"] = static_cast<double>(readerRuns) / deliveredEvents;
    state.counters["midi_in_runs_per_event"] = static_cast<double>(midiInRuns) / deliveredEvents;
    state.counters["events_per_s"] = wallSeconds > 0 ? static_cast<double>(delivered) / wallSeconds : 0;
}
BENCHMARK(BM_MeterTrafficThroughTheMidiLayer)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
