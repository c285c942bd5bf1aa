#pragma once

#include "core/CEventGenerator.h"
#include "core/CParm.h"
#include "core/CRefHandle.h"

// Creates the parameters of the registry, each holding its own reference to
// the factory's event generator.
class CParmFactory
{
public:
    // A null generator becomes a base CEventGenerator (changes announced to nobody).
    explicit CParmFactory(CRefHandle<CEventGenerator> generator = {});
    virtual ~CParmFactory() = default;

    // A new parameter built from the descriptor, with one reference.
    virtual CRefHandle<CParm> Create(const CParmDescriptor& descriptor);

    const CRefHandle<CEventGenerator>& GetGenerator() const noexcept { return m_generator; }

private:
    CRefHandle<CEventGenerator> m_generator;
};
