#include "platform/midi/CLoopbackMidiPair.h"

#include "platform/midi/LogExceptions.h"

CLoopbackMidiPair::CLoopbackMidiPair(std::string name, bool threaded)
    : m_name(std::move(name)), m_threaded(threaded)
{
}

CLoopbackMidiPair::~CLoopbackMidiPair() = default;

void CLoopbackMidiPair::SetHostBytesHandler(HostBytesHandler handler)
{
    auto shared = handler ? std::make_shared<const HostBytesHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_handler = std::move(shared);
}

void CLoopbackMidiPair::SetWriteCancelHandler(WriteCancelHandler handler)
{
    auto shared = handler ? std::make_shared<const WriteCancelHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_cancelHandler = std::move(shared);
}

void CLoopbackMidiPair::CancelWrites(bool cancel)
{
    std::shared_ptr<const WriteCancelHandler> handler;
    {
        std::lock_guard lock(m_mutex);
        m_writesCancelled = cancel;
        handler = m_cancelHandler;
    }
    if (handler)
        (*handler)(cancel);
}

void CLoopbackMidiPair::SendToHost(std::span<const std::uint8_t> bytes)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_input || m_lost)
            return;
        m_toHost.insert(m_toHost.end(), bytes.begin(), bytes.end());
    }
    m_hostWork.notify_all();
}

void CLoopbackMidiPair::SendToHost(std::initializer_list<std::uint8_t> bytes)
{
    SendToHost(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

void CLoopbackMidiPair::Vanish()
{
    CLoopbackOutputDevice* output = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_lost)
            return;
        m_lost = true;
        output = m_output;
        // The output's lock is taken after ours only here; it never calls back
        // into the pair while holding it.
        if (output)
            output->Lose();
    }
    m_hostWork.notify_all();
}

bool CLoopbackMidiPair::IsLost() const
{
    std::lock_guard lock(m_mutex);
    return m_lost;
}

bool CLoopbackMidiPair::IsHostInputOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_input != nullptr;
}

bool CLoopbackMidiPair::IsHostOutputOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_output != nullptr;
}

bool CLoopbackMidiPair::DeliverToFarEnd()
{
    // The threads do this themselves; a hop from outside could meet a closing device.
    if (m_threaded)
        return false;
    CLoopbackOutputDevice* output = nullptr;
    {
        std::lock_guard lock(m_mutex);
        output = m_output;
    }
    // In manual mode the test thread both pumps and closes, so the output stays.
    return output && output->WriteNext();
}

bool CLoopbackMidiPair::DeliverToHost()
{
    return !m_threaded && DeliverPendingToHost();
}

bool CLoopbackMidiPair::DeliverPendingToHost()
{
    std::lock_guard delivery(m_deliveryMutex);
    CLoopbackInputDevice* input = nullptr;
    bool loseNow = false;
    {
        std::lock_guard lock(m_mutex);
        input = m_input;
        if (!input)
            return false;
        m_delivering.clear();
        m_delivering.swap(m_toHost);
        if (m_lost && !m_lossDelivered) {
            m_lossDelivered = true;
            loseNow = true;
        }
    }
    const bool any = !m_delivering.empty();
    if (any)
        input->Deliver(m_delivering.data(), m_delivering.size());
    if (loseNow)
        input->Lose();
    return any || loseNow;
}

int CLoopbackMidiPair::AttachInput(CLoopbackInputDevice* device)
{
    std::lock_guard lock(m_mutex);
    if (m_lost)
        return kMidiNoDriver;
    if (m_input)
        return kMidiAllocated;
    m_input = device;
    m_toHost.clear();
    m_lossDelivered = false;
    return kMidiOk;
}

void CLoopbackMidiPair::DetachInput(CLoopbackInputDevice* device)
{
    std::lock_guard delivery(m_deliveryMutex);
    std::lock_guard lock(m_mutex);
    if (m_input == device) {
        m_input = nullptr;
        m_toHost.clear();
    }
}

int CLoopbackMidiPair::AttachOutput(CLoopbackOutputDevice* device)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_lost)
            return kMidiNoDriver;
        if (m_output)
            return kMidiAllocated;
        m_output = device;
    }
    // Writes of an earlier output were cancelled when it closed; this one's go.
    CancelWrites(false);
    return kMidiOk;
}

void CLoopbackOutputDevice::CancelWrite()
{
    m_pair->CancelWrites(true);
}

void CLoopbackMidiPair::DetachOutput(CLoopbackOutputDevice* device)
{
    std::lock_guard lock(m_mutex);
    if (m_output == device)
        m_output = nullptr;
}

bool CLoopbackMidiPair::WaitForHostWork(const bool& stop)
{
    std::unique_lock lock(m_mutex);
    m_hostWork.wait(lock, [&] { return stop || !m_toHost.empty() || (m_lost && !m_lossDelivered); });
    return !stop;
}

void CLoopbackMidiPair::WakeInput()
{
    m_hostWork.notify_all();
}

bool CLoopbackMidiPair::WriteToFarEnd(const std::uint8_t* bytes, std::size_t length)
{
    std::shared_ptr<const HostBytesHandler> handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_lost)
            return false;
        handler = m_handler;
    }
    if (handler)
        (*handler)(bytes, length);
    return !m_writesCancelled;
}

// --- devices ---

CLoopbackInputDevice::CLoopbackInputDevice(std::shared_ptr<CLoopbackMidiPair> pair, CMidiInputListener& listener)
    : CMidiInputDevice(listener), m_pair(std::move(pair))
{
    if (m_pair->IsThreaded()) {
        m_thread = std::thread([this] {
            while (m_pair->WaitForHostWork(m_stop))
                CallLoggingExceptions("MIDI loopback input", [this] { m_pair->DeliverPendingToHost(); });
        });
    }
}

CLoopbackInputDevice::~CLoopbackInputDevice()
{
    if (!IsClosed()) {
        Reset();
        Close();
    }
}

void CLoopbackInputDevice::CloseDevice()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_pair->m_mutex);
            m_stop = true;
        }
        m_pair->WakeInput();
        m_thread.join();
    }
    m_pair->DetachInput(this);
}

CLoopbackOutputDevice::CLoopbackOutputDevice(std::shared_ptr<CLoopbackMidiPair> pair, CMidiOutputListener& listener)
    : CMidiOutputDevice(listener), m_pair(std::move(pair))
{
    if (m_pair->IsThreaded())
        StartWriterThread();
}

CLoopbackOutputDevice::~CLoopbackOutputDevice()
{
    if (!IsClosed())
        Close();
}

bool CLoopbackOutputDevice::WriteBytes(const std::uint8_t* bytes, std::size_t length)
{
    return m_pair->WriteToFarEnd(bytes, length);
}

void CLoopbackOutputDevice::CloseDevice()
{
    m_pair->DetachOutput(this);
}
