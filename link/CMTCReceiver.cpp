/*
 * Feeds MIDI time code arriving as MIDI-class events on one queue into a time-code object. It
 * registers for that queue and class when constructed and unregisters when destroyed. While
 * enabled, system-common quarter frames pass their data byte to DecodeQuarterFrame, and whole
 * 10-byte full-frame SysEx messages pass their bytes to DecodeFullFrame. Every other event is
 * ignored.
 */
#include "link/CMTCReceiver.h"

#include "core/CEvent.h"
#include "core/CEventQueueList.h"
#include "link/SysExEvent.h"
#include "timecode/CMTCTimeUnit.h"

namespace {

constexpr std::uint8_t kQuarterFrameStatus = 0xF1;
constexpr int kFullFrameLength = 10;
// Universal real-time, all devices, MIDI time code, full message.
constexpr std::uint8_t kFullFrameHead[] = {0x7F, 0x7F, 0x01, 0x01};

bool IsFullFrame(const CSysExEvent& message)
{
    // A fragment or a message of any other length is never a full frame, e.g. a 12-byte SysEx
    // fails here before its header is read.
    if (message.length != kFullFrameLength || !message.IsWhole())
        return false;
    // Byte 0 is the SysEx start, so the header is compared from byte 1.
    for (int i = 0; i < 4; ++i)
        if (message.bytes[1 + i] != kFullFrameHead[i])
            return false;
    return true;
}

} // namespace

CMTCReceiver::CMTCReceiver(std::uint32_t queueId, CMTCTimeUnit& timeCode)
    : m_timeCode(timeCode)
    , m_queueId(queueId)
{
    GetEventQueueList().RegisterReceiver(m_queueId, this, kEventClassMidi);
}

CMTCReceiver::~CMTCReceiver()
{
    GetEventQueueList().UnregisterReceiver(m_queueId, this, kEventClassMidi);
}

void CMTCReceiver::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!m_enabled.load() || !event)
        return;
    const std::optional<CMidiEventFields> fields = ReadMidiEvent(*event);
    if (!fields)
        return;
    // A quarter frame arrives as a system-common event with status F1; its one data byte holds the
    // piece of time code.
    if (fields->kind == kMidiSystemCommon) {
        if (fields->record.GetStatus() == kQuarterFrameStatus)
            m_timeCode.DecodeQuarterFrame(fields->record.GetData1());
    } else if (const std::optional<CSysExEvent> sysEx = ReadSysExEvent(*fields)) {
        if (IsFullFrame(*sysEx))
            m_timeCode.DecodeFullFrame(sysEx->bytes, static_cast<std::size_t>(sysEx->length));
    }
}
