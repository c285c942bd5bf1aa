/*
 * Tests that CMIDIEventConsumer turns each MIDI callback into an event of class kEventClassMidi
 * that reaches a RecordingReceiver listening on a blocking event queue. The fixture builds on
 * ManualMidi: SetUp creates the queue under kQueueId and registers the receiver for the MIDI
 * class, and TearDown takes the MIDI side down before it unregisters the receiver and drops the
 * queue. Read unpacks one event into a Seen, checking the header and the parameters every MIDI
 * event here must carry. The tests cover every message kind, the thread events arrive on, and that
 * closes made through the manager raise no event.
 */
#include <cstring>
#include <thread>

#include "core/CBlockingEventQueue.h"
#include "core/CEventQueueList.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiMessageRecord.h"
#include "tests/link/midi/MidiTestFixture.h"
#include "tests/support/RecordingReceiver.h"

namespace {

// The queue made in SetUp and the receiver's registration both use this id, so the two must stay
// equal.
constexpr std::uint32_t kQueueId = 0xF00000F7;

// Holds what Read takes from one event; bytes stays empty when the event has no byte parameter.
struct Seen
{
    int kind;
    CMidiMessageRecord record;
    Bytes bytes;
};

// Expects class kEventClassMidi, id 0, and a 0 status from both the kind and record lookups. A
// failed lookup leaves the zero-initialised field in place, so the caller's comparisons fail as
// well.
Seen Read(const CRefHandle<CEvent>& event)
{
    Seen seen{};
    EXPECT_EQ(event->GetClass(), kEventClassMidi);
    EXPECT_EQ(event->GetId(), 0);
    EXPECT_EQ(GetIntParameter(kEventParmMidiKind, *event, seen.kind), 0);
    EXPECT_EQ(GetRecordParameter(kEventParmMidiRecord, *event, seen.record), 0);
    // Asked for with no buffer. When the lookup returns 0, data and size describe the bytes, which
    // are copied into seen.bytes. Short messages have no byte parameter, so their bytes stay
    // empty.
    CEventParameter bytes(kEventParmMidiBytes, 0, nullptr);
    if (event->GetParameter(bytes) == 0) {
        const auto* data = static_cast<const std::uint8_t*>(bytes.data);
        seen.bytes.assign(data, data + bytes.size);
    }
    return seen;
}

// True when tail entries from first through 7, and reserved, are all zero. Short messages are
// checked from index 3 and the system-exclusive buffer from index 4.
bool TailIsZeroFrom(const CMidiMessageRecord& record, int first)
{
    for (int i = first; i < 8; ++i)
        if (record.tail[i] != 0)
            return false;
    return record.reserved == 0;
}

} // namespace

class MidiEvents : public ManualMidi
{
protected:
    void SetUp() override
    {
        ManualMidi::SetUp();
        // The queue is made before the receiver registers under the same id, and that registration
        // must return 0.
        queue = std::make_unique<CBlockingEventQueue>(kQueueId);
        ASSERT_EQ(receiver.RegisterWith(kQueueId, kEventClassMidi), 0);
    }
    void TearDown() override
    {
        // Reverses SetUp's order: the MIDI side goes down first, then the receiver, then the
        // queue.
        ManualMidi::TearDown();
        receiver.UnregisterAll();
        queue.reset();
    }

    std::unique_ptr<CBlockingEventQueue> queue;
    RecordingReceiver receiver;
};

TEST_F(MidiEvents, EveryKindReachesAClassThreeReceiverWithItsRecord)
{
    // Ownership passes to the manager through AddConsumerPort; the test never deletes it.
    auto* consumer = new CMIDIEventConsumer;
    EXPECT_EQ(consumer->GetName(), u"MIDIEventConsumer");
    ASSERT_EQ(manager->AddConsumerPort(1, consumer), 0);
    ASSERT_EQ(manager->OpenInputPort(1), 0);
    ASSERT_EQ(manager->OpenOutputPort(1), 0);

    struct Case
    {
        Bytes message;
        int kind;
        std::uint8_t first, data1, data2;
    } cases[] = {
        {{0x9F, 0x3C, 0x00}, kMidiNoteOn, 15, 60, 0},
        {{0x80, 0x3C, 0x40}, kMidiNoteOff, 0, 60, 64},
        {{0xA2, 0x11, 0x22}, kMidiPolyPressure, 2, 0x11, 0x22},
        {{0xB3, 0x07, 0x64}, kMidiControlChange, 3, 7, 100},
        {{0xC4, 0x05}, kMidiProgramChange, 4, 5, 0},
        {{0xD5, 0x33}, kMidiChannelPressure, 5, 0x33, 0},
        {{0xE6, 0x01, 0x40}, kMidiPitchBend, 6, 1, 0x40},
        {{0xF2, 0x05, 0x06}, kMidiSystemCommon, 0xF2, 5, 6},
        {{0xFA}, kMidiRealTime, 0xFA, 0, 0},
    };
    for (const Case& c : cases)
        SendToHost(1, c.message);
    const Bytes sysex = SysEx(512, 0x2A);
    SendToHost(1, sysex);
    consumer->OnPortNotice(1, 77);  // nothing in the layer calls it; the kind exists
    // The device vanishes while both its ports are open, which gives one close event for each
    // direction.
    pairs[1]->Vanish();
    Deliver();

    // Nine cases plus four gives 13 events, in the order they were raised.
    const std::size_t expected = std::size(cases) + 4;  // the buffer, the notice, two closes
    ASSERT_TRUE(receiver.WaitForClassCount(kEventClassMidi, expected));
    const auto events = receiver.Events();
    ASSERT_EQ(events.size(), expected);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Seen seen = Read(events[i]);
        const Case& c = cases[i];
        EXPECT_EQ(seen.kind, c.kind) << i;
        EXPECT_EQ(seen.record.deviceIndex, 1);
        // GetChannel returns the first byte field. For channel messages that is the low nibble, so
        // 0x9F gives 15; for system messages it is the whole status byte, 0xF2 or 0xFA.
        EXPECT_EQ(seen.record.GetChannel(), c.first) << i;
        EXPECT_EQ(seen.record.GetData1(), c.data1) << i;
        EXPECT_EQ(seen.record.GetData2(), c.data2) << i;
        EXPECT_TRUE(TailIsZeroFrom(seen.record, 3)) << i;
        EXPECT_EQ(seen.record.time % 1000, 0) << "milliseconds times 1000";
        EXPECT_TRUE(seen.bytes.empty());
    }
    const Seen buffer = Read(events[std::size(cases)]);
    EXPECT_EQ(buffer.kind, kMidiSystemExclusive);
    // The buffer's record carries its length, 512, which is why its tail is checked for zeros only
    // from index 4.
    EXPECT_EQ(buffer.record.GetLength(), 512);
    EXPECT_TRUE(TailIsZeroFrom(buffer.record, 4));
    EXPECT_EQ(buffer.bytes, sysex) << "the event holds its own copy";

    const Seen notice = Read(events[std::size(cases) + 1]);
    EXPECT_EQ(notice.kind, kMidiPortNotice);
    EXPECT_EQ(notice.record.GetValue(), 77);
    // A notice raised by a direct call carries time 0, unlike the messages that arrived from the
    // port.
    EXPECT_EQ(notice.record.time, 0);
    // The output goes first in the pump, then the input.
    const Seen outputClosed = Read(events[std::size(cases) + 2]);
    const Seen inputClosed = Read(events[std::size(cases) + 3]);
    EXPECT_EQ(outputClosed.kind, kMidiPortClosed);
    // GetDirection tells the two closes apart: 1 for the output and 0 for the input.
    EXPECT_EQ(outputClosed.record.GetDirection(), 1);
    EXPECT_EQ(inputClosed.kind, kMidiPortClosed);
    EXPECT_EQ(inputClosed.record.GetDirection(), 0);
    EXPECT_EQ(inputClosed.record.deviceIndex, 1);
    EXPECT_EQ(inputClosed.record.time, 0);
}

TEST_F(MidiEvents, EventsArriveOnTheEventQueueThread)
{
    // The action's own: a delivery later than the wait still finds it.
    const auto deliveredOn = std::make_shared<std::thread::id>();
    // The action records the thread of each delivery. It must be neither the test thread nor a
    // default id; a default id would mean the action never ran.
    receiver.SetAction([deliveredOn](const CRefHandle<CEvent>&) { *deliveredOn = std::this_thread::get_id(); });
    ASSERT_EQ(manager->AddConsumerPort(0, new CMIDIEventConsumer), 0);
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    SendToHost(0, {0xB0, 0x01, 0x02});
    ASSERT_TRUE(receiver.WaitForCount(1));
    EXPECT_NE(*deliveredOn, std::this_thread::get_id());
    EXPECT_NE(*deliveredOn, std::thread::id{});
}

TEST_F(MidiEvents, OwnCloseThroughTheManagerGivesNoEvent)
{
    ASSERT_EQ(manager->AddConsumerPort(0, new CMIDIEventConsumer), 0);
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    ASSERT_EQ(manager->OpenOutputPort(0), 0);
    EXPECT_EQ(manager->CloseInputPort(0), 0);
    EXPECT_EQ(manager->CloseOutputPort(0), 0);
    // A marker event behind them shows the queue has delivered everything before it.
    GetEventQueueList().BroadcastEvent(MakeNumberedEvent(99));
    ASSERT_TRUE(receiver.WaitForCount(1));
    ASSERT_EQ(receiver.Count(), 1u);
    EXPECT_EQ(EventNumber(receiver.Events()[0]), 99);
}
