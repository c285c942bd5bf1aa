#pragma once

#include <cstdint>
#include <optional>

#include "link/CMidiMessageRecord.h"

class CEvent;

// The one reader of MIDI input events (class 3) for the communicator and
// every receiver. Pure functions of the event: any thread may call them; what
// they return points into the event and stays valid while it is held.
//
// An event as the MIDI consumer makes it holds, in this order, its kind
// (parameter 400), its 24-byte record (parameter 401, laid out in
// CMidiMessageRecord) and, for system exclusive only, the bytes (parameter 402).

// The kind and record of a MIDI event, and the bytes it carries (null and 0
// when it carries none). Nothing when the event is of another class or lacks
// its kind or a whole record.
struct CMidiEventFields
{
    int kind = -1;
    CMidiMessageRecord record;
    const std::uint8_t* bytes = nullptr;
    int bytesCarried = 0;
};

std::optional<CMidiEventFields> ReadMidiEvent(const CEvent& event);

// A system-exclusive message: the input device it came in on and its bytes.
struct CSysExEvent
{
    int inputDevice = -1;
    const std::uint8_t* bytes = nullptr;
    int length = 0; // at least 1

    // Begins with F0 and ends with F7. A buffer of a longer message split by
    // the driver (or what follows it) is not whole.
    bool IsWhole() const;
};

// The message of a system-exclusive event; nothing for any other event. The
// record's length says how many bytes the message has, but never more than
// the event carries are read; a length of 0 or less, or no bytes, is no
// message.
std::optional<CSysExEvent> ReadSysExEvent(const CEvent& event);
std::optional<CSysExEvent> ReadSysExEvent(const CMidiEventFields& fields);

// `length` bytes beginning with F0 and ending with F7.
bool IsWholeSysEx(const std::uint8_t* bytes, int length);
