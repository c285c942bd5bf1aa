// Throughput of the 7-bit packing that every bulk transfer (backup, restore,
// firmware) runs its data through.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "link/FrameCodec.h"

namespace {

std::vector<std::uint8_t> RandomData(std::size_t count)
{
    // A fixed seed gives every run the same input bytes.
    std::mt19937 random(1);
    std::vector<std::uint8_t> data(count);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    return data;
}

void BM_Pack7Bit(benchmark::State& state)
{
    const auto data = RandomData(static_cast<std::size_t>(state.range(0)));
    // The output buffer is sized by Packed7BitSize for the input length, so Pack7Bit has room for
    // every packed byte.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(data.size()))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Pack7Bit(data.data(), packed.data(), static_cast<int>(data.size())));
        // ClobberMemory makes the writes into `packed` count as observed, so the packing is not
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Unpack7Bit(benchmark::State& state)
{
    const auto data = RandomData(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(data.size()))));
    // The input is packed once, outside the timed loop. Its returned length is what each
    // Unpack7Bit call reads.
    const int packedCount = Pack7Bit(data.data(), packed.data(), static_cast<int>(data.size()));
    std::vector<std::uint8_t> unpacked(data.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Unpack7Bit(packed.data(), unpacked.data(), packedCount));
        benchmark::ClobberMemory();
    }
    // Bytes are counted as unpacked data, as for packing, so the two rates are per original byte
    // and compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

// 256 bytes is one restore data packet; the larger sizes show the steady rate.
BENCHMARK(BM_Pack7Bit)->Arg(256)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Unpack7Bit)->Arg(256)->Arg(4096)->Arg(1 << 20);

BENCHMARK_MAIN();
