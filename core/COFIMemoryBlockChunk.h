#pragma once

#include "core/COFIMemoryBlock.h"
#include "core/CRIFFChunk.h"

// "mblk": "dadr", "dtsz", "fbsz", "buff" (scrambled with kOFIScrambleKey) and
// "chsm". Reading refuses data that comes before its stored size or differs
// from it in length (COFIBadMemoryBlock), so no buffer is sized from an
// unchecked field.
class COFIMemoryBlockChunk : public CRIFFChunk
{
public:
    static constexpr RIFFId kId = MakeRIFFId("mblk");

    explicit COFIMemoryBlockChunk(COFIMemoryBlock& block);

    ChunkKind Kind() const override { return kContainerChunk; }
    std::size_t ChildCount() const override;
    RIFFId ChildId(std::size_t index) const override;
    std::unique_ptr<CRIFFChunk> CreateChild(RIFFId id, std::size_t index, bool reading) override;

private:
    COFIMemoryBlock& m_block;
    bool m_storedSizeRead = false;
};
