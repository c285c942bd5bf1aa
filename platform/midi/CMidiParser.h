#pragma once

#include <cstddef>
#include <cstdint>

// Turns a raw MIDI byte stream, in pieces of any size, into whole short
// messages and runs of system-exclusive bytes. Running status is expanded,
// real-time bytes come out at once wherever they stand (inside a
// system-exclusive message or a channel message too), and stray data bytes
// are dropped.
//
// A sink with a limited room for system-exclusive bytes (the input buffers
// queued) says so through SysExRoom: Feed then stops at the first byte it
// cannot place and returns how many it took; the caller feeds the rest again
// once there is room, and the message goes on where it stopped.
class CMidiParser
{
public:
    class CSink
    {
    public:
        // status | data1 << 8 | data2 << 16; bytes a message lacks are 0.
        virtual void OnShortMessage(std::uint32_t message) = 0;
        // A run of a system-exclusive message, F0 and F7 included.
        virtual void OnSysExData(const std::uint8_t* bytes, std::size_t length) = 0;
        // The message ended: at F7 (complete), or cut short by a status byte.
        virtual void OnSysExEnd(bool complete) = 0;
        // System-exclusive bytes the sink can take now; unlimited unless it says otherwise.
        virtual std::size_t SysExRoom() { return SIZE_MAX; }

    protected:
        ~CSink() = default;
    };

    // The number of bytes taken: all of them, unless the sink ran out of room.
    std::size_t Feed(const std::uint8_t* bytes, std::size_t length, CSink& sink);
    // Forgets running status and any message in progress, without telling the sink.
    void Reset();

    bool IsInSysEx() const { return m_inSysEx; }

private:
    bool TakesSysExRoom(std::uint8_t byte) const;
    void OnStatus(std::uint8_t status, CSink& sink);
    void OnData(std::uint8_t data, CSink& sink);

    std::uint8_t m_status = 0;  // status the coming data bytes belong to; 0 none
    std::uint8_t m_data1 = 0;
    int m_count = 0;            // data bytes collected
    int m_needed = 0;           // data bytes the status takes
    bool m_inSysEx = false;
};
