#include "tests/support/LinkHarness.h"

#include <list>
#include <mutex>
#include <stdexcept>
#include <string>

#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "platform/midi/CLoopbackMidiPair.h"
#include "tests/support/EmulatedConsolePort.h"

namespace {

constexpr std::size_t kInputBuffers = 8;
constexpr std::size_t kBufferSize = 512;

struct CBuffer
{
    explicit CBuffer(Bytes bytes) : storage(std::move(bytes))
    {
        header.data = storage.data();
        header.bufferLength = static_cast<std::uint32_t>(storage.size());
    }
    Bytes storage;
    CMidiBufferHeader header;
};

} // namespace

// Opens every loopback device pair, sends by output index, and collects what
// the inputs hand back until the harness delivers it. Driver callbacks only
// record; buffers are queued again and freed by the pump, outside them.
class CLinkHarness::CLoopbackAccess : public CMidiAccess
{
public:
    CLoopbackAccess(CLinkHarness& harness, CLoopbackMidiDriver& driver) : m_harness(harness), m_driver(driver) {}
    ~CLoopbackAccess() override
    {
        for (auto& port : m_ports) {
            if (port->input && !port->input->IsClosed()) {
                port->input->Reset();
                port->input->Close();
            }
            if (port->output && !port->output->IsClosed())
                port->output->Close();
        }
    }

    void OpenAll()
    {
        m_driver.RefreshDevices();
        for (int i = 0; i < m_driver.GetOutputDeviceCount(); ++i) {
            auto port = std::make_unique<CPort>(*this, i);
            if (m_driver.OpenInput(i, port->inputListener, port->input) != kMidiOk
                || m_driver.OpenOutput(i, port->outputListener, port->output) != kMidiOk)
                throw std::runtime_error("loopback device did not open");
            for (std::size_t b = 0; b < kInputBuffers; ++b) {
                port->inputBuffers.emplace_back(Bytes(kBufferSize, 0));
                port->input->PrepareBuffer(&port->inputBuffers.back().header);
                port->input->AddBuffer(&port->inputBuffers.back().header);
            }
            port->input->Start();
            m_ports.push_back(std::move(port));
        }
    }

    int GetInputDeviceCount() const override { return static_cast<int>(m_ports.size()); }
    int GetOutputDeviceCount() const override { return static_cast<int>(m_ports.size()); }

    void SendSysEx(int device, const std::uint8_t* bytes, int length) override
    {
        if (device < 0 || device >= static_cast<int>(m_ports.size()) || length <= 0)
            return;
        CPort& port = *m_ports[static_cast<std::size_t>(device)];
        port.sent.emplace_back(bytes, bytes + length);
        if (port.output->IsClosed())
            return;
        port.outgoing.emplace_back(Bytes(bytes, bytes + length));
        CMidiBufferHeader* header = &port.outgoing.back().header;
        if (port.output->PrepareBuffer(header) != kMidiOk || port.output->SendLong(header) != kMidiOk)
            port.outgoing.pop_back();
    }

    // Hands what the inputs returned to the communicator; true when anything moved.
    bool Deliver(CVRCommunicator& communicator)
    {
        bool moved = false;
        for (std::size_t device = 0; device < m_ports.size(); ++device) {
            CPort& port = *m_ports[device];
            std::vector<CMidiBufferHeader*> returned;
            std::vector<int> closed;
            {
                std::lock_guard lock(port.mutex);
                returned.swap(port.returned);
                closed.swap(port.closed);
                for (auto it = port.outgoing.begin(); it != port.outgoing.end();) {
                    if (it->header.flags & CMidiBufferHeader::kDone) {
                        port.output->UnprepareBuffer(&it->header);
                        it = port.outgoing.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (CMidiBufferHeader* header : returned) {
                if (header->bytesRecorded > 0)
                    communicator.OnSysEx(static_cast<int>(device), header->data, static_cast<int>(header->bytesRecorded));
                if (!port.input->IsClosed()) {
                    header->flags = 0;
                    port.input->PrepareBuffer(header);
                    port.input->AddBuffer(header);
                }
                moved = true;
            }
            for (const int direction : closed) {
                communicator.OnPortClosed(direction, static_cast<int>(device));
                moved = true;
            }
        }
        return moved;
    }

    const std::vector<Bytes>& SentOn(int device) const { return m_ports.at(static_cast<std::size_t>(device))->sent; }

private:
    struct CPort;
    struct CInputListener : CMidiInputListener
    {
        explicit CInputListener(CPort& port) : port(port) {}
        void OnMidiShortMessage(std::uint32_t, std::uint32_t) override {}
        void OnMidiLongData(CMidiBufferHeader* header, std::uint32_t) override
        {
            std::lock_guard lock(port.mutex);
            port.returned.push_back(header);
        }
        void OnMidiInputClosed() override
        {
            std::lock_guard lock(port.mutex);
            port.closed.push_back(0);
        }
        CPort& port;
    };
    struct COutputListener : CMidiOutputListener
    {
        explicit COutputListener(CPort& port) : port(port) {}
        void OnMidiOutputDone(CMidiBufferHeader*) override {}
        void OnMidiOutputClosed() override
        {
            std::lock_guard lock(port.mutex);
            port.closed.push_back(1);
        }
        CPort& port;
    };
    struct CPort
    {
        CPort(CLoopbackAccess&, int) : inputListener(*this), outputListener(*this) {}
        std::mutex mutex;
        CInputListener inputListener;
        COutputListener outputListener;
        std::unique_ptr<CMidiInputDevice> input;
        std::unique_ptr<CMidiOutputDevice> output;
        std::list<CBuffer> inputBuffers;
        std::list<CBuffer> outgoing;
        std::vector<CMidiBufferHeader*> returned;
        std::vector<int> closed;
        std::vector<Bytes> sent;
    };

    CLinkHarness& m_harness;
    CLoopbackMidiDriver& m_driver;
    std::vector<std::unique_ptr<CPort>> m_ports;
};

CLinkHarness::CLinkHarness()
    : m_driver(std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual))
{
}

CLinkHarness::~CLinkHarness()
{
    // The link first, then the ports it sends on, then the far ends.
    m_registry.reset();
    m_midi.reset();
    m_consoles.clear();
}

int CLinkHarness::AddConsole(CEmulatedConsoleConfig config)
{
    if (m_registry)
        throw std::logic_error("devices are added before Start");
    const std::string name = config.modelName + " " + config.mixerName;
    m_pairs.push_back(m_driver->AddDevicePair(name));
    m_consoles.push_back(std::make_unique<CEmulatedConsolePort>(m_pairs.back(), std::move(config)));
    return static_cast<int>(m_pairs.size()) - 1;
}

int CLinkHarness::AddEmptyPort()
{
    if (m_registry)
        throw std::logic_error("devices are added before Start");
    m_pairs.push_back(m_driver->AddDevicePair("Empty " + std::to_string(m_pairs.size())));
    m_consoles.push_back(nullptr);
    return static_cast<int>(m_pairs.size()) - 1;
}

void CLinkHarness::Start()
{
    m_midi = std::make_unique<CLoopbackAccess>(*this, *m_driver);
    m_midi->OpenAll();
    m_registry = std::make_unique<CMixerRegistry>(*m_midi);
    m_registry->GetCommunicator().SetCardReplyHandler(&m_replies);
    m_registry->GetCommunicator().SetPortClosedHandler(
        [this](int direction, int device) { m_closedPorts.emplace_back(direction, device); });
}

CMixerRegistry& CLinkHarness::Registry() { return *m_registry; }
CVRCommunicator& CLinkHarness::Communicator() { return m_registry->GetCommunicator(); }

CEmulatedConsole& CLinkHarness::Console(int device)
{
    auto& port = m_consoles.at(static_cast<std::size_t>(device));
    if (!port)
        throw std::logic_error("no console on this device");
    return port->Console();
}

CLoopbackMidiPair& CLinkHarness::Pair(int device) { return *m_pairs.at(static_cast<std::size_t>(device)); }

void CLinkHarness::Pump()
{
    bool moved = true;
    while (moved) {
        moved = m_driver->PumpAll() > 0;
        for (auto& console : m_consoles)
            if (console && console->Flush(m_clock.Now()))
                moved = true;
        if (m_midi->Deliver(Communicator()))
            moved = true;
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

const std::vector<Bytes>& CLinkHarness::SentOn(int device) const { return m_midi->SentOn(device); }

int CLinkHarness::BadFrameCount() const
{
    int bad = 0;
    for (const auto& port : m_consoles)
        if (port)
            bad += static_cast<int>(port->Console().BadFrames().size());
    return bad;
}
