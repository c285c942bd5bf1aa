#pragma once

#include <cstdint>
#include <string>

// The header fields of an OFI file, with the defaults a file without them
// gets. The chunk id of each field is in its comment.
struct COFIHeaderInfo
{
    std::uint32_t version = 1;            // "vers": file format version; 0 is refused
    std::uint32_t compatibility = 1;      // "cbra": above 1 is refused
    std::uint32_t year = 0;               // "year"
    std::uint8_t month = 0;               // "mnth": 0 = January
    std::uint8_t day = 0;                 // "mday"
    std::uint8_t hour = 0;                // "hour": 0 to 23
    std::uint8_t minute = 0;              // "minu"
    std::uint8_t second = 0;              // "secd"
    std::u16string targetName;            // "tnam"
    std::uint8_t manufacturerId = 0x4E;   // "smid": carried by the firmware frames
    std::uint8_t familyCodeHigh = 7;      // "fcms": model identity byte 1
    std::uint8_t familyCodeLow = 1;       // "fcls": model identity byte 2
    std::uint8_t memberCodeHigh = 0;      // "fmcm": model identity byte 3
    std::uint8_t memberCodeLow = 6;       // "fmcl": model identity byte 4
    std::uint32_t buildNumber = 0;        // "osb#": main program version number
    std::u16string mainVersion;           // "osvn": main program version text
    std::uint32_t imageCount = 0;         // "imct"
    bool includesBootLoader = false;      // "inbl"
    std::u16string bootLoaderVersion;     // "blvn"
    bool forceBootLoaderUpdate = false;   // "fblr"

    bool operator==(const COFIHeaderInfo& other) const;
};
