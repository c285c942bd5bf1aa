#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "link/CMidiConsumer.h"

// A MIDI consumer that writes every call as a line of text, e.g.
// "ControlChange 0 ch3 7 100", "SysEx 1 512", "PortClosed 2 dir1", and lets a
// test wait for a number of calls. The manager owns it once registered: keep a
// plain pointer and do not delete it yourself.
class RecordingMidiConsumer : public CMidiConsumer
{
public:
    explicit RecordingMidiConsumer(bool* deleted = nullptr);
    ~RecordingMidiConsumer() override;

    void OnNoteOn(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, std::uint64_t time,
                  int reserved) override;
    void OnNoteOff(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, std::uint64_t time,
                   int reserved) override;
    void OnPolyPressure(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                        std::uint64_t time, int reserved) override;
    void OnControlChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                         std::uint64_t time, int reserved) override;
    void OnProgramChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t time,
                         int reserved) override;
    void OnChannelPressure(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t time,
                           int reserved) override;
    void OnPitchBend(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, std::uint64_t time,
                     int reserved) override;
    void OnSysEx(int device, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t time) override;
    void OnSystemCommon(int device, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                        std::uint64_t time, int reserved) override;
    void OnRealTime(int device, std::uint8_t status, std::uint64_t time) override;
    void OnPortNotice(int device, int value) override;
    void OnPortClosed(int device, int direction) override;

    std::vector<std::string> Lines() const;
    // The bytes of every system-exclusive piece, in order.
    std::vector<std::vector<std::uint8_t>> SysExPieces() const;
    bool WaitForCount(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Runs inside every call, after it is recorded (on the calling thread).
    std::function<void(RecordingMidiConsumer&)> action;

private:
    void Add(std::string line);

    bool* m_deleted;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::vector<std::vector<std::uint8_t>> m_sysex;
};
