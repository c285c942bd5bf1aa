#pragma once

class CRIFFChunk;

// Walks the children of a container chunk.
class CVisitor
{
public:
    virtual ~CVisitor();
    virtual void Visit(CRIFFChunk& container) = 0;
};
