#pragma once

#include "core/COFIData.h"
#include "core/CRIFFChunk.h"

// The root of an OFI file's tree (never written itself): "head", and "body"
// unless only the header is wanted.
class COFIChunk : public CRIFFChunk
{
public:
    static constexpr RIFFId kId = MakeRIFFId("ofit");

    COFIChunk(COFIData& data, bool headerOnly);

    ChunkKind Kind() const override { return kContainerChunk; }
    std::size_t ChildCount() const override;
    RIFFId ChildId(std::size_t index) const override;
    std::unique_ptr<CRIFFChunk> CreateChild(RIFFId id, std::size_t index, bool reading) override;

private:
    COFIData& m_data;
    bool m_headerOnly;
};
