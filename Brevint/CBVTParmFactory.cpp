/*
 * Builds the parameter factory on top of a newly created BVT event generator.
 */
#include "Brevint/CBVTParmFactory.h"

#include "Brevint/CBVTEventGenerator.h"

CBVTParmFactory::CBVTParmFactory()
    : CParmFactory(CBVTEventGenerator::Create())
{
}
