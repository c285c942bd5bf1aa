#pragma once

#include <string>

#include "timecode/CTimeCodeTimeUnit.h"

// The unit's text with subframes, narrowed so that failures print readably.
inline std::string Text(const CTimeCodeTimeUnit& unit)
{
    const std::u16string wide = unit.ToString(true);
    return std::string(wide.begin(), wide.end());
}

inline std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
