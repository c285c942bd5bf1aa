#pragma once

#include <cstdint>

// What the console link needs of the MIDI device layer: the device counts and
// a send by output device index. The port is looked up at each send, so a
// sender never holds on to a port that may be closed under it.
class CMidiAccess
{
public:
    virtual ~CMidiAccess() = default;
    virtual int GetInputDeviceCount() const = 0;
    virtual int GetOutputDeviceCount() const = 0;
    // Sends one system-exclusive message on the device's open output port;
    // nothing (and no report) when the device has none.
    virtual void SendSysEx(int outputDevice, const std::uint8_t* bytes, int length) = 0;
};
