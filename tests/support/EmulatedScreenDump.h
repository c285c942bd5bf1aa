#pragma once

// The console's side of the screen dump: it answers the MIDI File Dump
// request for "lcd0" with a header, data packets and an end of file, one
// after the other at the pace of the MIDI cable (it waits for no
// acknowledgement), from a picture the test sets, and misbehaves by rule.

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct CEmulatedScreenConfig
{
    enum class EFault {
        kNone,
        kOtherName,    // the header names another file ("lcd1")
        kSkipPacket,   // packet number faultPacket is left out, data and all
        kExtraData,    // faultBytes more data than the picture holds
        kShortData,    // faultBytes less data than the picture holds
        kCountTooLarge, // packet faultPacket carries one encoded byte less than its count says
        kCancel,       // a cancel (7D) in place of packet faultPacket and the rest
        kSilent,       // the request goes unanswered
        kQuiet,        // the console falls silent in place of packet faultPacket: no more packets, no end of file
    };

    // 9,600 bytes, eight pixels a byte, bit 7 first, a set bit black. An
    // empty picture sends a test pattern.
    Bytes picture;
    // Decoded data bytes per packet, 1 to 112; the last packet carries the rest.
    int packetBytes = 112;
    // Between two messages of the answer; a 137-byte packet takes about 44 ms
    // on the cable. 0 sends the whole answer at once, as fast as the host takes it.
    std::uint64_t intervalMicroseconds = 40'000;
    EFault fault = EFault::kNone;
    int faultPacket = 2;
    int faultBytes = 40;
};

// The host's dump request: F0 7E 7F 07 03 7F "BIN " "lcd0" F7.
bool IsScreenDumpRequest(const Bytes& message);
// The console's answer: header, packets and end of file (or as the fault says).
std::vector<Bytes> ScreenDumpReplies(const CEmulatedScreenConfig& config, std::uint8_t deviceByte);
// A picture of 9,600 bytes with something to see in it.
Bytes ScreenTestPattern();
