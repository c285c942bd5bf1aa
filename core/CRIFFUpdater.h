#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CRIFFVisitor.h"

// Walks the tree like the reader and overwrites, in place, the payload of
// every data chunk of one id with the given bytes (never more than the
// payload holds, so the file keeps its structure). The stream's file must be
// open for reading and writing.
class CRIFFUpdater : public CRIFFVisitor
{
public:
    CRIFFUpdater(CRIFFBase& stream, RIFFId id, const std::uint8_t* bytes, std::size_t count);
    void Visit(CRIFFChunk& container) override;

private:
    RIFFId m_id;
    std::vector<std::uint8_t> m_bytes;
};
