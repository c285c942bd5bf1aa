/*
 * Reads and writes the bound bool as a one-byte chunk payload; any byte other than 1 reads as
 * false.
 */
#include "core/CBoolChunk.h"

CBoolChunk::CBoolChunk(RIFFId id, bool& target) : CRIFFChunk(id), m_target(target) {}

void CBoolChunk::ReadData(CRIFFBase& stream, std::uint32_t)
{
    std::uint8_t byte = 0;
    if (stream.ReadPayload(&byte, 1) == 1)
        m_target = byte == 1;
}

void CBoolChunk::WriteData(CRIFFBase& stream)
{
    const std::uint8_t byte = m_target ? 1 : 0;
    stream.WritePayload(&byte, 1);
}
