#pragma once

#include "core/CRIFFBase.h"
#include "core/CVisitor.h"

// A visitor over a chunk stream.
class CRIFFVisitor : public CVisitor
{
public:
    explicit CRIFFVisitor(CRIFFBase& stream);

protected:
    CRIFFBase& Stream() { return m_stream; }

private:
    CRIFFBase& m_stream;
};
