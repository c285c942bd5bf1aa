// Set-and-announce and read throughput on a meter-sized parameter: 10 consoles
// x 48 channels of doubles, announced to nobody, or broadcast as change events
// into a queue that is drained after each sweep.
#include <benchmark/benchmark.h>

#include "core/CEventGenerator.h"
#include "core/CEventQueue.h"
#include "core/CEventQueueList.h"
#include "core/CParm.h"

namespace {

constexpr std::uint16_t kConsoles = 10;
// 10 x 48 = 480 values per sweep.
constexpr std::uint16_t kChannels = 48;

// Id 17, range 0 to 1, default 0, indexed by console and channel.
CParmDescriptor MeterDescriptor()
{
    return CParmDescriptor(17, "Meter Level", CParmValue(0.0), CParmValue(1.0), CParmValue(0.0),
                           CIndex(kConsoles, kChannels));
}

// Every set becomes a parameter-changed event broadcast through the queue list.
class BroadcastingGenerator : public CEventGenerator
{
public:
    void GenerateEvent(int parmId, const CIndex& index, const CParmValue& value) override
    {
        GetEventQueueList().BroadcastEvent(MakeParmChangedEvent(parmId, index, value));
    }
};

// The largest value is the last base below the reset, about 0.51, plus 47 x 0.001, so it stays
// within 0 to 1.
void Sweep(CParm& parm, double base)
{
    for (std::uint16_t console = 0; console < kConsoles; ++console)
        for (std::uint16_t channel = 0; channel < kChannels; ++channel)
            parm.SetDouble(CIndex(console, channel), base + channel * 0.001);
}

void BM_SetAndAnnounceToNobody(benchmark::State& state)
{
    CParm parm(MeterDescriptor(), CEventGenerator::Create());
    double base = 0;
    for (auto _ : state) {
        Sweep(parm, base);
        // Steps base by 0.01 and goes back to 0 once it passes 0.5, so successive sweeps write new
        // values.
        base = base > 0.5 ? 0 : base + 0.01;
    }
    state.SetItemsProcessed(state.iterations() * kConsoles * kChannels);
}

void BM_SetAndBroadcast(benchmark::State& state)
{
    // Draining this queue after each sweep stops 480 events a sweep from piling up across
    // iterations.
    CEventQueue queue(0xBE000017);
    CParm parm(MeterDescriptor(), CRefHandle<CEventGenerator>(new BroadcastingGenerator));
    double base = 0;
    for (auto _ : state) {
        Sweep(parm, base);
        queue.DispatchAllEvents();
        base = base > 0.5 ? 0 : base + 0.01;
    }
    state.SetItemsProcessed(state.iterations() * kConsoles * kChannels);
}

void BM_ReadAll(benchmark::State& state)
{
    CParm parm(MeterDescriptor(), CEventGenerator::Create());
    // Filled once; the timed loop only reads.
    Sweep(parm, 0.25);
    for (auto _ : state) {
        double sum = 0;
        for (std::uint16_t console = 0; console < kConsoles; ++console)
            for (std::uint16_t channel = 0; channel < kChannels; ++channel)
                sum += parm.GetDouble(CIndex(console, channel));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kConsoles * kChannels);
}

} // namespace

BENCHMARK(BM_SetAndAnnounceToNobody);
BENCHMARK(BM_SetAndBroadcast);
BENCHMARK(BM_ReadAll);

BENCHMARK_MAIN();
