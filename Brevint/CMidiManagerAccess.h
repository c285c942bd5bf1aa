#pragma once

#include "link/CMidiAccess.h"

// The console link's view of the process-wide MIDI manager: device counts and
// a send that looks the output port up each time.
class CMidiManagerAccess : public CMidiAccess
{
public:
    int GetInputDeviceCount() const override;
    int GetOutputDeviceCount() const override;
    void SendSysEx(int outputDevice, const std::uint8_t* bytes, int length) override;
};
