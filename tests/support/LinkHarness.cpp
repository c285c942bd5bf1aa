#include "tests/support/LinkHarness.h"

#include <stdexcept>

#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"

// Hands what the link sends straight to the console behind the output device.
class CLinkHarness::CDirectMidi : public CMidiAccess
{
public:
    explicit CDirectMidi(CLinkHarness& harness) : m_harness(harness) {}
    int GetInputDeviceCount() const override { return static_cast<int>(m_harness.m_ports.size()); }
    int GetOutputDeviceCount() const override { return static_cast<int>(m_harness.m_ports.size()); }
    void SendSysEx(int device, const std::uint8_t* bytes, int length) override
    {
        if (device < 0 || device >= GetOutputDeviceCount())
            return;
        CPort& port = m_harness.m_ports[static_cast<std::size_t>(device)];
        port.sent.emplace_back(bytes, bytes + length);
        if (port.console && !port.console->HasVanished())
            port.console->Receive(bytes, length, m_harness.m_clock.Now());
    }

private:
    CLinkHarness& m_harness;
};

CLinkHarness::CLinkHarness()
    : m_midi(std::make_unique<CDirectMidi>(*this))
{
}

CLinkHarness::~CLinkHarness() = default;

int CLinkHarness::AddConsole(CEmulatedConsoleConfig config)
{
    if (m_registry)
        throw std::logic_error("devices are added before Start");
    m_ports.push_back({std::make_unique<CEmulatedConsole>(std::move(config)), {}, false});
    return static_cast<int>(m_ports.size()) - 1;
}

int CLinkHarness::AddEmptyPort()
{
    if (m_registry)
        throw std::logic_error("devices are added before Start");
    m_ports.push_back({});
    return static_cast<int>(m_ports.size()) - 1;
}

void CLinkHarness::Start()
{
    m_registry = std::make_unique<CMixerRegistry>(*m_midi);
    m_registry->GetCommunicator().SetCardReplyHandler(&m_replies);
    m_registry->GetCommunicator().SetPortClosedHandler(
        [this](int direction, int device) { m_closedPorts.emplace_back(direction, device); });
}

CMixerRegistry& CLinkHarness::Registry() { return *m_registry; }
CVRCommunicator& CLinkHarness::Communicator() { return m_registry->GetCommunicator(); }

CEmulatedConsole& CLinkHarness::Console(int device)
{
    CPort& port = m_ports.at(static_cast<std::size_t>(device));
    if (!port.console)
        throw std::logic_error("no console on this device");
    return *port.console;
}

void CLinkHarness::Pump()
{
    bool moved = true;
    while (moved) {
        moved = false;
        for (std::size_t device = 0; device < m_ports.size(); ++device) {
            CPort& port = m_ports[device];
            if (!port.console)
                continue;
            if (port.console->HasVanished()) {
                if (!port.closeReported) {
                    port.closeReported = true;
                    Communicator().OnPortClosed(0, static_cast<int>(device));
                    moved = true;
                }
                continue;
            }
            for (const Bytes& reply : port.console->TakeReplies(m_clock.Now())) {
                Communicator().OnSysEx(static_cast<int>(device), reply.data(), static_cast<int>(reply.size()));
                moved = true;
            }
        }
    }
}

void CLinkHarness::AdvanceMilliseconds(std::uint64_t milliseconds)
{
    std::uint64_t left = milliseconds * 1000;
    while (left > 0) {
        const std::uint64_t step = std::min(left, kTickMicroseconds);
        m_clock.Advance(step);
        left -= step;
        Pump();
        Communicator().OnTick(m_clock.Now());
        Pump();
    }
}

void CLinkHarness::RunSearch()
{
    for (int pass = 0; pass < 2; ++pass) {
        m_registry->RestartSearch();
        Pump();
        AdvanceMilliseconds(kSearchPassMilliseconds);
    }
    m_registry->UpdateOfflineState();
}

const std::vector<Bytes>& CLinkHarness::SentOn(int device) const
{
    return m_ports.at(static_cast<std::size_t>(device)).sent;
}

int CLinkHarness::BadFrameCount() const
{
    int bad = 0;
    for (const CPort& port : m_ports)
        if (port.console)
            bad += static_cast<int>(port.console->BadFrames().size());
    return bad;
}
