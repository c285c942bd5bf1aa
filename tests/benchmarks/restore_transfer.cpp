// Host CPU time of the restore's two bulk paths. The rewritten copy of a
// 64 MiB archive (headers rewritten, data copied) beside QFile::copy of the
// same file; and a restore of a 4 MiB archive through the link harness (the
// real manager and job reading, packing and framing 256-byte packets against
// the emulated console, on the fake clock) beside Pack7Bit alone over the
// same bytes. The harness's figure includes the emulated console's own work.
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
#include "tests/support/ProjectHarness.h"

namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;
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

void BM_RestoreThroughTheHarness(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = WriteArchive(folder, "MYSONG.opi", 4 * 1024 * 1024);
    CProjectHarness projects;
    projects.AddConsole();
    projects.Start();
    projects.RunSearch();
    projects.ReadCard(0);
    projects.Host().skipConfirmation = true;
    const tToken token = projects.Token(0);
    double cpuSeconds = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        projects.Console(0).ClearLog();
        const double started = ProcessCpuSeconds();
        projects.Manager().RestoreProjects(token, {path});
        projects.Pump();
        for (int i = 0; i < 100 && projects.Data(0).State() != CProjectManagerData::kIdle; ++i)
            projects.AdvanceMilliseconds(100);
        cpuSeconds += ProcessCpuSeconds() - started;
        if (projects.Data(0).State() != CProjectManagerData::kIdle) {
            state.SkipWithError("the restore did not complete");
            break;
        }
        bytes += static_cast<std::uint64_t>(QFile(path).size());
    }
    Report(state, cpuSeconds, bytes);
}
BENCHMARK(BM_RestoreThroughTheHarness)->Unit(benchmark::kMillisecond);

// The floor: only packing the same bytes in packets of 256.
void BM_Pack7BitAlone(benchmark::State& state)
{
    const Bytes data = PatternBytes(4 * 1024 * 1024);
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(kPacketBytes))));
    double cpuSeconds = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const double started = ProcessCpuSeconds();
        for (std::size_t at = 0; at < data.size(); at += kPacketBytes)
            benchmark::DoNotOptimize(Pack7Bit(data.data() + at, packed.data(), static_cast<int>(kPacketBytes)));
        benchmark::ClobberMemory();
        cpuSeconds += ProcessCpuSeconds() - started;
        bytes += data.size();
    }
    Report(state, cpuSeconds, bytes);
}
BENCHMARK(BM_Pack7BitAlone)->Unit(benchmark::kMillisecond);

} // namespace

BREVINT_QT_BENCHMARK_MAIN()
