// Host CPU time of the restore's two bulk paths: the rewritten copy of a
// 64 MiB archive (headers rewritten, data copied) beside QFile::copy of the
// same file, and the packet exchange of a restore (below). See README.md for
// instruction counts under callgrind.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "link/FrameCodec.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/RestoreArchive.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/support/ProjectArchiveBytes.h"
#include "tests/benchmarks/ReplayedConsole.h"

namespace {

constexpr std::size_t kPacketBytes = 256;

QString WriteArchive(const QTemporaryDir& folder, const QString& name, std::size_t dataBytes)
{
    const Bytes archive = ProjectArchive("MYSONG", {{"song.dat", PatternBytes(dataBytes)}, {"memo.txt", {'m'}}});
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(reinterpret_cast<const char*>(archive.data()), static_cast<qint64>(archive.size()));
    return file.fileName();
}

void Report(benchmark::State& state, double cpuSeconds, std::uint64_t bytes)
{
    const double mebibytes = static_cast<double>(bytes) / kMebibyte;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["host_ms_per_MiB"] = mebibytes > 0 ? cpuSeconds * 1e3 / mebibytes : 0;
}

// The copy the restore sends when an archive's paths name another project.
void BM_RewrittenCopy64MiB(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = WriteArchive(folder, "OTHER.opi", 64 * 1024 * 1024);
    double cpuSeconds = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        QTemporaryFile copy(folder.filePath("copy"));
        const double started = ProcessCpuSeconds();
        if (!copy.open() || !WriteRewrittenArchive(path, QStringLiteral("OTHER"), copy) || !copy.flush()) {
            state.SkipWithError("the copy failed");
            break;
        }
        cpuSeconds += ProcessCpuSeconds() - started;
        bytes += static_cast<std::uint64_t>(copy.size());
    }
    Report(state, cpuSeconds, bytes);
}
BENCHMARK(BM_RewrittenCopy64MiB)->Unit(benchmark::kMillisecond);

void BM_QFileCopy64MiB(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = WriteArchive(folder, "OTHER.opi", 64 * 1024 * 1024);
    const QString target = folder.filePath("copy.opi");
    double cpuSeconds = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        QFile::remove(target);
        const double started = ProcessCpuSeconds();
        if (!QFile::copy(path, target)) {
            state.SkipWithError("the copy failed");
            break;
        }
        cpuSeconds += ProcessCpuSeconds() - started;
        bytes += static_cast<std::uint64_t>(QFile(target).size());
    }
    Report(state, cpuSeconds, bytes);
}
BENCHMARK(BM_QFileCopy64MiB)->Unit(benchmark::kMillisecond);

// The host's whole restore of one archive, from the request to the
// console's last reply (and the project list read again after it).
[[gnu::noinline]] void RunHostRestore(CReplayedConsole& console, CProjectManager& manager, const QString& path)
{
    manager.RestoreProjects(console.Token(), {path});
    console.Deliver();
}

// The floor: only reading the archive in packets of 256 and packing them.
[[gnu::noinline]] std::uint64_t RunBareLoop(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    char bytes[kPacketBytes];
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(kPacketBytes))));
    std::uint64_t read = 0;
    for (qint64 count = file.read(bytes, kPacketBytes); count > 0; count = file.read(bytes, kPacketBytes)) {
        benchmark::DoNotOptimize(
            Pack7Bit(reinterpret_cast<const std::uint8_t*>(bytes), packed.data(), static_cast<int>(count)));
        read += static_cast<std::uint64_t>(count);
    }
    benchmark::ClobberMemory();
    return read;
}

// Host CPU time of a restore of a 4 MiB archive: the real communicator,
// project manager and restore job reading, packing and framing the packets,
// against an emulated console whose replies were recorded once and are
// replayed as prepared MIDI events (ReplayedConsole.h), so that the figure is
// the host's alone; beside the bare loop, in the same run, on this thread's
// CPU clock. The counters are described in BenchmarkSupport.h, per MiB of
// archive.
void BM_RestoreHostSide(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = WriteArchive(folder, "MYSONG.opi", 4 * 1024 * 1024);
    CReplayedConsole console({});
    CQuietProjectHost host;
    CProjectManager manager(console.Registry(), console.Communicator(), &host);
    console.Communicator().SetCardReplyHandler(&manager);
    manager.RequestCardInfoPart(console.Token(), CProjectManager::kPresencePart);
    console.Deliver();
    // The first restore puts the project on the card; the recorded one finds
    // it there, as every replayed one does.
    // Not through RunHostRestore: under callgrind that counts the host alone.
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            console.Record();
        manager.RestoreProjects(console.Token(), {path});
        console.Deliver();
    }
    if (console.Console().RestoredArchives().empty())
        state.SkipWithError("the recorded restore did not complete");

    double hostSeconds = 0;
    double bareSeconds = 0;
    double wireBytes = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        console.Replay();
        const double started = ThreadCpuSeconds();
        RunHostRestore(console, manager, path);
        const double hostDone = ThreadCpuSeconds();
        RunBareLoop(path);
        bareSeconds += ThreadCpuSeconds() - hostDone;
        hostSeconds += hostDone - started;
        state.SetIterationTime(hostDone - started);
        CProjectManagerData* data = manager.DataForMixer(console.Token());
        if (console.Mismatches() != 0 || !data || data->State() != CProjectManagerData::kIdle) {
            state.SkipWithError("the replayed restore did not complete");
            break;
        }
        bytes += static_cast<std::uint64_t>(QFile(path).size());
        wireBytes += static_cast<double>(console.HostBytes() + console.ConsoleBytes());
    }
    console.Communicator().SetCardReplyHandler(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    ReportTransferCounters(state, hostSeconds, bareSeconds, static_cast<double>(bytes) / kMebibyte, wireBytes);
}
BENCHMARK(BM_RestoreHostSide)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BREVINT_QT_BENCHMARK_MAIN()
