#pragma once

#include <cstdint>

#include "core/CRIFFChunk.h"

// A data chunk over the caller's variable: 1 byte: 1 for true, 0 for false; reads true only for a first byte of 1.
// A longer payload is read only as far as the value's width; a shorter one
// leaves the variable as it was.
class CBoolChunk : public CRIFFChunk
{
public:
    CBoolChunk(RIFFId id, bool& target);

    ChunkKind Kind() const override { return kDataChunk; }
    void ReadData(CRIFFBase& stream, std::uint32_t size) override;
    void WriteData(CRIFFBase& stream) override;

private:
    bool& m_target;
};
