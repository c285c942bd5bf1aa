/*
 * Binds the visitor to its stream by reference; the stream must outlive it.
 */
#include "core/CRIFFVisitor.h"

CRIFFVisitor::CRIFFVisitor(CRIFFBase& stream) : m_stream(stream) {}
