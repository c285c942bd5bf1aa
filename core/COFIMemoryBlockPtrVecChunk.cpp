#include "core/COFIMemoryBlockPtrVecChunk.h"

#include "core/COFIMemoryBlockChunk.h"

COFIMemoryBlockPtrVecChunk::COFIMemoryBlockPtrVecChunk(std::vector<COFIMemoryBlock>& blocks)
    : CRIFFChunk(kId), m_blocks(blocks)
{
}

std::size_t COFIMemoryBlockPtrVecChunk::ChildCount() const
{
    return m_blocks.size();
}

RIFFId COFIMemoryBlockPtrVecChunk::ChildId(std::size_t) const
{
    return COFIMemoryBlockChunk::kId;
}

std::unique_ptr<CRIFFChunk> COFIMemoryBlockPtrVecChunk::CreateChild(RIFFId, std::size_t index, bool reading)
{
    if (reading && index == m_blocks.size())
        m_blocks.emplace_back();
    if (index >= m_blocks.size())
        return nullptr;
    return std::make_unique<COFIMemoryBlockChunk>(m_blocks[index]);
}
