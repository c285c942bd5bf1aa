#include "core/COFIBodyChunk.h"

#include "core/COFIImageChunk.h"

COFIBodyChunk::COFIBodyChunk(std::vector<COFIImage>& images) : CRIFFChunk(kId), m_images(images) {}

std::size_t COFIBodyChunk::ChildCount() const
{
    return m_images.size();
}

RIFFId COFIBodyChunk::ChildId(std::size_t) const
{
    return COFIImageChunk::kId;
}

std::unique_ptr<CRIFFChunk> COFIBodyChunk::CreateChild(RIFFId id, std::size_t index, bool reading)
{
    if (reading) {
        // A chunk of another kind is passed over, as RIFF readers do; it
        // neither becomes an empty entry nor shifts the ones after it.
        if (id != COFIImageChunk::kId)
            return nullptr;
        return std::make_unique<COFIImageChunk>(m_images.emplace_back());
    }
    if (index >= m_images.size())
        return nullptr;
    return std::make_unique<COFIImageChunk>(m_images[index]);
}
