/*
 * Runs one MIDI input device. Open has the driver open it with this port as listener and starts
 * the port's thread; StartInput queues the buffers and starts reading; Stop undoes both. Short
 * messages go straight from the driver's callback to the manager. Returned system-exclusive
 * buffers are stamped with a time and pushed onto the ring by OnMidiLongData, which wakes the
 * thread. DrainBuffers pops them, hands whole ones to the manager and queues each one again.
 * m_closing and the drain mutex keep a drain and a stop apart.
 */
#include "link/CMidiInPort.h"

#include <cstdio>

#include "link/CMidiInThread.h"
#include "link/CMidiManager.h"

CMidiInPort::CMidiInPort(CMidiManager& manager, CMidiDriver& driver, int deviceIndex)
    : CPortingLock(0, "CMidiInPort"), m_manager(manager), m_driver(driver), m_deviceIndex(deviceIndex)
{
}

CMidiInPort::~CMidiInPort()
{
    // m_device is set only between a successful Open and a successful Stop, so a port still open
    // is stopped first.
    if (m_device)
        Stop();
    m_thread.reset();  // asks it to stop, wakes it once and joins it
    // The device goes after the thread, which drains and requeues through it.
    m_device.reset();
}

int CMidiInPort::Open()
{
    std::string name;
    // Only checks that the index names an input device; the name is unused.
    if (m_driver.GetInputDeviceName(m_deviceIndex, name) != kMidiOk)
        return -1;
    const int result = m_driver.OpenInput(m_deviceIndex, *this, m_device);
    if (result != kMidiOk) {
        std::fprintf(stderr, "MIDI input %d: open failed: %s\n", m_deviceIndex, GetMidiResultName(result));
        return -1;
    }
    m_thread = std::make_unique<CMidiInThread>(*this);
    // A failed start leaves the device open; the destructor's Stop handles it.
    if (m_thread->Start() != 0)
        return -1;
    return 0;
}

int CMidiInPort::StartInput()
{
    if (!m_device)
        return -1;
    m_writeIndex = 0;
    m_readIndex = 0;
    // A buffer that fails to queue is skipped, so input may start with fewer than 32.
    for (int i = 0; i < kRingSize; ++i)
        AddBuffer(kBufferSize);
    return m_device->Start() == kMidiOk ? 0 : -1;
}

CMidiBufferHeader* CMidiInPort::AddBuffer(std::uint32_t size)
{
    if (!m_device || size != kBufferSize)
        return nullptr;
    auto buffer = std::make_unique<Buffer>();
    // The header points into its own heap Buffer, so the address survives m_buffers growing.
    buffer->header.data = buffer->data.data();
    buffer->header.bufferLength = size;
    if (m_device->PrepareBuffer(&buffer->header) != kMidiOk || m_device->AddBuffer(&buffer->header) != kMidiOk)
        return nullptr;
    m_buffers.push_back(std::move(buffer));
    return &m_buffers.back()->header;
}

void CMidiInPort::DrainBuffers()
{
    // Checked before the mutex, so a drain during Stop returns at once instead of waiting.
    if (m_closing)
        return;
    std::lock_guard drain(m_drainMutex);
    // Rechecked each round, so a long drain yields to a stop after the buffer in hand.
    for (;;) {
        if (m_closing)
            return;  // the stop takes what is left
        {
            CPortingLocker lock(*this);
            if (m_count == 0)
                return;
        }
        CMidiBufferHeader* header = m_ring[m_readIndex];
        // A buffer cut short holds no whole message: it only goes back to the driver.
        if (header->bytesRecorded > 0 && (header->flags & CMidiBufferHeader::kError))
            ReportDropped();
        else if (header->bytesRecorded > 0)
            m_manager.DispatchSysEx(m_deviceIndex, header->data, header->bytesRecorded, header->user);
        Requeue(header);
        // Wraps from 31 to 0.
        m_readIndex = static_cast<std::uint16_t>((m_readIndex + 1) % kRingSize);
        CPortingLocker lock(*this);
        --m_count;
    }
}

void CMidiInPort::ReportDropped()
{
    const std::uint64_t dropped = ++m_droppedCount;
    std::fprintf(stderr, "MIDI input %d: a system-exclusive message cut short was dropped (%llu so far)\n",
                 m_deviceIndex, static_cast<unsigned long long>(dropped));
}

void CMidiInPort::Requeue(CMidiBufferHeader* header)
{
    header->bytesRecorded = 0;
    header->flags = 0;
    header->user = 0;
    int result = m_device->PrepareBuffer(header);
    if (result == kMidiOk)
        result = m_device->AddBuffer(header);
    if (result != kMidiOk)
        std::fprintf(stderr, "MIDI input %d: buffer not queued again: %s\n", m_deviceIndex,
                     GetMidiResultName(result));
}

int CMidiInPort::Stop()
{
    // Set before the mutex, so a running drain stops at its next check and waits no longer.
    m_closing = true;
    std::lock_guard drain(m_drainMutex);
    int result = -1;
    // If the device's Stop or Reset fails, the buffers and the device are kept and -1 is returned.
    if (m_device && m_device->Stop() == kMidiOk && m_device->Reset() == kMidiOk) {
        // Every buffer is back in the ring now; the ring forgets them, then they go.
        {
            CPortingLocker lock(*this);
            m_count = 0;
            m_readIndex = m_writeIndex = 0;
        }
        for (const auto& buffer : m_buffers)
            m_device->UnprepareBuffer(&buffer->header);
        m_buffers.clear();
        if (m_device->Close() == kMidiOk) {
            m_device.reset();
            result = 0;
        }
    }
    m_closing = false;
    return result;
}

void CMidiInPort::OnMidiShortMessage(std::uint32_t message, std::uint32_t timeMs)
{
    m_manager.DispatchShortMessage(m_deviceIndex, message, timeMs);
}

void CMidiInPort::OnMidiLongData(CMidiBufferHeader* header, std::uint32_t timeMs)
{
    // Milliseconds become microseconds in the user field: 1500 ms gives 1,500,000.
    header->user = std::uint64_t{timeMs} * 1000;
    m_ring[m_writeIndex] = header;
    m_writeIndex = static_cast<std::uint16_t>((m_writeIndex + 1) % kRingSize);
    {
        CPortingLocker lock(*this);
        ++m_count;
    }
    // One unit per buffer wakes the thread.
    if (m_thread)
        m_thread->GetSemaphore().Release(1);
}

void CMidiInPort::OnMidiInputClosed()
{
    m_manager.NotifyPortClosed(m_deviceIndex, 0);
}
