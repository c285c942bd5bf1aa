#pragma once

#include "core/COFIHeaderInfo.h"
#include "core/CRIFFChunk.h"

// "head": one data chunk per header field, written in a fixed order.
class COFIHeaderChunk : public CRIFFChunk
{
public:
    static constexpr RIFFId kId = MakeRIFFId("head");

    explicit COFIHeaderChunk(COFIHeaderInfo& header);

    ChunkKind Kind() const override { return kContainerChunk; }
    std::size_t ChildCount() const override;
    RIFFId ChildId(std::size_t index) const override;
    std::unique_ptr<CRIFFChunk> CreateChild(RIFFId id, std::size_t index, bool reading) override;

private:
    COFIHeaderInfo& m_header;
};
