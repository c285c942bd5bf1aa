// Host CPU time per second of meter traffic: ten consoles streaming large
// frames (102 meters, of which a bridge shows 48) at 25 Hz, levels moving,
// with the 3 s timed hold so that every peak walk covers 75 frames; through
// OnEvent into the parameters, beside the decode alone (frame test and unpack)
// of the same frames. One iteration is one second of traffic: 250 events. The
// goal is well under 5 % of one core, 50 ms of CPU an iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMeterReceiver.h"
#include "link/CMidiMessageRecord.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "tests/support/LinkHarness.h"

namespace {

constexpr int kConsoles = 10;
constexpr int kFramesPerSecond = 25;
constexpr std::uint64_t kEventSpacingMicroseconds = 1'000'000 / (kConsoles * kFramesPerSecond);

struct CTraffic
{
    CTraffic()
    {
        for (int i = 0; i < kConsoles; ++i)
            link.AddConsole(CEmulatedConsoleConfig::VR4400("Desk " + std::to_string(i)));
        link.Start();
        link.RunSearch();
        RegisterConsoleParameters();
        GetParmRegistry().GetParm(kParmPeakHoldTime)->SetDouble(CIndex(0), 3.0);
        for (int frame = 0; frame < kFramesPerSecond; ++frame) {
            for (int device = 0; device < kConsoles; ++device) {
                CEmulatedConsoleStreams& streams = link.Console(device).Streams();
                // Below the overload, so no walk stops early.
                for (int meter = 0; meter < CEmulatedConsoleStreams::kLargeFrameMeters; ++meter)
                    streams.SetLevel(meter, static_cast<std::uint8_t>((frame * 37 + meter * 11 + device * 5) % 250));
                frames.push_back(streams.MeterFrame());
                const Bytes& bytes = frames.back();
                const CMidiMessageRecord record =
                    CMidiMessageRecord::ForValue(device, 0, static_cast<std::int32_t>(bytes.size()));
                events.push_back(MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, int{kMidiSystemExclusive}),
                                           CEventParameter::Of(kEventParmMidiRecord, record),
                                           CEventParameter(kEventParmMidiBytes, static_cast<int>(bytes.size()), bytes.data())));
            }
        }
        receiver = std::make_unique<CMeterReceiver>(link.Queue().GetId(), link.Registry());
    }

    CLinkHarness link;
    std::vector<Bytes> frames;
    std::vector<CRefHandle<CEvent>> events;
    std::unique_ptr<CMeterReceiver> receiver;
};

CTraffic& Traffic()
{
    static CTraffic traffic;
    return traffic;
}

void BM_MeterTrafficIntoParameters(benchmark::State& state)
{
    CTraffic& traffic = Traffic();
    for (auto _ : state) {
        for (const CRefHandle<CEvent>& event : traffic.events) {
            traffic.link.Clock().Advance(kEventSpacingMicroseconds);
            traffic.receiver->OnEvent(event);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * traffic.events.size()));
}

void BM_MeterFrameDecodeOnly(benchmark::State& state)
{
    CTraffic& traffic = Traffic();
    std::uint8_t levels[CMeterReceiver::kLargeFrameMeters + 8];
    for (auto _ : state) {
        for (const Bytes& frame : traffic.frames) {
            const int length = static_cast<int>(frame.size());
            if (traffic.receiver->IsMeterFrame(length, frame.data(), CMeterReceiver::kLargeFrameCommand,
                                               CMeterReceiver::kLargeFrameLength, CMeterReceiver::kLargeFrameLength))
                benchmark::DoNotOptimize(Unpack7Bit(frame.data() + 9, levels, length - 11));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * traffic.frames.size()));
}

} // namespace

BENCHMARK(BM_MeterTrafficIntoParameters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeterFrameDecodeOnly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
