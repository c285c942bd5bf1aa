/*
 * Tests feed host frames straight into an emulated console and check its log, the replies it
 * queues by due time, its fault rules, its version answers by program, and its free-running
 * streams. HostFrame wraps a body in the F0 4E 7F 21 head and an F7 tail and stores the checksum.
 * ValidReply accepts a reply only when it is a command reply whose checksum holds.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "link/FrameCodec.h"
#include "tests/support/EmulatedConsole.h"

namespace {

Bytes HostFrame(Bytes body)
{
    // The frame is the body plus six bytes. A 3-byte body gives 9 bytes: 4 head bytes, the body, a
    // zeroed byte before F7, and F7 itself.
    Bytes f(body.size() + 6, 0);
    const std::uint8_t head[] = {0xF0, 0x4E, 0x7F, 0x21};
    std::copy(std::begin(head), std::end(head), f.begin());
    std::copy(body.begin(), body.end(), f.begin() + 4);
    f.back() = 0xF7;
    StoreFrameChecksum(f.data(), static_cast<int>(f.size()));
    return f;
}

bool ValidReply(const Bytes& r)
{
    return IsCommandReply(static_cast<int>(r.size()), r.data()) && HasValidFrameChecksum(r.data(), static_cast<int>(r.size()));
}

} // namespace

TEST(EmulatedConsole, LogsEveryFrameAndFlagsBadOnes)
{
    CEmulatedConsole console;
    Bytes bad = HostFrame({0x00, 0x02, 0x00});
    // Flipping one bit just before F7 breaks the checksum, so the console flags the frame as bad.
    bad[bad.size() - 2] ^= 0x04;
    console.Receive(HostFrame({0x00, 0x02, 0x00}), 10);
    console.Receive(bad, 20);
    console.Receive(Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x00}, 30); // no F7
    ASSERT_EQ(console.Log().size(), 3u);
    EXPECT_EQ(console.BadFrames().size(), 2u);
    // Of three logged frames, two are bad: the broken checksum and the frame with no F7. Only the
    // good one is answered by time 100.
    EXPECT_EQ(console.TakeReplies(100).size(), 1u) << "bad frames are not answered";
}

TEST(EmulatedConsole, CardReplies)
{
    CEmulatedConsoleConfig config;
    config.projects = {{"MIX", 2026, 12, 15, 8, 30, 5, true, 42}};
    config.currentProject = "MIX";
    CEmulatedConsole console(config);
    // The three parts of the 0x00 0x02 request give replies of 10, 47 and 73 bytes.
    for (const std::uint8_t part : {0, 1, 2})
        console.Receive(HostFrame({0x00, 0x02, part}), 0);
    console.Receive(HostFrame({0x00, 0x04, 0x00, 0x00, 0, 0, 0, 0, 0}), 0);
    console.Receive(HostFrame({0x00, 0x05}), 0);
    const auto replies = console.TakeReplies(0);
    ASSERT_EQ(replies.size(), 5u);
    for (const Bytes& r : replies)
        EXPECT_TRUE(ValidReply(r));
    EXPECT_EQ(replies[0].size(), 10u);
    EXPECT_EQ(replies[0][7], 1) << "card present";
    EXPECT_EQ(replies[1].size(), 47u);
    EXPECT_EQ(DecodeValue32(replies[1].data() + 7), config.totalBlocks);
    EXPECT_EQ(replies[2].size(), 73u);
    const Bytes& entry = replies[3];
    EXPECT_EQ(entry[5], 'D');
    EXPECT_EQ(DecodeValue32(entry.data() + 6), 42u);
    // The 'D' reply carries 42 as a 32-bit value at byte 6. It then holds 2026 as 26, then 12 15 8
    // 30 5, then 1 for true, then the name "MIX" and a 0 after it.
    EXPECT_EQ(Bytes(entry.begin() + 11, entry.begin() + 18), (Bytes{26, 12, 15, 8, 30, 5, 1}));
    EXPECT_EQ(std::string(entry.begin() + 18, entry.begin() + 21), "MIX");
    EXPECT_EQ(entry[21], 0);
    EXPECT_EQ(std::string(replies[4].begin() + 6, replies[4].begin() + 9), "MIX");
}

TEST(EmulatedConsole, FaultRules)
{
    CEmulatedConsole console;
    console.AddFault({CFaultRule::EKind::kCorruptChecksum, 'B', 1});
    console.AddFault({CFaultRule::EKind::kBusy, 'B', 2});
    console.AddFault({CFaultRule::EKind::kDelay, 'B', 3, 500});
    // The third field picks which 'B' reply a rule hits. The first is corrupted, the second turns
    // into a busy 'S' with 2 at byte 8, and the third is held back 500.
    for (int i = 0; i < 3; ++i)
        console.Receive(HostFrame({0x00, 0x02, 0x00}), 0);
    auto now = console.TakeReplies(0);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_FALSE(HasValidFrameChecksum(now[0].data(), static_cast<int>(now[0].size())));
    EXPECT_TRUE(ValidReply(now[1]));
    EXPECT_EQ(now[1][5], 'S');
    EXPECT_EQ(now[1][8], 2);
    EXPECT_EQ(console.NextDueTime(), 500u);
    // The delayed reply is due at exactly 500, so at 499 nothing is due yet.
    EXPECT_TRUE(console.TakeReplies(499).empty());
    EXPECT_EQ(console.TakeReplies(500).size(), 1u);
}

TEST(EmulatedConsole, VersionRequestsByProgram)
{
    CEmulatedConsoleConfig config;
    config.runsBootLoader = true;
    CEmulatedConsole console(config);
    for (const std::uint8_t what : {kAskSearch, kAskMainVersion, kAskBootLoaderVersion}) {
        std::uint8_t request[kVersionRequestLength];
        BuildVersionRequest(what, 0x40, request);
        console.Receive(request, kVersionRequestLength, 0);
    }
    const auto replies = console.TakeReplies(0);
    // A console running its boot loader answers the search and the boot-loader version request,
    // but not the main version request.
    ASSERT_EQ(replies.size(), 2u) << "the boot loader does not answer for the main program";
    EXPECT_EQ(replies[0][5], kProgramBootLoader);
    EXPECT_EQ(replies[1][5], kProgramBootLoader);
    // The reply carries back the 0x40 given in the request.
    EXPECT_EQ(DecodeValue32(replies[0].data() + 6), 0x40u);
}

TEST(EmulatedConsole, FreeRunningTimeCodeSendsNoBacklog)
{
    CEmulatedConsoleConfig config;
    config.streams.timecodeIntervalMicroseconds = 500'000;
    const int time[4] = {1, 2, 3, 4};
    std::copy(std::begin(time), std::end(time), config.streams.timecode);
    CEmulatedConsole console(config);
    // The frame carries the four configured time values, 1 2 3 4, before F7.
    const Bytes fullFrame{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xF7};
    EXPECT_EQ(console.TakeReplies(0), std::vector<Bytes>{fullFrame});
    // With a 500'000 µs interval, the first frame is due at 0. Nothing is due at 400'000, and the
    // next frame is due at 500'000.
    EXPECT_TRUE(console.TakeReplies(400'000).empty());
    EXPECT_EQ(console.TakeReplies(500'000), std::vector<Bytes>{fullFrame});
    // A turn that comes late sends one message, not every one it missed.
    EXPECT_EQ(console.TakeReplies(5'000'000), std::vector<Bytes>{fullFrame});
}

TEST(EmulatedConsole, TransportThatIgnoresCommandsStillReports)
{
    CEmulatedConsoleConfig config;
    config.streams.transportStatus = 0x02;
    config.streams.ignoreTransportCommands = true;
    CEmulatedConsole console(config);
    console.Receive(HostFrame({0x01, 0x1A, 0x22}), 0);
    // Command 0x22 brings no reply, while 0x1F brings a report with the configured status 0x02 at
    // byte 6. Both commands are still recorded, even though they are ignored.
    EXPECT_TRUE(console.TakeReplies(0).empty());
    console.Receive(HostFrame({0x01, 0x1A, 0x1F}), 0);
    const std::vector<Bytes> replies = console.TakeReplies(0);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0][6], 0x02);
    EXPECT_EQ(console.Streams().TransportCommands(), (std::vector<std::uint8_t>{0x22, 0x1F}));
}
