// The card listing's tag parser over listings of 64 KiB, 1 MiB and 4 MiB
// (the longest listing the backup takes), and the listing as a whole: the
// parse and the file list the backup job reads from it. Both run on the
// event-queue thread, where meters and time code wait for them, so their
// time per MiB must stay flat as the listing grows: compare the "us_per_MiB"
// counter across the sizes. The whole listing also reports the entries'
// bytes per listing byte ("entry_bytes_per_byte"), which must stay flat too.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "projects/CBackupJob.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CTagParser.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/benchmarks/ReplayedConsole.h"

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

void SetPerMiBCounter(benchmark::State& state, std::size_t bytes)
{
    // Microseconds per MiB of listing, per iteration.
    state.counters["us_per_MiB"] = benchmark::Counter(
        static_cast<double>(bytes) / kMiB * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    SetPerMiBCounter(state, text.size());
}

// The backup job's whole reading of a listing into its file list, with the
// job's own console record behind it.
void BM_DirectoryListing(benchmark::State& state)
{
    const std::string text = Listing(static_cast<std::size_t>(state.range(0)));
    CReplayedConsole console(CEmulatedConsoleConfig{});
    CQuietProjectHost host;
    CProjectManager manager(console.Registry(), console.Communicator(), &host);
    CProjectManagerData* data = manager.DataForMixer(console.Token());
    if (!data) {
        state.SkipWithError("no console record");
        return;
    }
    std::size_t entryBytes = 0;
    for (auto _ : state) {
        CBackupJob job(manager, *data);
        job.SetRequestedPath("/ORVANT_VR-2200/bank001/LIVE");
        job.SetListingText(text);
        if (job.ParseDirectoryListing() != CBackupJob::EListing::kRead) {
            state.SkipWithError("the listing was refused");
            break;
        }
        entryBytes = 0;
        for (const CProjectDirEntry& entry : job.Entries())
            entryBytes += entry.name.size() + entry.date.size() + entry.size.size();
        benchmark::DoNotOptimize(entryBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    SetPerMiBCounter(state, text.size());
    state.counters["entry_bytes_per_byte"] = static_cast<double>(entryBytes) / static_cast<double>(text.size());
}

} // namespace

BENCHMARK(BM_TagParser)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectoryListing)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

BREVINT_QT_BENCHMARK_MAIN()
