#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CPortingLock.h"
#include "platform/midi/CMidiDriver.h"

// The direction of a port notice (CMidiManager::NotifyPortClosed,
// CMidiConsumer::OnPortClosed): an input or an output whose device went
// away, or an output that stalled (its device stopped taking data, see
// CMidiOutPort), which the application treats as a lost console too.
inline constexpr int kPortInput = 0;
inline constexpr int kPortOutput = 1;
inline constexpr int kPortStalled = 2;

class CMidiConsumer;
class CMidiInPort;
class CMidiOutPort;

// Owns every open MIDI port and the registered consumers, and routes what the
// inputs receive to the consumers registered for each input device. Devices
// are named by their index in the driver's lists (inputs and outputs numbered
// separately). Operations that fail return -1.
//
// Ports are opened and closed from the user-interface thread. Senders on any
// thread look the output port up at each send (FindOutputPort or SendSysEx)
// and never keep it: a closed port is never freed under a send in progress.
// Dispatches to consumers run under the consumers' lock, so a consumer is
// never deleted while it is being called.
class CMidiManager
{
public:
    // Enumerates both device lists.
    explicit CMidiManager(std::shared_ptr<CMidiDriver> driver);
    // Closes every output port, then every input port, and deletes the
    // consumers still registered.
    ~CMidiManager();

    CMidiManager(const CMidiManager&) = delete;
    CMidiManager& operator=(const CMidiManager&) = delete;

    CMidiDriver& GetDriver() { return *m_driver; }

    int EnumerateInputDevices();
    int EnumerateOutputDevices();
    // Closes every port, then lists the devices again; clears the devices-changed flag.
    int RescanDevices();

    int OpenInputPort(int index);
    int OpenOutputPort(int index);
    // Every input, then every output; -1 when any failed (the others are still opened).
    int OpenAllPorts();
    // Removes the index from every registration, then stops and deletes the
    // port: our own close reaches no consumer.
    int CloseInputPort(int index);
    int CloseOutputPort(int index);
    int CloseAllPorts();

    // The open output port of the device, or null. Hold it only for the send at hand.
    std::shared_ptr<CMidiOutPort> FindOutputPort(int index) const;
    // FindOutputPort and CMidiOutPort::SendSysEx in one: nothing when the device has no open port.
    void SendSysEx(int outputIndex, const std::uint8_t* bytes, std::uint32_t length) const;
    bool IsInputPortOpen(int index) const;
    bool IsOutputPortOpen(int index) const;

    std::u16string GetInputDeviceName(int index) const;
    std::u16string GetOutputDeviceName(int index) const;
    int GetInputDeviceCount() const;
    int GetOutputDeviceCount() const;

    // Set by whoever learns that devices came or went; the application's timer
    // tests it and calls RescanDevices.
    bool HaveDevicesChanged() const { return m_devicesChanged; }
    void SetDevicesChanged() { m_devicesChanged = true; }

    // Registers the consumer for the input device; the manager owns a
    // registered consumer. -1 when it is registered for that index already.
    int AddConsumerPort(int index, CMidiConsumer* consumer);
    int RemoveConsumerPort(int index, CMidiConsumer* consumer);
    // Deletes the consumer and its registration (after a dispatch to it has
    // ended); -1 when it had none.
    int RemoveConsumer(CMidiConsumer* consumer);

    // Routing, called on the driver's and the input threads.
    void DispatchShortMessage(int index, std::uint32_t message, std::uint32_t timeMs);
    void DispatchSysEx(int index, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t timeUs);
    // Direction 0: the consumers registered for that input. Direction 1 (an
    // output device lost) or 2 (an output stalled): every registered consumer, once.
    void NotifyPortClosed(int index, int direction);

    // Hands every returned buffer of every open input to the consumers now,
    // on the calling thread (the input threads do it on their own): lets a
    // test in the loopback's manual mode finish a hop deterministically.
    void DrainInputPorts();

private:
    struct Registration
    {
        CMidiConsumer* consumer;  // null once removed during a dispatch
        std::vector<std::uint8_t> indexes;
    };

    class CDispatchScope;
    template <class Call>
    void ForEachConsumerOf(int index, Call call);
    template <class Call>
    static void CallConsumer(CMidiConsumer& consumer, Call& call);
    void EndDispatch();
    Registration* FindRegistration(CMidiConsumer* consumer);
    std::shared_ptr<CMidiInPort> FindInputPort(int index) const;
    std::shared_ptr<CMidiInPort> TakeInputPort(int index);

    std::shared_ptr<CMidiDriver> m_driver;

    mutable CPortingLock m_portsLock{0, "MIDIPorts"};
    std::vector<std::u16string> m_inputNames;
    std::vector<std::u16string> m_outputNames;
    int m_inputCount = 0;
    int m_outputCount = 0;
    std::vector<std::shared_ptr<CMidiOutPort>> m_outputPorts;
    std::vector<std::shared_ptr<CMidiInPort>> m_inputPorts;
    std::atomic<bool> m_devicesChanged{false};

    CPortingLock m_consumersLock{0, "MIDIConsumers"};
    std::vector<Registration> m_registrations;
    int m_dispatchDepth = 0;
    std::vector<CMidiConsumer*> m_removedDuringDispatch;

    std::mutex m_drainCallMutex;
    std::vector<std::shared_ptr<CMidiInPort>> m_drainScratch;
};

// The process-wide manager, made on the first call over the installed driver
// (or CreateDefaultMidiDriver when none was installed).
CMidiManager& GetMidiManager();
// The driver the next GetMidiManager that makes the manager uses. Tests call
// it before the first GetMidiManager (or after DeleteMidiManager).
void InstallMidiDriver(std::shared_ptr<CMidiDriver> driver);
// Deletes the process-wide manager, closing every port; the next
// GetMidiManager makes a new one (tests start afresh this way).
void DeleteMidiManager();
// The program's quit: deletes the process-wide manager for good, closing every
// port and deleting the consumers. From then on GetMidiManager answers with a
// manager that has no devices, and no driver is ever made again, so a late
// sender during exit opens nothing. Stop the threads that send (the event-queue
// thread) before calling it.
void RetireMidiManager();
// Ends the retirement, so the next GetMidiManager makes a manager again: for a
// test process that runs one application after another.
void UnretireMidiManager();
