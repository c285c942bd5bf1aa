/*
 * Two listeners record driver callbacks into public vectors under a public mutex and notify a
 * condition variable after each change. WaitFor blocks on that variable until a test's check
 * holds. OwnedMidiBuffer pairs a buffer header with storage the header points into.
 */
#include "tests/support/RecordingMidiListeners.h"

void RecordingInputListener::OnMidiShortMessage(std::uint32_t message, std::uint32_t)
{
    {
        std::lock_guard lock(mutex);
        shortMessages.push_back(message);
    }
    m_changed.notify_all();
}

void RecordingInputListener::OnMidiLongData(CMidiBufferHeader* header, std::uint32_t)
{
    {
        std::lock_guard lock(mutex);
        // Copies bytesRecorded bytes and the flags as they stand at the call, since the header
        // itself is kept only as a pointer.
        buffers.push_back({header, std::vector<std::uint8_t>(header->data, header->data + header->bytesRecorded),
                           header->flags});
    }
    m_changed.notify_all();
}

void RecordingInputListener::OnMidiInputClosed()
{
    {
        std::lock_guard lock(mutex);
        ++closedCount;
    }
    m_changed.notify_all();
}

bool RecordingInputListener::WaitFor(const std::function<bool()>& check, std::chrono::milliseconds deadline)
{
    // The check runs with the mutex held, so it must read the fields directly; calling
    // ShortMessages or the other getters from it would lock the same mutex again.
    std::unique_lock lock(mutex);
    return m_changed.wait_for(lock, deadline, check);
}

std::vector<std::uint32_t> RecordingInputListener::ShortMessages()
{
    std::lock_guard lock(mutex);
    return shortMessages;
}

std::vector<RecordingInputListener::Buffer> RecordingInputListener::Buffers()
{
    std::lock_guard lock(mutex);
    return buffers;
}

int RecordingInputListener::ClosedCount()
{
    std::lock_guard lock(mutex);
    return closedCount;
}

void RecordingOutputListener::OnMidiOutputDone(CMidiBufferHeader* header)
{
    {
        std::lock_guard lock(mutex);
        done.push_back(header);
        doneFlags.push_back(header->flags);
    }
    m_changed.notify_all();
}

void RecordingOutputListener::OnMidiOutputClosed()
{
    {
        std::lock_guard lock(mutex);
        ++closedCount;
    }
    m_changed.notify_all();
}

void RecordingOutputListener::OnMidiOutputStalled()
{
    {
        std::lock_guard lock(mutex);
        ++stalledCount;
    }
    m_changed.notify_all();
}

bool RecordingOutputListener::WaitFor(const std::function<bool()>& check, std::chrono::milliseconds deadline)
{
    std::unique_lock lock(mutex);
    return m_changed.wait_for(lock, deadline, check);
}

OwnedMidiBuffer::OwnedMidiBuffer(std::size_t size) : storage(size)
{
    // The header points into storage, so the object must stay where it is while the header is in
    // use; the storage starts zero-filled.
    header.data = storage.data();
    header.bufferLength = static_cast<std::uint32_t>(size);
}

OwnedMidiBuffer::OwnedMidiBuffer(std::vector<std::uint8_t> bytes) : storage(std::move(bytes))
{
    header.data = storage.data();
    // The length is taken after the move, from the storage the header now points at.
    header.bufferLength = static_cast<std::uint32_t>(storage.size());
}
