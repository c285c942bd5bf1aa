#include "link/CMidiManagerAccess.h"

#include <QCoreApplication>

#include "link/CMidiManager.h"
#include "link/CMidiPortEvent.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"

int CMidiManagerAccess::GetInputDeviceCount() const { return GetMidiManager().GetInputDeviceCount(); }

int CMidiManagerAccess::GetOutputDeviceCount() const { return GetMidiManager().GetOutputDeviceCount(); }

void CMidiManagerAccess::SendSysEx(int outputDevice, const std::uint8_t* bytes, int length)
{
    if (length > 0)
        GetMidiManager().SendSysEx(outputDevice, bytes, static_cast<std::uint32_t>(length));
}

CMixerRegistry& GetMixerRegistry()
{
    // Created on first use and never deleted: receivers and senders on other
    // threads may still reach it while the program ends.
    static CMixerRegistry* registry = [] {
        static CMidiManagerAccess access;
        auto* made = new CMixerRegistry(access);
        // A lost port is the application's to handle, on its own thread.
        made->GetCommunicator().SetPortClosedHandler([](int direction, int device) {
            if (QCoreApplication* application = QCoreApplication::instance())
                QCoreApplication::postEvent(application, new CMidiPortEvent(0, direction, device));
        });
        return made;
    }();
    return *registry;
}
