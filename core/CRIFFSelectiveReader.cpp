/*
 * Scans only the visited container's level, counting the chunks whose id matches; every other
 * chunk is entered and left unread. The match numbered m_occurrence is read with its whole subtree
 * (through a nested full reader for a container), and the scan stops there.
 */
#include "core/CRIFFSelectiveReader.h"

#include "core/CRIFFChunk.h"
#include "core/CRIFFReader.h"

CRIFFSelectiveReader::CRIFFSelectiveReader(CRIFFBase& stream, RIFFId id, std::size_t occurrence)
    : CRIFFVisitor(stream), m_id(id), m_occurrence(occurrence)
{
}

void CRIFFSelectiveReader::Visit(CRIFFChunk& container)
{
    RIFFId id = 0;
    std::uint32_t size = 0;
    std::size_t seen = 0;
    for (std::size_t index = 0; Stream().ReadChunkHeader(id, size); ++index) {
        // seen counts only matching ids, since the increment runs only when the id matches: with
        // occurrence 1, the first match (seen 0) is skipped and the second is read.
        if (id != m_id || seen++ != m_occurrence) {
            Stream().Ascend();
            continue;
        }
        if (auto child = container.CreateChild(id, index, true)) {
            if (child->Kind() == CRIFFChunk::kDataChunk) {
                child->ReadData(Stream(), size);
            } else {
                CRIFFReader reader(Stream());
                reader.Visit(*child);
            }
            container.ReleaseChild(std::move(child));
        }
        Stream().Ascend();
        // Later siblings stay unread; the stream stands in the parent, just past the chosen chunk.
        return;
    }
}
