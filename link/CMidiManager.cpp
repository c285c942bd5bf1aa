/*
 * Lists MIDI devices through a driver, owns the open input and output ports and routes what inputs
 * read to consumers registered by device index. m_portsLock guards the port lists, counts and
 * names; m_consumersLock guards the registrations and the dispatch. A dispatch raises a depth, so
 * a consumer that removes itself is only marked and is deleted when the outermost dispatch ends.
 * Ports leave their list before they are stopped or closed, and go back if that fails. A
 * process-wide manager is made on first use; once retired, callers get one with no devices.
 */
#include "link/CMidiManager.h"

#include <algorithm>
#include <mutex>

#include <QString>

#include "link/CMidiConsumer.h"
#include "link/CMidiInPort.h"
#include "link/CMidiOutPort.h"
#include "platform/midi/LogExceptions.h"
#include "platform/midi/MidiDriverFactory.h"

namespace {

std::u16string FromUtf8(const std::string& text)
{
    // The explicit size is passed, so conversion does not stop at a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
}

} // namespace

CMidiManager::CMidiManager(std::shared_ptr<CMidiDriver> driver) : m_driver(std::move(driver))
{
    // Refreshed first, so counts and names come from one scan.
    m_driver->RefreshDevices();
    EnumerateInputDevices();
    EnumerateOutputDevices();
}

CMidiManager::~CMidiManager()
{
    // Walked from the end, since each successful close erases its port from the list.
    for (int i = static_cast<int>(m_outputPorts.size()) - 1; i >= 0; --i)
        CloseOutputPort(m_outputPorts[static_cast<std::size_t>(i)]->GetDeviceIndex());
    for (int i = static_cast<int>(m_inputPorts.size()) - 1; i >= 0; --i)
        CloseInputPort(m_inputPorts[static_cast<std::size_t>(i)]->GetDeviceIndex());
    // Ports whose close failed go now, with their threads.
    m_outputPorts.clear();
    m_inputPorts.clear();
    // The manager owns registered consumers; an entry already marked null deletes nothing.
    CPortingLocker lock(m_consumersLock);
    for (Registration& registration : m_registrations)
        delete registration.consumer;
    m_registrations.clear();
}

namespace {

// Reads one direction's device names through the driver's name call.
template <typename NameOf>
std::vector<std::u16string> ReadDeviceNames(int count, NameOf nameOf)
{
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        std::string name;
        // A failed name call leaves the name empty, so every index keeps its place in the list.
        nameOf(i, name);
        names.push_back(FromUtf8(name));
    }
    return names;
}

} // namespace

int CMidiManager::EnumerateInputDevices()
{
    const int count = m_driver->GetInputDeviceCount();
    // The names are read before the lock is taken, so no driver call runs under m_portsLock; the
    // count and the names then change together.
    auto names = ReadDeviceNames(count, [this](int i, std::string& name) { m_driver->GetInputDeviceName(i, name); });
    CPortingLocker lock(m_portsLock);
    m_inputCount = count;
    m_inputNames = std::move(names);
    return 0;
}

int CMidiManager::EnumerateOutputDevices()
{
    const int count = m_driver->GetOutputDeviceCount();
    auto names = ReadDeviceNames(count, [this](int i, std::string& name) { m_driver->GetOutputDeviceName(i, name); });
    CPortingLocker lock(m_portsLock);
    m_outputCount = count;
    m_outputNames = std::move(names);
    return 0;
}

int CMidiManager::RescanDevices()
{
    // Indexes are copied under the lock and closed outside it, because each close takes the lock
    // itself and may wait on a port.
    std::vector<int> outputs;
    std::vector<int> inputs;
    {
        CPortingLocker lock(m_portsLock);
        for (const auto& port : m_outputPorts)
            outputs.push_back(port->GetDeviceIndex());
        for (const auto& port : m_inputPorts)
            inputs.push_back(port->GetDeviceIndex());
    }
    for (int index : outputs)
        CloseOutputPort(index);
    for (int index : inputs)
        CloseInputPort(index);
    // Every port is closed before the refresh, since an index may name another device afterwards.
    m_driver->RefreshDevices();
    EnumerateInputDevices();
    EnumerateOutputDevices();
    m_devicesChanged = false;
    return 0;
}

int CMidiManager::OpenInputPort(int index)
{
    {
        CPortingLocker lock(m_portsLock);
        // The range and a duplicate are checked under the lock, but the port opens without it; the
        // lock is taken again only to add the port.
        if (index < 0 || index >= m_inputCount || FindInputPort(index))
            return -1;
    }
    auto port = std::make_shared<CMidiInPort>(*this, *m_driver, index);
    // On failure the local shared_ptr is the last owner, so the port's destructor stops the device
    // and joins its thread.
    if (port->Open() != 0 || port->StartInput() != 0)
        return -1;
    CPortingLocker lock(m_portsLock);
    m_inputPorts.push_back(std::move(port));
    return 0;
}

int CMidiManager::OpenOutputPort(int index)
{
    if (FindOutputPort(index))
        return -1;
    auto port = std::make_shared<CMidiOutPort>(*this, *m_driver, index);
    if (port->Open() != 0)
        return -1;
    CPortingLocker lock(m_portsLock);
    m_outputPorts.push_back(std::move(port));
    return 0;
}

int CMidiManager::OpenAllPorts()
{
    int result = 0;
    // Counts are reread each round; one failure doesn't stop the rest but makes the result -1.
    for (int i = 0; i < GetInputDeviceCount(); ++i)
        if (OpenInputPort(i) != 0)
            result = -1;
    for (int i = 0; i < GetOutputDeviceCount(); ++i)
        if (OpenOutputPort(i) != 0)
            result = -1;
    return result;
}

int CMidiManager::CloseInputPort(int index)
{
    if (index > GetInputDeviceCount())
        return -1;
    int result = -1;
    {
        // The index is removed from every consumer's registration before the port goes. When no
        // port is open there, the result of the last removal is returned.
        CPortingLocker lock(m_consumersLock);
        for (std::size_t i = 0; i < m_registrations.size(); ++i)
            if (m_registrations[i].consumer)
                result = RemoveConsumerPort(index, m_registrations[i].consumer);
    }
    // The port leaves the list before it stops, so nobody finds it half closed;
    // the lists' lock is not held while its thread ends.
    std::shared_ptr<CMidiInPort> port = TakeInputPort(index);
    if (!port)
        return result;
    // A port whose stop failed goes back to the list, so a later close or the destructor can try
    // again.
    if (port->Stop() != 0) {
        CPortingLocker lock(m_portsLock);
        m_inputPorts.push_back(std::move(port));
        return -1;
    }
    return 0;
}

int CMidiManager::CloseOutputPort(int index)
{
    std::shared_ptr<CMidiOutPort> port;
    {
        CPortingLocker lock(m_portsLock);
        auto it = std::find_if(m_outputPorts.begin(), m_outputPorts.end(),
                               [index](const auto& p) { return p->GetDeviceIndex() == index; });
        if (it == m_outputPorts.end())
            return -1;
        // The shared_ptr keeps the port alive after it leaves the list.
        port = *it;
        m_outputPorts.erase(it);
    }
    // A send in progress holds the port; the close waits for it.
    if (port->Close() != 0) {
        CPortingLocker lock(m_portsLock);
        m_outputPorts.push_back(std::move(port));
        return -1;
    }
    return 0;
}

int CMidiManager::CloseAllPorts()
{
    std::vector<int> outputs;
    std::vector<int> inputs;
    {
        CPortingLocker lock(m_portsLock);
        for (const auto& port : m_outputPorts)
            outputs.push_back(port->GetDeviceIndex());
        for (const auto& port : m_inputPorts)
            inputs.push_back(port->GetDeviceIndex());
    }
    int result = 0;
    // Inputs close first, newest first, then outputs.
    for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
        if (CloseInputPort(*it) != 0)
            result = -1;
    for (auto it = outputs.rbegin(); it != outputs.rend(); ++it)
        if (CloseOutputPort(*it) != 0)
            result = -1;
    return result;
}

// Returning a shared_ptr keeps the port alive for the caller after the lock is released, even if
// it is closed meanwhile.
std::shared_ptr<CMidiOutPort> CMidiManager::FindOutputPort(int index) const
{
    CPortingLocker lock(m_portsLock);
    for (const auto& port : m_outputPorts)
        if (port->GetDeviceIndex() == index)
            return port;
    return nullptr;
}

void CMidiManager::SendSysEx(int outputIndex, const std::uint8_t* bytes, std::uint32_t length) const
{
    // Nothing is sent, and nothing is reported, when no port is open at that index.
    if (auto port = FindOutputPort(outputIndex))
        port->SendSysEx(bytes, length);
}

std::shared_ptr<CMidiInPort> CMidiManager::FindInputPort(int index) const
{
    CPortingLocker lock(m_portsLock);
    for (const auto& port : m_inputPorts)
        if (port->GetDeviceIndex() == index)
            return port;
    return nullptr;
}

std::shared_ptr<CMidiInPort> CMidiManager::TakeInputPort(int index)
{
    CPortingLocker lock(m_portsLock);
    auto it = std::find_if(m_inputPorts.begin(), m_inputPorts.end(),
                           [index](const auto& p) { return p->GetDeviceIndex() == index; });
    if (it == m_inputPorts.end())
        return nullptr;
    auto port = std::move(*it);
    m_inputPorts.erase(it);
    return port;
}

bool CMidiManager::IsInputPortOpen(int index) const
{
    // True only for an index below the current count that has an open port.
    return index < GetInputDeviceCount() && FindInputPort(index) != nullptr;
}

bool CMidiManager::IsOutputPortOpen(int index) const
{
    return FindOutputPort(index) != nullptr;
}

// An index out of range gives an empty name, the same as a name that could not be read.
std::u16string CMidiManager::GetInputDeviceName(int index) const
{
    CPortingLocker lock(m_portsLock);
    if (index < 0 || index >= static_cast<int>(m_inputNames.size()))
        return {};
    return m_inputNames[static_cast<std::size_t>(index)];
}

std::u16string CMidiManager::GetOutputDeviceName(int index) const
{
    CPortingLocker lock(m_portsLock);
    if (index < 0 || index >= static_cast<int>(m_outputNames.size()))
        return {};
    return m_outputNames[static_cast<std::size_t>(index)];
}

int CMidiManager::GetInputDeviceCount() const
{
    CPortingLocker lock(m_portsLock);
    return m_inputCount;
}

int CMidiManager::GetOutputDeviceCount() const
{
    CPortingLocker lock(m_portsLock);
    return m_outputCount;
}

// The caller holds m_consumersLock; the pointer lasts only until m_registrations changes.
CMidiManager::Registration* CMidiManager::FindRegistration(CMidiConsumer* consumer)
{
    for (Registration& registration : m_registrations)
        if (registration.consumer == consumer)
            return &registration;
    return nullptr;
}

int CMidiManager::AddConsumerPort(int index, CMidiConsumer* consumer)
{
    // Indexes are stored as bytes, so only 0 to 255 are accepted.
    if (!consumer || index < 0 || index > 0xFF)
        return -1;
    CPortingLocker lock(m_consumersLock);
    const auto device = static_cast<std::uint8_t>(index);
    // Each consumer has one registration holding its list of indexes; an index it already has is
    // refused with -1.
    if (Registration* registration = FindRegistration(consumer)) {
        auto& indexes = registration->indexes;
        if (std::find(indexes.begin(), indexes.end(), device) != indexes.end())
            return -1;
        indexes.push_back(device);
        return 0;
    }
    // From here the manager owns the consumer: RemoveConsumer or the destructor deletes it.
    m_registrations.push_back({consumer, {device}});
    return 0;
}

int CMidiManager::RemoveConsumerPort(int index, CMidiConsumer* consumer)
{
    CPortingLocker lock(m_consumersLock);
    Registration* registration = FindRegistration(consumer);
    // Only the index goes; the registration stays even when its list is empty.
    if (!registration || !consumer || index < 0 || index > 0xFF)
        return -1;
    auto& indexes = registration->indexes;
    auto it = std::find(indexes.begin(), indexes.end(), static_cast<std::uint8_t>(index));
    if (it == indexes.end())
        return -1;
    indexes.erase(it);
    return 0;
}

int CMidiManager::RemoveConsumer(CMidiConsumer* consumer)
{
    // Waits for a dispatch on another thread; one on this thread (the consumer
    // removing itself) only marks it, and it is deleted when that dispatch ends.
    CPortingLocker lock(m_consumersLock);
    Registration* registration = consumer ? FindRegistration(consumer) : nullptr;
    if (!registration)
        return -1;
    // Erasing now would shift the entries that the dispatch loop walks by position, so the entry
    // is emptied in place and erased in EndDispatch.
    if (m_dispatchDepth > 0) {
        registration->consumer = nullptr;
        registration->indexes.clear();
        m_removedDuringDispatch.push_back(consumer);
        return 0;
    }
    // The pointer's offset from data() gives the position to erase.
    m_registrations.erase(m_registrations.begin() + (registration - m_registrations.data()));
    delete consumer;
    return 0;
}

// Holds the dispatch depth raised for as long as it lives, so that the depth
// comes down however the dispatch ends.
class CMidiManager::CDispatchScope
{
public:
    // The depth counts nested dispatches on this thread, as when a consumer's call leads to
    // another dispatch.
    explicit CDispatchScope(CMidiManager& manager) : m_manager(manager) { ++m_manager.m_dispatchDepth; }
    ~CDispatchScope() { m_manager.EndDispatch(); }
    CDispatchScope(const CDispatchScope&) = delete;
    CDispatchScope& operator=(const CDispatchScope&) = delete;

private:
    CMidiManager& m_manager;
};

template <class Call>
void CMidiManager::CallConsumer(CMidiConsumer& consumer, Call& call)
{
    // A consumer that throws is logged and the others are still called; the
    // thread that delivers (a driver's, the "MIDI In Thread") goes on.
    CallLoggingExceptions("MIDI consumer", [&] { call(consumer); });
}

template <class Call>
void CMidiManager::ForEachConsumerOf(int index, Call call)
{
    CPortingLocker lock(m_consumersLock);
    CDispatchScope dispatch(*this);
    // By position: a consumer may register more while it is called.
    for (std::size_t i = 0; i < m_registrations.size(); ++i) {
        for (std::size_t k = 0; k < m_registrations[i].indexes.size(); ++k) {
            // The consumer is reread on every pass because RemoveConsumer may null it during a
            // call.
            CMidiConsumer* consumer = m_registrations[i].consumer;
            if (consumer && m_registrations[i].indexes[k] == index)
                CallConsumer(*consumer, call);
        }
    }
}

void CMidiManager::EndDispatch()
{
    // Only the outermost dispatch cleans up: at depth 2 the inner end just lowers it to 1.
    if (--m_dispatchDepth > 0 || m_removedDuringDispatch.empty())
        return;
    // The emptied entries are erased and their consumers deleted now that no loop walks the list.
    std::erase_if(m_registrations, [](const Registration& r) { return r.consumer == nullptr; });
    for (CMidiConsumer* consumer : m_removedDuringDispatch)
        delete consumer;
    m_removedDuringDispatch.clear();
}

void CMidiManager::DispatchShortMessage(int index, std::uint32_t message, std::uint32_t timeMs)
{
    const std::uint64_t time = std::uint64_t{timeMs} * 1000;
    // Status is in the low byte and the data bytes above it: 0x00403C91 gives status 0x91, data1
    // 0x3C, data2 0x40, channel 1.
    const std::uint8_t status = message & 0xFF;
    const std::uint8_t data1 = (message >> 8) & 0xFF;
    const std::uint8_t data2 = (message >> 16) & 0xFF;
    const std::uint8_t channel = status & 0x0F;
    // Data bytes without a status and the system-exclusive start and end bytes are not short
    // messages; system-exclusive data comes through DispatchSysEx.
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return;
    ForEachConsumerOf(index, [&](CMidiConsumer& consumer) {
        // The high nibble picks the channel message; 0xF1 to 0xF6 go to OnSystemCommon and 0xF8
        // and above to OnRealTime.
        switch (status & 0xF0) {
        case 0x90: consumer.OnNoteOn(index, channel, data1, data2, time, 0); break;
        case 0x80: consumer.OnNoteOff(index, channel, data1, data2, time, 0); break;
        case 0xB0: consumer.OnControlChange(index, channel, data1, data2, time, 0); break;
        case 0xA0: consumer.OnPolyPressure(index, channel, data1, data2, time, 0); break;
        case 0xC0: consumer.OnProgramChange(index, channel, data1, time, 0); break;
        case 0xD0: consumer.OnChannelPressure(index, channel, data1, time, 0); break;
        case 0xE0: consumer.OnPitchBend(index, channel, data1, data2, time, 0); break;
        default:
            if (status >= 0xF8)
                consumer.OnRealTime(index, status, time);
            else
                consumer.OnSystemCommon(index, status, data1, data2, time, 0);
            break;
        }
    });
}

void CMidiManager::DispatchSysEx(int index, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t timeUs)
{
    // The bytes are the port's buffer, which the port queues again after this returns.
    ForEachConsumerOf(index, [&](CMidiConsumer& consumer) { consumer.OnSysEx(index, bytes, length, timeUs); });
}

void CMidiManager::NotifyPortClosed(int index, int direction)
{
    // An input close goes only to that index's consumers; direction 1 or 2 goes to every consumer.
    if (direction == 0) {
        ForEachConsumerOf(index, [&](CMidiConsumer& consumer) { consumer.OnPortClosed(index, 0); });
        return;
    }
    // Registrations name input devices; a lost output concerns every consumer.
    CPortingLocker lock(m_consumersLock);
    CDispatchScope dispatch(*this);
    auto call = [&](CMidiConsumer& consumer) { consumer.OnPortClosed(index, direction); };
    for (std::size_t i = 0; i < m_registrations.size(); ++i)
        if (CMidiConsumer* consumer = m_registrations[i].consumer)
            CallConsumer(*consumer, call);
}

void CMidiManager::DrainInputPorts()
{
    // The lists' lock is not held while draining (an input thread may be
    // dispatching and a consumer may look a port up); the copy reuses its room.
    std::lock_guard drain(m_drainCallMutex);
    {
        CPortingLocker lock(m_portsLock);
        // The copied shared_ptrs keep ports alive through the drain even if closed meanwhile;
        // m_drainCallMutex keeps two callers off the scratch vector.
        m_drainScratch.assign(m_inputPorts.begin(), m_inputPorts.end());
    }
    for (const auto& port : m_drainScratch)
        port->DrainBuffers();
    // Cleared so the scratch holds no port after the drain.
    m_drainScratch.clear();
}

// --- the process-wide manager ---

namespace {

// g_managerMutex guards the four globals below.
std::mutex g_managerMutex;
CMidiManager* g_manager = nullptr;
std::shared_ptr<CMidiDriver> g_installedDriver;
bool g_retired = false;

// What a retired manager stands on: no device to list or open.
class CNoMidiDriver : public CMidiDriver
{
public:
    void RefreshDevices() override {}
    int GetInputDeviceCount() override { return 0; }
    int GetOutputDeviceCount() override { return 0; }
    int GetInputDeviceName(int, std::string&) override { return kMidiBadDeviceId; }
    int GetOutputDeviceName(int, std::string&) override { return kMidiBadDeviceId; }
    int OpenInput(int, CMidiInputListener&, std::unique_ptr<CMidiInputDevice>&) override
    {
        return kMidiBadDeviceId;
    }
    int OpenOutput(int, CMidiOutputListener&, std::unique_ptr<CMidiOutputDevice>&) override
    {
        return kMidiBadDeviceId;
    }
};

CMidiManager& RetiredMidiManager()
{
    // Never deleted: a sender may still hold it while the process ends.
    static auto* retired = new CMidiManager(std::make_shared<CNoMidiDriver>());
    return *retired;
}

} // namespace

CMidiManager& GetMidiManager()
{
    std::lock_guard lock(g_managerMutex);
    // Once retired, every caller gets the deviceless manager, even if no manager was ever made.
    if (g_retired)
        return RetiredMidiManager();
    if (!g_manager) {
        // The driver is read only when the manager is made, so InstallMidiDriver has effect only
        // before the first call or after a delete.
        std::shared_ptr<CMidiDriver> driver = g_installedDriver ? g_installedDriver : CreateDefaultMidiDriver();
        g_manager = new CMidiManager(std::move(driver));
    }
    return *g_manager;
}

void InstallMidiDriver(std::shared_ptr<CMidiDriver> driver)
{
    std::lock_guard lock(g_managerMutex);
    g_installedDriver = std::move(driver);
}

void DeleteMidiManager()
{
    CMidiManager* manager = nullptr;
    {
        std::lock_guard lock(g_managerMutex);
        // The pointer is taken under the mutex, but the delete runs outside it, since closing
        // ports joins their threads.
        manager = std::exchange(g_manager, nullptr);
    }
    delete manager;
}

void RetireMidiManager()
{
    {
        std::lock_guard lock(g_managerMutex);
        // Set before the manager is deleted, so a call racing with the delete gets the deviceless
        // manager, not a new one.
        g_retired = true;
        // Made now, so that no later call makes anything.
        RetiredMidiManager();
    }
    DeleteMidiManager();
}

void UnretireMidiManager()
{
    std::lock_guard lock(g_managerMutex);
    // The next GetMidiManager makes a new manager from the installed or default driver.
    g_retired = false;
}
