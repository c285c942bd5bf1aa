/*
 * Container for one image: the "pobs" boot-loader flag at index 0 and the "mbpv" block list at
 * index 1. Both child chunks are bound by reference to the COFIImage members.
 */
#include "core/COFIImageChunk.h"

#include "core/CBoolChunk.h"
#include "core/COFIMemoryBlockPtrVecChunk.h"

namespace {
constexpr RIFFId kFlagId = MakeRIFFId("pobs");
}

COFIImageChunk::COFIImageChunk(COFIImage& image) : CRIFFChunk(kId), m_image(image) {}

std::size_t COFIImageChunk::ChildCount() const
{
    return 2;
}

RIFFId COFIImageChunk::ChildId(std::size_t index) const
{
    // Any index other than 0 yields the list id, and ChildCount keeps the indexes to 0 and 1.
    return index == 0 ? kFlagId : COFIMemoryBlockPtrVecChunk::kId;
}

std::unique_ptr<CRIFFChunk> COFIImageChunk::CreateChild(RIFFId id, std::size_t, bool)
{
    if (id == kFlagId)
        return std::make_unique<CBoolChunk>(id, m_image.bootLoader);
    if (id == COFIMemoryBlockPtrVecChunk::kId)
        return std::make_unique<COFIMemoryBlockPtrVecChunk>(m_image.blocks);
    return nullptr;
}
