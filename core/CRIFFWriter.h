#pragma once

#include "core/CRIFFVisitor.h"

// Writes a chunk tree to the stream, each child with its own id and size.
class CRIFFWriter : public CRIFFVisitor
{
public:
    using CRIFFVisitor::CRIFFVisitor;
    void Visit(CRIFFChunk& container) override;
};
