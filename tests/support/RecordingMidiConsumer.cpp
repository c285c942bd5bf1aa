/*
 * Turns each MIDI consumer callback into a text line, keeps system-exclusive bytes aside, and
 * wakes waiters after every line. Every callback goes through Add, which records under the mutex,
 * notifies, and then runs the test's action; timestamps and reserved values are dropped. Lines,
 * SysExPieces and WaitForCount read under the same mutex, so callbacks may arrive on another
 * thread.
 */
#include "tests/support/RecordingMidiConsumer.h"

namespace {

std::string Channel(const char* what, int device, int channel, int data1, int data2)
{
    // Channel messages read as kind, device, channel and both data bytes: device 0, channel 3,
    // controller 7, value 100 gives "ControlChange 0 ch3 7 100".
    return std::string(what) + " " + std::to_string(device) + " ch" + std::to_string(channel) + " "
        + std::to_string(data1) + " " + std::to_string(data2);
}

} // namespace

RecordingMidiConsumer::RecordingMidiConsumer(bool* deleted) : CMidiConsumer(u"RecordingMidiConsumer"), m_deleted(deleted)
{
}

RecordingMidiConsumer::~RecordingMidiConsumer()
{
    // Lets a test see that the owner destroyed the object.
    if (m_deleted)
        *m_deleted = true;
}

void RecordingMidiConsumer::Add(std::string line)
{
    {
        // The lock is released before notifying and before action runs, so an action may call
        // Lines or WaitForCount without locking the non-recursive mutex twice.
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    m_changed.notify_all();
    if (action)
        action(*this);
}

void RecordingMidiConsumer::OnNoteOn(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                     std::uint64_t, int)
{
    Add(Channel("NoteOn", device, channel, data1, data2));
}

void RecordingMidiConsumer::OnNoteOff(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                      std::uint64_t, int)
{
    Add(Channel("NoteOff", device, channel, data1, data2));
}

void RecordingMidiConsumer::OnPolyPressure(int device, std::uint8_t channel, std::uint8_t data1,
                                           std::uint8_t data2, std::uint64_t, int)
{
    Add(Channel("PolyPressure", device, channel, data1, data2));
}

void RecordingMidiConsumer::OnControlChange(int device, std::uint8_t channel, std::uint8_t data1,
                                            std::uint8_t data2, std::uint64_t, int)
{
    Add(Channel("ControlChange", device, channel, data1, data2));
}

void RecordingMidiConsumer::OnProgramChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t,
                                            int)
{
    // Messages with one data byte put 0 in the second place, so every channel line has the same
    // shape.
    Add(Channel("ProgramChange", device, channel, data1, 0));
}

void RecordingMidiConsumer::OnChannelPressure(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t,
                                              int)
{
    Add(Channel("ChannelPressure", device, channel, data1, 0));
}

void RecordingMidiConsumer::OnPitchBend(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                        std::uint64_t, int)
{
    Add(Channel("PitchBend", device, channel, data1, data2));
}

void RecordingMidiConsumer::OnSysEx(int device, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t)
{
    {
        std::lock_guard lock(m_mutex);
        // The piece is stored before its line is added, so a waiter woken by the line count
        // already finds it. A length of zero stores an empty piece.
        m_sysex.emplace_back(bytes, bytes + length);
    }
    Add("SysEx " + std::to_string(device) + " " + std::to_string(length));
}

void RecordingMidiConsumer::OnSystemCommon(int device, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                           std::uint64_t, int)
{
    Add("SystemCommon " + std::to_string(device) + " " + std::to_string(status) + " " + std::to_string(data1) + " "
        + std::to_string(data2));
}

void RecordingMidiConsumer::OnRealTime(int device, std::uint8_t status, std::uint64_t)
{
    Add("RealTime " + std::to_string(device) + " " + std::to_string(status));
}

void RecordingMidiConsumer::OnPortNotice(int device, int value)
{
    Add("PortNotice " + std::to_string(device) + " " + std::to_string(value));
}

void RecordingMidiConsumer::OnPortClosed(int device, int direction)
{
    Add("PortClosed " + std::to_string(device) + " dir" + std::to_string(direction));
}

std::vector<std::string> RecordingMidiConsumer::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<std::vector<std::uint8_t>> RecordingMidiConsumer::SysExPieces() const
{
    std::lock_guard lock(m_mutex);
    return m_sysex;
}

bool RecordingMidiConsumer::WaitForCount(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked first and after every wake, so a count already reached returns true
    // at once, and false means the limit ran out.
    return m_changed.wait_for(lock, limit, [&] { return m_lines.size() >= count; });
}
