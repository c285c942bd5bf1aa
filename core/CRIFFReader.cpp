/*
 * Reads one level recursively: each child object the container makes reads its payload or recurses
 * into its own children, and the chunk is then left.
 */
#include "core/CRIFFReader.h"

#include "core/CRIFFChunk.h"

void CRIFFReader::Visit(CRIFFChunk& container)
{
    RIFFId id = 0;
    std::uint32_t size = 0;
    for (std::size_t index = 0; Stream().ReadChunkHeader(id, size); ++index) {
        if (auto child = container.CreateChild(id, index, true)) {
            if (child->Kind() == CRIFFChunk::kDataChunk)
                child->ReadData(Stream(), size);
            else
                Visit(*child);
            container.ReleaseChild(std::move(child));
        }
        // Ascend runs for skipped and read chunks alike, skipping unread bytes, so the next header
        // is always read at this level.
        Stream().Ascend();
    }
}
