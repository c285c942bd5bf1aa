#include "link/CMTCReceiver.h"

#include "OWidgets/TimeUnit/CMTCTimeUnit.h"
#include "core/CEvent.h"
#include "core/CEventQueueList.h"
#include "link/CMidiMessageRecord.h"
#include "link/FrameCodec.h"

namespace {

constexpr std::uint8_t kQuarterFrameStatus = 0xF1;
constexpr int kFullFrameLength = 10;
// Universal real-time, all devices, MIDI time code, full message.
constexpr std::uint8_t kFullFrameHead[] = {0x7F, 0x7F, 0x01, 0x01};

bool IsFullFrame(const std::uint8_t* bytes, int length)
{
    if (length != kFullFrameLength || bytes[0] != FrameByte::kSysExStart || bytes[length - 1] != FrameByte::kSysExEnd)
        return false;
    for (int i = 0; i < 4; ++i)
        if (bytes[1 + i] != kFullFrameHead[i])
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
    int kind = -1;
    if (!m_enabled.load() || !event || event->GetClass() != kEventClassMidi
        || GetIntParameter(kEventParmMidiKind, *event, kind) != kStatusOk)
        return;
    if (kind == kMidiSystemCommon) {
        CMidiMessageRecord record;
        if (GetRecordParameter(kEventParmMidiRecord, *event, record) == kStatusOk
            && record.GetStatus() == kQuarterFrameStatus)
            m_timeCode.DecodeQuarterFrame(record.GetData1());
    } else if (kind == kMidiSystemExclusive) {
        CEventParameter bytes(kEventParmMidiBytes, 0, nullptr);
        if (event->GetParameter(bytes) != kStatusOk)
            return;
        const auto* message = static_cast<const std::uint8_t*>(bytes.data);
        if (IsFullFrame(message, bytes.size))
            m_timeCode.DecodeFullFrame(message, static_cast<std::size_t>(bytes.size));
    }
}
