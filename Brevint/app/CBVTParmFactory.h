#pragma once

#include "core/CParmFactory.h"

// The program's parameter factory: every parameter it creates carries the
// program's event generator.
class CBVTParmFactory : public CParmFactory
{
public:
    CBVTParmFactory();
};
