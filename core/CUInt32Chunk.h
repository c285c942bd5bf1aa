#pragma once

#include <cstdint>

#include "core/CRIFFChunk.h"

// A data chunk over the caller's variable: 4 bytes, little-endian.
// A longer payload is read only as far as the value's width; a shorter one
// leaves the variable as it was.
class CUInt32Chunk : public CRIFFChunk
{
public:
    CUInt32Chunk(RIFFId id, std::uint32_t& target);

    ChunkKind Kind() const override { return kDataChunk; }
    void ReadData(CRIFFBase& stream, std::uint32_t size) override;
    void WriteData(CRIFFBase& stream) override;

private:
    std::uint32_t& m_target;
};
