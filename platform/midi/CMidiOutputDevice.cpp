/*
 * Gives every backend the same output behaviour. SendLong queues buffers in a FIFO, and a writer
 * thread writes them in order through the backend's WriteBytes, handing each back through
 * OnMidiOutputDone. A buffer queued onto an empty queue is first offered at once on the caller's
 * thread through the non-blocking WriteBytesNow. Whatever does not fit is left to the writer,
 * which resumes at m_headWritten. m_mutex guards the queue and flags, and m_writeMutex lets one
 * writer at a time touch the device. Once the device is lost, the writer hands back every queued
 * buffer with kError and notifies the listener once.
 */
#include "platform/midi/CMidiOutputDevice.h"

#include "platform/midi/LogExceptions.h"
#include "platform/midi/MidiResult.h"

#include <utility>

CMidiOutputDevice::CMidiOutputDevice(CMidiOutputListener& listener) : m_listener(listener) {}

CMidiOutputDevice::~CMidiOutputDevice()
{
    // A backend closes in its own destructor; this only catches a forgotten thread.
    if (m_writer.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            // Set under the lock so the wait predicate cannot miss it.
            m_closing = true;
        }
        m_wake.notify_all();
        m_writer.join();
    }
}

int CMidiOutputDevice::PrepareBuffer(CMidiBufferHeader* header)
{
    // An empty buffer with no data is allowed; it writes nothing.
    if (!header || (!header->data && header->bufferLength > 0))
        return kMidiInvalidParam;
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return kMidiInvalidHandle;
    header->flags |= CMidiBufferHeader::kPrepared;
    return kMidiOk;
}

int CMidiOutputDevice::UnprepareBuffer(CMidiBufferHeader* header)
{
    if (!header)
        return kMidiInvalidParam;
    std::lock_guard lock(m_mutex);
    if (header->flags & CMidiBufferHeader::kInQueue)
        return kMidiStillPlaying;
    header->flags &= ~CMidiBufferHeader::kPrepared;
    return kMidiOk;
}

int CMidiOutputDevice::SendLong(CMidiBufferHeader* header)
{
    if (!header)
        return kMidiInvalidParam;
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || m_closing)
            return kMidiInvalidHandle;
        if (m_lost)
            return kMidiNotReady;
        if (!(header->flags & CMidiBufferHeader::kPrepared))
            return kMidiUnprepared;
        if (header->flags & CMidiBufferHeader::kInQueue)
            return kMidiStillPlaying;
        // kError is cleared so a reused buffer shows only this send's outcome.
        header->flags = (header->flags | CMidiBufferHeader::kInQueue)
            & ~(CMidiBufferHeader::kDone | CMidiBufferHeader::kError);
        header->next = nullptr;
        if (m_queueTail)
            m_queueTail->next = header;
        else
            m_queueHead = header;
        m_queueTail = header;
        // first holds only when the queue was empty before this buffer.
        first = m_queueHead == header;
        // Claimed in the same step as it was queued, so a writer that wakes
        // now (a spurious wake, or one just started) leaves it to this thread.
        m_offeredAtOnce = first;
    }
    if (first) {
        OnQueuedFirst();
        const bool sent = WriteAtOnce(header);
        std::lock_guard lock(m_mutex);
        m_offeredAtOnce = false;
        // Returns without a notify only when the buffer went out whole and nothing else is queued;
        // otherwise the writer takes the head, or the rest of it.
        if (sent && !m_queueHead)
            return kMidiOk;
    }
    m_wake.notify_all();
    return kMidiOk;
}

bool CMidiOutputDevice::WriteAtOnce(CMidiBufferHeader* header)
{
    // The writer (or a test's hop) is busy: it takes this buffer next.
    std::unique_lock hop(m_writeMutex, std::try_to_lock);
    if (!hop.owns_lock() || m_closing || m_lost)
        return false;
    {
        std::lock_guard lock(m_mutex);
        // Rechecked under m_mutex, since the writer or Close may already have popped it.
        if (m_queueHead != header)
            return false;
    }
    const std::size_t written = WriteBytesNow(header->data, header->bufferLength);
    // With 10 bytes and 4 taken, m_headWritten becomes 4 and the writer sends the other 6 from
    // data + 4.
    if (written < header->bufferLength) {
        m_headWritten = written;  // the writer goes on from there
        return false;
    }
    PopQueued();
    HandBack(header, false);
    return true;
}

int CMidiOutputDevice::Close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || m_closing)
            return kMidiInvalidHandle;
        m_closing = true;
    }
    m_wake.notify_all();
    // After the notify, cancelling lets a writer blocked in a backend write return so the join can
    // finish.
    CancelWrite();
    if (m_writer.joinable())
        m_writer.join();
    {
        // A hop of a test in manual mode may still be writing.
        std::lock_guard hop(m_writeMutex);
        // The head is handed back unfinished, so its offset is dropped.
        m_headWritten = 0;
        while (CMidiBufferHeader* header = PopQueued())
            HandBack(header, true);
    }
    CloseDevice();
    std::lock_guard lock(m_mutex);
    m_closed = true;
    return kMidiOk;
}

bool CMidiOutputDevice::WriteNext()
{
    std::lock_guard hop(m_writeMutex);
    if (m_closing)
        return false;
    if (m_lost) {
        // When lost, every queued buffer goes back with kError instead of being written.
        bool any = false;
        m_headWritten = 0;
        while (CMidiBufferHeader* header = PopQueued()) {
            HandBack(header, true);
            any = true;
        }
        bool notify = false;
        {
            std::lock_guard lock(m_mutex);
            // The notice goes out once; m_lostReported also stops the wait predicate waking for
            // the loss again.
            notify = !m_lostReported;
            m_lostReported = true;
        }
        if (notify && m_stalled)
            m_listener.OnMidiOutputStalled();
        else if (notify)
            m_listener.OnMidiOutputClosed();
        return any || notify;
    }
    CMidiBufferHeader* header = PopQueued();
    if (!header)
        return false;
    m_writeDeadline = std::chrono::steady_clock::now() + kWriteDeadline;
    // The exchange resets the offset, so the next buffer starts at 0.
    const std::size_t done = std::exchange(m_headWritten, 0);
    const EWrite result = WriteBytes(header->data + done, header->bufferLength - done);
    HandBack(header, result != EWrite::kWritten);
    // A write that fails while closing is not reported as a loss.
    if (result != EWrite::kWritten && !m_closing)
        MarkGone(result == EWrite::kTimedOut);
    return true;
}

void CMidiOutputDevice::StartWriterThread()
{
    m_writer = std::thread([this] { WriterLoop(); });
}

void CMidiOutputDevice::MarkLost() { MarkGone(false); }

void CMidiOutputDevice::MarkGone(bool stalled)
{
    {
        std::lock_guard lock(m_mutex);
        // The first cause is kept: a timeout followed by a failure still reports a stall.
        if (!m_lost)
            m_stalled = stalled;
        m_lost = true;
    }
    m_wake.notify_all();
}

void CMidiOutputDevice::WriterLoop()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] {
                // A head claimed by SendLong does not wake the writer; SendLong's notify after
                // clearing the claim does.
                const bool found = m_queueHead && !m_offeredAtOnce;
                OnWriterLooked(found);
                // The loss also wakes the writer, once, so it can be reported.
                return m_closing || found || (m_lost && !m_lostReported);
            });
            if (m_closing)
                return;
        }
        // An exception is logged and the loop goes on waiting.
        CallLoggingExceptions("MIDI output writer", [this] { WriteNext(); });
    }
}

CMidiBufferHeader* CMidiOutputDevice::PopQueued()
{
    std::lock_guard lock(m_mutex);
    CMidiBufferHeader* header = m_queueHead;
    if (header) {
        m_queueHead = header->next;
        if (!m_queueHead)
            m_queueTail = nullptr;
        header->next = nullptr;
    }
    return header;
}

void CMidiOutputDevice::HandBack(CMidiBufferHeader* header, bool error)
{
    {
        std::lock_guard lock(m_mutex);
        // The flags change under m_mutex; the listener is called outside it, so it may SendLong
        // the same buffer again.
        header->flags = (header->flags & ~CMidiBufferHeader::kInQueue) | CMidiBufferHeader::kDone;
        if (error)
            header->flags |= CMidiBufferHeader::kError;
    }
    m_listener.OnMidiOutputDone(header);
}
