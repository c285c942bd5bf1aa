#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The zero-ended 8-bit text at `at` of a host frame, up to its checksum.
inline std::string FrameTextAt(const std::vector<std::uint8_t>& frame, std::size_t at)
{
    std::string text;
    for (std::size_t i = at; i + 2 < frame.size() && frame[i] != 0; ++i)
        text.push_back(static_cast<char>(frame[i]));
    return text;
}
