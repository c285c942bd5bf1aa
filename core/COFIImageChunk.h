#pragma once

#include "core/COFIImage.h"
#include "core/CRIFFChunk.h"

// "imag": the image's "pobs" flag and its "mbpv" list of blocks.
class COFIImageChunk : public CRIFFChunk
{
public:
    static constexpr RIFFId kId = MakeRIFFId("imag");

    explicit COFIImageChunk(COFIImage& image);

    ChunkKind Kind() const override { return kContainerChunk; }
    std::size_t ChildCount() const override;
    RIFFId ChildId(std::size_t index) const override;
    std::unique_ptr<CRIFFChunk> CreateChild(RIFFId id, std::size_t index, bool reading) override;

private:
    COFIImage& m_image;
};
