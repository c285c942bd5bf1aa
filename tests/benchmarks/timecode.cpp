// Decoding MIDI time code and formatting timecode text, the two things done
// for every quarter frame received and every repaint of the display.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "timecode/CMTCTimeUnit.h"
#include "timecode/CTimeCodeTimeUnit.h"

namespace
{
// Quarter-frame data bytes of consecutive runs at 25 frames from 10:00:00:00.
std::vector<std::uint8_t> QuarterFrameStream(int runs)
{
    std::vector<std::uint8_t> bytes;
    // Starts at frame 900000 (10 h × 3600 s × 25 frames), which is 10:00:00:00 at 25 frames.
    int frame = 10 * 3600 * 25;
    // Eight quarter frames carry one full time, and a run of them spans two frames, so each run
    // moves on by 2.
    for (int run = 0; run < runs; ++run, frame += 2)
    {
        // Worked example: frame 900002 gives s=36000, f=2, m=0, h=10.
        const int s = frame / 25, f = frame % 25, m = s / 60 % 60, h = s / 3600;
        // Each piece carries one nibble, low half first. The last piece puts the rate bits (01, 25
        // frames) above the hour's top bit.
        const int values[8] = {f & 0x0F, f >> 4 & 1, s % 60 & 0x0F, s % 60 >> 4 & 3,
                               m & 0x0F, m >> 4 & 3, h & 0x0F, 1 << 1 | (h >> 4 & 1)};
        for (int piece = 0; piece < 8; ++piece)
            bytes.push_back(static_cast<std::uint8_t>(piece << 4 | values[piece]));
    }
    return bytes;
}

void DecodeQuarterFrames(benchmark::State& state)
{
    // 1000 runs of 8 pieces, so 8000 bytes per iteration.
    const std::vector<std::uint8_t> stream = QuarterFrameStream(1000);
    CMTCTimeUnit mtc;
    for (auto _ : state)
    {
        for (std::uint8_t data : stream)
            mtc.DecodeQuarterFrame(data);
        benchmark::DoNotOptimize(mtc.TotalSubframes());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(DecodeQuarterFrames);

void DecodeFullFrame(benchmark::State& state)
{
    // Full-frame SysEx: hours with the rate in their top bits, then minutes, seconds and frames.
    const std::uint8_t message[10] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7};
    CMTCTimeUnit mtc;
    for (auto _ : state)
        benchmark::DoNotOptimize(mtc.DecodeFullFrame(message, sizeof message));
}
BENCHMARK(DecodeFullFrame);

void PlainToString(benchmark::State& state)
{
    const CTimeCodeTimeUnit unit(TimeCodeRate::k25, 12, 34, 56, 12, 50, true);
    // Arg 0 times the text without subframes, and Arg 1 times it with them.
    const bool withSubframes = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(unit.ToString(withSubframes));
}
BENCHMARK(PlainToString)->Arg(0)->Arg(1);

// The display's read: through the decoder's lock.
void LockedToString(benchmark::State& state)
{
    CMTCTimeUnit mtc;
    const std::uint8_t message[10] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x0C, 0x22, 0x38, 0x0C, 0xF7};
    // Decoded once, before the loop, so only the locked read is timed.
    mtc.DecodeFullFrame(message, sizeof message);
    for (auto _ : state)
        benchmark::DoNotOptimize(mtc.ToString(false));
}
BENCHMARK(LockedToString);
}

BENCHMARK_MAIN();
