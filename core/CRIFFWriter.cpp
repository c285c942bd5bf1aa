/*
 * Writes the children the container lists by count and id, each object framed by BeginChunk and
 * EndChunk and filled by WriteData or by recursion; a null object leaves no chunk.
 */
#include "core/CRIFFWriter.h"

#include "core/CRIFFChunk.h"

void CRIFFWriter::Visit(CRIFFChunk& container)
{
    const std::size_t count = container.ChildCount();
    for (std::size_t index = 0; index < count; ++index) {
        auto child = container.CreateChild(container.ChildId(index), index, false);
        if (!child)
            continue;
        Stream().BeginChunk(child->Id());
        if (child->Kind() == CRIFFChunk::kDataChunk)
            child->WriteData(Stream());
        else
            Visit(*child);
        // The size is patched only now, once the content and thus its length are written.
        Stream().EndChunk(true);
        container.ReleaseChild(std::move(child));
    }
}
