#include "platform/midi/CMidiParser.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;

int DataBytesOf(std::uint8_t status)
{
    if (status < 0xF0) {
        const std::uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }
    switch (status) {
    case 0xF1: return 1; // time code quarter frame
    case 0xF2: return 2; // song position
    case 0xF3: return 1; // song select
    default: return 0;   // tune request and the undefined ones
    }
}

} // namespace

void CMidiParser::Reset()
{
    m_status = 0;
    m_count = 0;
    m_needed = 0;
    m_inSysEx = false;
}

std::size_t CMidiParser::Feed(const std::uint8_t* bytes, std::size_t length, CSink& sink)
{
    std::size_t i = 0;
    while (i < length) {
        if (m_inSysEx) {
            // Hand on the longest run of data bytes the sink has room for.
            std::size_t end = i;
            while (end < length && bytes[end] < 0x80)
                ++end;
            while (i < end) {
                const std::size_t count = std::min(end - i, sink.SysExRoom());
                if (count == 0)
                    return i;
                sink.OnSysExData(bytes + i, count);
                i += count;
            }
            if (i == length)
                break;
        }
        const std::uint8_t byte = bytes[i];
        if (m_inSysEx && byte >= 0x80 && byte < 0xF8 && byte != kSysExEnd) {
            // Cut short by a status byte: ended first, so a new message
            // starting here asks for room in a fresh buffer.
            m_inSysEx = false;
            sink.OnSysExEnd(false);
        }
        if (TakesSysExRoom(byte) && sink.SysExRoom() == 0)
            return i;
        ++i;
        if (byte >= 0x80)
            OnStatus(byte, sink);
        else
            OnData(byte, sink);
    }
    return length;
}

// F0 opens a message and F7 closes one: both are bytes of the message.
bool CMidiParser::TakesSysExRoom(std::uint8_t byte) const
{
    return byte == kSysExStart || (byte == kSysExEnd && m_inSysEx);
}

void CMidiParser::OnStatus(std::uint8_t status, CSink& sink)
{
    if (status >= 0xF8) {
        sink.OnShortMessage(status);
        return;
    }
    if (m_inSysEx) {
        m_inSysEx = false;
        if (status == kSysExEnd) {
            sink.OnSysExData(&status, 1);
            sink.OnSysExEnd(true);
            m_status = 0;
            return;
        }
        sink.OnSysExEnd(false);
    }
    m_count = 0;
    if (status == kSysExStart) {
        m_inSysEx = true;
        m_status = 0;
        sink.OnSysExData(&status, 1);
        return;
    }
    if (status == kSysExEnd) {
        // An end without a start is no message at all.
        m_status = 0;
        return;
    }
    m_needed = DataBytesOf(status);
    if (m_needed == 0) {
        sink.OnShortMessage(status);
        m_status = 0;
        return;
    }
    m_status = status;
}

void CMidiParser::OnData(std::uint8_t data, CSink& sink)
{
    if (m_status == 0)
        return;
    if (m_count == 0 && m_needed == 2) {
        m_data1 = data;
        m_count = 1;
        return;
    }
    const std::uint32_t message = m_needed == 1
        ? (m_status | std::uint32_t(data) << 8)
        : (m_status | std::uint32_t(m_data1) << 8 | std::uint32_t(data) << 16);
    m_count = 0;
    // Channel messages keep their status for running status; system common does not.
    if (m_status >= 0xF0)
        m_status = 0;
    sink.OnShortMessage(message);
}
