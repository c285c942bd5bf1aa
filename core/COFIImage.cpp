/*
 * Defaulted comparison of the flag and of the blocks, element by element and in order.
 */
#include "core/COFIImage.h"

bool COFIImage::operator==(const COFIImage& other) const = default;
