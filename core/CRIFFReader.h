#pragma once

#include "core/CRIFFVisitor.h"

// Fills a chunk tree from the stream: every chunk of the current level is
// offered to the container, read when it makes an object for it, and skipped
// otherwise.
class CRIFFReader : public CRIFFVisitor
{
public:
    using CRIFFVisitor::CRIFFVisitor;
    void Visit(CRIFFChunk& container) override;
};
