#pragma once

#include <vector>

#include "core/COFIMemoryBlock.h"
#include "core/CRIFFChunk.h"

// "mbpv": one "mblk" per memory block. Reading skips children of any other id.
class COFIMemoryBlockPtrVecChunk : public CRIFFChunk
{
public:
    static constexpr RIFFId kId = MakeRIFFId("mbpv");

    explicit COFIMemoryBlockPtrVecChunk(std::vector<COFIMemoryBlock>& blocks);

    ChunkKind Kind() const override { return kContainerChunk; }
    std::size_t ChildCount() const override;
    RIFFId ChildId(std::size_t index) const override;
    std::unique_ptr<CRIFFChunk> CreateChild(RIFFId id, std::size_t index, bool reading) override;

private:
    std::vector<COFIMemoryBlock>& m_blocks;
};
