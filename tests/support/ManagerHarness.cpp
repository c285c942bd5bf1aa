#include "tests/support/ManagerHarness.h"

#include "core/CEventQueue.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiAccess.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "platform/midi/CLoopbackMidiPair.h"

// The link's MIDI access over the harness's own manager.
class CManagerHarness::CAccess : public CMidiAccess
{
public:
    explicit CAccess(CMidiManager& midi) : m_midi(midi) {}
    int GetInputDeviceCount() const override { return m_midi.GetInputDeviceCount(); }
    int GetOutputDeviceCount() const override { return m_midi.GetOutputDeviceCount(); }
    void SendSysEx(int device, const std::uint8_t* bytes, int length) override
    {
        if (length > 0)
            m_midi.SendSysEx(device, bytes, static_cast<std::uint32_t>(length));
    }

private:
    CMidiManager& m_midi;
};

CManagerHarness::CManagerHarness() = default;

CManagerHarness::~CManagerHarness()
{
    // The link first, then the ports it sends on; the far ends go with the base.
    StopRegistry();
    m_access.reset();
    m_manager.reset();
}

int CManagerHarness::AddVanishedPort(const std::string& name)
{
    const int device = AddEmptyPort(name);
    m_vanishing.push_back(device);
    return device;
}

void CManagerHarness::Start()
{
    m_manager = std::make_unique<CMidiManager>(SharedDriver());
    // Gone after the device lists were read: still listed, every open fails.
    for (const int device : m_vanishing)
        Pair(device).Vanish();
    m_access = std::make_unique<CAccess>(*m_manager);
    StartRegistry(*m_access);

    auto* searchConsumer = new CMIDIEventConsumer;
    for (int i = 0; i < m_manager->GetInputDeviceCount(); ++i)
        m_manager->AddConsumerPort(i, searchConsumer);
    m_manager->OpenAllPorts();
    RunSearch();

    m_manager->CloseAllPorts();
    m_manager->RemoveConsumer(searchConsumer);
    auto* consumer = new CMIDIEventConsumer;
    CMixerRegistry& registry = Registry();
    for (const tToken token : registry.GetMixerTokens()) {
        const int input = registry.InputDeviceOf(token);
        m_manager->OpenInputPort(input);
        m_manager->AddConsumerPort(input, consumer);
        m_manager->OpenOutputPort(registry.OutputDeviceOf(token));
    }
    if (registry.GetMixerCount() == 0)
        delete consumer;
    Pump();
}

std::uint32_t CManagerHarness::QueueId() { return Queue().GetId(); }

bool CManagerHarness::DeliverInputs()
{
    // Waits for a drain an input thread has in progress, so every buffer
    // returned so far has reached the queue when this ends.
    if (m_manager)
        m_manager->DrainInputPorts();
    return false;
}
