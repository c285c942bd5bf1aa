// Host CPU time of a backup as the program runs it: the process-wide MIDI
// manager and registry, the real project manager and backup job, the
// threaded loopback driver on a socket, the MIDI In thread and the
// event-queue thread, against an emulated console served on its own thread
// behind the socket. Only the host's threads are counted: the console's
// thread is left out by its name.
//
// Counters: host_ms_per_MiB per backed-up MiB; wire_share, the host's CPU
// time as a fraction of the time the console's packed data takes at 1 MB/s
// (frame bytes not counted, so the share is if anything high); and per
// packet, for the MIDI In thread, the event-queue thread, the socket link's
// reader (which stands for the driver's) and the rest (writers, this thread
// running the project manager's timers): how often each was put on a CPU
// (`*_runs_per_packet`) and its CPU time (`*_us_per_packet`). The
// process-wide objects are made once, so this is a program of its own.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/benchmarks/HostThreadShare.h"
#include "tests/benchmarks/ReplayedConsole.h"
#include "tests/projects/ThreadedCardRead.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

constexpr std::size_t kProjectBytes = 4 * 1024 * 1024;

CEmulatedConsoleConfig BigProjectCard()
{
    CEmulatedCardFile data;
    data.path = "Audio/T01.wav";
    data.data.resize(kProjectBytes);
    for (std::size_t i = 0; i < data.data.size(); ++i)
        data.data[i] = static_cast<std::uint8_t>(i * 13 + i / 7);
    CEmulatedCardFile folder;
    folder.path = "Audio";
    folder.directory = true;
    CEmulatedCardFile project;
    project.path = "BIG.prj";
    project.data.assign(1000, 3);
    CEmulatedProject big;
    big.name = "BIG";
    big.files = {folder, data, project};
    CEmulatedConsoleConfig config;
    config.projects = {big};
    config.currentProject = "OTHER";
    return config;
}

bool WaitFor(const std::function<bool()>& condition)
{
    return WaitCoarselyFor(condition, CSocketConsoleLink::kBound);
}


void BM_BackupThroughTheMidiLayer(benchmark::State& state)
{
    static CQuietProjectHost host; // outlives the queue, the last to call into it
    QTemporaryDir archives;
    CSocketConsoleLink link(BigProjectCard());
    if (!link.Start()) {
        state.SkipWithError("the link did not start");
        return;
    }
    CProjectManager& manager = link.StartProjectManager(host);
    const tToken token = FindConsoleAndReadCard(manager, 1);
    CProjectManagerData* data = token == kNoToken ? nullptr : manager.DataForMixer(token);
    if (!data) {
        state.SkipWithError("no console to back up");
        return;
    }
    const QString archive = archives.filePath(QStringLiteral("BIG.opi"));

    CHostThreadShare share;
    std::uint64_t packets = 0;
    for (auto _ : state) {
        QFile::remove(archive);
        const std::size_t sentBefore = link.Server().Received().size();
        const auto threadsBefore = ThreadTimesByName();
        manager.BackupProjects(token, {"BIG"}, archives.path() + "/");
        if (!WaitFor([&] { return QFile::exists(archive) && data->State() == CProjectManagerData::kIdle; })) {
            state.SkipWithError("the backup did not end");
            break;
        }
        share.Add(ThreadTimesSince(threadsBefore));
        // The host answers every packet once: its frames count the packets.
        packets += link.Server().Received().size() - sentBefore;
    }
    link.Stop();

    const double mebibytes = static_cast<double>(state.iterations()) * kProjectBytes / kMebibyte;
    const double wireSeconds = static_cast<double>(state.iterations()) * kProjectBytes * 8 / 7 / kWireBytesPerSecond;
    state.counters["host_ms_per_MiB"] = mebibytes > 0 ? share.hostSeconds * 1e3 / mebibytes : 0;
    state.counters["wire_share"] = wireSeconds > 0 ? share.hostSeconds / wireSeconds : 0;
    share.ReportPerPacket(state, packets);
}
BENCHMARK(BM_BackupThroughTheMidiLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BREVINT_QT_BENCHMARK_MAIN()
