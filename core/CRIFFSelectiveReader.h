#pragma once

#include <cstddef>

#include "core/CRIFFVisitor.h"

// Reads only the n-th chunk (from 0) of one id among the children of the
// visited container, with its whole subtree, and stops after it.
class CRIFFSelectiveReader : public CRIFFVisitor
{
public:
    CRIFFSelectiveReader(CRIFFBase& stream, RIFFId id, std::size_t occurrence);
    void Visit(CRIFFChunk& container) override;

private:
    RIFFId m_id;
    std::size_t m_occurrence;
};
