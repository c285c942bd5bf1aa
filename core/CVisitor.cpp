/*
 * Out-of-line virtual destructor, so derived visitors deleted through a base pointer are destroyed
 * fully.
 */
#include "core/CVisitor.h"

CVisitor::~CVisitor() = default;
