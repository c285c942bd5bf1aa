/*
 * Data handling and validity checks for one memory block: allocation and release of its stored
 * bytes, its 32-bit checksum, and the test that its fields agree with each other.
 */
#include "core/COFIMemoryBlock.h"

void COFIMemoryBlock::AllocateData()
{
    data.assign(storedSize, 0);
}

void COFIMemoryBlock::FreeData()
{
    data.clear();
    // Releases the capacity as well as the contents, although shrink_to_fit is only a request.
    data.shrink_to_fit();
    storedSize = 0;
}

std::uint32_t COFIMemoryBlock::ComputeChecksum() const
{
    std::uint32_t sum = address + regionSize + storedSize;
    for (const std::uint8_t byte : data)
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
    return sum;
}

bool COFIMemoryBlock::IsWellFormed() const
{
    // End() is compared in 64 bits, so address 0xFFFFFFF0 with region 0x20 is rejected instead of
    // wrapping.
    return regionSize > 0 && End() <= (std::uint64_t{1} << 32) && storedSize <= regionSize
           && data.size() == storedSize;
}

bool COFIMemoryBlock::operator==(const COFIMemoryBlock& other) const = default;
