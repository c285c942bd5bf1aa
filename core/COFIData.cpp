/*
 * Defaulted member-wise comparison of the header and the image vector.
 */
#include "core/COFIData.h"

bool COFIData::operator==(const COFIData& other) const = default;
