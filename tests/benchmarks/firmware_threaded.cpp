// Host CPU time of a firmware transfer as the program runs it: the
// process-wide MIDI manager, registry and updater, the threaded loopback
// driver on a socket, the MIDI In thread and the event-queue thread, against
// an emulated console served on its own thread behind the socket. Only the
// host's threads are counted: the console's thread is left out by its name.
//
// Counters: host_ms_per_MiB per flashed MiB, wire_share (the host's CPU time
// as a fraction of the time the bytes the host sends take at 1 MB/s; the
// console's short acknowledgements are not counted, so the share is if
// anything high), and per data packet, for the MIDI In thread, the
// event-queue thread, the socket link's reader (which stands for the
// driver's) and the rest (writers, this thread): how often each was put
// on a CPU (`*_runs_per_packet`, about the wake-ups) and its CPU time
// (`*_us_per_packet`). Beside it, in the same run, the bare loop: the same
// data packets written by one thread to a Unix socket whose far end answers
// each with a short acknowledgement, the thread waiting in recv for each
// (bare_ms_per_MiB, host_to_bare): what a strict request and reply costs on
// this machine with no thread hand-off at all. The process-wide objects are
// made once, so this is a program of its own.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "core/StringConversions.h"
#include "link/CFirmwareReceiver.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/benchmarks/HostThreadShare.h"
#include "tests/support/OFIFixture.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

constexpr std::uint32_t kImageBytes = 1024 * 1024;
constexpr std::uint32_t kSectionBytes = 64 * 1024;

bool IsFinalState(int state)
{
    return state == FirmwareState::kSucceeded || state == FirmwareState::kClosed || state == FirmwareState::kFailed;
}

bool WaitFor(const std::function<bool()>& condition)
{
    return WaitCoarselyFor(condition, CSocketConsoleLink::kBound);
}

// The console found again after each update, which ends in its restart.
tToken FindConsole(CMixerRegistry& registry)
{
    registry.RestartSearch();
    if (!WaitFor([&] { return registry.GetMixerTokens().size() == 1; }))
        return kNoToken;
    registry.SetSearchState(kSearchStateOnline);
    return registry.GetMixerTokens().front();
}

using Bytes = std::vector<std::uint8_t>;

// Reads from the socket until `ends` end-of-exclusive bytes came; false when it closed.
bool ReadMessages(int socket, int ends)
{
    std::uint8_t buffer[4096];
    while (ends > 0) {
        const ssize_t count = ::recv(socket, buffer, sizeof(buffer), 0);
        if (count <= 0)
            return false;
        for (ssize_t i = 0; i < count; ++i)
            ends -= buffer[i] == 0xF7 ? 1 : 0;
    }
    return true;
}

// The floor of a strict request and reply: each packet sent, then its reply
// awaited in recv, on one thread. Returns this thread's CPU seconds.
[[gnu::noinline]] double RunBareLoop(const std::vector<Bytes>& packets)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return 0;
    std::thread farEnd([&] {
        const std::uint8_t reply[] = {0xF0, 0x43, 0x10, 0x3E, 0x70, 0x00, 0x00, 0xF7};
        for (std::size_t i = 0; i < packets.size(); ++i)
            if (!ReadMessages(sockets[1], 1) || ::send(sockets[1], reply, sizeof(reply), MSG_NOSIGNAL) <= 0)
                break;
    });
    const double started = ThreadCpuSeconds();
    for (const Bytes& packet : packets)
        if (::send(sockets[0], packet.data(), packet.size(), MSG_NOSIGNAL) <= 0 || !ReadMessages(sockets[0], 1))
            break;
    const double seconds = ThreadCpuSeconds() - started;
    ::shutdown(sockets[0], SHUT_RDWR);
    farEnd.join();
    ::close(sockets[0]);
    ::close(sockets[1]);
    return seconds;
}


void BM_FirmwareThroughTheMidiLayer(benchmark::State& state)
{
    static CQuietJobProgress progress; // outlives the queue, the last to report to it
    QTemporaryDir dir;
    OFIFixture fixture;
    for (std::uint32_t at = 0; at < kImageBytes; at += kSectionBytes)
        fixture.AddMainBlock(0x100000 + at, kSectionBytes, OFIFixture::Pattern(kSectionBytes, at + 1));
    const std::string path = dir.filePath(QStringLiteral("bench.ofi")).toStdString();
    fixture.Write(path);

    CSocketConsoleLink link(CEmulatedConsoleConfig{});
    if (!link.Start()) {
        state.SkipWithError("the link did not start");
        return;
    }
    CMixerRegistry& registry = GetMixerRegistry();
    CFirmwareUpdater& updater = GetFirmwareUpdater();
    if (!updater.LoadImage(NarrowToWide(path)))
        state.SkipWithError("the image did not load");

    CHostThreadShare share;
    double bareSeconds = 0;
    std::uint64_t hostBytes = 0;
    std::uint64_t packetCount = 0;
    for (auto _ : state) {
        const tToken token = FindConsole(registry);
        updater.SetTarget(token);
        if (token == kNoToken || !updater.CanUpdate()) {
            state.SkipWithError("no console to update");
            break;
        }
        const std::size_t received = link.Server().Received().size();
        std::uint64_t bytesBefore = 0;
        for (const CEmulatedConsoleServer::CReceived& message : link.Server().Received())
            bytesBefore += message.message.size();

        const auto threadsBefore = ThreadTimesByName();
        if (!updater.StartUpdate(&progress, false)
            || !WaitFor([&] { return IsFinalState(updater.GetReceiver()->GetState()); })) {
            state.SkipWithError("the update did not end");
            break;
        }
        share.Add(ThreadTimesSince(threadsBefore));
        if (updater.GetReceiver()->GetState() != FirmwareState::kSucceeded) {
            state.SkipWithError("the update failed");
            break;
        }
        std::uint64_t bytesAfter = 0;
        const std::vector<CEmulatedConsoleServer::CReceived> messages = link.Server().Received();
        std::vector<Bytes> dataPackets;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            bytesAfter += messages[i].message.size();
            if (i >= received && messages[i].message.size() > 5 && messages[i].message[4] == FirmwareCommand::kDataPacket)
                dataPackets.push_back(messages[i].message);
        }
        packetCount += dataPackets.size();
        hostBytes += bytesAfter - bytesBefore;
        bareSeconds += RunBareLoop(dataPackets);
        WaitFor([&] { return !updater.IsBusy(); });
    }
    link.Stop();

    const double mebibytes = static_cast<double>(state.iterations()) * kImageBytes / kMebibyte;
    const double wireSeconds = static_cast<double>(hostBytes) / kWireBytesPerSecond;
    state.counters["host_ms_per_MiB"] = mebibytes > 0 ? share.hostSeconds * 1e3 / mebibytes : 0;
    state.counters["bare_ms_per_MiB"] = mebibytes > 0 ? bareSeconds * 1e3 / mebibytes : 0;
    state.counters["host_to_bare"] = bareSeconds > 0 ? share.hostSeconds / bareSeconds : 0;
    state.counters["wire_share"] = wireSeconds > 0 ? share.hostSeconds / wireSeconds : 0;
    share.ReportPerPacket(state, packetCount);
}
BENCHMARK(BM_FirmwareThroughTheMidiLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BREVINT_QT_BENCHMARK_MAIN()
