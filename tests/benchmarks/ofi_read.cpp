// Reading a 4 MiB OFI firmware file from disk with every block checksum
// verified, as the firmware update does before each transfer.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>

#include "core/COFIFile.h"
#include "core/COFIImageLayout.h"
#include "core/CStorage.h"
#include "tests/support/OFIFixture.h"

namespace {

constexpr std::uint32_t kBlockSize = 64 * 1024;
// 64 blocks of 64 KiB.
constexpr std::uint32_t kBlockCount = 64; // 4 MiB of data

// Blocks lie back to back from 0x100000, each filled with a pattern seeded by its number plus one;
// the path stays valid only while dir lives.
std::filesystem::path WriteImage(const QTemporaryDir& dir)
{
    OFIFixture fixture;
    for (std::uint32_t i = 0; i < kBlockCount; ++i)
        fixture.AddMainBlock(0x100000 + i * kBlockSize, kBlockSize, OFIFixture::Pattern(kBlockSize, i + 1));
    const auto path = std::filesystem::path(dir.path().toStdString()) / "bench.ofi";
    fixture.Write(path);
    return path;
}

void BM_ReadOFIWithVerification(benchmark::State& state)
{
    // Kept alive for the whole benchmark so the image file survives the timed loop.
    QTemporaryDir dir;
    const std::u16string path = WriteImage(dir).u16string();
    auto storage = CreateStorage();
    for (auto _ : state) {
        // Opened inside the loop, so every iteration pays for the open as well as the read and
        // verification.
        auto file = storage->OpenFile(path, 0);
        COFIData data;
        COFIFile(*file, data).ReadImage(true);
        benchmark::DoNotOptimize(data.images.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize * kBlockCount);
}
BENCHMARK(BM_ReadOFIWithVerification)->Unit(benchmark::kMillisecond);

// The image is read once before the loop; only the layout computation is timed, though the bytes
// reported are still the full 4 MiB per iteration.
void BM_ComputeLayout(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::u16string path = WriteImage(dir).u16string();
    auto storage = CreateStorage();
    auto file = storage->OpenFile(path, 0);
    COFIData data;
    COFIFile(*file, data).ReadImage(true);
    for (auto _ : state) {
        COFIImageLayout layout;
        layout.Compute(data, false, 0);
        benchmark::DoNotOptimize(layout.Crc16());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize * kBlockCount);
}
BENCHMARK(BM_ComputeLayout)->Unit(benchmark::kMillisecond);

// Two blocks at the ends of the address space: the CRC runs over almost 4 GiB of zeros.
void BM_ComputeSparseLayout(benchmark::State& state)
{
    COFIData data;
    COFIImage image;
    // Each block claims a 0x100-byte region but stores only 16 bytes of 0x5A.
    for (const std::uint32_t address : {0x0u, 0xFFFFFF00u}) {
        COFIMemoryBlock block;
        block.address = address;
        block.regionSize = 0x100;
        block.storedSize = 0x10;
        block.data.assign(0x10, 0x5A);
        image.blocks.push_back(block);
    }
    data.images.push_back(image);
    for (auto _ : state) {
        COFIImageLayout layout;
        layout.Compute(data, false, 0);
        benchmark::DoNotOptimize(layout.Crc16());
    }
}
BENCHMARK(BM_ComputeSparseLayout)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
