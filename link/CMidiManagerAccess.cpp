/*
 * Forwards the console link's device counts and sends to GetMidiManager, looking the manager up
 * again at every call.
 */
#include "link/CMidiManagerAccess.h"

#include "link/CMidiManager.h"

int CMidiManagerAccess::GetInputDeviceCount() const { return GetMidiManager().GetInputDeviceCount(); }

int CMidiManagerAccess::GetOutputDeviceCount() const { return GetMidiManager().GetOutputDeviceCount(); }

void CMidiManagerAccess::SendSysEx(int outputDevice, const std::uint8_t* bytes, int length)
{
    // Zero or negative lengths send nothing, and any positive int fits in the unsigned length.
    if (length > 0)
        GetMidiManager().SendSysEx(outputDevice, bytes, static_cast<std::uint32_t>(length));
}
