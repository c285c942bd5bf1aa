// CPU time of the firmware receiver alone, Begin to success: a 4 MiB image in
// packets for a block size of 269, to a MIDI access that counts the bytes and
// has every reply ready at once, the replies handed straight to the receiver.
// No MIDI layer and no thread is in it: bench_firmware_threaded measures the
// transfer as the program runs it. Counters per flashed MiB, and wire_share:
// the time as a fraction of the time the sent bytes take at 1 MB/s (beside
// the seconds they take at 31,250 baud, 10 bits a byte, and at 1 MB/s).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <deque>
#include <filesystem>

#include "core/CEvent.h"
#include "core/CProgress.h"
#include "link/CFirmwareReceiver.h"
#include "link/CMidiAccess.h"
#include "link/CMidiMessageRecord.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/OFIFixture.h"

namespace {

constexpr std::uint32_t kImageBytes = 4 * 1024 * 1024;
constexpr std::uint32_t kSectionBytes = 64 * 1024;
constexpr std::uint32_t kBlockSize = 269;
constexpr std::uint32_t kBenchQueueId = 0x7B000018;
constexpr double kMidiBaud = 31'250.0;
constexpr double kBitsPerByte = 10.0;

class CQuietProgress : public CProgress
{
public:
    void Show(bool) override {}
    void SetCaption(const std::string&) override {}
    void SetProgress(float percent) override { benchmark::DoNotOptimize(percent); }
    void SetLabel(const std::string&) override {}
    void SetButtonText(const std::string&) override {}
    void EnableCancel(bool) override {}
    bool IsCancelled() override { return false; }
};

// Counts what the host sends and queues the console's answer to each
// firmware message, as a console that never makes the host wait would.
class CAnsweringAccess : public CMidiAccess
{
public:
    int GetInputDeviceCount() const override { return 1; }
    int GetOutputDeviceCount() const override { return 1; }
    void SendSysEx(int, const std::uint8_t* bytes, int length) override
    {
        sentBytes += static_cast<std::uint64_t>(length);
        if (length < 6 || bytes[3] != FrameByte::kGroupSystem)
            return;
        switch (bytes[4]) {
        case FirmwareCommand::kVersionRequest:
            if (bytes[6] == 0x01) // the transfer's own request, not the registry's
                replies.push_back(bootLoaderReply);
            break;
        case FirmwareCommand::kStart:
            replies.push_back(CEmulatedFirmwareSide::ReadyReply(16 * 1024 * 1024, kBlockSize));
            break;
        case FirmwareCommand::kDataPacket:
            replies.push_back(CEmulatedFirmwareSide::FirmwareReply(FirmwareCommand::kAcknowledged, {bytes[5]}));
            break;
        case FirmwareCommand::kBurn:
            replies.push_back(CEmulatedFirmwareSide::BurnProgressReply(100));
            break;
        default:
            break;
        }
    }

    std::uint64_t sentBytes = 0;
    std::deque<Bytes> replies;
    Bytes bootLoaderReply;
};

CRefHandle<CEvent> SysExEvent(const Bytes& bytes)
{
    const CMidiMessageRecord record = CMidiMessageRecord::ForValue(0, 0, static_cast<std::int32_t>(bytes.size()));
    const int kind = kMidiSystemExclusive;
    const CEventParameter parameters[] = {
        CEventParameter::Of(kEventParmMidiKind, kind),
        CEventParameter::Of(kEventParmMidiRecord, record),
        CEventParameter(kEventParmMidiBytes, static_cast<int>(bytes.size()), bytes.data()),
    };
    return MakeEvent(kEventClassMidi, 0, 3, parameters);
}

void BM_FirmwareTransfer(benchmark::State& state)
{
    QTemporaryDir dir;
    OFIFixture fixture;
    for (std::uint32_t at = 0; at < kImageBytes; at += kSectionBytes)
        fixture.AddMainBlock(0x100000 + at, kSectionBytes, OFIFixture::Pattern(kSectionBytes, at + 1));
    const auto path = std::filesystem::path(dir.path().toStdString()) / "bench.ofi";
    fixture.Write(path);

    CAnsweringAccess midi;
    CMixerRegistry registry(midi, kBenchQueueId);
    CEmulatedConsole console;
    registry.OnVersionReply(console.VersionReply(kProgramMain, static_cast<std::uint32_t>(registry.GetPortTokens()[0])).data(),
                            static_cast<int>(console.VersionReply(kProgramMain, 0).size()), 0);
    const tToken token = registry.GetMixerTokens().at(0);
    midi.bootLoaderReply = console.VersionReply(kProgramBootLoader, 0);
    midi.bootLoaderReply[2] = FrameByte::kAnyDevice;

    CQuietProgress progress;
    CFirmwareReceiver receiver(registry, kBenchQueueId, &progress, FrameByte::kAnyDevice);
    receiver.AttachToMixer(token);

    double cpuSeconds = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        midi.sentBytes = 0;
        const double started = ProcessCpuSeconds();
        receiver.Begin(path.u16string(), false, FrameByte::kAnyDevice);
        while (!midi.replies.empty()) {
            const CRefHandle<CEvent> event = SysExEvent(midi.replies.front());
            midi.replies.pop_front();
            receiver.OnEvent(event);
        }
        cpuSeconds += ProcessCpuSeconds() - started;
        bytes += midi.sentBytes;
        if (receiver.GetState() != FirmwareState::kSucceeded)
            state.SkipWithError("the transfer did not succeed");
    }
    const double flashed = static_cast<double>(state.iterations()) * kImageBytes / kMebibyte;
    const double wireSlow = static_cast<double>(bytes) * kBitsPerByte / kMidiBaud;
    const double wireFast = static_cast<double>(bytes) / kWireBytesPerSecond;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["host_ms_per_MiB"] = flashed > 0 ? cpuSeconds * 1e3 / flashed : 0;
    state.counters["wire_s_31250_baud"] = wireSlow / static_cast<double>(state.iterations());
    state.counters["wire_s_1MBps"] = wireFast / static_cast<double>(state.iterations());
    state.counters["wire_share"] = wireFast > 0 ? cpuSeconds / wireFast : 0;
}
BENCHMARK(BM_FirmwareTransfer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
