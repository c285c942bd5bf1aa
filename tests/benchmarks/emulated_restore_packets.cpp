// How soon the emulated console answers the host's data packets of a
// restore: a packet early in a member's data and one after 64 MiB of it have
// arrived (the two figures should be close: the data go straight into the
// member's file, sized once from its header, and nothing else grows with
// the stream); the end of data of a 1 MiB and a 64 MiB archive, answered at
// once; and the console's next step, which stores the project (its files
// were unpacked as they came). Each iteration is a frame's arrival and the
// replies taken, as the console's server does with them.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "core/CTarHeader.h"
#include "link/FrameCodec.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/HostCardFrame.h"
#include "tests/support/ProjectArchiveBytes.h"

namespace {

constexpr std::uint8_t kSequence = 1;
constexpr std::size_t kPacketBytes = 256;
constexpr std::size_t kMiB = std::size_t{1} << 20;

Bytes DataPacket(std::uint8_t number, const std::uint8_t* data, std::size_t count)
{
    Bytes body{kSequence, number, 0, 0, 0, 0, 0};
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(count))));
    const int length = Pack7Bit(data, packed.data(), static_cast<int>(count));
    EncodeValue32(static_cast<std::uint32_t>(length), body.data() + 2);
    body.insert(body.end(), packed.begin(), packed.begin() + length);
    return HostCardFrame(0x54, body);
}

// A console in a transfer session whose restore has begun.
void BeginRestore(CEmulatedConsole& console)
{
    console.Receive(HostCardFrame(0x14, {1}), 0);
    console.Receive(HostCardFrame(0x12, {kSequence, 0}), 0);
    console.TakeReplies(0);
}

// Feeds `stream` as packets from packet `number` on; false when one was not acknowledged.
bool Feed(CEmulatedConsole& console, const Bytes& stream, std::uint8_t& number)
{
    for (std::size_t at = 0; at < stream.size(); at += kPacketBytes, number = (number + 1) % 128) {
        console.Receive(DataPacket(number, stream.data() + at, std::min(kPacketBytes, stream.size() - at)), 0);
        if (console.TakeReplies(0).size() != 1)
            return false;
        console.ClearLog(); // the console's server lets the log go as it reads
    }
    return true;
}

// The head of the archive's one member, of `size` bytes: the packets after
// it are that member's data.
Bytes MemberHead(std::size_t size)
{
    const Bytes archive = ProjectArchive("BIG", {{"take.wav", {}}});
    CTarHeader header(std::span<const char, CTarHeader::kBlockSize>(reinterpret_cast<const char*>(archive.data()),
                                                                   CTarHeader::kBlockSize));
    header.SetSize(size);
    header.UpdateChecksum();
    const auto& block = header.GetBlock();
    return Bytes(block.begin(), block.end());
}

constexpr int kLoopPackets = 200'000;

void BM_DataPacket(benchmark::State& state)
{
    CEmulatedConsole console;
    BeginRestore(console);
    std::uint8_t number = 0;
    const std::size_t before = static_cast<std::size_t>(state.range(0)) * kMiB;
    if (!Feed(console, MemberHead(before + kLoopPackets * kPacketBytes), number)
        || !Feed(console, PatternBytes(before), number)) {
        state.SkipWithError("an early packet was not acknowledged");
        return;
    }
    const Bytes data = PatternBytes(kPacketBytes, 7);
    // The packets of the loop are made beforehand: 128 numbers, in turn.
    std::vector<Bytes> packets;
    for (int i = 0; i < 128; ++i)
        packets.push_back(DataPacket(static_cast<std::uint8_t>((number + i) % 128), data.data(), data.size()));
    std::size_t next = 0;
    for (auto _ : state) {
        console.Receive(packets[next], 0);
        const std::vector<Bytes> replies = console.TakeReplies(0);
        if (replies.size() != 1) {
            state.SkipWithError("a packet was not acknowledged");
            break;
        }
        benchmark::DoNotOptimize(replies.data());
        console.ClearLog();
        next = (next + 1) % packets.size();
    }
    state.SetLabel("after " + std::to_string(state.range(0)) + " MiB");
}
// A fixed count keeps the stream's growth in the loop the same for both.
BENCHMARK(BM_DataPacket)->Arg(0)->Arg(64)->Iterations(kLoopPackets)->Unit(benchmark::kMicrosecond);

// The end of data (state.range(1) == 0) or the console's next step, which
// stores the project.
void BM_EndOfData(benchmark::State& state)
{
    const Bytes archive = ProjectArchive("BIG", {{"take.wav", PatternBytes(static_cast<std::size_t>(state.range(0)) * kMiB)}});
    const bool storeStep = state.range(1) != 0;
    // Made and let go while the timing is paused.
    std::optional<CEmulatedConsole> console;
    for (auto _ : state) {
        state.PauseTiming();
        console.emplace();
        BeginRestore(*console);
        std::uint8_t number = 0;
        const bool fed = Feed(*console, archive, number);
        const Bytes end = HostCardFrame(0x55, {kSequence, number});
        if (storeStep) {
            console->Receive(end, 0);
            console->TakeReplies(0);
        }
        state.ResumeTiming();
        if (!storeStep)
            console->Receive(end, 0);
        const std::vector<Bytes> replies = console->TakeReplies(0);
        benchmark::DoNotOptimize(replies.data());
        state.PauseTiming();
        const bool answered = storeStep || replies.size() == 1;
        const bool stored = storeStep ? !console->IsStoringProject() && console->Config().projects.size() == 1
                                      : console->IsStoringProject();
        state.ResumeTiming();
        if (!fed || !answered || !stored) {
            state.SkipWithError("the archive was not taken");
            break;
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + " MiB archive, " + (storeStep ? "the store" : "the end of data"));
}
BENCHMARK(BM_EndOfData)->Args({1, 0})->Args({64, 0})->Args({1, 1})->Args({64, 1})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
