/*
 * Checks how the MIDI event readers take a system-exclusive message out of a generic event. Build
 * puts the kind, the 24-byte record and the bytes parameter into an event in one of several
 * shapes. Each case then states whether ReadSysExEvent yields a message, how many bytes it reads
 * and whether that message is whole. The length read is the record's length cut to the number of
 * bytes carried. No message comes from a missing or short parameter, another kind or class, a
 * length of zero or below, or empty bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "core/CEvent.h"
#include "link/SysExEvent.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A complete message from F0 to F7; the split-message cases take pieces of it through Piece.
const Bytes kWhole = {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x1B, 0x05, 0x00, 0xF7};

// The 24-byte record written at its offsets, not through the reader's type:
// device at 0, the time at 8, the length (or direction) at 16.
std::vector<std::uint8_t> Record(std::int32_t device, std::int32_t value, int size = 24)
{
    // Zero-filled, so the gaps at bytes 4 to 7 and 20 to 23 read as 0. A 20-byte record still gets
    // the device, the time and the value, so only its size can make the reader reject it.
    std::vector<std::uint8_t> record(static_cast<std::size_t>(size), 0);
    const std::int64_t time = 123456;
    if (size >= 4)
        std::memcpy(record.data(), &device, sizeof device);
    if (size >= 16)
        std::memcpy(record.data() + 8, &time, sizeof time);
    if (size >= 20)
        std::memcpy(record.data() + 16, &value, sizeof value);
    return record;
}

// Which parameters Build puts in the event, and in what order; kShortRecord differs from the
// consumer's shape only in the record's size.
enum class EShape {
    kAsTheConsumerMakesIt,
    kBytesFirst,
    kSecondRecordLater,
    kNoBytes,
    kNoRecord,
    kShortRecord,
    kNoKind,
};

struct SysExCase
{
    const char* name;
    int eventClass;
    int kind;
    EShape shape;
    std::int32_t claimed;     // the record's length
    Bytes carried;            // the bytes parameter
    std::optional<int> read;  // the length read; nothing when no message is
    // Whether IsWhole holds: true only in cases where both the F0 and the F7 fall within the
    // length read.
    bool whole;
};

CRefHandle<CEvent> Build(const SysExCase& c, int device)
{
    const std::vector<std::uint8_t> record = Record(device, c.claimed, c.shape == EShape::kShortRecord ? 20 : 24);
    // A second record for device 7 with a value of 1. The kSecondRecordLater case expects device 6
    // and the full length, so the reader must keep the first record it meets.
    const std::vector<std::uint8_t> other = Record(device + 1, 1);
    const int unrelated = 1;
    const CEventParameter kind = CEventParameter::Of(kEventParmMidiKind, c.kind);
    const CEventParameter recordParameter(kEventParmMidiRecord, static_cast<int>(record.size()), record.data());
    const CEventParameter bytes(kEventParmMidiBytes, static_cast<int>(c.carried.size()), c.carried.data());
    std::vector<CEventParameter> parameters;
    switch (c.shape) {
    case EShape::kAsTheConsumerMakesIt:
    case EShape::kShortRecord: parameters = {kind, recordParameter, bytes}; break;
    // Id 500 is an unrelated parameter that the reader has to step over.
    case EShape::kBytesFirst: parameters = {bytes, CEventParameter::Of(500, unrelated), recordParameter, kind}; break;
    case EShape::kSecondRecordLater:
        parameters = {kind, recordParameter, bytes, CEventParameter(kEventParmMidiRecord, 24, other.data())};
        break;
    case EShape::kNoBytes: parameters = {kind, recordParameter}; break;
    case EShape::kNoRecord: parameters = {kind, bytes}; break;
    case EShape::kNoKind: parameters = {recordParameter, bytes}; break;
    }
    return MakeEvent(c.eventClass, 0, static_cast<int>(parameters.size()), parameters.data());
}

Bytes Piece(std::size_t from, std::size_t to) { return Bytes(kWhole.begin() + from, kWhole.begin() + to); }

} // namespace

TEST(SysExEventReader, ReadsTheMessageWithinTheRecordsLengthAndTheBytesCarried)
{
    const int sysEx = kMidiSystemExclusive;
    const auto consumer = EShape::kAsTheConsumerMakesIt;
    const int all = static_cast<int>(kWhole.size());
    // With nine bytes carried, a length of 4 reads 4 and is not whole. A length of 1000 is cut to
    // 9, which still ends on F7 and so is whole.
    const SysExCase cases[] = {
        {"the whole message", kEventClassMidi, sysEx, consumer, all, kWhole, all, true},
        {"parameters in another order", kEventClassMidi, sysEx, EShape::kBytesFirst, all, kWhole, all, true},
        {"the first of two records", kEventClassMidi, sysEx, EShape::kSecondRecordLater, all, kWhole, all, true},
        {"a length of 0", kEventClassMidi, sysEx, consumer, 0, kWhole, std::nullopt, false},
        {"a negative length", kEventClassMidi, sysEx, consumer, -5, kWhole, std::nullopt, false},
        {"a length shorter than the bytes carried", kEventClassMidi, sysEx, consumer, 4, kWhole, 4, false},
        {"a length longer than the bytes carried", kEventClassMidi, sysEx, consumer, 1000, kWhole, all, true},
        {"no bytes carried", kEventClassMidi, sysEx, consumer, all, Bytes{}, std::nullopt, false},
        {"no bytes parameter", kEventClassMidi, sysEx, EShape::kNoBytes, all, kWhole, std::nullopt, false},
        {"no record", kEventClassMidi, sysEx, EShape::kNoRecord, all, kWhole, std::nullopt, false},
        {"a record short of 24 bytes", kEventClassMidi, sysEx, EShape::kShortRecord, all, kWhole, std::nullopt, false},
        {"no kind", kEventClassMidi, sysEx, EShape::kNoKind, all, kWhole, std::nullopt, false},
        {"another kind", kEventClassMidi, kMidiSystemCommon, consumer, all, kWhole, std::nullopt, false},
        {"another class", kEventClassTick, sysEx, consumer, all, kWhole, std::nullopt, false},
        {"no F0: the rest of a split message", kEventClassMidi, sysEx, consumer, 5, Piece(4, 9), 5, false},
        {"no F7: the first piece of a split message", kEventClassMidi, sysEx, consumer, 5, Piece(0, 5), 5, false},
        {"a single byte", kEventClassMidi, sysEx, consumer, 1, Piece(0, 1), 1, false},
        {"F0 F7 alone", kEventClassMidi, sysEx, consumer, 2, Bytes{0xF0, 0xF7}, 2, true},
    };
    for (const SysExCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CRefHandle<CEvent> event = Build(c, 6);
        ASSERT_TRUE(event);
        const std::optional<CSysExEvent> sysExEvent = ReadSysExEvent(*event);
        // Presence must match first; the checks below run only for cases that yield a message.
        ASSERT_EQ(sysExEvent.has_value(), c.read.has_value());
        if (!sysExEvent)
            continue;
        EXPECT_EQ(sysExEvent->inputDevice, 6);
        ASSERT_EQ(sysExEvent->length, *c.read);
        // The bytes read must equal the first `read` bytes of the bytes parameter.
        EXPECT_EQ(Bytes(sysExEvent->bytes, sysExEvent->bytes + sysExEvent->length),
                  Bytes(c.carried.begin(), c.carried.begin() + *c.read));
        EXPECT_EQ(sysExEvent->IsWhole(), c.whole);
    }
}

TEST(SysExEventReader, ReadsTheKindAndTheRecordOfEveryMidiEvent)
{
    // A closed output port: the direction stands where a message's length would.
    const std::vector<std::uint8_t> closed = Record(3, 1);
    // The record's value of 1 is the direction here. ReadMidiEvent accepts this non-sysex kind and
    // reports no bytes, while ReadSysExEvent refuses the same event.
    const CRefHandle<CEvent> portClosed =
        MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, static_cast<int>(kMidiPortClosed)),
                  CEventParameter(kEventParmMidiRecord, 24, closed.data()));
    const std::optional<CMidiEventFields> fields = ReadMidiEvent(*portClosed);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->kind, kMidiPortClosed);
    EXPECT_EQ(fields->record.deviceIndex, 3);
    EXPECT_EQ(fields->record.time, 123456);
    EXPECT_EQ(fields->record.GetDirection(), 1);
    EXPECT_EQ(fields->bytes, nullptr);
    EXPECT_EQ(fields->bytesCarried, 0);
    EXPECT_FALSE(ReadSysExEvent(*portClosed));
}
