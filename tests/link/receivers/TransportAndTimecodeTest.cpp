/*
 * Drives the transport-status and time-code receivers through an emulated link. Consoles or raw
 * device pairs emit MIDI, link.Pump() delivers it, and the tests check the parameter registry, the
 * recorded parameter-changed events or a CMTCTimeUnit. Transport status lives in a registry
 * reached through GetParmRegistry(), so the tests zero all kConsoleSlots entries before and after
 * each run. The receiver and the event recorder are created only after the search has found the
 * consoles. The time-code tests compare the receiver's result with a CMTCTimeUnit decoded by hand
 * from the same bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMTCReceiver.h"
#include "link/CMidiAccess.h"
#include "link/CMixerRegistry.h"
#include "link/CTransportReceiver.h"
#include "link/ConsoleParameters.h"
#include "link/FrameCodec.h"
#include "platform/midi/CLoopbackMidiPair.h"
#include "tests/link/receivers/ParmChange.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/RecordingReceiver.h"
#include "timecode/CMTCTimeUnit.h"

namespace {

int TransportStatus(int index)
{
    return GetParmRegistry().GetParm(kParmTransportStatus)->GetInt(CIndex(static_cast<std::uint16_t>(index)));
}

void ClearTransportStatus()
{
    // Registration runs first because the loop below dereferences the parameter that GetParm
    // returns for kParmTransportStatus.
    RegisterConsoleParameters();
    for (std::uint16_t i = 0; i < kConsoleSlots; ++i)
        GetParmRegistry().GetParm(kParmTransportStatus)->SetInt(CIndex(i), 0);
}

Bytes StatusFrame(std::uint8_t status)
{
    // Builds a nine-byte frame with the given status at offset 6; StoreFrameChecksum then
    // completes it so the receiver can accept it.
    Bytes frame{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x1B, status, 0, 0xF7};
    StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

std::string Text(const CTimeCodeTimeUnit& unit)
{
    // ToString's UTF-16 units are narrowed one by one, which leaves ASCII text such as
    // "01:02:03:04" unchanged.
    const std::u16string wide = unit.ToString(false);
    return std::string(wide.begin(), wide.end());
}

// Two consoles and a device pair with nothing behind it.
class TransportReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing before adding consoles keeps values left by another test from passing for a
        // status this test caused.
        ClearTransportStatus();
        link.AddConsole(CEmulatedConsoleConfig::VR4400());
        link.AddConsole(CEmulatedConsoleConfig());
        link.AddEmptyPort();
        link.Start();
        // The status index is the console's position in the registry, so both consoles must be
        // found before the receiver is built.
        link.RunSearch();
        ASSERT_EQ(link.Registry().GetMixerCount(), 2);
        receiver = std::make_unique<CTransportReceiver>(link.Queue().GetId(), link.Registry());
        ASSERT_EQ(changes.RegisterWith(link.Queue().GetId(), kEventClassParmChanged), 0);
    }
    void TearDown() override
    {
        // Teardown undoes setup in reverse and ends by zeroing the statuses for the next test.
        changes.UnregisterAll();
        receiver.reset();
        ClearTransportStatus();
    }

    CLinkHarness link;
    std::unique_ptr<CTransportReceiver> receiver;
    RecordingReceiver changes;
};

} // namespace

TEST_F(TransportReceiverTest, StatusOfTheSecondConsoleSetsIndexOneWithOneEvent)
{
    link.Console(1).Streams().SetTransportStatus(0x02);
    link.Pump();
    // Console 1 is the second one added, so its status lands at index 1 and index 0 stays zero.
    EXPECT_EQ(TransportStatus(1), 0x02);
    EXPECT_EQ(TransportStatus(0), 0);
    ASSERT_EQ(changes.Count(), 1u);
    const SParmChange change = ReadParmChange(*changes.Events()[0]);
    EXPECT_EQ(change.id, kParmTransportStatus);
    EXPECT_EQ(change.index, CIndex(1));
    EXPECT_EQ(change.value.GetInt(), 0x02);
}

TEST_F(TransportReceiverTest, TheConsoleReportsOnRequestAndOnEachChangeOfItsTransport)
{
    link.Console(0).Streams().SetTransportStatus(0x04);
    link.Pump();
    // Zeroing the stored value means the 0x04 seen after the report request can only come from the
    // console's reply.
    GetParmRegistry().GetParm(kParmTransportStatus)->SetInt(CIndex(0), 0);
    const Bytes report{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x1A, 0x1F, 0x14, 0xF7};
    const Bytes play{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x1A, 0x23, 0x28, 0xF7};
    // Both frames go out on device 0, the VR4400; the console records byte 6 of each one, as the
    // TransportCommands check below confirms.
    link.Registry().GetMidiAccess().SendSysEx(0, report.data(), static_cast<int>(report.size()));
    link.Pump();
    EXPECT_EQ(TransportStatus(0), 0x04);
    link.Registry().GetMidiAccess().SendSysEx(0, play.data(), static_cast<int>(play.size()));
    link.Pump();
    EXPECT_EQ(TransportStatus(0), 0x02);
    EXPECT_EQ(link.Console(0).Streams().TransportCommands(), (std::vector<std::uint8_t>{0x1F, 0x23}));
    EXPECT_EQ(changes.Count(), 3u);
}

TEST_F(TransportReceiverTest, MalformedOrForeignStatusLeavesTheParameter)
{
    Bytes badChecksum = StatusFrame(0x03);
    // Flipping a bit of byte 7 after StoreFrameChecksum has run leaves a frame that no longer
    // matches what it stored.
    badChecksum[7] ^= 0x01;
    // This frame is one byte longer than StatusFrame but is still completed by StoreFrameChecksum,
    // so only its length is wrong.
    Bytes tenBytes{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x1B, 0x03, 0x00, 0, 0xF7};
    StoreFrameChecksum(tenBytes.data(), static_cast<int>(tenBytes.size()));
    Bytes otherDevice = StatusFrame(0x03);
    // Byte 2 is changed and the frame is completed again, so the frame is well formed but comes
    // from another device value.
    otherDevice[2] = 0x11;
    StoreFrameChecksum(otherDevice.data(), static_cast<int>(otherDevice.size()));
    // Each frame arrives from console 1, whose status would land at index 1 if it were accepted.
    for (const Bytes& frame : {badChecksum, tenBytes, otherDevice}) {
        link.Console(1).SendUnsolicited(frame);
        link.Pump();
    }
    // A device that belongs to no console.
    link.Pair(2).SendToHost(StatusFrame(0x03));
    link.Pump();
    EXPECT_EQ(TransportStatus(1), 0);
    EXPECT_EQ(TransportStatus(0), 0);
    EXPECT_EQ(changes.Count(), 0u);
}

// Parameter 20 has ten slots: a console beyond them is not announced at all.
TEST(TransportReceiverSlots, StatusOfAConsoleAtPositionTenWritesAndAnnouncesNothing)
{
    ClearTransportStatus();
    CLinkHarness link;
    // Eleven consoles give indexes 0 to 10, and index 10 is one past the last slot.
    for (int i = 0; i < 11; ++i)
        link.AddConsole(CEmulatedConsoleConfig::VR4400("Desk " + std::to_string(i)));
    link.Start();
    link.RunSearch();
    ASSERT_EQ(link.Registry().GetMixerCount(), 11);
    // Confirms that console 10 really maps to index 10, so the silence below comes from the slot
    // limit and not from discovery order.
    ASSERT_EQ(link.Registry().IndexOfToken(link.Registry().TokenOfInputDevice(10)), 10);
    CTransportReceiver receiver(link.Queue().GetId(), link.Registry());
    RecordingReceiver changes;
    ASSERT_EQ(changes.RegisterWith(link.Queue().GetId(), kEventClassParmChanged), 0);
    link.Console(10).Streams().SetTransportStatus(0x02);
    link.Pump();
    EXPECT_EQ(changes.Count(), 0u);
    // Console 9, the last slot, is still written and announced, which shows the receiver works in
    // this setup.
    link.Console(9).Streams().SetTransportStatus(0x02);
    link.Pump();
    EXPECT_EQ(changes.Count(), 1u);
    EXPECT_EQ(TransportStatus(9), 0x02);
    // There is no fixture here, so cleanup is done by hand to leave the statuses at zero.
    changes.UnregisterAll();
    ClearTransportStatus();
}

namespace {

// A time-code source without a console: raw bytes on a device pair.
class MTCReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The empty port is added first, so link.Pair(0) is the raw time-code source and the
        // console sits on device 1.
        link.AddEmptyPort();
        link.AddConsole(CEmulatedConsoleConfig());
        link.Start();
        // The receiver writes into the fixture's timeCode, which the tests read through Text.
        receiver = std::make_unique<CMTCReceiver>(link.Queue().GetId(), timeCode);
    }
    void Feed(const Bytes& bytes)
    {
        link.Pair(0).SendToHost(bytes);
        link.Pump();
    }
    static Bytes QuarterFrames(int h, int m, int s, int f, int rateBits)
    {
        // A standalone emulated stream serves only as a byte generator: TakeDue at time 0 drains
        // the messages that are due, and their bytes are joined into one buffer.
        CEmulatedConsoleStreams streams({}, false);
        streams.SendQuarterFrames(h, m, s, f, rateBits);
        std::deque<std::pair<Bytes, std::uint64_t>> out;
        streams.TakeDue(0, out);
        Bytes bytes;
        for (const auto& [message, due] : out)
            bytes.insert(bytes.end(), message.begin(), message.end());
        return bytes;
    }

    CLinkHarness link;
    CMTCTimeUnit timeCode;
    std::unique_ptr<CMTCReceiver> receiver;
};

} // namespace

TEST_F(MTCReceiverTest, FullFrameAndQuarterFramesReachTheTimeCode)
{
    const Bytes full{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xF7};
    Feed(full);
    EXPECT_EQ(Text(timeCode), "01:02:03:04");

    // The same bytes decoded directly are what the receiver must produce.
    CMTCTimeUnit reference;
    reference.DecodeFullFrame(full.data(), full.size());
    const Bytes quarters = QuarterFrames(10, 20, 30, 12, 1);
    // The receiver and the reference get the same two rounds, so the comparison holds however many
    // quarter frames the decoder needs before it updates.
    for (int round = 0; round < 2; ++round) {
        Feed(quarters);
        // Odd offsets pick the data byte after each two-byte quarter-frame message, which is the
        // only byte DecodeQuarterFrame takes.
        for (std::size_t i = 1; i < quarters.size(); i += 2)
            reference.DecodeQuarterFrame(quarters[i]);
    }
    // Checks that the quarter frames really moved the time code away from the full frame before
    // the two results are compared.
    EXPECT_NE(Text(timeCode), "01:02:03:04");
    EXPECT_EQ(Text(timeCode), Text(reference));
}

TEST_F(MTCReceiverTest, TheConsolesTimeCodeReachesItToo)
{
    link.Console(1).Streams().SendFullFrame(2, 3, 4, 5);
    link.Pump();
    EXPECT_EQ(Text(timeCode), "02:03:04:05");
}

TEST_F(MTCReceiverTest, NearMissesAndDisabledInputLeaveTheTimeCode)
{
    // A valid full frame first sets a known value, which every near miss must leave untouched.
    Feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xF7});
    const std::string before = Text(timeCode);
    const Bytes nearMisses[] = {
        {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x05, 0x06, 0x07, 0x08, 0x00, 0xF7}, // 11 bytes
        {0xF0, 0x7F, 0x7F, 0x01, 0x02, 0x05, 0x06, 0x07, 0x08, 0xF7},       // not the full message
        {0xF0, 0x7E, 0x7F, 0x01, 0x01, 0x05, 0x06, 0x07, 0x08, 0xF7},       // non-real-time
        {0xF2, 0x10, 0x20},                                                 // song position, not a quarter frame
    };
    for (const Bytes& bytes : nearMisses)
        Feed(bytes);
    EXPECT_EQ(Text(timeCode), before);

    // While the receiver is disabled, even well-formed full and quarter frames are dropped.
    receiver->SetEnabled(false);
    Feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x05, 0x06, 0x07, 0x08, 0xF7});
    Feed(QuarterFrames(10, 20, 30, 12, 1));
    Feed(QuarterFrames(10, 20, 30, 12, 1));
    EXPECT_EQ(Text(timeCode), before);
    // Re-enabling takes effect at once, and the next full frame is applied.
    receiver->SetEnabled(true);
    Feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x05, 0x06, 0x07, 0x08, 0xF7});
    EXPECT_EQ(Text(timeCode), "05:06:07:08");
}
