#include "link/SysExEvent.h"

#include <algorithm>
#include <cstring>

#include "core/CEvent.h"
#include "link/FrameCodec.h"

namespace {

// The parameters a MIDI event is read by, the first of each id, found in one
// walk over the event (every packet of a card transfer comes this way).
struct CMidiEventParameters
{
    CEventParameter kind;
    CEventParameter record;
    CEventParameter bytes;
};

CMidiEventParameters FindMidiEventParameters(const CEvent& event)
{
    CMidiEventParameters found;
    const int count = event.GetParameterCount();
    // An event as the MIDI consumer makes it holds the three in this order:
    // taken as they stand.
    if (count == 3) {
        event.GetParameterAt(0, found.kind);
        event.GetParameterAt(1, found.record);
        event.GetParameterAt(2, found.bytes);
        if (found.kind.id == kEventParmMidiKind && found.record.id == kEventParmMidiRecord
            && found.bytes.id == kEventParmMidiBytes)
            return found;
        found = CMidiEventParameters();
    }
    for (int i = 0; i < count; ++i) {
        CEventParameter parameter;
        event.GetParameterAt(i, parameter);
        CEventParameter* slot = parameter.id == kEventParmMidiKind     ? &found.kind
                                : parameter.id == kEventParmMidiRecord ? &found.record
                                : parameter.id == kEventParmMidiBytes  ? &found.bytes
                                                                       : nullptr;
        // Copied from the event itself, not through the local copy.
        if (slot && slot->id < 0)
            event.GetParameterAt(i, *slot);
    }
    return found;
}

} // namespace

std::optional<CMidiEventFields> ReadMidiEvent(const CEvent& event)
{
    if (event.GetClass() != kEventClassMidi)
        return std::nullopt;
    const CMidiEventParameters parameters = FindMidiEventParameters(event);
    CMidiEventFields fields;
    if (parameters.kind.id < 0 || parameters.kind.size < static_cast<int>(sizeof fields.kind)
        || parameters.record.id < 0 || parameters.record.size < static_cast<int>(sizeof fields.record))
        return std::nullopt;
    std::memcpy(&fields.kind, parameters.kind.data, sizeof fields.kind);
    std::memcpy(&fields.record, parameters.record.data, sizeof fields.record);
    if (parameters.bytes.id >= 0 && parameters.bytes.data) {
        fields.bytes = static_cast<const std::uint8_t*>(parameters.bytes.data);
        fields.bytesCarried = parameters.bytes.size;
    }
    return fields;
}

std::optional<CSysExEvent> ReadSysExEvent(const CMidiEventFields& fields)
{
    if (fields.kind != kMidiSystemExclusive || !fields.bytes)
        return std::nullopt;
    // Never read past the bytes the event holds, whatever the record says.
    const int length = std::min(fields.record.GetLength(), fields.bytesCarried);
    if (length <= 0)
        return std::nullopt;
    return CSysExEvent{fields.record.deviceIndex, fields.bytes, length};
}

std::optional<CSysExEvent> ReadSysExEvent(const CEvent& event)
{
    const std::optional<CMidiEventFields> fields = ReadMidiEvent(event);
    return fields ? ReadSysExEvent(*fields) : std::nullopt;
}

bool IsWholeSysEx(const std::uint8_t* bytes, int length)
{
    return bytes && length >= 2 && bytes[0] == FrameByte::kSysExStart && bytes[length - 1] == FrameByte::kSysExEnd;
}

bool CSysExEvent::IsWhole() const { return IsWholeSysEx(bytes, length); }
