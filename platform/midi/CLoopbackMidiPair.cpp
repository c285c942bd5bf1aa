/*
 * Carries bytes between the host's loopback input and output devices and a far end in this
 * process. Host writes reach the far end through handlers that are copied under m_mutex and called
 * outside it, so a handler may send back to the host. Bytes towards the host queue in m_toHost and
 * go into the input either on the input's thread or through DeliverToHost, one delivery at a time
 * under m_deliveryMutex. When the input takes only part, the rest waits at the front of the queue
 * until the host queues another buffer. A lost pair closes its output at once and its input only
 * after the bytes already queued.
 */
#include "platform/midi/CLoopbackMidiPair.h"

#include "platform/midi/LogExceptions.h"

CLoopbackMidiPair::CLoopbackMidiPair(std::string name, bool threaded)
    : m_name(std::move(name)), m_threaded(threaded)
{
}

CLoopbackMidiPair::~CLoopbackMidiPair() = default;

void CLoopbackMidiPair::SetHostBytesHandler(HostBytesHandler handler)
{
    // Kept behind a shared pointer so a caller can copy it under the lock and call it unlocked
    // while a new handler replaces it; an empty function clears it.
    auto shared = handler ? std::make_shared<const HostBytesHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_handler = std::move(shared);
}

void CLoopbackMidiPair::SetHostBytesNowHandler(HostBytesNowHandler handler)
{
    auto shared = handler ? std::make_shared<const HostBytesNowHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_nowHandler = std::move(shared);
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
        // Set before the handler runs, so a write whose blocking handler returns because of the
        // cancel reports kGone.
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
        // Bytes sent while no input is attached, or after loss, are dropped, not kept for a later
        // open.
        if (!m_input || m_lost)
            return;
        m_toHost.insert(m_toHost.end(), bytes.begin(), bytes.end());
    }
    m_hostWork.notify_all();
}

void CLoopbackMidiPair::SendToHostAtOnce(std::span<const std::uint8_t> bytes)
{
    // Manual mode keeps every delivery on the pumping thread, so the bytes only queue.
    if (!m_threaded)
        return SendToHost(bytes);
    // Busy delivering: these bytes go after the ones being delivered.
    std::unique_lock delivery(m_deliveryMutex, std::try_to_lock);
    CLoopbackInputDevice* input = nullptr;
    std::uint64_t queuedBefore = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_input || m_lost)
            return;
        // Order is kept by appending whenever bytes are queued or another delivery holds the lock;
        // only an empty queue with the delivery lock held lets these bytes go straight in.
        if (!delivery.owns_lock() || !m_toHost.empty()) {
            m_toHost.insert(m_toHost.end(), bytes.begin(), bytes.end());
        } else {
            input = m_input;
            // If a buffer is queued during Deliver, the count passes this value, and the held
            // bytes are free at once: with 4 here and a buffer queued meanwhile, the count is 5.
            queuedBefore = m_buffersQueued;
        }
    }
    if (!input) {
        m_hostWork.notify_all();
        return;
    }
    // Runs outside m_mutex but under m_deliveryMutex, which DetachInput takes first, so the input
    // cannot detach during the call.
    const std::size_t taken = input->Deliver(bytes.data(), bytes.size());
    if (taken < bytes.size()) {
        {
            std::lock_guard lock(m_mutex);
            HoldBackLocked(bytes.subspan(taken), queuedBefore);
        }
        // A buffer may have come back during the delivery, unnoticed: the input thread looks.
        m_hostWork.notify_all();
    }
}

void CLoopbackMidiPair::HoldBackLocked(std::span<const std::uint8_t> rest, std::uint64_t queuedBefore)
{
    // Held, like bytes a reader leaves in the socket, until a buffer comes back.
    m_toHost.insert(m_toHost.begin(), rest.begin(), rest.end());
    m_inputBlocked = true;
    m_blockedAt = queuedBefore;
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
    // Wakes the input thread so the loss notice can go once the queue is empty.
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
    std::uint64_t queuedBefore = 0;
    {
        std::lock_guard lock(m_mutex);
        input = m_input;
        if (!input)
            return false;
        // m_delivering is reused under m_deliveryMutex, keeping its capacity between deliveries.
        m_delivering.clear();
        // While held bytes still wait for a buffer, nothing is taken from the queue; the pass may
        // still give a due loss notice.
        if (CanDeliverBytes()) {
            m_delivering.swap(m_toHost);
            m_inputBlocked = false;
        }
        queuedBefore = m_buffersQueued;
    }
    std::size_t taken = 0;
    if (!m_delivering.empty())
        taken = input->Deliver(m_delivering.data(), m_delivering.size());
    bool loseNow = false;
    {
        std::lock_guard lock(m_mutex);
        // E.g. 10 bytes delivered and 6 taken: the last 4 go back to the front of m_toHost and
        // wait for a buffer.
        if (taken < m_delivering.size())
            HoldBackLocked(std::span<const std::uint8_t>(m_delivering).subspan(taken), queuedBefore);
        // Checked after the hold-back, so the notice waits behind held bytes; m_lossDelivered
        // keeps it to one.
        if (LossDue()) {
            m_lossDelivered = true;
            loseNow = true;
        }
    }
    if (loseNow)
        input->Lose();
    // True means progress for PumpAll; held-back bytes alone give false, which ends pumping
    // instead of spinning.
    return taken > 0 || loseNow;
}

bool CLoopbackMidiPair::CanDeliverBytes() const
{
    // With m_blockedAt 4, the held bytes wait while m_buffersQueued is 4 and may go once it
    // reaches 5.
    return !m_toHost.empty() && !(m_inputBlocked && m_buffersQueued == m_blockedAt);
}

bool CLoopbackMidiPair::LossDue() const
{
    return m_lost && !m_lossDelivered && m_toHost.empty();
}

void CLoopbackMidiPair::OnHostBufferQueued()
{
    bool held = false;
    {
        std::lock_guard lock(m_mutex);
        ++m_buffersQueued;
        held = m_inputBlocked;
    }
    // Only bytes held back wait for a buffer; waking the input thread for
    // every buffer the host queues again would cost a thread switch each.
    if (held)
        m_hostWork.notify_all();
}

std::size_t CLoopbackMidiPair::GetPendingToHost() const
{
    std::lock_guard lock(m_mutex);
    return m_toHost.size();
}

int CLoopbackMidiPair::AttachInput(CLoopbackInputDevice* device)
{
    std::lock_guard lock(m_mutex);
    if (m_lost)
        return kMidiNoDriver;
    if (m_input)
        return kMidiAllocated;
    m_input = device;
    // A new input starts with an empty queue; bytes from before the open never reach it.
    m_toHost.clear();
    m_inputBlocked = false;
    m_lossDelivered = false;
    return kMidiOk;
}

void CLoopbackMidiPair::DetachInput(CLoopbackInputDevice* device)
{
    // The delivery lock before m_mutex, the same order as the delivery paths; waiting for a
    // running delivery keeps the input from being used after it detaches.
    std::lock_guard delivery(m_deliveryMutex);
    std::lock_guard lock(m_mutex);
    // Only the attached device clears the slot; a stale caller changes nothing.
    if (m_input == device) {
        m_input = nullptr;
        m_toHost.clear();
        m_inputBlocked = false;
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
    // Cancels this write and every later one on the pair until an output attaches again.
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
    // CloseDevice sets stop under this same lock before notifying, so the wake cannot be missed.
    m_hostWork.wait(lock, [&] { return stop || CanDeliverBytes() || LossDue(); });
    return !stop;
}

void CLoopbackMidiPair::WakeInput()
{
    m_hostWork.notify_all();
}

CMidiOutputDevice::EWrite CLoopbackMidiPair::WriteToFarEnd(const std::uint8_t* bytes, std::size_t length)
{
    using EWrite = CMidiOutputDevice::EWrite;
    std::shared_ptr<const HostBytesHandler> handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_lost)
            return EWrite::kGone;
        handler = m_handler;
    }
    // Reset for each write; the handler may set it through ReportWriteTimedOut during the call.
    m_writeTimedOut = false;
    if (handler)
        (*handler)(bytes, length);
    // A cancel wins over a timeout.
    if (m_writesCancelled)
        return EWrite::kGone;
    return m_writeTimedOut ? EWrite::kTimedOut : EWrite::kWritten;
}

std::size_t CLoopbackMidiPair::WriteToFarEndNow(const std::uint8_t* bytes, std::size_t length)
{
    std::shared_ptr<const HostBytesNowHandler> handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_lost || m_writesCancelled)
            return 0;
        handler = m_nowHandler;
    }
    return handler ? (*handler)(bytes, length) : 0;
}

void CLoopbackMidiPair::ReportWriteTimedOut() { m_writeTimedOut = true; }

// --- devices ---

CLoopbackInputDevice::CLoopbackInputDevice(std::shared_ptr<CLoopbackMidiPair> pair, CMidiInputListener& listener)
    : CMidiInputDevice(listener), m_pair(std::move(pair))
{
    if (m_pair->IsThreaded()) {
        // The thread delivers each time the wait reports work and ends when the wait returns
        // false.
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
    // Detached only after the thread has joined, so no delivery of this thread is left running.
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

CMidiOutputDevice::EWrite CLoopbackOutputDevice::WriteBytes(const std::uint8_t* bytes, std::size_t length)
{
    return m_pair->WriteToFarEnd(bytes, length);
}

std::size_t CLoopbackOutputDevice::WriteBytesNow(const std::uint8_t* bytes, std::size_t length)
{
    return m_pair->WriteToFarEndNow(bytes, length);
}

void CLoopbackOutputDevice::CloseDevice()
{
    // m_writesCancelled stays as it is here; the next AttachOutput clears it.
    m_pair->DetachOutput(this);
}
