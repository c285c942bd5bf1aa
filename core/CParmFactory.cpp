/*
 * Creates every parameter with the same event generator, which is replaced once at construction
 * when null.
 */
#include "core/CParmFactory.h"

CParmFactory::CParmFactory(CRefHandle<CEventGenerator> generator)
    : m_generator(generator ? std::move(generator) : CEventGenerator::Create())
{
}

CRefHandle<CParm> CParmFactory::Create(const CParmDescriptor& descriptor)
{
    return CRefHandle<CParm>(new CParm(descriptor, m_generator));
}
