#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/midi/CMidiDriver.h"

class CMidiManager;

// One open MIDI output device with the system-exclusive buffers handed to the
// driver and not yet returned. Any thread may send; the port serialises sends
// against its own close, so a send racing a close either goes out whole or
// does nothing.
//
// A console that stays plugged in but stops taking data must not hold a
// sender or grow the backlog: the port holds at most kMaxPending buffers, and
// the driver gives up a write after its deadline. Past either the port is
// stalled: that send and every later one is refused, what the driver still
// held comes back unsent, and the manager is told once (NotifyPortClosed
// with kPortStalled), so a console that recovers gets no stale backlog.
class CMidiOutPort : private CMidiOutputListener
{
public:
    CMidiOutPort(CMidiManager& manager, CMidiDriver& driver, int deviceIndex);
    // Closes the device when it is open and frees the pending buffers.
    ~CMidiOutPort();

    int GetDeviceIndex() const { return m_deviceIndex; }
    bool IsOpen() const { return m_open; }

    // Opens the device with this port as its listener. 0, or -1.
    int Open();
    // 0 when not open; otherwise closes the device (its pending buffers come
    // back first), or -1 with the port still open when that fails.
    int Close();
    static constexpr std::size_t kMaxPending = 256;

    // Sends a copy of the bytes as one buffer, any length, a single byte
    // included. Nothing when the port is not open; a driver failure is written
    // to the log by its name. False when the buffer was not handed to the
    // driver (not open, stalled, at the cap, or refused by the driver).
    bool SendSysEx(const std::uint8_t* bytes, std::uint32_t length);
    // Frees a buffer the driver handed back, while the port is open.
    void ReleaseHeader(CMidiBufferHeader* header);

    std::size_t GetPendingCount() const;
    bool IsStalled() const { return m_stalled; }

private:
    struct Buffer
    {
        CMidiBufferHeader header;
        std::vector<std::uint8_t> data;
    };

    void OnMidiOutputDone(CMidiBufferHeader* header) override;
    void OnMidiOutputClosed() override;
    void OnMidiOutputStalled() override;
    void Forget(CMidiBufferHeader* header);
    // Marks the port stalled and tells the manager, the first time only.
    void ReportStalled();
    bool Queue(const std::uint8_t* bytes, std::uint32_t length);

    CMidiManager& m_manager;
    CMidiDriver& m_driver;
    const int m_deviceIndex;
    std::mutex m_sendMutex;  // the device and the open flag against sends and close
    std::unique_ptr<CMidiOutputDevice> m_device;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_stalled{false};
    mutable std::mutex m_pendingMutex;  // the pending list, between senders and the driver's thread
    std::list<std::unique_ptr<Buffer>> m_pending;
};
