/*
 * Computes the address-sorted summary of an image that the firmware transfer sends. The CRC-16 of
 * the whole span treats unstored region tails and gaps between blocks as zeros. Those zero runs
 * are folded in with GF(2) matrix powers instead of byte by byte. Compute gathers and sorts block
 * pointers, sets the address range, and then lets Accumulate walk the blocks once for the CRC, the
 * byte sum and the stored count.
 */
#include "core/COFIImageLayout.h"

#include <algorithm>
#include <array>

namespace {

// Runs eight reflected bit steps on each byte value to fill the lookup table; this is evaluated at
// compile time.
constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

// One table-driven step: the low register byte XOR the input byte picks the entry, and the
// register shifts right by 8.
std::uint16_t CrcStep(std::uint16_t crc, std::uint8_t byte)
{
    return static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF]);
}

} // namespace

std::uint16_t COFIImageLayout::UpdateCrc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        crc = CrcStep(crc, bytes[i]);
    return crc;
}

namespace {

// Over zero bytes the CRC step is linear in the CRC register, so n zero bytes
// are the n-th power of one step's 16 x 16 bit matrix; powers by repeated
// squaring make any run logarithmic (the way CRC libraries combine runs).
// Column i is the image of register bit i.
using CrcMatrix = std::array<std::uint16_t, 16>;

// Matrix times vector over GF(2): the XOR of the columns whose bits are set, so vector 0b101 gives
// matrix[0] ^ matrix[2].
std::uint16_t Times(const CrcMatrix& matrix, std::uint16_t vector)
{
    std::uint16_t result = 0;
    for (std::size_t bit = 0; vector != 0; ++bit, vector >>= 1)
        if (vector & 1)
            result ^= matrix[bit];
    return result;
}

// Column i of M*M is M applied to column i of M.
CrcMatrix Squared(const CrcMatrix& matrix)
{
    CrcMatrix result{};
    for (std::size_t bit = 0; bit < result.size(); ++bit)
        result[bit] = Times(matrix, matrix[bit]);
    return result;
}

// Column i is the register after one zero byte, starting from bit i alone.
CrcMatrix OneZeroByte()
{
    CrcMatrix matrix{};
    for (std::size_t bit = 0; bit < matrix.size(); ++bit)
        matrix[bit] = CrcStep(static_cast<std::uint16_t>(1u << bit), 0);
    return matrix;
}

} // namespace

// Binary exponentiation of the one-zero-byte matrix. For count 5 (binary 101), the 1-byte power is
// applied, the matrix is squared twice, and the 4-byte power is applied. Powers of one matrix
// commute, so the order does not matter. A count of 0 returns the CRC unchanged.
std::uint16_t COFIImageLayout::UpdateCrc16WithZeros(std::uint16_t crc, std::uint64_t count)
{
    CrcMatrix power = OneZeroByte();
    while (count != 0) {
        if (count & 1)
            crc = Times(power, crc);
        count >>= 1;
        // Skips the squaring after the last bit, since it would not be used.
        if (count != 0)
            power = Squared(power);
    }
    return crc;
}

void COFIImageLayout::Clear()
{
    *this = COFIImageLayout();
}

void COFIImageLayout::Compute(const COFIData& data, bool includeFlagged, std::uint32_t totalSize)
{
    // Resets every field, so each early return below leaves zeros and both validity flags false.
    Clear();
    for (const COFIImage& image : data.images) {
        // Boot-loader images are left out unless includeFlagged is set.
        if (image.bootLoader && !includeFlagged)
            continue;
        for (const COFIMemoryBlock& block : image.blocks)
            m_blocks.push_back(&block);
    }
    // Equal addresses keep file order. Two blocks at the same address still fail as overlapping,
    // because every region here is non-empty.
    std::stable_sort(m_blocks.begin(), m_blocks.end(),
                     [](const COFIMemoryBlock* a, const COFIMemoryBlock* b) { return a->address < b->address; });
    if (m_blocks.empty())
        return;
    // An empty region or one past the address space has no last address.
    if (!std::all_of(m_blocks.begin(), m_blocks.end(), [](const COFIMemoryBlock* b) { return b->IsWellFormed(); }))
        return;

    // The last address comes from the block with the highest start. If an earlier block reaches
    // past it, the two overlap and Accumulate fails.
    const COFIMemoryBlock& lastBlock = *m_blocks.back();
    m_first = m_blocks.front()->address;
    // End() is at most 2^32 and above the address, so End() - 1 fits in 32 bits.
    m_last = static_cast<std::uint32_t>(lastBlock.End() - 1);
    // Computed in 64 bits: first 0 and last 0xFFFFFFFF give 2^32.
    m_span = std::uint64_t{m_last} - m_first + 1;

    std::uint16_t crc = 0;
    std::uint32_t sum = 0;
    std::uint64_t stored = 0;
    if (!Accumulate(crc, sum, stored))
        return;
    m_crc = crc;
    m_crcValid = true;
    // Addresses outside the span count 0xFF each, while gaps inside it count 0. For first 0x100,
    // last 0x1FF and totalSize 0x400, this adds 0x100*0xFF below the span and 0x200*0xFF above it,
    // wrapping in 32 bits.
    if (m_last < totalSize) {
        sum += m_first * 0xFFu;
        if (std::uint64_t{m_last} + 1 < totalSize)
            sum += (totalSize - m_last - 1) * 0xFFu;
        m_byteSum = sum;
        m_byteSumValid = true;
    }
    // The share of the span not covered by stored bytes: 0x80 stored bytes over a span of 0x100
    // gives 50. It is also set when the byte sum is not made.
    m_unfilledPercent = static_cast<float>(100.0 - static_cast<double>(stored) / static_cast<double>(m_span) * 100.0);
}

// For each block, in order: the CRC over its stored bytes, then zeros for the unstored rest of its
// region, then zeros up to the next block. The sum covers stored bytes only, and regionSize -
// storedSize cannot underflow because Compute already required well-formed blocks.
bool COFIImageLayout::Accumulate(std::uint16_t& crc, std::uint32_t& sum, std::uint64_t& stored) const
{
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const COFIMemoryBlock& block = *m_blocks[i];
        crc = UpdateCrc16(crc, block.data.data(), block.data.size());
        for (const std::uint8_t byte : block.data)
            sum += byte;
        crc = UpdateCrc16WithZeros(crc, block.regionSize - block.storedSize);
        if (i + 1 < m_blocks.size()) {
            const std::uint64_t next = m_blocks[i + 1]->address;
            // A block starting exactly at the previous End() is adjacent, not overlapping, and
            // adds no gap.
            if (next < block.End())
                return false;
            crc = UpdateCrc16WithZeros(crc, next - block.End());
        }
        stored += block.storedSize;
    }
    return true;
}
