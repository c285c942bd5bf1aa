#pragma once

#include <cstdint>

// The numbers of the card protocol's data packets, for every job that sends
// or receives them: 7-bit, counting 0 to 127 and on from 0 again.
namespace CardPacket {

inline constexpr int kNumbers = 128;

constexpr std::uint8_t Next(std::uint8_t packet) { return static_cast<std::uint8_t>((packet + 1) % kNumbers); }
constexpr std::uint8_t Previous(std::uint8_t packet)
{
    return static_cast<std::uint8_t>((packet + kNumbers - 1) % kNumbers);
}

} // namespace CardPacket
