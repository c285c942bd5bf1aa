// Host CPU time of a backup of one 4 MiB project through the link harness:
// the real manager and backup job against the emulated console, on the fake
// clock, writing the archive. Beside it, from the same run, a bare loop that
// unpacks the same 'T' packets and writes them to a file, and the time the
// bytes of both directions take on a USB-MIDI wire of about 1 MB/s. The
// harness's figure includes the emulated console's own work.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/FrameCodec.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/support/ProjectHarness.h"

namespace {

constexpr std::size_t kFileBytes = 4 * 1024 * 1024;
constexpr double kMebibyte = 1024.0 * 1024.0;
constexpr double kWireBytesPerSecond = 1'000'000.0;
// F0 4E dd 21 00 letter ... checksum F7 around a reply's data.
constexpr std::size_t kReplyFraming = 8;
constexpr std::size_t kPacketHeader = 7; // sequence, packet number, 5-byte length

CEmulatedCardFile BigFile()
{
    CEmulatedCardFile file;
    file.path = "BIG.prj";
    file.data.resize(kFileBytes);
    for (std::size_t i = 0; i < kFileBytes; ++i)
        file.data[i] = static_cast<std::uint8_t>(i * 31 + i / 4093);
    return file;
}

// The 'T' packets (data from byte 6 on) the console sends for the file, each acknowledged.
std::vector<Bytes> FilePackets(const CEmulatedCardFile& file)
{
    CEmulatedCardFileSender sender;
    std::vector<Bytes> packets;
    std::optional<CEmulatedCardFileSender::CReply> reply = sender.Start(1, CEmulatedCardFileSender::TarMember("BIG/" + file.path, file));
    while (reply && reply->letter == 'T') {
        packets.push_back(reply->data);
        reply = sender.OnHostStatus(reply->data[1], 0);
    }
    return packets;
}

void BM_BackupThroughTheHarness(benchmark::State& state)
{
    QTemporaryDir folder;
    CEmulatedConsoleConfig config;
    CEmulatedProject project;
    project.name = "BIG";
    project.files = {BigFile()};
    config.projects = {project};
    config.currentProject = "OTHER";
    config.noticeOnTransferEnd = true;

    CProjectHarness projects;
    projects.AddConsole(config);
    projects.Start();
    projects.RunSearch();
    projects.ReadCard(0);
    const tToken token = projects.Token(0);

    double cpuSeconds = 0;
    double wireBytes = 0;
    std::uint64_t archiveBytes = 0;
    for (auto _ : state) {
        projects.Console(0).ClearLog();
        const double started = ProcessCpuSeconds();
        projects.Manager().BackupProjects(token, {"BIG"}, folder.path() + "/");
        projects.Pump();
        for (int i = 0; i < 1000 && projects.Data(0).State() != CProjectManagerData::kIdle; ++i)
            projects.AdvanceMilliseconds(10);
        cpuSeconds += ProcessCpuSeconds() - started;
        const qint64 size = QFile(folder.filePath("BIG.opi")).size();
        if (projects.Data(0).State() != CProjectManagerData::kIdle || size < static_cast<qint64>(kFileBytes))
            state.SkipWithError("the backup did not complete");
        archiveBytes += static_cast<std::uint64_t>(size);
        for (const CLoggedFrame& frame : projects.Console(0).Log())
            wireBytes += static_cast<double>(frame.bytes.size());
        // The console's packets: the data grows by 8/7 when packed, and each is framed.
        wireBytes += static_cast<double>(kFileBytes) * 8.0 / 7.0
                     + static_cast<double>(kFileBytes / CEmulatedCardFileSender::kPacketBytes + 1)
                           * (kReplyFraming + kPacketHeader);
    }
    const double mebibytes = static_cast<double>(archiveBytes) / kMebibyte;
    const double wireSeconds = wireBytes / kWireBytesPerSecond;
    state.SetBytesProcessed(static_cast<std::int64_t>(archiveBytes));
    state.counters["host_ms_per_MiB"] = mebibytes > 0 ? cpuSeconds * 1e3 / mebibytes : 0;
    state.counters["wire_s_1MBps"] = wireSeconds / static_cast<double>(state.iterations());
    state.counters["host_pct_of_wire"] = wireSeconds > 0 ? cpuSeconds / wireSeconds * 100.0 : 0;
}
BENCHMARK(BM_BackupThroughTheHarness)->Unit(benchmark::kMillisecond);

// The floor: only unpacking the same packets and writing them.
void BM_BareUnpackAndWrite(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::vector<Bytes> packets = FilePackets(BigFile());
    Bytes unpacked(static_cast<std::size_t>(Unpacked7BitSize(256)) + 1);
    double cpuSeconds = 0;
    std::uint64_t written = 0;
    for (auto _ : state) {
        const double started = ProcessCpuSeconds();
        QFile file(folder.filePath("bare.opi"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write the file");
            break;
        }
        for (const Bytes& packet : packets) {
            const int packed = static_cast<int>(packet.size() - kPacketHeader);
            if (static_cast<std::size_t>(Unpacked7BitSize(packed)) > unpacked.size())
                unpacked.resize(static_cast<std::size_t>(Unpacked7BitSize(packed)));
            const int count = Unpack7Bit(packet.data() + kPacketHeader, unpacked.data(), packed);
            written += static_cast<std::uint64_t>(file.write(reinterpret_cast<const char*>(unpacked.data()), count));
        }
        file.close();
        cpuSeconds += ProcessCpuSeconds() - started;
    }
    const double mebibytes = static_cast<double>(written) / kMebibyte;
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
    state.counters["host_ms_per_MiB"] = mebibytes > 0 ? cpuSeconds * 1e3 / mebibytes : 0;
}
BENCHMARK(BM_BareUnpackAndWrite)->Unit(benchmark::kMillisecond);

} // namespace

BREVINT_QT_BENCHMARK_MAIN()
