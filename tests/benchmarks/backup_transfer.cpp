// Host CPU time of a backup of one 4 MiB project: the real communicator,
// project manager and backup job, writing the archive, against an emulated
// console whose replies were recorded once and are replayed as prepared MIDI
// events (ReplayedConsole.h), so that the figure is the host's alone. Beside
// it, in the same run and over the same 'T' replies, the bare loop that only
// unpacks the packets and writes them to a file. Both are timed on this
// thread's CPU clock; the counters are described in BenchmarkSupport.h and
// per MiB of archive. See README.md for instruction counts under callgrind.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/FrameCodec.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/benchmarks/ReplayedConsole.h"

namespace {

constexpr std::size_t kFileBytes = 4 * 1024 * 1024;
// F0 4E dd 21 00 'T' sequence packet, the 5-byte length, then the packed data,
// checksum and F7.
constexpr std::size_t kPackedDataOffset = 13;
constexpr std::size_t kPacketOverhead = 15;

CEmulatedConsoleConfig ConsoleWithBigProject()
{
    CEmulatedCardFile file;
    file.path = "BIG.prj";
    file.data.resize(kFileBytes);
    for (std::size_t i = 0; i < kFileBytes; ++i)
        file.data[i] = static_cast<std::uint8_t>(i * 31 + i / 4093);
    CEmulatedProject project;
    project.name = "BIG";
    project.files = {file};
    CEmulatedConsoleConfig config;
    config.projects = {project};
    config.currentProject = "OTHER";
    config.noticeOnTransferEnd = true;
    return config;
}

// The host's whole backup, from the request to the console's last reply.
[[gnu::noinline]] void RunHostBackup(CReplayedConsole& console, CProjectManager& manager, const QString& folder)
{
    manager.BackupProjects(console.Token(), {QStringLiteral("BIG")}, folder);
    console.Deliver();
}

// The floor: only unpacking the same packets and writing them.
[[gnu::noinline]] std::uint64_t RunBareLoop(const std::vector<Bytes>& packets, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    Bytes unpacked(static_cast<std::size_t>(Unpacked7BitSize(512)));
    std::uint64_t written = 0;
    for (const Bytes& packet : packets) {
        const int packed = static_cast<int>(packet.size() - kPacketOverhead);
        const int count = Unpack7Bit(packet.data() + kPackedDataOffset, unpacked.data(), packed);
        written += static_cast<std::uint64_t>(file.write(reinterpret_cast<const char*>(unpacked.data()), count));
    }
    return written;
}

void BM_BackupHostSide(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("BIG.opi"));
    CReplayedConsole console(ConsoleWithBigProject());
    CQuietProjectHost host;
    CProjectManager manager(console.Registry(), console.Communicator(), &host);
    console.Communicator().SetCardReplyHandler(&manager);
    manager.RequestCardInfoPart(console.Token(), CProjectManager::kPresencePart);
    console.Deliver();

    console.Record();
    // Not through RunHostBackup: under callgrind that counts the host alone.
    manager.BackupProjects(console.Token(), {QStringLiteral("BIG")}, folder.path() + "/");
    console.Deliver();
    const std::vector<Bytes> packets = console.RecordedReplies('T');
    if (QFile(archive).size() < static_cast<qint64>(kFileBytes) || packets.empty())
        state.SkipWithError("the recorded backup did not complete");

    double hostSeconds = 0;
    double bareSeconds = 0;
    double wireBytes = 0;
    std::uint64_t archiveBytes = 0;
    for (auto _ : state) {
        QFile::remove(archive);
        console.Replay();
        const double started = ThreadCpuSeconds();
        RunHostBackup(console, manager, folder.path() + "/");
        const double hostDone = ThreadCpuSeconds();
        RunBareLoop(packets, folder.filePath(QStringLiteral("bare.opi")));
        bareSeconds += ThreadCpuSeconds() - hostDone;
        hostSeconds += hostDone - started;
        state.SetIterationTime(hostDone - started);

        const qint64 size = QFile(archive).size();
        CProjectManagerData* data = manager.DataForMixer(console.Token());
        if (console.Mismatches() != 0 || !data || data->State() != CProjectManagerData::kIdle
            || size < static_cast<qint64>(kFileBytes)) {
            state.SkipWithError("the replayed backup did not complete");
            break;
        }
        archiveBytes += static_cast<std::uint64_t>(size);
        wireBytes += static_cast<double>(console.HostBytes() + console.ConsoleBytes());
    }
    console.Communicator().SetCardReplyHandler(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(archiveBytes));
    ReportTransferCounters(state, hostSeconds, bareSeconds, static_cast<double>(archiveBytes) / kMebibyte, wireBytes);
}
BENCHMARK(BM_BackupHostSide)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BREVINT_QT_BENCHMARK_MAIN()
