#pragma once

#include <memory>
#include <string>

#include "platform/midi/CMidiInputDevice.h"
#include "platform/midi/CMidiOutputDevice.h"
#include "platform/midi/MidiResult.h"

// The operating system's MIDI service as the device layer sees it. Input and
// output devices are numbered separately, 0..n-1, in the order of the last
// RefreshDevices; an index keeps meaning the same device until the next
// refresh, even when that device has gone away meanwhile (opening it then
// fails). Opens are exclusive: a device open once cannot be opened again until
// it is closed. Results are MidiResult values.
class CMidiDriver
{
public:
    virtual ~CMidiDriver() = default;

    // Takes a fresh list of the devices present.
    virtual void RefreshDevices() = 0;
    virtual int GetInputDeviceCount() = 0;
    virtual int GetOutputDeviceCount() = 0;
    // The device's product name in UTF-8; MMSYSERR_BADDEVICEID out of range.
    virtual int GetInputDeviceName(int index, std::string& name) = 0;
    virtual int GetOutputDeviceName(int index, std::string& name) = 0;

    // On success the device is open and calls the listener on the driver's
    // threads until it is closed; destroying it closes it.
    virtual int OpenInput(int index, CMidiInputListener& listener, std::unique_ptr<CMidiInputDevice>& device) = 0;
    virtual int OpenOutput(int index, CMidiOutputListener& listener, std::unique_ptr<CMidiOutputDevice>& device) = 0;
};
