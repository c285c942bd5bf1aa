/*
 * Drives the console link over the loopback MIDI driver entirely from the test thread. The harness
 * owns a fake clock, an event queue with an id of its own, the manual-mode driver, one loopback
 * pair per added device with an optional emulated console behind it, and a private MIDI access
 * that opens every pair at Start. Driver callbacks only append to per-port lists under a mutex.
 * Pump then moves work in rounds (driver hops, console replies, inputs turned into MIDI events,
 * queue dispatch) until a round moves nothing. Devices must be added before Start, and Registry,
 * Communicator and InstallReplyHandler need a registry from Start or StartRegistry first.
 */
#include "tests/support/LinkHarness.h"

#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/CEvent.h"
#include "core/CEventQueue.h"
#include "link/CMidiMessageRecord.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "platform/midi/CLoopbackMidiPair.h"
#include "tests/support/EmulatedConsolePort.h"

namespace {

// Each opened input gets this many receive buffers, kept queued again by Deliver, so up to this
// many long messages can wait between pumps.
constexpr std::size_t kInputBuffers = 8;
// Harness queues get ids of their own, so that harnesses never share one.
std::atomic<std::uint32_t> g_nextQueueId{0x7E000000};

// A class-3 event as the MIDI consumer makes it: kind, the 24-byte record
// (device, 0, time, then length or direction), and the bytes.
CRefHandle<CEvent> MidiEvent(int kind, int device, std::uint64_t time, std::int32_t value,
                             const std::uint8_t* bytes = nullptr, int length = 0)
{
    // Layout: device as int32 at 0, bytes 4 to 7 zero, time as int64 at 8, value as int32 at 16,
    // the rest zero.
    std::uint8_t record[24] = {};
    const std::int32_t index = device;
    const std::int64_t stamp = static_cast<std::int64_t>(time);
    std::memcpy(record, &index, sizeof index);
    std::memcpy(record + 8, &stamp, sizeof stamp);
    std::memcpy(record + 16, &value, sizeof value);
    const CEventParameter parameters[] = {
        CEventParameter::Of(kEventParmMidiKind, kind),
        CEventParameter(kEventParmMidiRecord, static_cast<int>(sizeof record), record),
        CEventParameter(kEventParmMidiBytes, length, bytes),
    };
    // The bytes parameter is passed only when there are bytes: a 10-byte SysEx gives value 10,
    // length 10 and three parameters, while a port-closed notice gives two.
    return MakeEvent(kEventClassMidi, 0, bytes ? 3 : 2, parameters);
}
constexpr std::size_t kBufferSize = 512;

// A short message as the MIDI manager and consumer make it: the kind from the
// status, the channel (or the status of a system message) and two data bytes.
CRefHandle<CEvent> ShortMessageEvent(int device, std::uint32_t message, std::uint64_t time)
{
    // The message is packed low byte first: 0x00403C90 gives status 0x90, data1 0x3C and data2
    // 0x40.
    const std::uint8_t status = message & 0xFF;
    const std::uint8_t data1 = (message >> 8) & 0xFF;
    const std::uint8_t data2 = (message >> 16) & 0xFF;
    // Running data bytes and SysEx delimiters make no event (the null handle); SysEx arrives
    // through long buffers instead.
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return {};
    int kind = kMidiSystemCommon;
    std::uint8_t first = status;
    switch (status & 0xF0) {
    case 0x80: kind = kMidiNoteOff; break;
    case 0x90: kind = kMidiNoteOn; break;
    case 0xA0: kind = kMidiPolyPressure; break;
    case 0xB0: kind = kMidiControlChange; break;
    case 0xC0: kind = kMidiProgramChange; break;
    case 0xD0: kind = kMidiChannelPressure; break;
    case 0xE0: kind = kMidiPitchBend; break;
    default: kind = status >= 0xF8 ? kMidiRealTime : kMidiSystemCommon; break;
    }
    // Channel messages carry the channel in place of the status, so 0x90 becomes 0; system
    // messages keep the full status byte.
    if (status < 0xF0)
        first = status & 0x0F;
    // Program change and channel pressure drop data2, and real-time drops both data bytes:
    // 0x000005C3 gives channel 3, data1 5, data2 0.
    const bool oneDataByte = kind == kMidiProgramChange || kind == kMidiChannelPressure;
    const bool noDataByte = kind == kMidiRealTime;
    const CMidiMessageRecord record = CMidiMessageRecord::ForBytes(
        device, time, first, noDataByte ? 0 : data1, oneDataByte || noDataByte ? 0 : data2);
    return MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, kind),
                     CEventParameter::Of(kEventParmMidiRecord, record));
}

struct CBuffer
{
    // The header points into storage, so a CBuffer must not move once it is handed to the driver;
    // that is why ports keep them in std::list.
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
        // Each input is reset before it is closed. The buffers live in the CPort and are destroyed
        // after this body, so they outlast the open devices.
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
        // Input i and output i are opened as one pair, so the port count follows the output device
        // count. Any failed open throws before that port is kept.
        for (int i = 0; i < m_driver.GetOutputDeviceCount(); ++i) {
            auto port = std::make_unique<CPort>(*this, i);
            if (m_driver.OpenInput(i, port->inputListener, port->input) != kMidiOk
                || m_driver.OpenOutput(i, port->outputListener, port->output) != kMidiOk)
                throw std::runtime_error("loopback device did not open");
            // All receive buffers are prepared and added before Start, so nothing the far end
            // sends first is lost for want of a buffer.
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
        // An out-of-range device or an empty message is dropped without a record.
        if (device < 0 || device >= static_cast<int>(m_ports.size()) || length <= 0)
            return;
        CPort& port = *m_ports[static_cast<std::size_t>(device)];
        // The message is recorded before the closed check, so SentOn lists sends to a closed
        // output too.
        port.sent.emplace_back(bytes, bytes + length);
        if (port.output->IsClosed())
            return;
        // The outgoing buffer stays alive until Deliver sees kDone. If prepare or send fails, it
        // is dropped at once.
        port.outgoing.emplace_back(Bytes(bytes, bytes + length));
        CMidiBufferHeader* header = &port.outgoing.back().header;
        if (port.output->PrepareBuffer(header) != kMidiOk || port.output->SendLong(header) != kMidiOk)
            port.outgoing.pop_back();
    }

    // Posts what the inputs returned as MIDI events; true when anything moved.
    bool Deliver(CEventQueue& queue)
    {
        bool moved = false;
        for (std::size_t device = 0; device < m_ports.size(); ++device) {
            CPort& port = *m_ports[device];
            std::vector<CMidiBufferHeader*> returned;
            std::vector<std::uint32_t> shortMessages;
            std::vector<int> closed;
            {
                // Only the swaps and the outgoing sweep run under the lock, so driver callbacks
                // are held briefly. Posting and re-adding buffers happen after the lock is
                // released.
                std::lock_guard lock(port.mutex);
                returned.swap(port.returned);
                shortMessages.swap(port.shortMessages);
                closed.swap(port.closed);
                for (auto it = port.outgoing.begin(); it != port.outgoing.end();) {
                    // Output completion is found by polling kDone here; the output listener's done
                    // callback does nothing.
                    if (it->header.flags & CMidiBufferHeader::kDone) {
                        port.output->UnprepareBuffer(&it->header);
                        it = port.outgoing.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (const std::uint32_t message : shortMessages) {
                if (CRefHandle<CEvent> event = ShortMessageEvent(static_cast<int>(device), message, m_harness.m_clock.Now()))
                    queue.PostEvent(event);
                // This counts as movement even when no event was made, because the message was
                // taken from the port.
                moved = true;
            }
            for (CMidiBufferHeader* header : returned) {
                if (header->bytesRecorded > 0) {
                    const int length = static_cast<int>(header->bytesRecorded);
                    queue.PostEvent(MidiEvent(kMidiSystemExclusive, static_cast<int>(device), m_harness.m_clock.Now(),
                                              length, header->data, length));
                }
                // A returned buffer is cleared and queued again only while the input is open; once
                // it has closed, the buffer stays in inputBuffers until the port goes.
                if (!port.input->IsClosed()) {
                    header->flags = 0;
                    port.input->PrepareBuffer(header);
                    port.input->AddBuffer(header);
                }
                moved = true;
            }
            // Direction is 0 for an input and 1 for an output, from the two listeners. Notices are
            // posted after that device's data, with time 0.
            for (const int direction : closed) {
                queue.PostEvent(MidiEvent(kMidiPortClosed, static_cast<int>(device), 0, direction));
                moved = true;
            }
        }
        return moved;
    }

    const std::vector<Bytes>& SentOn(int device) const { return m_ports.at(static_cast<std::size_t>(device))->sent; }

private:
    struct CPort;
    // Callbacks only append under the port mutex and never call back into the driver or the queue.
    struct CInputListener : CMidiInputListener
    {
        explicit CInputListener(CPort& port) : port(port) {}
        void OnMidiShortMessage(std::uint32_t message, std::uint32_t) override
        {
            std::lock_guard lock(port.mutex);
            port.shortMessages.push_back(message);
        }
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
        // Both arguments are ignored. The listeners hold a reference to this port, which stays put
        // because ports are held by unique_ptr.
        CPort(CLoopbackAccess&, int) : inputListener(*this), outputListener(*this) {}
        std::mutex mutex;
        CInputListener inputListener;
        COutputListener outputListener;
        std::unique_ptr<CMidiInputDevice> input;
        std::unique_ptr<CMidiOutputDevice> output;
        std::list<CBuffer> inputBuffers;
        std::list<CBuffer> outgoing;
        std::vector<CMidiBufferHeader*> returned;
        std::vector<std::uint32_t> shortMessages;
        std::vector<int> closed;
        std::vector<Bytes> sent;
    };

    CLinkHarness& m_harness;
    CLoopbackMidiDriver& m_driver;
    std::vector<std::unique_ptr<CPort>> m_ports;
};

// The driver is in manual mode: nothing moves on the loopback until Pump calls PumpAll.
CLinkHarness::CLinkHarness()
    : m_queue(std::make_unique<CEventQueue>(g_nextQueueId.fetch_add(1)))
    , m_driver(std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual))
{
}

CLinkHarness::~CLinkHarness()
{
    // The link first, then the ports it sends on, then the far ends.
    m_registry.reset();
    m_midi.reset();
    m_consoles.clear();
    m_queue.reset();
}

int CLinkHarness::AddConsole(CEmulatedConsoleConfig config)
{
    // A registry exists only after Start or StartRegistry, so devices added later would be missing
    // from the opened ports.
    if (m_registry)
        throw std::logic_error("devices are added before Start");
    const std::string name = config.modelName + " " + config.mixerName;
    // Pairs and consoles are kept in step, so the returned index names the pair, the console slot
    // and the MIDI device.
    m_pairs.push_back(m_driver->AddDevicePair(name));
    m_consoles.push_back(std::make_unique<CEmulatedConsolePort>(m_pairs.back(), std::move(config)));
    return static_cast<int>(m_pairs.size()) - 1;
}

int CLinkHarness::AddEmptyPort(const std::string& name)
{
    if (m_registry)
        throw std::logic_error("devices are added before Start");
    // The default name uses the count before the add, which is the returned index: a third pair is
    // "Empty 2".
    m_pairs.push_back(m_driver->AddDevicePair(name.empty() ? "Empty " + std::to_string(m_pairs.size()) : name));
    m_consoles.push_back(nullptr);
    return static_cast<int>(m_pairs.size()) - 1;
}

void CLinkHarness::Start()
{
    m_midi = std::make_unique<CLoopbackAccess>(*this, *m_driver);
    m_midi->OpenAll();
    StartRegistry(*m_midi);
}

void CLinkHarness::StartRegistry(CMidiAccess& access)
{
    m_registry = std::make_unique<CMixerRegistry>(access, m_queue->GetId());
    // The recording handler is the default, and port-closed notices are appended as (direction,
    // device).
    m_registry->GetCommunicator().SetCardReplyHandler(&m_replies);
    m_registry->GetCommunicator().SetPortClosedHandler(
        [this](int direction, int device) { m_closedPorts.emplace_back(direction, device); });
}

void CLinkHarness::StopRegistry() { m_registry.reset(); }

void CLinkHarness::InstallReplyHandler(CCardReplyHandler* handler)
{
    // Null puts the recording handler back; this needs a started registry.
    m_registry->GetCommunicator().SetCardReplyHandler(handler ? handler : &m_replies);
}

CMixerRegistry& CLinkHarness::Registry() { return *m_registry; }
CVRCommunicator& CLinkHarness::Communicator() { return m_registry->GetCommunicator(); }

CEmulatedConsole& CLinkHarness::Console(int device)
{
    auto& port = m_consoles.at(static_cast<std::size_t>(device));
    // at throws out_of_range for an unknown device, and this throws for an empty port.
    if (!port)
        throw std::logic_error("no console on this device");
    return port->Console();
}

CLoopbackMidiPair& CLinkHarness::Pair(int device) { return *m_pairs.at(static_cast<std::size_t>(device)); }

void CLinkHarness::Pump()
{
    bool moved = true;
    // Each step can create work for an earlier one (a dispatched event may send a frame that needs
    // another driver pump), so rounds repeat until one moves nothing.
    while (moved) {
        moved = m_driver->PumpAll() > 0;
        for (auto& console : m_consoles)
            if (console && console->Flush(m_clock.Now()))
                moved = true;
        if (DeliverInputs())
            moved = true;
        if (m_queue->DispatchAllEvents())
            moved = true;
    }
}

bool CLinkHarness::DeliverInputs() { return m_midi && m_midi->Deliver(*m_queue); }

void CLinkHarness::AdvanceMilliseconds(std::uint64_t milliseconds)
{
    // Milliseconds become microseconds and advance in steps of at most one tick: 250 ms gives
    // steps of 100000, 100000 and 50000.
    std::uint64_t left = milliseconds * 1000;
    while (left > 0) {
        const std::uint64_t step = std::min(left, kTickMicroseconds);
        m_clock.Advance(step);
        left -= step;
        // Pumping before the tick lets replies due by the new time arrive before timeouts are
        // checked.
        Pump();
        // The tick as the event-queue thread makes it, into this queue only.
        const std::uint64_t now = m_clock.Now();
        m_queue->PostEvent(MakeEvent(kEventClassTick, 0, CEventParameter::Of(kEventParmTickTime, now)));
        Pump();
    }
}

void CLinkHarness::RunSearch()
{
    // Each pass restarts the search, sends its queries, then runs 15 ticks of 100 ms.
    for (int pass = 0; pass < 2; ++pass) {
        m_registry->RestartSearch();
        Pump();
        AdvanceMilliseconds(kSearchPassMilliseconds);
    }
    // Offline state is updated once, after both passes.
    m_registry->UpdateOfflineState();
}

const std::vector<Bytes>& CLinkHarness::SentOn(int device) const
{
    // m_midi exists only after Start, so a registry started over another access has no record
    // here.
    if (!m_midi)
        throw std::logic_error("only the harness's own MIDI access records what it sends");
    return m_midi->SentOn(device);
}

int CLinkHarness::BadFrameCount() const
{
    int bad = 0;
    // Empty ports have no console and add nothing.
    for (const auto& port : m_consoles)
        if (port)
            bad += static_cast<int>(port->Console().BadFrames().size());
    return bad;
}
