#include "tests/support/ManagerHarness.h"

#include <atomic>
#include <stdexcept>

#include "core/CEvent.h"
#include "core/CEventQueue.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiAccess.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "platform/midi/CLoopbackMidiPair.h"
#include "tests/support/EmulatedConsolePort.h"

namespace {

// Queue ids of their own, apart from the link harness's and the program's.
std::atomic<std::uint32_t> g_nextQueueId{0x7D000000};

} // namespace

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

CManagerHarness::CManagerHarness()
    : m_queue(std::make_unique<CEventQueue>(g_nextQueueId.fetch_add(1)))
    , m_driver(std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual))
{
}

CManagerHarness::~CManagerHarness()
{
    // The link first, then the ports it sends on, then the far ends.
    m_registry.reset();
    m_access.reset();
    m_midi.reset();
    m_consoles.clear();
    m_queue.reset();
}

int CManagerHarness::AddConsole(CEmulatedConsoleConfig config)
{
    if (m_midi)
        throw std::logic_error("devices are added before Start");
    const std::string name = config.modelName + " " + config.mixerName;
    m_pairs.push_back(m_driver->AddDevicePair(name));
    m_consoles.push_back(std::make_unique<CEmulatedConsolePort>(m_pairs.back(), std::move(config)));
    return static_cast<int>(m_pairs.size()) - 1;
}

int CManagerHarness::AddEmptyPort(const std::string& name)
{
    if (m_midi)
        throw std::logic_error("devices are added before Start");
    m_pairs.push_back(m_driver->AddDevicePair(name));
    m_consoles.push_back(nullptr);
    return static_cast<int>(m_pairs.size()) - 1;
}

int CManagerHarness::AddVanishedPort(const std::string& name)
{
    const int device = AddEmptyPort(name);
    m_vanishing.push_back(device);
    return device;
}

void CManagerHarness::Start()
{
    m_midi = std::make_unique<CMidiManager>(m_driver);
    // Gone after the device lists were read: still listed, every open fails.
    for (const int device : m_vanishing)
        m_pairs[static_cast<std::size_t>(device)]->Vanish();
    m_access = std::make_unique<CAccess>(*m_midi);
    m_registry = std::make_unique<CMixerRegistry>(*m_access, m_queue->GetId());

    auto* searchConsumer = new CMIDIEventConsumer;
    for (int i = 0; i < m_midi->GetInputDeviceCount(); ++i)
        m_midi->AddConsumerPort(i, searchConsumer);
    m_midi->OpenAllPorts();
    for (int pass = 0; pass < 2; ++pass) {
        m_registry->RestartSearch();
        Pump();
        AdvanceMilliseconds(kSearchPassMilliseconds);
    }
    m_registry->UpdateOfflineState();

    m_midi->CloseAllPorts();
    m_midi->RemoveConsumer(searchConsumer);
    auto* consumer = new CMIDIEventConsumer;
    for (const tToken token : m_registry->GetMixerTokens()) {
        const int input = m_registry->InputDeviceOf(token);
        m_midi->OpenInputPort(input);
        m_midi->AddConsumerPort(input, consumer);
        m_midi->OpenOutputPort(m_registry->OutputDeviceOf(token));
    }
    if (m_registry->GetMixerCount() == 0)
        delete consumer;
    Pump();
}

CEmulatedConsole& CManagerHarness::Console(int device)
{
    auto& port = m_consoles.at(static_cast<std::size_t>(device));
    if (!port)
        throw std::logic_error("no console on this device");
    return port->Console();
}

CLoopbackMidiPair& CManagerHarness::Pair(int device) { return *m_pairs.at(static_cast<std::size_t>(device)); }

std::uint32_t CManagerHarness::QueueId() const { return m_queue->GetId(); }

void CManagerHarness::Pump()
{
    bool moved = true;
    while (moved) {
        moved = m_driver->PumpAll() > 0;
        for (auto& console : m_consoles)
            if (console && console->Flush(m_clock.Now()))
                moved = true;
        // Waits for a drain an input thread has in progress, so every buffer
        // returned so far has reached the queue when this ends.
        m_midi->DrainInputPorts();
        if (m_queue->DispatchAllEvents())
            moved = true;
    }
}

void CManagerHarness::AdvanceMilliseconds(std::uint64_t milliseconds)
{
    std::uint64_t left = milliseconds * 1000;
    while (left > 0) {
        const std::uint64_t step = std::min(left, kTickMicroseconds);
        m_clock.Advance(step);
        left -= step;
        Pump();
        m_queue->PostEvent(MakeEvent(kEventClassTick, 0, CEventParameter::Of(kEventParmTickTime, m_clock.Now())));
        Pump();
    }
}
