#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/CRIFFBase.h"

// One chunk of a file described as a tree of objects: a container says which
// children it has and makes an object for each; a data chunk reads or writes
// its own payload. The visitors walk the tree over a stream.
class CRIFFChunk
{
public:
    enum ChunkKind { kDataChunk = 0, kContainerChunk = 1 };
    // The id of a child nobody named: the bytes "_rre" in file order.
    static constexpr RIFFId kPlaceholderId = 0x6572725F;

    explicit CRIFFChunk(RIFFId id);
    virtual ~CRIFFChunk();
    CRIFFChunk(const CRIFFChunk&) = delete;
    CRIFFChunk& operator=(const CRIFFChunk&) = delete;

    RIFFId Id() const { return m_id; }

    virtual ChunkKind Kind() const = 0;
    // Children to write.
    virtual std::size_t ChildCount() const;
    virtual RIFFId ChildId(std::size_t index) const;
    // The object for child index of the given id, or null to skip it.
    virtual std::unique_ptr<CRIFFChunk> CreateChild(RIFFId id, std::size_t index, bool reading);
    // Called once a child has been read or written; the default frees it.
    virtual void ReleaseChild(std::unique_ptr<CRIFFChunk> child);
    // Data chunks: the stream stands at the payload of size bytes.
    virtual void ReadData(CRIFFBase& stream, std::uint32_t size);
    virtual void WriteData(CRIFFBase& stream);

private:
    RIFFId m_id;
};
