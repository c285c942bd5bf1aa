#pragma once

#include <cstdint>

#include "core/CRIFFChunk.h"

// A data chunk over the caller's variable: 1 byte.
// A longer payload is read only as far as the value's width; a shorter one
// leaves the variable as it was.
class CUInt8Chunk : public CRIFFChunk
{
public:
    CUInt8Chunk(RIFFId id, std::uint8_t& target);

    ChunkKind Kind() const override { return kDataChunk; }
    void ReadData(CRIFFBase& stream, std::uint32_t size) override;
    void WriteData(CRIFFBase& stream) override;

private:
    std::uint8_t& m_target;
};
