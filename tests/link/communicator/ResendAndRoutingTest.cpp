/*
 * Tests drive the communicator through a harness against one emulated console that has two
 * projects. They check that a project-entry request is resent while unanswered, until a 'D' reply
 * comes on the same input, and how frames, ticks, closed ports and MIDI events are routed. SetUp
 * runs a search first and keeps the token of output device 0. It then clears the console log and
 * the recorded replies, so each case counts only its own frames. TearDown requires that the
 * harness saw no bad frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/CEvent.h"
#include "core/CEventQueue.h"

#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "tests/support/LinkHarness.h"

namespace {

class Resend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CEmulatedConsoleConfig config;
        config.projects = {{"SONG 1"}, {"SONG 2"}};
        link.AddConsole(config);
        link.Start();
        link.RunSearch();
        token = link.Registry().TokenOfOutputDevice(0);
        ASSERT_NE(token, kNoToken);
        link.Console(0).ClearLog();
        link.Replies().replies.clear();
    }
    void TearDown() override { EXPECT_EQ(link.BadFrameCount(), 0); }

    // Entry requests are the frames the console logged with the command bytes 0x00 0x04.
    std::size_t EntryRequests() { return link.Console(0).FramesOf(0x00, 0x04).size(); }

    CLinkHarness link;
    tToken token = kNoToken;
};

} // namespace

TEST_F(Resend, SilenceResendsTheEntryRequestEvery500ms)
{
    // The counts below show resends landing on the 100 ms ticks once more than 500 ms have passed.
    // Sends fall at 0, 600, 1200 and so on up to 7200 ms, which makes 13 frames.
    link.Console(0).AddFault({CFaultRule::EKind::kDrop, 'D', 0});
    link.Communicator().RequestProjectEntry(token, 1);
    link.AdvanceMilliseconds(500);
    EXPECT_EQ(EntryRequests(), 1u) << "not before 500 ms have passed";
    link.AdvanceMilliseconds(100);
    EXPECT_EQ(EntryRequests(), 2u);
    link.AdvanceMilliseconds(500);
    EXPECT_EQ(EntryRequests(), 2u);
    link.AdvanceMilliseconds(100);
    EXPECT_EQ(EntryRequests(), 3u);
    link.AdvanceMilliseconds(6000);
    EXPECT_EQ(EntryRequests(), 13u) << "no limit on the resends";
    // Each resend is byte for byte the first request.
    for (const Bytes& frame : link.Console(0).FramesOf(0x00, 0x04))
        EXPECT_EQ(frame, link.Console(0).FramesOf(0x00, 0x04).front());
}

TEST_F(Resend, TheEntryStopsTheResends)
{
    link.Console(0).AddFault({CFaultRule::EKind::kDrop, 'D', 1});
    link.Communicator().RequestProjectEntry(token, 0);
    link.AdvanceMilliseconds(5000);
    // The counts show the first 'D' reply lost and the resend answered. That single entry reply,
    // on input 0, ends the resends within 5000 ms.
    EXPECT_EQ(EntryRequests(), 2u) << "the second request was answered";
    ASSERT_EQ(link.Replies().replies.size(), 1u);
    EXPECT_EQ(link.Replies().replies[0].bytes[5], 'D');
    EXPECT_EQ(link.Replies().replies[0].inputDevice, 0);
}

TEST_F(Resend, AnyOtherReplyKeepsResending)
{
    // Only a 'D' reply ends the resends. Here every reply is an 'S', so requests still go out at
    // 600 and 1200 ms, three in all.
    link.Console(0).AddFault({CFaultRule::EKind::kNak, 'D', 0});
    link.Communicator().RequestProjectEntry(token, 0);
    link.AdvanceMilliseconds(1200);
    EXPECT_EQ(EntryRequests(), 3u);
    for (const auto& reply : link.Replies().replies)
        EXPECT_EQ(reply.bytes[5], 'S');
}

TEST_F(Resend, RepeatsTheEntryRequestEvenAfterAnotherFrame)
{
    link.Console(0).AddFault({CFaultRule::EKind::kDrop, 'D', 1});
    link.Communicator().RequestProjectEntry(token, 1);
    link.Communicator().SetMeterStream(token, true);
    link.AdvanceMilliseconds(600);
    const auto& log = link.Console(0).Log();
    ASSERT_EQ(log.size(), 3u);
    // The log holds the entry request, then the meter command, then the resend.
    EXPECT_EQ(log[2].bytes, log[0].bytes) << "the resend is the entry request, not the meter command";
    ASSERT_EQ(link.Replies().replies.size(), 1u);
    EXPECT_EQ(link.Replies().replies[0].bytes[5], 'D');
}

TEST_F(Resend, ReplyOnAnotherInputDoesNotStopIt)
{
    link.Console(0).AddFault({CFaultRule::EKind::kDrop, 'D', 0});
    link.Communicator().RequestProjectEntry(token, 1);
    // This 'D' reply arrives on input 5, not on the console's input, so the resend at 600 ms still
    // goes out.
    const Bytes entry = link.Console(0).CardReply('D', {0, 0, 0, 0, 0, 26, 1, 1, 0, 0, 0, 0, 'X', 0});
    link.Communicator().OnSysEx(5, entry.data(), static_cast<int>(entry.size()));
    link.AdvanceMilliseconds(600);
    EXPECT_EQ(EntryRequests(), 2u);
}

TEST_F(Resend, TicksReachTheReplyHandlerWithTheirTime)
{
    link.Replies().ticks.clear();
    const std::uint64_t start = link.Clock().Now();
    link.AdvanceMilliseconds(300);
    // Ticks are reported in microseconds, one per 100 ms of advanced time.
    EXPECT_EQ(link.Replies().ticks,
              (std::vector<std::uint64_t>{start + 100'000, start + 200'000, start + 300'000}));
}

TEST_F(Resend, RoutesCardRepliesVersionRepliesAndClosedPorts)
{
    link.Communicator().RequestProjectCount(token);
    link.Pump();
    ASSERT_EQ(link.Replies().replies.size(), 1u);
    EXPECT_EQ(link.Replies().replies[0].bytes[5], 'C');
    // The count 2 matches the two projects configured in SetUp.
    EXPECT_EQ(DecodeValue32(link.Replies().replies[0].bytes.data() + 6), 2u);

    // A version reply goes to the registry, not to the card protocol.
    link.Communicator().RequestVersion(kAskMainVersion, 0, token);
    link.Pump();
    EXPECT_EQ(link.Replies().replies.size(), 1u);

    // Messages too short for a card reply go nowhere.
    const Bytes shortFrame{0xF0, 0x4E, 0x10, 0x21, 0x00, 0x44, 0xF7};
    link.Communicator().OnSysEx(0, shortFrame.data(), static_cast<int>(shortFrame.size()));
    EXPECT_EQ(link.Replies().replies.size(), 1u);

    // Input and output lost, an output stalled; no other direction.
    link.Communicator().OnPortClosed(1, 3);
    link.Communicator().OnPortClosed(0, 2);
    link.Communicator().OnPortClosed(2, 1);
    link.Communicator().OnPortClosed(3, 1);
    // The call with first argument 3 is not passed on; only 0, 1 and 2 reach ClosedPorts.
    EXPECT_EQ(link.ClosedPorts(), (std::vector<std::pair<int, int>>{{1, 3}, {0, 2}, {2, 1}}));
}

TEST_F(Resend, VanishedConsoleRaisesTheCloseNotice)
{
    link.Console(0).AddFault({CFaultRule::EKind::kVanish, kAnyReply, 1});
    link.Communicator().RequestCardInfo(token, 0);
    link.Pump();
    // The device pair is gone: both its input and its output report it.
    auto closed = link.ClosedPorts();
    // The two notices may come in either order, so they are sorted before comparing.
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    // The request raises no reply once the console vanishes.
    EXPECT_TRUE(link.Replies().replies.empty());
}

TEST_F(Resend, MidiEventsAreReadWithinWhatTheyHold)
{
    // A record claiming more bytes than the event carries, and one with a
    // negative length: neither is read past its end.
    const Bytes reply = link.Console(0).CardReply('C', {0, 0, 0, 0, 0x10});
    const int kind = kMidiSystemExclusive; // the requests point at their sources
    for (const std::int32_t claimed : {1000, -5}) {
        std::uint8_t record[24] = {};
        std::memcpy(record + 16, &claimed, sizeof claimed);
        const CEventParameter parameters[] = {
            CEventParameter::Of(kEventParmMidiKind, kind),
            CEventParameter(kEventParmMidiRecord, 24, record),
            CEventParameter(kEventParmMidiBytes, static_cast<int>(reply.size()), reply.data()),
        };
        // Each record is 24 bytes, with the claimed length stored at offset 16.
        link.Queue().PostEvent(MakeEvent(kEventClassMidi, 0, 3, parameters));
    }
    // An event without its record is ignored.
    link.Queue().PostEvent(MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, kind)));
    link.Pump();
    // Of the three posted events, one reply is expected, equal to the frame as built.
    ASSERT_EQ(link.Replies().replies.size(), 1u);
    EXPECT_EQ(link.Replies().replies[0].bytes, reply);
}
