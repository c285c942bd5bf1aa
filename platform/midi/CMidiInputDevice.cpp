/*
 * Gives every backend the same input behaviour. Caller buffers wait in a FIFO linked through
 * header->next. Receive feeds raw bytes to a parser, and the parser calls back to fill the head
 * buffer with system-exclusive bytes or to pass short messages to the listener. m_deliveryMutex
 * keeps Receive, Start, Stop and Reset apart, each with the parser to itself. m_mutex guards the
 * queue and flags. Buffers are unlinked under m_mutex and given to the listener only after it is
 * released. A buffer must be prepared before AddBuffer, and Close refuses while any buffer is
 * queued.
 */
#include "platform/midi/CMidiInputDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/midi/MidiResult.h"

CMidiInputDevice::CMidiInputDevice(CMidiInputListener& listener) : m_listener(listener) {}

CMidiInputDevice::~CMidiInputDevice() = default;

int CMidiInputDevice::PrepareBuffer(CMidiBufferHeader* header)
{
    // A zero capacity is refused, since such a head would offer no room.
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
    // No closed check, so buffers can be unprepared after Close.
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
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return kMidiInvalidHandle;
        if (!(header->flags & CMidiBufferHeader::kPrepared))
            return kMidiUnprepared;
        if (header->flags & CMidiBufferHeader::kInQueue)
            return kMidiStillPlaying;
        // kDone is cleared so a requeued buffer looks held; kError stays until MarkDone sets or
        // clears it.
        header->flags = (header->flags | CMidiBufferHeader::kInQueue) & ~CMidiBufferHeader::kDone;
        header->bytesRecorded = 0;
        header->next = nullptr;
        if (m_queueTail)
            m_queueTail->next = header;
        else
            m_queueHead = header;
        m_queueTail = header;
    }
    // Called outside the lock, so a backend waiting for room can take m_mutex again when it
    // resumes Receive.
    OnBufferQueued();
    return kMidiOk;
}

int CMidiInputDevice::Start()
{
    std::lock_guard delivery(m_deliveryMutex);
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return kMidiInvalidHandle;
    // A repeated Start keeps the first start time and the parser's state.
    if (!m_started) {
        m_started = true;
        m_startTime = std::chrono::steady_clock::now();
        m_parser.Reset();
    }
    return kMidiOk;
}

int CMidiInputDevice::Stop() { return StopInput(false); }

int CMidiInputDevice::Reset() { return StopInput(true); }

// Stops delivering, then hands back the partly filled buffer (a stop) or
// every queued buffer (a reset), outside the queue's lock.
int CMidiInputDevice::StopInput(bool everyBuffer)
{
    // Taken first, so no Receive is filling the head while it is unlinked.
    std::lock_guard delivery(m_deliveryMutex);
    CMidiBufferHeader* taken = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return kMidiInvalidHandle;
        m_started = false;
        m_parser.Reset();
        if (everyBuffer) {
            // The whole list is detached at once; the next links stay intact for the walk below,
            // outside the lock.
            taken = std::exchange(m_queueHead, nullptr);
            m_queueTail = nullptr;
            for (CMidiBufferHeader* header = taken; header; header = header->next)
                MarkDone(header, false);
        } else if (m_queueHead && m_queueHead->bytesRecorded > 0) {
            taken = TakeCurrent(false);
        }
    }
    while (taken) {
        // next is read before the callback, because the listener may requeue the header, and
        // AddBuffer rewrites next.
        CMidiBufferHeader* header = std::exchange(taken, taken->next);
        header->next = nullptr;
        HandBack(header);
    }
    return kMidiOk;
}

int CMidiInputDevice::Close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return kMidiInvalidHandle;
        // The caller must Reset first to get its buffers back.
        if (m_queueHead)
            return kMidiStillPlaying;
        // Set before CloseDevice, so a ReportLost from the backend during teardown sends no
        // notice.
        m_closing = true;
    }
    CloseDevice();
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_started = false;
    return kMidiOk;
}

std::size_t CMidiInputDevice::Receive(const std::uint8_t* bytes, std::size_t length)
{
    std::lock_guard delivery(m_deliveryMutex);
    {
        std::lock_guard lock(m_mutex);
        // Returning the full length counts the bytes as taken, so the backend drops them.
        if (!m_started || m_closed)
            return length;
    }
    return m_parser.Feed(bytes, length, *this);
}

void CMidiInputDevice::ReportLost()
{
    // The exchange makes the notice go out once even when two threads report.
    if (m_closing || m_lostReported.exchange(true))
        return;
    m_listener.OnMidiInputClosed();
}

std::uint32_t CMidiInputDevice::NowMs() const
{
    using namespace std::chrono;
    // The uint32_t wraps after 2^32 ms, about 49.7 days after Start.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now() - m_startTime).count());
}

// The buffer being filled is always the head of the queue. Under m_mutex.
CMidiBufferHeader* CMidiInputDevice::TakeCurrent(bool error)
{
    CMidiBufferHeader* header = m_queueHead;
    m_queueHead = header->next;
    if (!m_queueHead)
        m_queueTail = nullptr;
    header->next = nullptr;
    MarkDone(header, error);
    return header;
}

void CMidiInputDevice::MarkDone(CMidiBufferHeader* header, bool error)
{
    // kInQueue and kDone change together under m_mutex, so UnprepareBuffer sees one state or the
    // other.
    header->flags = (header->flags & ~CMidiBufferHeader::kInQueue) | CMidiBufferHeader::kDone;
    if (error)
        header->flags |= CMidiBufferHeader::kError;
    else
        header->flags &= ~CMidiBufferHeader::kError;
}

// Under m_deliveryMutex only: the listener may queue buffers meanwhile.
void CMidiInputDevice::HandBack(CMidiBufferHeader* header)
{
    m_listener.OnMidiLongData(header, NowMs());
}

void CMidiInputDevice::OnShortMessage(std::uint32_t message)
{
    m_listener.OnMidiShortMessage(message, NowMs());
}

std::size_t CMidiInputDevice::SysExRoom()
{
    std::lock_guard lock(m_mutex);
    // Room in the head only: capacity 256 with 100 recorded gives 156, and no buffer gives 0.
    return m_queueHead ? m_queueHead->bufferLength - m_queueHead->bytesRecorded : 0;
}

void CMidiInputDevice::OnSysExData(const std::uint8_t* bytes, std::size_t length)
{
    // The parser hands on no more than SysExRoom said, so it all fits the head.
    CMidiBufferHeader* full = nullptr;
    {
        std::lock_guard lock(m_mutex);
        CMidiBufferHeader* header = m_queueHead;
        if (!header)
            return;
        const std::size_t count = std::min<std::size_t>(header->bufferLength - header->bytesRecorded, length);
        std::memcpy(header->data + header->bytesRecorded, bytes, count);
        header->bytesRecorded += static_cast<std::uint32_t>(count);
        // A full buffer goes back at once, and the next SysExRoom looks at the following buffer.
        if (header->bytesRecorded == header->bufferLength)
            full = TakeCurrent(false);
    }
    if (full)
        HandBack(full);
}

void CMidiInputDevice::OnSysExEnd(bool complete)
{
    CMidiBufferHeader* ended = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // An empty head stays queued, so an F7 right after a full buffer was handed back yields no
        // empty callback.
        if (m_queueHead && m_queueHead->bytesRecorded > 0)
            ended = TakeCurrent(!complete);
    }
    if (ended)
        HandBack(ended);
}
