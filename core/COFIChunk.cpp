/*
 * Root container for reading an OFI file: it hands the reader a header chunk and, unless only the
 * header is wanted, a body chunk, both bound to the same COFIData.
 */
#include "core/COFIChunk.h"

#include "core/COFIBodyChunk.h"
#include "core/COFIHeaderChunk.h"

COFIChunk::COFIChunk(COFIData& data, bool headerOnly) : CRIFFChunk(kId), m_data(data), m_headerOnly(headerOnly)
{
}

std::size_t COFIChunk::ChildCount() const
{
    return m_headerOnly ? 1 : 2;
}

RIFFId COFIChunk::ChildId(std::size_t index) const
{
    return index == 0 ? COFIHeaderChunk::kId : COFIBodyChunk::kId;
}

// In header-only mode a "body" id gets no chunk, which is how ReadHeaderOnly leaves the images
// unread.
std::unique_ptr<CRIFFChunk> COFIChunk::CreateChild(RIFFId id, std::size_t, bool)
{
    if (id == COFIHeaderChunk::kId)
        return std::make_unique<COFIHeaderChunk>(m_data.header);
    if (id == COFIBodyChunk::kId && !m_headerOnly)
        return std::make_unique<COFIBodyChunk>(m_data.images);
    return nullptr;
}
