/*
 * Each send copies the bytes into a heap buffer, has the driver prepare it and hands it over; the
 * buffer then stays in the pending list until the driver gives it back through OnMidiOutputDone.
 * m_sendMutex orders sends against Open and Close, while m_pendingMutex guards only the list,
 * which the driver's thread also touches. A stall, whether from the cap or from the driver's
 * deadline, is latched in m_stalled and reported to the manager once. A lost device is passed on
 * as an output notice. After the device closes, Close frees whatever the driver returned by
 * clearing the list.
 */
#include "link/CMidiOutPort.h"

#include <cstdio>
#include <cstring>

#include "link/CMidiManager.h"

CMidiOutPort::CMidiOutPort(CMidiManager& manager, CMidiDriver& driver, int deviceIndex)
    : m_manager(manager), m_driver(driver), m_deviceIndex(deviceIndex)
{
}

CMidiOutPort::~CMidiOutPort()
{
    // Close takes m_sendMutex itself, so it has to run before the locks below are taken.
    if (m_open)
        Close();
    // Taking the send lock waits out any send still in progress before the device is destroyed.
    std::lock_guard send(m_sendMutex);
    m_device.reset();
    std::lock_guard lock(m_pendingMutex);
    m_pending.clear();
}

int CMidiOutPort::Open()
{
    std::string name;
    if (m_driver.GetOutputDeviceName(m_deviceIndex, name) != kMidiOk)
        return -1;
    std::lock_guard send(m_sendMutex);
    const int result = m_driver.OpenOutput(m_deviceIndex, *this, m_device);
    if (result != kMidiOk) {
        std::fprintf(stderr, "MIDI output %d: open failed: %s\n", m_deviceIndex, GetMidiResultName(result));
        return -1;
    }
    m_open = true;
    return 0;
}

int CMidiOutPort::Close()
{
    std::lock_guard send(m_sendMutex);
    if (!m_open)
        return 0;
    // The flag is cleared before the device closes, so the buffers the driver returns during its
    // close skip ReleaseHeader; the clear below frees them all at once.
    m_open = false;
    // The driver hands every pending buffer back before its close returns.
    if (!m_device || m_device->Close() != kMidiOk) {
        // A failed close leaves the port open and its pending buffers in place.
        m_open = true;
        return -1;
    }
    std::lock_guard lock(m_pendingMutex);
    m_pending.clear();
    return 0;
}

bool CMidiOutPort::SendSysEx(const std::uint8_t* bytes, std::uint32_t length)
{
    bool atCap = false;
    {
        std::lock_guard send(m_sendMutex);
        if (!m_open || m_stalled)
            return false;
        atCap = GetPendingCount() >= kMaxPending;
        if (!atCap)
            return Queue(bytes, length);
    }
    // The message is logged and the stall reported after the send lock is released, so the manager
    // is called with no port lock held.
    std::fprintf(stderr, "MIDI output %d: %zu buffers unsent, the device takes no more: stalled\n", m_deviceIndex,
                 kMaxPending);
    ReportStalled();
    return false;
}

// Under m_sendMutex.
bool CMidiOutPort::Queue(const std::uint8_t* bytes, std::uint32_t length)
{
    auto buffer = std::make_unique<Buffer>();
    buffer->data.assign(bytes, bytes + length);
    buffer->header.data = buffer->data.data();
    buffer->header.bufferLength = length;
    // The header lives inside the heap buffer, so this pointer stays valid after the buffer moves
    // into the list.
    CMidiBufferHeader* header = &buffer->header;
    const int prepared = m_device->PrepareBuffer(header);
    if (prepared != kMidiOk) {
        std::fprintf(stderr, "MIDI output %d: prepare failed: %s\n", m_deviceIndex, GetMidiResultName(prepared));
        // The unprepared buffer is freed by its unique_ptr on return.
        return false;
    }
    {
        // The buffer is listed before SendLong, so a completion that arrives on the driver's
        // thread before SendLong returns still finds it.
        std::lock_guard lock(m_pendingMutex);
        m_pending.push_back(std::move(buffer));
    }
    const int sent = m_device->SendLong(header);
    if (sent != kMidiOk) {
        std::fprintf(stderr, "MIDI output %d: send failed: %s\n", m_deviceIndex, GetMidiResultName(sent));
        // The driver never took it, so it will never come back.
        Forget(header);
        return false;
    }
    return true;
}

void CMidiOutPort::ReportStalled()
{
    // The exchange lets only the first of several racing reporters notify the manager.
    if (!m_stalled.exchange(true))
        m_manager.NotifyPortClosed(m_deviceIndex, kPortStalled);
}

void CMidiOutPort::ReleaseHeader(CMidiBufferHeader* header)
{
    if (!m_open)
        return;
    Forget(header);
}

void CMidiOutPort::Forget(CMidiBufferHeader* header)
{
    std::lock_guard lock(m_pendingMutex);
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (&(*it)->header == header) {
            m_pending.erase(it);
            return;
        }
    }
}

std::size_t CMidiOutPort::GetPendingCount() const
{
    std::lock_guard lock(m_pendingMutex);
    return m_pending.size();
}

void CMidiOutPort::OnMidiOutputDone(CMidiBufferHeader* header)
{
    ReleaseHeader(header);
}

void CMidiOutPort::OnMidiOutputClosed()
{
    // 1 is kPortOutput: the device went away.
    m_manager.NotifyPortClosed(m_deviceIndex, 1);
}

void CMidiOutPort::OnMidiOutputStalled()
{
    std::fprintf(stderr, "MIDI output %d: a write missed its deadline: stalled\n", m_deviceIndex);
    ReportStalled();
}
