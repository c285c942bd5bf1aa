#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/COFIData.h"

// The address-sorted summary of an image that the firmware transfer sends:
// first and last address, span, CRC-16/ARC over the span (gaps and unstored
// parts of regions as zeros) and byte sum. It points into the data it was
// computed from, which must outlive it unchanged.
class COFIImageLayout
{
public:
    // Never throws. Overlapping blocks leave the CRC and byte sum not valid;
    // so does a block that is not well formed (the numbers then stay 0).
    // totalSize is the size of the console memory the byte sum covers: the
    // sum is made only when the last address lies below it, with the bytes
    // outside the blocks' span counting as 0xFF.
    void Compute(const COFIData& data, bool includeFlagged, std::uint32_t totalSize);

    const std::vector<const COFIMemoryBlock*>& Blocks() const { return m_blocks; }
    std::uint32_t FirstAddress() const { return m_first; }
    std::uint32_t LastAddress() const { return m_last; }
    // Up to 2^32, so a span of the whole address space is not 0.
    std::uint64_t Span() const { return m_span; }
    float UnfilledPercent() const { return m_unfilledPercent; }
    std::uint16_t Crc16() const { return m_crc; }
    bool IsCrcValid() const { return m_crcValid; }
    std::uint32_t ByteSum() const { return m_byteSum; }
    bool IsByteSumValid() const { return m_byteSumValid; }

    // CRC-16/ARC steps: reflected polynomial 0xA001, no final XOR.
    static std::uint16_t UpdateCrc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);
    static std::uint16_t UpdateCrc16WithZeros(std::uint16_t crc, std::uint64_t count);

private:
    void Clear();
    // Walks the sorted blocks; false when two of them overlap.
    bool Accumulate(std::uint16_t& crc, std::uint32_t& sum, std::uint64_t& stored) const;

    std::vector<const COFIMemoryBlock*> m_blocks;
    std::uint32_t m_first = 0;
    std::uint32_t m_last = 0;
    std::uint64_t m_span = 0;
    float m_unfilledPercent = 0;
    std::uint16_t m_crc = 0;
    bool m_crcValid = false;
    std::uint32_t m_byteSum = 0;
    bool m_byteSumValid = false;
};
