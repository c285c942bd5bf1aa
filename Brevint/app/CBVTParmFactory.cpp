/*
 * Hands the base factory a new event generator of the program's kind.
 */
#include "Brevint/app/CBVTParmFactory.h"

#include "Brevint/app/CBVTEventGenerator.h"

CBVTParmFactory::CBVTParmFactory()
    : CParmFactory(CBVTEventGenerator::Create())
{
}
