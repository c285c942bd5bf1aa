// The card listing's tag parser over listings of 64 KiB, 1 MiB and 4 MiB
// (the longest listing the backup takes). It runs on the event-queue thread,
// where meters and time code wait for it, so its time per MiB must stay flat
// as the listing grows: compare the "us_per_MiB" counter across the sizes.
#include <benchmark/benchmark.h>

#include <string>

#include "projects/CTagParser.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// A listing as the console sends it: the folder itself, then file triples,
// every tenth entry a folder between "<directory>" and "</directory>".
std::string Listing(std::size_t bytes)
{
    std::string text = "<dir>/ORVANT_VR-2200/bank001</dir><name>LIVE</name>"
                       "<date>2026/01/01 00:00:00</date><size>0</size>";
    for (int i = 0; text.size() < bytes; ++i) {
        const std::string entry = "<name>T" + std::to_string(i) + ".wav</name><date>2026/01/01 00:00:00</date><size>"
                                  + std::to_string(1000 + i) + "</size>";
        text += i % 10 == 0 ? " <directory>" + entry + " </directory>" : entry;
    }
    return text;
}

void BM_TagParser(benchmark::State& state)
{
    const std::string text = Listing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CTagParser parser(text);
        parser.Parse();
        benchmark::DoNotOptimize(parser.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    // Microseconds per MiB of listing, per iteration.
    state.counters["us_per_MiB"] = benchmark::Counter(
        static_cast<double>(text.size()) / kMiB * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_TagParser)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
