#pragma once

#include <cstdint>
#include <vector>

#include "link/FrameCodec.h"

// A card command as the host sends it: F0 4E 7F 21 00, the command, the
// body, the checksum, F7.
inline std::vector<std::uint8_t> HostCardFrame(std::uint8_t command, const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> frame{0xF0, 0x4E, 0x7F, 0x21, 0x00, command};
    // Byte by byte: GCC 12 warns falsely of an overflow on a range insert here.
    for (const std::uint8_t byte : body)
        frame.push_back(byte);
    frame.push_back(0);
    frame.push_back(0xF7);
    StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}
