/*
 * Container for one memory block, whose five data chunks are created in the order address, region
 * size, stored size, data, checksum. When reading, the data chunk is accepted only after the
 * stored-size chunk has been created. CBlockDataChunk then requires the payload to equal
 * storedSize, allocates, and reads it through CRawDataChunk with the scramble key. Any mismatch
 * throws COFIBadMemoryBlock.
 */
#include "core/COFIMemoryBlockChunk.h"

#include <array>

#include "core/COFIError.h"
#include "core/CRawDataChunk.h"
#include "core/CUInt32Chunk.h"

namespace {

constexpr RIFFId kAddressId = MakeRIFFId("dadr");
constexpr RIFFId kRegionSizeId = MakeRIFFId("dtsz");
constexpr RIFFId kStoredSizeId = MakeRIFFId("fbsz");
constexpr RIFFId kDataId = MakeRIFFId("buff");
constexpr RIFFId kChecksumId = MakeRIFFId("chsm");
constexpr std::array<RIFFId, 5> kChildIds = {kAddressId, kRegionSizeId, kStoredSizeId, kDataId, kChecksumId};

// Reads "buff" into the block once its payload is known to be exactly the
// stored size, which the stream has already checked to lie inside the file.
class CBlockDataChunk : public CRIFFChunk
{
public:
    explicit CBlockDataChunk(COFIMemoryBlock& block) : CRIFFChunk(kDataId), m_block(block) {}

    ChunkKind Kind() const override { return kDataChunk; }

    // The size is tested before AllocateData, so a wrong payload throws without allocating. The
    // byte count then confirms that every stored byte was filled.
    void ReadData(CRIFFBase& stream, std::uint32_t size) override
    {
        if (size != m_block.storedSize)
            throw COFIBadMemoryBlock();
        m_block.AllocateData();
        std::size_t count = 0;
        CRawDataChunk(kDataId, m_block.data.data(), m_block.data.size(), kOFIScrambleKey, &count)
            .ReadData(stream, size);
        if (count != m_block.storedSize)
            throw COFIBadMemoryBlock();
    }

private:
    COFIMemoryBlock& m_block;
};

} // namespace

COFIMemoryBlockChunk::COFIMemoryBlockChunk(COFIMemoryBlock& block) : CRIFFChunk(kId), m_block(block) {}

std::size_t COFIMemoryBlockChunk::ChildCount() const
{
    return kChildIds.size();
}

RIFFId COFIMemoryBlockChunk::ChildId(std::size_t index) const
{
    return index < kChildIds.size() ? kChildIds[index] : kPlaceholderId;
}

std::unique_ptr<CRIFFChunk> COFIMemoryBlockChunk::CreateChild(RIFFId id, std::size_t, bool reading)
{
    switch (id) {
    case kAddressId: return std::make_unique<CUInt32Chunk>(id, m_block.address);
    case kRegionSizeId: return std::make_unique<CUInt32Chunk>(id, m_block.regionSize);
    case kStoredSizeId:
        // Set as soon as the "fbsz" child is created, so a "buff" met before any "fbsz" is
        // refused.
        m_storedSizeRead = true;
        return std::make_unique<CUInt32Chunk>(id, m_block.storedSize);
    case kChecksumId: return std::make_unique<CUInt32Chunk>(id, m_block.checksum);
    case kDataId:
        // Writing wraps the existing bytes directly, with no size test.
        if (!reading)
            return std::make_unique<CRawDataChunk>(id, m_block.data.data(), m_block.data.size(),
                                                   kOFIScrambleKey);
        if (!m_storedSizeRead)
            throw COFIBadMemoryBlock();
        return std::make_unique<CBlockDataChunk>(m_block);
    // Unknown ids get no chunk.
    default: return nullptr;
    }
}
