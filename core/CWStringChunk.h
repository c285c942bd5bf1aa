#pragma once

#include <cstdint>
#include <string>

#include "core/CRIFFChunk.h"

// A data chunk over the caller's UTF-16 text, stored little-endian without a
// terminator. With a declared length L > 0 the text is padded with zeros to L
// code units, and a longer text writes nothing. Reading takes the code units
// up to the first NUL.
class CWStringChunk : public CRIFFChunk
{
public:
    struct WriteOnly
    {
    };

    CWStringChunk(RIFFId id, std::u16string& target, std::uint32_t length = 0);
    // The write-only form: reading it does nothing.
    CWStringChunk(RIFFId id, const std::u16string& source, std::uint32_t length, WriteOnly);

    ChunkKind Kind() const override { return kDataChunk; }
    void ReadData(CRIFFBase& stream, std::uint32_t size) override;
    void WriteData(CRIFFBase& stream) override;

private:
    std::u16string* m_target;
    const std::u16string& m_source;
    std::uint32_t m_length;
};
