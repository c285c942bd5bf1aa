/*
 * Supplies the defaults for chunk objects: no children to write, no child object made for any
 * chunk read (so every child is skipped), freeing on release, and data hooks that neither read nor
 * write.
 */
#include "core/CRIFFChunk.h"

CRIFFChunk::CRIFFChunk(RIFFId id) : m_id(id) {}

CRIFFChunk::~CRIFFChunk() = default;

std::size_t CRIFFChunk::ChildCount() const
{
    return 0;
}

RIFFId CRIFFChunk::ChildId(std::size_t) const
{
    return kPlaceholderId;
}

std::unique_ptr<CRIFFChunk> CRIFFChunk::CreateChild(RIFFId, std::size_t, bool)
{
    return nullptr;
}

void CRIFFChunk::ReleaseChild(std::unique_ptr<CRIFFChunk> child)
{
    child.reset();
}

void CRIFFChunk::ReadData(CRIFFBase&, std::uint32_t) {}

void CRIFFChunk::WriteData(CRIFFBase&) {}
