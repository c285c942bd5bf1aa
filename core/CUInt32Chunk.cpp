/*
 * Binds a chunk to a caller-owned 32-bit variable: reading fills it from the payload's first four
 * bytes and writing emits it, least significant byte first.
 */
#include "core/CUInt32Chunk.h"

CUInt32Chunk::CUInt32Chunk(RIFFId id, std::uint32_t& target) : CRIFFChunk(id), m_target(target) {}

void CUInt32Chunk::ReadData(CRIFFBase& stream, std::uint32_t)
{
    std::uint8_t bytes[4];
    if (stream.ReadPayload(bytes, sizeof bytes) != sizeof bytes)
        return;
    // Example: payload bytes 78 56 34 12 give the value 0x12345678.
    m_target = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
               | static_cast<std::uint32_t>(bytes[2]) << 16
               | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void CUInt32Chunk::WriteData(CRIFFBase& stream)
{
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(m_target >> (8 * i));
    stream.WritePayload(bytes, sizeof bytes);
}
