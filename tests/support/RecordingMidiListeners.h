#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/midi/CMidiInputDevice.h"
#include "platform/midi/CMidiOutputDevice.h"

// Records what a driver device reports, from whatever thread, and lets a test
// wait until a condition on the record holds (no fixed sleeps).
class RecordingInputListener : public CMidiInputListener
{
public:
    struct Buffer
    {
        CMidiBufferHeader* header;
        std::vector<std::uint8_t> bytes;
        std::uint32_t flags;
    };

    void OnMidiShortMessage(std::uint32_t message, std::uint32_t timeMs) override;
    void OnMidiLongData(CMidiBufferHeader* header, std::uint32_t timeMs) override;
    void OnMidiInputClosed() override;

    // Waits until check() holds (under the record's lock); false after the deadline.
    bool WaitFor(const std::function<bool()>& check, std::chrono::milliseconds deadline = std::chrono::seconds(10));

    std::vector<std::uint32_t> ShortMessages();
    std::vector<Buffer> Buffers();
    int ClosedCount();

    std::mutex mutex;
    std::vector<std::uint32_t> shortMessages;
    std::vector<Buffer> buffers;
    int closedCount = 0;

private:
    std::condition_variable m_changed;
};

class RecordingOutputListener : public CMidiOutputListener
{
public:
    void OnMidiOutputDone(CMidiBufferHeader* header) override;
    void OnMidiOutputClosed() override;
    void OnMidiOutputStalled() override;
    bool WaitFor(const std::function<bool()>& check, std::chrono::milliseconds deadline = std::chrono::seconds(10));

    std::mutex mutex;
    std::vector<CMidiBufferHeader*> done;
    std::vector<std::uint32_t> doneFlags;
    int closedCount = 0;
    int stalledCount = 0;

private:
    std::condition_variable m_changed;
};

// One prepared buffer with its own storage.
struct OwnedMidiBuffer
{
    explicit OwnedMidiBuffer(std::size_t size);
    explicit OwnedMidiBuffer(std::vector<std::uint8_t> bytes);
    std::vector<std::uint8_t> storage;
    CMidiBufferHeader header;
};
