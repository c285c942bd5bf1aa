#include "platform/midi/CMidiInputDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/midi/MidiResult.h"

CMidiInputDevice::CMidiInputDevice(CMidiInputListener& listener) : m_listener(listener) {}

CMidiInputDevice::~CMidiInputDevice() = default;

int CMidiInputDevice::PrepareBuffer(CMidiBufferHeader* header)
{
    if (!header || !header->data || header->bufferLength == 0)
        return kMidiInvalidParam;
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return kMidiInvalidHandle;
    header->flags |= CMidiBufferHeader::kPrepared;
    return kMidiOk;
}

int CMidiInputDevice::UnprepareBuffer(CMidiBufferHeader* header)
{
    if (!header)
        return kMidiInvalidParam;
    std::lock_guard lock(m_mutex);
    if (header->flags & CMidiBufferHeader::kInQueue)
        return kMidiStillPlaying;
    header->flags &= ~CMidiBufferHeader::kPrepared;
    return kMidiOk;
}

int CMidiInputDevice::AddBuffer(CMidiBufferHeader* header)
{
    if (!header)
        return kMidiInvalidParam;
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return kMidiInvalidHandle;
    if (!(header->flags & CMidiBufferHeader::kPrepared))
        return kMidiUnprepared;
    if (header->flags & CMidiBufferHeader::kInQueue)
        return kMidiStillPlaying;
    header->flags = (header->flags | CMidiBufferHeader::kInQueue) & ~CMidiBufferHeader::kDone;
    header->bytesRecorded = 0;
    header->next = nullptr;
    if (m_queueTail)
        m_queueTail->next = header;
    else
        m_queueHead = header;
    m_queueTail = header;
    return kMidiOk;
}

int CMidiInputDevice::Start()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return kMidiInvalidHandle;
    if (!m_started) {
        m_started = true;
        m_startTime = std::chrono::steady_clock::now();
        m_parser.Reset();
    }
    return kMidiOk;
}

int CMidiInputDevice::Stop()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return kMidiInvalidHandle;
    m_started = false;
    m_parser.Reset();
    if (m_queueHead && m_queueHead->bytesRecorded > 0)
        HandBackCurrent(false);
    return kMidiOk;
}

int CMidiInputDevice::Reset()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return kMidiInvalidHandle;
    m_started = false;
    m_parser.Reset();
    while (m_queueHead)
        HandBackCurrent(false);
    return kMidiOk;
}

int CMidiInputDevice::Close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return kMidiInvalidHandle;
        if (m_queueHead)
            return kMidiStillPlaying;
        m_closing = true;
    }
    CloseDevice();
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_started = false;
    return kMidiOk;
}

void CMidiInputDevice::Receive(const std::uint8_t* bytes, std::size_t length)
{
    std::lock_guard lock(m_mutex);
    if (!m_started || m_closed)
        return;
    m_parser.Feed(bytes, length, *this);
}

void CMidiInputDevice::ReportLost()
{
    if (m_closing || m_lostReported.exchange(true))
        return;
    m_listener.OnMidiInputClosed();
}

std::uint32_t CMidiInputDevice::NowMs() const
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now() - m_startTime).count());
}

// The buffer being filled is always the head of the queue.
void CMidiInputDevice::HandBackCurrent(bool error)
{
    CMidiBufferHeader* header = m_queueHead;
    m_queueHead = header->next;
    if (!m_queueHead)
        m_queueTail = nullptr;
    HandBack(header, error);
}

void CMidiInputDevice::HandBack(CMidiBufferHeader* header, bool error)
{
    header->next = nullptr;
    header->flags = (header->flags & ~CMidiBufferHeader::kInQueue) | CMidiBufferHeader::kDone;
    if (error)
        header->flags |= CMidiBufferHeader::kError;
    else
        header->flags &= ~CMidiBufferHeader::kError;
    m_listener.OnMidiLongData(header, NowMs());
}

void CMidiInputDevice::OnShortMessage(std::uint32_t message)
{
    m_listener.OnMidiShortMessage(message, NowMs());
}

void CMidiInputDevice::OnSysExData(const std::uint8_t* bytes, std::size_t length)
{
    // Bytes with no buffer queued are lost, as on any driver.
    while (length > 0 && m_queueHead) {
        CMidiBufferHeader* header = m_queueHead;
        const std::size_t room = header->bufferLength - header->bytesRecorded;
        const std::size_t count = std::min(room, length);
        std::memcpy(header->data + header->bytesRecorded, bytes, count);
        header->bytesRecorded += static_cast<std::uint32_t>(count);
        bytes += count;
        length -= count;
        if (header->bytesRecorded == header->bufferLength)
            HandBackCurrent(false);
    }
}

void CMidiInputDevice::OnSysExEnd(bool complete)
{
    if (m_queueHead && m_queueHead->bytesRecorded > 0)
        HandBackCurrent(!complete);
}
