#pragma once

#include <cstdint>
#include <string>

// What a console reports of its memory card ('B' parts 0 to 2, 'C', 'E', 'O').
// A new record has every number 0, the flag false and every text empty. Texts
// are the console's Latin-1 bytes, cut at their first zero byte.
class CCFInfo
{
public:
    bool cardPresent = false;
    std::uint32_t totalBlockSize = 0;
    std::uint32_t usedBlockSize = 0;
    std::uint32_t freeBlockSize = 0;
    std::uint8_t partOneByte = 0; // kept as the console sent it, not read
    std::uint32_t serialNumber = 0;
    std::uint32_t clusterSize = 0;
    std::uint32_t projectCount = 0;
    std::uint8_t projectFlag = 0; // 'O', kept, not read
    std::uint32_t numberOfBlocks = 0; // no reply sets it
    std::string currentProjectName;
    std::string volumeLabel;
    std::string modelName;
};
