#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/midi/CMidiBufferHeader.h"
#include "platform/midi/CMidiParser.h"

// What an open input tells its owner. Every call comes on one of the driver's
// own threads (or, for buffers handed back by Reset and Stop, on the caller's
// thread before that call returns). A listener must not call into the same
// device from these callbacks.
class CMidiInputListener
{
public:
    // A whole short message (status | data1 << 8 | data2 << 16) and its time
    // in milliseconds since Start.
    virtual void OnMidiShortMessage(std::uint32_t message, std::uint32_t timeMs) = 0;
    // A queued buffer handed back: filled to F7, full, cut short (kError),
    // or returned by Reset/Stop. Its time is that of its last byte.
    virtual void OnMidiLongData(CMidiBufferHeader* header, std::uint32_t timeMs) = 0;
    // The device went away while open. Never raised by our own Close.
    virtual void OnMidiInputClosed() = 0;

protected:
    ~CMidiInputListener() = default;
};

// An open MIDI input device. The buffer handling, the parser and the
// callbacks are common to every backend; a backend feeds the bytes it reads
// through Receive on its own thread and reports a lost device with ReportLost.
//
// System-exclusive bytes are never dropped for want of a buffer: Receive
// takes bytes only while a queued buffer has room for them, and the backend
// keeps the rest (reading no more from the device meanwhile) until
// OnBufferQueued says a buffer came back. The queue's lock is never held
// while the listener is called, so a buffer can come back during a delivery.
class CMidiInputDevice : private CMidiParser::CSink
{
public:
    explicit CMidiInputDevice(CMidiInputListener& listener);
    virtual ~CMidiInputDevice();

    CMidiInputDevice(const CMidiInputDevice&) = delete;
    CMidiInputDevice& operator=(const CMidiInputDevice&) = delete;

    int PrepareBuffer(CMidiBufferHeader* header);
    // MIDIERR_STILLPLAYING while the buffer is queued.
    int UnprepareBuffer(CMidiBufferHeader* header);
    // Queues a prepared buffer for system-exclusive bytes.
    int AddBuffer(CMidiBufferHeader* header);
    // Starts delivering; times count from here.
    int Start();
    // Stops delivering; a partly filled buffer is handed back, empty ones stay queued.
    int Stop();
    // Stops and hands back every queued buffer before returning.
    int Reset();
    // Closes the device: MIDIERR_STILLPLAYING while buffers are queued. No
    // callback comes after it returns, and it raises no close notice.
    int Close();

    bool IsClosed() const { return m_closed; }

protected:
    // Backend: stop its threads and let the device go. Called once by Close.
    virtual void CloseDevice() = 0;
    // Backend, on its own thread: raw bytes read from the device. Returns how
    // many it took: fewer than given only when a system-exclusive byte found
    // no room in a queued buffer; the backend offers the rest again after
    // OnBufferQueued. Bytes that come while input is stopped are taken and dropped.
    std::size_t Receive(const std::uint8_t* bytes, std::size_t length);
    // Backend: a buffer was queued (from any thread, after AddBuffer's lock is released).
    virtual void OnBufferQueued() {}
    // Backend: the device is gone. The close notice goes out once, and not at all
    // once Close has begun.
    void ReportLost();

private:
    void OnShortMessage(std::uint32_t message) override;
    void OnSysExData(const std::uint8_t* bytes, std::size_t length) override;
    void OnSysExEnd(bool complete) override;
    std::size_t SysExRoom() override;

    std::uint32_t NowMs() const;
    int StopInput(bool everyBuffer);
    CMidiBufferHeader* TakeCurrent(bool error);
    static void MarkDone(CMidiBufferHeader* header, bool error);
    void HandBack(CMidiBufferHeader* header);

    CMidiInputListener& m_listener;
    // One delivery to the listener at a time (Receive, Stop, Reset), with the
    // parser; taken before m_mutex. AddBuffer does not take it.
    std::mutex m_deliveryMutex;
    std::mutex m_mutex;  // the queue and the state flags
    CMidiParser m_parser;
    CMidiBufferHeader* m_queueHead = nullptr;  // buffers waiting to be filled, oldest first
    CMidiBufferHeader* m_queueTail = nullptr;
    bool m_started = false;
    bool m_closed = false;
    std::chrono::steady_clock::time_point m_startTime{};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_lostReported{false};
};
