#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/midi/CMidiBufferHeader.h"

// What an open output tells its owner, on the driver's own thread (or, for
// buffers cancelled by Close, on the closing thread before Close returns, and
// for a buffer the device took whole at once, on the sending thread before
// SendLong returns).
class CMidiOutputListener
{
public:
    // One notice for every buffer sent, written (or, kError, not written).
    virtual void OnMidiOutputDone(CMidiBufferHeader* header) = 0;
    // The device went away while open. Never raised by our own Close.
    virtual void OnMidiOutputClosed() = 0;
    // A write missed its deadline: the device stopped taking data. Every
    // queued buffer came back unwritten and later sends are refused.
    virtual void OnMidiOutputStalled() {}

protected:
    ~CMidiOutputListener() = default;
};

// An open MIDI output device. Sent buffers wait in a queue and are written in
// order, by the device's writer thread (threaded) or by WriteNext called from
// a test (manual); each one comes back with its done notice. A buffer sent
// while nothing waits before it is first offered to the device on the sending
// thread, without waiting (WriteBytesNow): a device with room takes it there
// and then, with no hop to the writer thread; what it does not take, the
// writer thread writes. A buffer not
// written within kWriteDeadline stalls the device: it comes back unwritten
// with the rest of the queue, OnMidiOutputStalled follows, and later sends
// are refused (MIDIERR_NOTREADY), so nothing waits for ever on a device that
// stays plugged in but takes no more data.
class CMidiOutputDevice
{
public:
    static constexpr std::chrono::milliseconds kWriteDeadline{2000};

    enum class EWrite { kWritten, kGone, kTimedOut };

    explicit CMidiOutputDevice(CMidiOutputListener& listener);
    virtual ~CMidiOutputDevice();

    CMidiOutputDevice(const CMidiOutputDevice&) = delete;
    CMidiOutputDevice& operator=(const CMidiOutputDevice&) = delete;

    int PrepareBuffer(CMidiBufferHeader* header);
    int UnprepareBuffer(CMidiBufferHeader* header);
    // Queues a prepared buffer of bufferLength bytes for writing; returns at once.
    int SendLong(CMidiBufferHeader* header);
    // The buffer being written is finished, the rest are cancelled (kError),
    // each with its done notice, before it returns: a close never fails for
    // pending buffers. No callback comes after it returns; no close notice.
    int Close();

    // One hop: writes the oldest queued buffer and gives its done notice, or
    // hands out the close notice of a lost device. False when there was nothing to do.
    bool WriteNext();

    bool IsClosed() const { return m_closed; }

protected:
    // Backend: write every byte by WriteDeadline(); kGone when the device is
    // gone (or the write was cancelled because Close began), kTimedOut when
    // the deadline passed first.
    virtual EWrite WriteBytes(const std::uint8_t* bytes, std::size_t length) = 0;
    // Backend, on the sending thread: write what the device takes at once,
    // never waiting; returns how many bytes it took. Any failure takes none
    // and is left for WriteBytes to meet. The default takes none, so every
    // buffer goes to the writer thread.
    virtual std::size_t WriteBytesNow(const std::uint8_t* /*bytes*/, std::size_t /*length*/) { return 0; }
    // Backend: release the device. Called once by Close, after the writer stopped.
    virtual void CloseDevice() = 0;
    // Backend: wake a write blocked in WriteBytes, because Close began.
    virtual void CancelWrite() {}

    // Runs WriteNext on a thread of the device's own until Close.
    void StartWriterThread();
    // Backend, from any thread: the device is gone; queued buffers come back
    // unwritten and the close notice follows, on the writer thread or at the next WriteNext.
    void MarkLost();
    bool IsClosing() const { return m_closing; }
    // The deadline of the write in progress.
    std::chrono::steady_clock::time_point WriteDeadline() const { return m_writeDeadline; }

    // Seams for a test's backend, to force an order of the sending and the
    // writer thread; they do nothing here. OnQueuedFirst runs on the sending
    // thread between the queueing of a buffer sent while nothing waits and its
    // offer to the device. OnWriterLooked runs on the writer thread, under the
    // output's lock, each time the writer looks for work, with whether it found
    // a buffer to write. WakeWriter wakes the writer as a spurious wake would.
    virtual void OnQueuedFirst() {}
    virtual void OnWriterLooked(bool /*found*/) {}
    void WakeWriter() { m_wake.notify_all(); }

private:
    void WriterLoop();
    // SendLong's try at the buffer it just queued first: true when it went out whole and was handed back.
    bool WriteAtOnce(CMidiBufferHeader* header);
    void MarkGone(bool stalled);
    CMidiBufferHeader* PopQueued();
    void HandBack(CMidiBufferHeader* header, bool error);

    CMidiOutputListener& m_listener;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::mutex m_writeMutex;  // one hop at a time
    CMidiBufferHeader* m_queueHead = nullptr;
    CMidiBufferHeader* m_queueTail = nullptr;
    std::thread m_writer;
    bool m_closed = false;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stalled{false};  // lost because a write timed out: the notice says stalled
    bool m_lostReported = false;
    // A sender is offering the buffer it queued first to the device on its own
    // thread: the writer thread waits until it is taken or left.
    bool m_offeredAtOnce = false;
    std::chrono::steady_clock::time_point m_writeDeadline{};  // writer only
    std::size_t m_headWritten = 0;  // under m_writeMutex: bytes of the oldest queued buffer already written
};
