/*
 * Builds a console's label, widening its Latin-1 texts to UTF-16.
 */
#include "link/CMixerRecord.h"

#include "core/StringConversions.h"

std::u16string CMixerRecord::DisplayName() const
{
    return NarrowToWide(modelName) + u": " + NarrowToWide(mixerName);
}
