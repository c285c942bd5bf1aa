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

std::unique_ptr<CRIFFChunk> COFIMemoryBlockPtrVecChunk::CreateChild(RIFFId id, std::size_t index, bool reading)
{
    if (reading) {
        // A chunk of another kind is passed over, as RIFF readers do; it
        // neither becomes an empty entry nor shifts the ones after it.
        if (id != COFIMemoryBlockChunk::kId)
            return nullptr;
        return std::make_unique<COFIMemoryBlockChunk>(m_blocks.emplace_back());
    }
    if (index >= m_blocks.size())
        return nullptr;
    return std::make_unique<COFIMemoryBlockChunk>(m_blocks[index]);
}
