#pragma once

#include <cstdint>
#include <optional>

class CEvent;

// A system-exclusive message as a MIDI event (class 3, kind 7) carries it:
// the input device it came in on and its bytes. The bytes belong to the
// event and stay valid while it does; the length never exceeds what the
// event holds, whatever its record says.
struct CSysExEvent
{
    int inputDevice = -1;
    const std::uint8_t* bytes = nullptr;
    int length = 0;
};

// The message of a system-exclusive MIDI event; nothing for any other event.
std::optional<CSysExEvent> ReadSysExEvent(const CEvent& event);
