/*
 * Binds a chunk to a caller-owned byte, read from the payload's first byte and written as exactly
 * one byte.
 */
#include "core/CUInt8Chunk.h"

CUInt8Chunk::CUInt8Chunk(RIFFId id, std::uint8_t& target) : CRIFFChunk(id), m_target(target) {}

void CUInt8Chunk::ReadData(CRIFFBase& stream, std::uint32_t)
{
    std::uint8_t byte = 0;
    if (stream.ReadPayload(&byte, 1) == 1)
        m_target = byte;
}

void CUInt8Chunk::WriteData(CRIFFBase& stream)
{
    stream.WritePayload(&m_target, 1);
}
