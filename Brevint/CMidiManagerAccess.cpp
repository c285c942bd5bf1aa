#include "Brevint/CMidiManagerAccess.h"

#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"

int CMidiManagerAccess::GetInputDeviceCount() const
{
    return GetMidiManager().GetInputDeviceCount();
}

int CMidiManagerAccess::GetOutputDeviceCount() const
{
    return GetMidiManager().GetOutputDeviceCount();
}

void CMidiManagerAccess::SendSysEx(int outputDevice, const std::uint8_t* bytes, int length)
{
    if (length > 0)
        GetMidiManager().SendSysEx(outputDevice, bytes, static_cast<std::uint32_t>(length));
}

CMixerRegistry& GetMixerRegistry()
{
    // Created on first use and never deleted: the event-queue thread may
    // still deliver to its communicator while the program ends.
    static CMidiManagerAccess* access = new CMidiManagerAccess;
    static CMixerRegistry* registry = new CMixerRegistry(*access);
    return *registry;
}
