/*
 * Tests the date and time frames sent to consoles and the replies a diagnostics receiver gives to
 * console messages, all over an emulated two-console link. SendCurrentDateTime and SendDateTime
 * build one frame and hand it to the registry, which passes it to each registered console.
 * CDiagnosticsReceiver listens on the harness queue and answers date-time requests and diagnostics
 * messages. Frames only reach a console's log after the harness pumps its loopback hops, so each
 * check pumps before it reads. The fixture builds the receiver after the search, with a fixed
 * clock and a counting random source, so every byte it sends can be predicted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/CEventQueue.h"
#include "link/CDiagnosticsReceiver.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleClock.h"
#include "link/FrameCodec.h"
#include "tests/support/LinkHarness.h"

namespace {

// The fixed receiver time: the frames expected below carry 7, 3, 14, 9, 5, 30, which is its year
// minus 2000 followed by the remaining fields unchanged.
constexpr CLocalDateTime kPiDay{2007, 3, 14, 9, 5, 30};

// Wraps one fixed time in a date-time source, so every send in a test sees the same instant and
// the expected bytes can be written out.
tDateTimeSource At(CLocalDateTime time)
{
    return [time] { return time; };
}

// Takes the frame by value and recomputes its checksum after a test has edited a byte. Without
// this, the edited frame would fail the checksum instead of the check it is meant to reach.
Bytes WithChecksum(Bytes frame)
{
    StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

// Two consoles found by the search; the receiver's clock is fixed.
class ConsoleClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.AddConsole();
        link.AddConsole(CEmulatedConsoleConfig::VR4400());
        link.Start();
        link.RunSearch();
        ASSERT_EQ(link.Registry().GetMixerCount(), 2);
        // The random source increments before it adds, so its calls return 0x101, 0x102 and so on.
        // The diagnostics test expects 0x01 in console 0's stamp and 0x02 in console 1's, so the
        // receiver must call the source once per console, in device order.
        receiver = std::make_unique<CDiagnosticsReceiver>(link.Queue().GetId(), &link.Registry(), At(kPiDay),
                                                          [this] { return 0x100 + ++randomCalls; });
        // Drops the search traffic, so later checks see only the frames their own test caused.
        ClearLogs();
    }
    // Every test also requires that the harness found no malformed frame on the link.
    void TearDown() override { EXPECT_EQ(link.BadFrameCount(), 0); }

    void ClearLogs()
    {
        link.Console(0).ClearLog();
        link.Console(1).ClearLog();
    }
    std::vector<Bytes> Received(int device, std::uint8_t command)
    {
        // Pumps first, because a send only queues its hops. The log is not cleared here, so
        // calling this twice without new sends returns the same frames.
        link.Pump();
        return link.Console(device).FramesOf(FrameByte::kSubGroupStream, command);
    }
    // The console sends the message; the receiver answers on its queue.
    void FromConsole(int device, Bytes message)
    {
        link.Console(device).SendUnsolicited(std::move(message));
        link.Pump();
    }

    CLinkHarness link;
    int randomCalls = 0;
    std::unique_ptr<CDiagnosticsReceiver> receiver;
};

} // namespace

TEST_F(ConsoleClock, CurrentDateTimeReachesEveryConsoleByteForByte)
{
    SendCurrentDateTime(link.Registry(), At(kPiDay));
    // Offsets 6 to 11 hold the date fields and 12 to 16 hold the zone text, padded with zeros.
    // Offset 17 is the checksum over offsets 1 to 16.
    const Bytes expected{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x00, 0x07, 0x03, 0x0E, 0x09,
                         0x05, 0x1E, 0x50, 0x53, 0x54, 0x00, 0x00, 0x5E, 0xF7};
    for (int device : {0, 1})
        EXPECT_EQ(Received(device, 0x00), std::vector<Bytes>{expected}) << device;
}

// Years 2005 to 2127 are expected to become year minus 2000 (2026 gives 26). Any year before or
// after that range gives 5. SendDateTime takes the year byte directly, and 200, being over 127,
// also gives 5.
TEST_F(ConsoleClock, YearByte)
{
    const struct
    {
        int year;
        int expected;
    } cases[] = {{2004, 5}, {1999, 5}, {2005, 5}, {2026, 26}, {2127, 127}, {2128, 5}};
    for (const auto& c : cases) {
        ClearLogs();
        SendCurrentDateTime(link.Registry(), At({c.year, 12, 31, 23, 59, 59}));
        const std::vector<Bytes> sent = Received(0, 0x00);
        ASSERT_EQ(sent.size(), 1u) << c.year;
        EXPECT_EQ(sent[0][6], c.expected) << c.year;
    }
    ClearLogs();
    // Sent through the registry, so device 1 receives it as well.
    SendDateTime(200, 1, 2, 3, 4, 5, "UTC", link.Registry());
    ASSERT_EQ(Received(1, 0x00).size(), 1u);
    EXPECT_EQ(Received(1, 0x00)[0][6], 5);
}

// The zone text is copied into the five bytes at 12 to 16 and zero-filled. Exactly five characters
// fill them with no terminator, and an empty zone gives five zeros.
TEST_F(ConsoleClock, ZoneTextFillsFiveBytes)
{
    SendDateTime(26, 1, 2, 3, 4, 5, "CEST", link.Registry());
    SendDateTime(26, 1, 2, 3, 4, 5, "ABCDE", link.Registry());
    SendDateTime(26, 1, 2, 3, 4, 5, "", link.Registry());
    const std::vector<Bytes> sent = Received(0, 0x00);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Bytes(sent[0].begin() + 12, sent[0].begin() + 17), (Bytes{'C', 'E', 'S', 'T', 0}));
    EXPECT_EQ(Bytes(sent[1].begin() + 12, sent[1].begin() + 17), (Bytes{'A', 'B', 'C', 'D', 'E'}));
    EXPECT_EQ(Bytes(sent[2].begin() + 12, sent[2].begin() + 17), (Bytes{0, 0, 0, 0, 0}));
}

// Every field goes out as one byte of the message: one out of its range is
// refused, so no byte of 0x80 or more (a status byte) ever stands between F0 and F7.
TEST_F(ConsoleClock, FieldsOutOfRangeAreRefused)
{
    struct CCase
    {
        const char* name;
        CLocalDateTime time; // year here as the year byte
        bool sent;
    } const cases[] = {
        {"the first moment", {26, 1, 1, 0, 0, 0}, true},
        {"the last moment", {26, 12, 31, 23, 59, 59}, true},
        {"hour 200", {26, 5, 2, 200, 5, 0}, false},
        {"hour 24", {26, 5, 2, 24, 0, 0}, false},
        {"month -1", {26, -1, 2, 3, 4, 5}, false},
        {"month 0", {26, 0, 2, 3, 4, 5}, false},
        {"month 13", {26, 13, 2, 3, 4, 5}, false},
        {"day 0", {26, 5, 0, 3, 4, 5}, false},
        {"day 32", {26, 5, 32, 3, 4, 5}, false},
        {"minute 60", {26, 5, 2, 3, 60, 5}, false},
        {"second -1", {26, 5, 2, 3, 4, -1}, false},
        {"second 128", {26, 5, 2, 3, 4, 128}, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the frames sent to device 0 so far, so the assertion below sees only this case's
        // frame.
        const std::size_t before = link.SentOn(0).size();
        const CLocalDateTime& t = c.time;
        SendDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, "PST", link.Registry());
        link.Pump();
        const std::vector<Bytes>& sent = link.SentOn(0);
        // Checked on the raw link as well as in the console log, so a refused case is shown to
        // send nothing at all, not just a frame the console dropped.
        ASSERT_EQ(sent.size(), before + (c.sent ? 1 : 0));
        for (std::size_t i = before; i < sent.size(); ++i)
            EXPECT_TRUE(std::all_of(sent[i].begin() + 1, sent[i].end() - 1, [](std::uint8_t b) { return b < 0x80; }));
        EXPECT_EQ(Received(0, 0x00).size(), c.sent ? 1u : 0u);
        // Clears the logs so the next case's Received count starts from zero.
        ClearLogs();
    }
}

TEST_F(ConsoleClock, NothingGoesOutOfflineOrWithALongZone)
{
    // Six characters do not fit the five zone bytes, so the frame is refused rather than cut
    // short.
    SendDateTime(26, 1, 2, 3, 4, 5, "ABCDEF", link.Registry());
    EXPECT_TRUE(Received(0, 0x00).empty());
    // With the registry offline, neither a direct send nor the receiver's answer to a request
    // reaches either console.
    link.Registry().SetSearchState(kSearchStateOffline);
    SendCurrentDateTime(link.Registry(), At(kPiDay));
    FromConsole(0, DateTimeRequestMessage());
    EXPECT_TRUE(Received(0, 0x00).empty());
    EXPECT_TRUE(Received(1, 0x00).empty());
}

// One diagnostics message from console 1 makes the receiver send each console two frames. The
// first is a 15-byte time stamp with command 0x04, and the second is the message itself with its
// command byte set to 0x31.
TEST_F(ConsoleClock, DiagnosticsFromOneConsoleGiveBothTheTimeStampThenTheEcho)
{
    const Bytes diagnostics = DiagnosticsMessage({0x01, 0x82, 0x7F});
    FromConsole(1, diagnostics);
    Bytes echo = diagnostics;
    // Byte 5 is the command. Changing it requires a new checksum, which is what the receiver is
    // expected to send.
    echo[5] = 0x31;
    echo = WithChecksum(echo);
    for (int device : {0, 1}) {
        SCOPED_TRACE(device);
        const std::vector<Bytes> stamps = Received(device, 0x04);
        ASSERT_EQ(stamps.size(), 1u);
        ASSERT_EQ(stamps[0].size(), 15u);
        EXPECT_EQ(Bytes(stamps[0].begin(), stamps[0].begin() + 12),
                  (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x04, 7, 3, 14, 9, 5, 30}));
        EXPECT_EQ(stamps[0][12], (0x100 + device + 1) & 0x7F) << "a random byte of its own";
        EXPECT_TRUE(HasValidFrameChecksum(stamps[0].data(), 15));
        EXPECT_EQ(Received(device, 0x31), std::vector<Bytes>{echo});

        const auto& log = link.Console(device).Log();
        // find_if returns the first match in each case, so comparing the two iterators checks that
        // the stamp was logged before the echo.
        const auto stampAt = std::find_if(log.begin(), log.end(), [](const CLoggedFrame& f) { return f.bytes[5] == 0x04; });
        const auto echoAt = std::find_if(log.begin(), log.end(), [](const CLoggedFrame& f) { return f.bytes[5] == 0x31; });
        EXPECT_LT(stampAt, echoAt);
    }
}

TEST_F(ConsoleClock, DateTimeRequestIsAnsweredToEveryConsole)
{
    FromConsole(0, DateTimeRequestMessage());
    for (int device : {0, 1})
        EXPECT_EQ(Received(device, 0x00).size(), 1u) << device;
}

TEST_F(ConsoleClock, MalformedRequestsAreIgnored)
{
    // Each malformed message keeps a valid checksum except badChecksum, so only the intended fault
    // is present. The faults are one extra byte, device byte 0x10 instead of 0x7F, one flipped
    // bit, and a diagnostics message cut by one byte with its length byte set to 1.
    Bytes nineBytes = DateTimeRequestMessage();
    nineBytes.insert(nineBytes.begin() + 6, 0x00);
    Bytes otherDevice = DateTimeRequestMessage();
    otherDevice[2] = 0x10;
    Bytes badChecksum = DateTimeRequestMessage();
    badChecksum[6] ^= 0x01;
    Bytes shortDiagnostics = DiagnosticsMessage({0x01});
    shortDiagnostics.erase(shortDiagnostics.begin() + 7);
    shortDiagnostics[6] = 1;
    for (const Bytes& message :
         {WithChecksum(nineBytes), WithChecksum(otherDevice), badChecksum, WithChecksum(shortDiagnostics)})
        FromConsole(0, message);
    // None of the three answers (date-time, stamp, echo) may come back.
    for (const std::uint8_t command : {0x00, 0x04, 0x31})
        EXPECT_TRUE(Received(0, command).empty()) << int(command);
}

TEST_F(ConsoleClock, DiagnosticsLengthByteIsNotTrusted)
{
    // L claims 127 packed bytes in an 11-byte message: answered all the same,
    // and nothing is read past the message.
    Bytes diagnostics = DiagnosticsMessage({0x01});
    // Byte 6 is the length byte. The checksum is recomputed afterwards, so only the length is
    // false.
    diagnostics[6] = 0x7F;
    FromConsole(0, WithChecksum(diagnostics));
    EXPECT_EQ(Received(0, 0x04).size(), 1u);
    EXPECT_EQ(Received(0, 0x31).size(), 1u);
}

TEST(ConsoleClockAfterSearch, EmulatedConsoleAsksAfterTheLastSearch)
{
    // The console asks 2 s after each search request; the second search moves
    // the first pass's question, so it is asked once, after the search.
    CLinkHarness link;
    CEmulatedConsoleConfig config;
    config.clock.dateTimeRequestAfterSearchMicroseconds = 2'000'000;
    config.clock.diagnosticsAfterSearchMicroseconds = 2'500'000;
    link.AddConsole(config);
    link.Start();
    // No random source is given here, so the receiver's own default is used. Only frame counts are
    // checked.
    CDiagnosticsReceiver receiver(link.Queue().GetId(), &link.Registry(), At(kPiDay));
    link.RunSearch();
    EXPECT_TRUE(link.Console(0).FramesOf(0x01, 0x00).empty());
    // The date-time answer is expected within 600 ms after the search, and the diagnostics
    // exchange within 500 ms after that, matching the 0.5 s gap between the two configured delays.
    link.AdvanceMilliseconds(600);
    EXPECT_EQ(link.Console(0).FramesOf(0x01, 0x00).size(), 1u);
    EXPECT_TRUE(link.Console(0).FramesOf(0x01, 0x31).empty());
    link.AdvanceMilliseconds(500);
    EXPECT_EQ(link.Console(0).FramesOf(0x01, 0x04).size(), 1u);
    EXPECT_EQ(link.Console(0).FramesOf(0x01, 0x31).size(), 1u);
    // Five more seconds bring no second date-time frame, so the console asks only once per search.
    link.AdvanceMilliseconds(5000);
    EXPECT_EQ(link.Console(0).FramesOf(0x01, 0x00).size(), 1u);
    EXPECT_EQ(link.BadFrameCount(), 0);
}
