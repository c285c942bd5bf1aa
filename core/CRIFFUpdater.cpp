/*
 * Walks the tree like the reader, but each data chunk of the chosen id gets the stored bytes
 * written over the start of its payload instead of being read; only chunks the container makes an
 * object for are touched.
 */
#include "core/CRIFFUpdater.h"

#include <algorithm>

#include "core/CRIFFChunk.h"

CRIFFUpdater::CRIFFUpdater(CRIFFBase& stream, RIFFId id, const std::uint8_t* bytes, std::size_t count)
    : CRIFFVisitor(stream), m_id(id), m_bytes(bytes, bytes + count)
{
}

void CRIFFUpdater::Visit(CRIFFChunk& container)
{
    RIFFId id = 0;
    std::uint32_t size = 0;
    for (std::size_t index = 0; Stream().ReadChunkHeader(id, size); ++index) {
        // The write is capped at the payload size: 10 stored bytes over a 6-byte payload write 6,
        // while 4 bytes change only the first 4.
        if (auto child = container.CreateChild(id, index, true)) {
            // A container is descended even when its id matches; the id only selects data chunks.
            if (child->Kind() == CRIFFChunk::kContainerChunk)
                Visit(*child);
            else if (id == m_id)
                Stream().WritePayload(m_bytes.data(), std::min<std::size_t>(m_bytes.size(), size));
            else
                child->ReadData(Stream(), size);
            container.ReleaseChild(std::move(child));
        }
        Stream().Ascend();
    }
}
