/*
 * Defaulted comparison over every header field, including the three UTF-16 strings.
 */
#include "core/COFIHeaderInfo.h"

bool COFIHeaderInfo::operator==(const COFIHeaderInfo& other) const = default;
