#pragma once

#include <array>
#include <cstdint>

// The transport command the host sends to one console:
// F0 4E 7F 21 01 1A cc cs F7. The console answers 0x1F with its transport
// status and reports every later change of it on its own.
namespace TransportCode {
inline constexpr std::uint8_t kReturnToZero = 0x68;
inline constexpr std::uint8_t kRewind = 0x20;
inline constexpr std::uint8_t kFastForward = 0x21;
inline constexpr std::uint8_t kStop = 0x22;
inline constexpr std::uint8_t kPlay = 0x23;
inline constexpr std::uint8_t kRecord = 0x24;
inline constexpr std::uint8_t kReportStatus = 0x1F;
} // namespace TransportCode

inline constexpr std::uint8_t kTransportCommand = 0x1A;
inline constexpr int kTransportCommandLength = 9;

using TransportCommandFrame = std::array<std::uint8_t, kTransportCommandLength>;

// The whole frame of one command code, checksum included.
TransportCommandFrame BuildTransportCommand(std::uint8_t code);
