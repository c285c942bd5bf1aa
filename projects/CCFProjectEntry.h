#pragma once

#include <cstdint>
#include <string>

// One project on a console's card, as its 'D' reply gave it.
class CCFProjectEntry
{
public:
    std::uint32_t value = 0; // the console's own value, not read
    std::uint8_t yearMinus2000 = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    bool locked = false;
    std::string name; // Latin-1, at most 255 bytes
    // The card's serial number when the entry arrived.
    std::uint32_t cardSerialNumber = 0;
};
