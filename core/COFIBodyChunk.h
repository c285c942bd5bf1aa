#pragma once

#include <vector>

#include "core/COFIImage.h"
#include "core/CRIFFChunk.h"

// "body": one "imag" per image. Reading skips children of any other id.
class COFIBodyChunk : public CRIFFChunk
{
public:
    static constexpr RIFFId kId = MakeRIFFId("body");

    explicit COFIBodyChunk(std::vector<COFIImage>& images);

    ChunkKind Kind() const override { return kContainerChunk; }
    std::size_t ChildCount() const override;
    RIFFId ChildId(std::size_t index) const override;
    std::unique_ptr<CRIFFChunk> CreateChild(RIFFId id, std::size_t index, bool reading) override;

private:
    std::vector<COFIImage>& m_images;
};
