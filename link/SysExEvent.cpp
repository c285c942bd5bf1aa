#include "link/SysExEvent.h"

#include <algorithm>

#include "core/CEvent.h"
#include "link/CMidiMessageRecord.h"

std::optional<CSysExEvent> ReadSysExEvent(const CEvent& event)
{
    int kind = -1;
    if (event.GetClass() != kEventClassMidi || GetIntParameter(kEventParmMidiKind, event, kind) != kStatusOk
        || kind != kMidiSystemExclusive)
        return std::nullopt;
    CMidiMessageRecord record;
    CEventParameter bytes(kEventParmMidiBytes, 0, nullptr);
    if (GetRecordParameter(kEventParmMidiRecord, event, record) != kStatusOk || event.GetParameter(bytes) != kStatusOk
        || !bytes.data || record.GetLength() <= 0)
        return std::nullopt;
    return CSysExEvent{record.deviceIndex, static_cast<const std::uint8_t*>(bytes.data),
                       std::min(record.GetLength(), bytes.size)};
}
