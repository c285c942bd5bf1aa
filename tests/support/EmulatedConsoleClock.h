#pragma once

// The console's side of the clock and diagnostics messages: the date-and-time
// request (0x05) and the diagnostics message (0x30) it sends the host, with
// device byte 0x7F. What the host answers (0x00, 0x04, 0x31) is in the
// console's log like every other frame (FramesOf(0x01, command)).

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct CEmulatedClockConfig
{
    // When not 0: this long after each search request the console sends the
    // date-and-time request, and the diagnostics message. A later search
    // moves what is still to come.
    std::uint64_t dateTimeRequestAfterSearchMicroseconds = 0;
    std::uint64_t diagnosticsAfterSearchMicroseconds = 0;
    // What the diagnostics message carries, before packing.
    Bytes diagnosticsData{0x12, 0x34, 0x56, 0x78, 0x9A};
};

// F0 4E 7F 21 01 05 cs F7.
Bytes DateTimeRequestMessage();
// F0 4E 7F 21 01 30 L, the data packed in L bytes, cs F7; at least 11 bytes.
Bytes DiagnosticsMessage(const Bytes& data);
