#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/CMidiDriver.h"

// Real MIDI devices through ALSA rawmidi: every rawmidi subdevice of every
// card, inputs and outputs listed separately. Each open input reads on a
// thread of its own; each open output writes on a thread of its own.
class CAlsaMidiDriver : public CMidiDriver
{
public:
    CAlsaMidiDriver();
    ~CAlsaMidiDriver() override;

    void RefreshDevices() override;
    int GetInputDeviceCount() override;
    int GetOutputDeviceCount() override;
    int GetInputDeviceName(int index, std::string& name) override;
    int GetOutputDeviceName(int index, std::string& name) override;
    int OpenInput(int index, CMidiInputListener& listener, std::unique_ptr<CMidiInputDevice>& device) override;
    int OpenOutput(int index, CMidiOutputListener& listener, std::unique_ptr<CMidiOutputDevice>& device) override;

    // The rawmidi name ("hw:card,device,subdevice") behind an index, for the log.
    struct Device
    {
        std::string hardwareName;
        std::string productName;
    };

private:
    bool DeviceAt(const std::vector<Device>& list, int index, Device& device) const;

    mutable std::mutex m_mutex;
    std::vector<Device> m_inputs;
    std::vector<Device> m_outputs;
};

// The result for an ALSA error number.
int MidiResultFromAlsaError(int error);
