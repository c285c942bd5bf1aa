#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/CPortingLock.h"
#include "platform/midi/CMidiDriver.h"

class CMidiManager;
class CMidiInThread;

// One open MIDI input device. Short messages go to the consumers on the
// driver's thread at once; returned system-exclusive buffers enter a ring of
// 32 that the port's "MIDI In Thread" hands, unchanged, to the consumers
// before queueing each buffer again. While all 32 are out, the device reads
// no further (the bytes wait in the driver), so a burst loses nothing. The
// lock (the port itself) guards the
// ring's count; the write index belongs to the driver's callback, the read
// index to the thread.
class CMidiInPort : public CPortingLock, private CMidiInputListener
{
public:
    static constexpr std::uint32_t kBufferSize = 512;
    static constexpr int kRingSize = 32;

    CMidiInPort(CMidiManager& manager, CMidiDriver& driver, int deviceIndex);
    // Stops the port, then stops, wakes and joins its thread.
    ~CMidiInPort();

    int GetDeviceIndex() const { return m_deviceIndex; }

    // Opens the device with this port as its listener and starts the thread. 0, or -1.
    int Open();
    // Queues the 32 buffers and starts input. 0, or -1.
    int StartInput();
    // Makes, prepares and queues one buffer; null when a step fails.
    CMidiBufferHeader* AddBuffer(std::uint32_t size);
    // Hands every returned buffer to the consumers and queues it again.
    // Nothing while the port is closing.
    void DrainBuffers();
    // Stops and resets input, frees the buffers and closes the device. 0, or -1.
    int Stop();
    // System-exclusive messages received and not handed on: those a status
    // byte cut short. Each one is also written to the log.
    std::uint64_t GetDroppedCount() const { return m_droppedCount; }

private:
    struct Buffer
    {
        CMidiBufferHeader header;
        std::array<std::uint8_t, kBufferSize> data;
    };

    void OnMidiShortMessage(std::uint32_t message, std::uint32_t timeMs) override;
    void OnMidiLongData(CMidiBufferHeader* header, std::uint32_t timeMs) override;
    void OnMidiInputClosed() override;

    void Requeue(CMidiBufferHeader* header);
    void ReportDropped();

    CMidiManager& m_manager;
    CMidiDriver& m_driver;
    const int m_deviceIndex;
    std::unique_ptr<CMidiInputDevice> m_device;
    std::vector<std::unique_ptr<Buffer>> m_buffers;  // every buffer made, allocated once at start
    std::array<CMidiBufferHeader*, kRingSize> m_ring{};
    std::uint16_t m_writeIndex = 0;
    std::uint16_t m_readIndex = 0;
    std::uint16_t m_count = 0;
    std::atomic<bool> m_closing{false};
    std::atomic<std::uint64_t> m_droppedCount{0};
    std::mutex m_drainMutex;  // a stop waits for a drain in progress
    std::unique_ptr<CMidiInThread> m_thread;
};
