#pragma once

#include "link/CMidiAccess.h"

// The console link's MIDI access over the process-wide MIDI manager. The
// manager is looked up at each call, never kept.
class CMidiManagerAccess : public CMidiAccess
{
public:
    int GetInputDeviceCount() const override;
    int GetOutputDeviceCount() const override;
    void SendSysEx(int outputDevice, const std::uint8_t* bytes, int length) override;
};
