#pragma once

#include <cstdint>
#include <string>

// Receives everything the MIDI device layer reads from the input devices it is
// registered for. Short messages arrive on the driver's callback threads,
// system-exclusive buffers on the ports' "MIDI In Thread"s, so an
// implementation must be safe on several threads; it must not open or close
// ports or send from within these calls (it posts an event instead). Removing
// itself is safe: it is deleted when the call ends. Times are microseconds since the
// input port started.
class CMidiConsumer
{
public:
    explicit CMidiConsumer(std::u16string name = {}) : m_name(std::move(name)) {}
    virtual ~CMidiConsumer() = default;

    CMidiConsumer(const CMidiConsumer&) = delete;
    CMidiConsumer& operator=(const CMidiConsumer&) = delete;

    const std::u16string& GetName() const { return m_name; }

    virtual void OnNoteOn(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                          std::uint64_t time, int reserved) = 0;
    virtual void OnNoteOff(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                           std::uint64_t time, int reserved) = 0;
    virtual void OnPolyPressure(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                std::uint64_t time, int reserved) = 0;
    virtual void OnControlChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                 std::uint64_t time, int reserved) = 0;
    virtual void OnProgramChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t time,
                                 int reserved) = 0;
    virtual void OnChannelPressure(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t time,
                                   int reserved) = 0;
    virtual void OnPitchBend(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                             std::uint64_t time, int reserved) = 0;
    // One returned buffer, unchanged: a message longer than a buffer comes in pieces.
    virtual void OnSysEx(int device, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t time) = 0;
    virtual void OnSystemCommon(int device, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                std::uint64_t time, int reserved) = 0;
    virtual void OnRealTime(int device, std::uint8_t status, std::uint64_t time) = 0;
    // Nothing calls it; kept for consumers that mirror every port event.
    virtual void OnPortNotice(int device, int value) = 0;
    // A device vanished while open: direction 0 input, 1 output; or 2, an
    // output that stalled (kPortStalled).
    virtual void OnPortClosed(int device, int direction) = 0;

private:
    std::u16string m_name;
};
