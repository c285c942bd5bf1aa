#include "tests/link/firmware/FirmwareHarness.h"

namespace {

using EKind = CFirmwareFault::EKind;

constexpr int kReplyKey(std::uint8_t command) { return kFirmwareReplyKey + command; }

// The error report the host sends with the code's text.
Bytes ErrorReport(int code)
{
    const std::string text = FirmwareErrorText(code);
    Bytes report(text.size() + 9, 0x00);
    const std::uint8_t head[] = {0xF0, 0x4E, 0x7F, 0x20, 0x0A, static_cast<std::uint8_t>(code),
                                 static_cast<std::uint8_t>(text.size() + 1)};
    std::copy(std::begin(head), std::end(head), report.begin());
    std::copy(text.begin(), text.end(), report.begin() + 7);
    report.back() = 0xF7;
    return report;
}

struct StepCase
{
    const char* name;
    EFirmwareStep step;
    std::uint8_t replyCommand; // what the console answers at that step
    int state;                 // the host's state while it waits there
    std::uint64_t deadlineMilliseconds; // the step's wait for the answer
};

const StepCase kSteps[] = {
    {"version", EFirmwareStep::kVersion, FirmwareCommand::kVersionReply, FirmwareState::kVersionAsked,
     CFirmwareReceiver::kVersionDeadlineMilliseconds},
    {"start", EFirmwareStep::kStart, FirmwareCommand::kReady, FirmwareState::kWaitingReady,
     CFirmwareReceiver::kStartDeadlineMilliseconds},
    {"packet", EFirmwareStep::kPacket, FirmwareCommand::kAcknowledged, FirmwareState::kDownloading,
     CFirmwareReceiver::kPacketDeadlineMilliseconds},
    {"burn", EFirmwareStep::kBurn, FirmwareCommand::kBurnProgress, FirmwareState::kBurning,
     CFirmwareReceiver::kBurnDeadlineMilliseconds},
};
// What a run may take beyond its waits.
constexpr std::uint64_t kSlackMilliseconds = 1'000;

bool ReportsToConsole(int state) { return state >= FirmwareState::kWaitingReady && state <= FirmwareState::kBurning; }

class FirmwareFaults : public FirmwareHarness
{
protected:
    // A started update of a 1,000-byte image (5 packets).
    void Begin(CEmulatedConsoleConfig config = {}) { ASSERT_TRUE(StartWith(std::move(config))); }

    void ExpectReport(int code)
    {
        EXPECT_EQ(SentOf(FirmwareCommand::kError), std::vector<Bytes>{ErrorReport(code)});
    }
    void ExpectNoReport() { EXPECT_TRUE(SentOf(FirmwareCommand::kError).empty()); }
    void ExpectCleanFrames() { EXPECT_EQ(m_harness.BadFrameCount(), 0); }
};

} // namespace

// Silence at a step: one ping, one restart from the version request, then
// "Protocol timed out." in the state of that step, told to the console only
// from FirmwareState::kWaitingReady to kBurning.
TEST_F(FirmwareFaults, SilenceAtEachStepPingsRestartsThenTimesOut)
{
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.name);
        CFirmwareRun run;
        ASSERT_TRUE(run.StartWith({}, {{CFaultRule::EKind::kDrop, kReplyKey(c.replyCommand), 0}}));
        const std::uint64_t spent = run.RunToEnd();
        // Two waits at the step, the ping's, and what the restart took.
        EXPECT_GE(spent, 2 * c.deadlineMilliseconds + CFirmwareReceiver::kPingDeadlineMilliseconds);
        EXPECT_LE(spent,
                  2 * c.deadlineMilliseconds + CFirmwareReceiver::kPingDeadlineMilliseconds + kSlackMilliseconds);
        run.ExpectFailed("Protocol timed out.");
        EXPECT_EQ(run.PingsSent(), 1);
        EXPECT_EQ(run.SentOf(FirmwareCommand::kVersionRequest).size(), 2u);
        const std::vector<Bytes> reports = run.SentOf(FirmwareCommand::kError);
        if (ReportsToConsole(c.state))
            EXPECT_EQ(reports, std::vector<Bytes>{ErrorReport(FirmwareError::kTimedOut)});
        else
            EXPECT_TRUE(reports.empty());
        // The ping comes after the step's message, the restart after the ping.
        const std::vector<Bytes> sent = run.Sent();
        const auto ping = std::find(sent.begin(), sent.end(), Bytes{kFE});
        ASSERT_NE(ping, sent.end());
        ASSERT_NE(ping + 1, sent.end());
        EXPECT_EQ((*(ping + 1))[4], FirmwareCommand::kVersionRequest);
        EXPECT_EQ(run.m_harness.BadFrameCount(), 0);
    }
}

// A console that stays silent until it hears the ping carries on: no restart.
TEST_F(FirmwareFaults, PingWakesASilentConsole)
{
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.name);
        CFirmwareRun run;
        CEmulatedConsoleConfig config;
        config.firmware.faults = {{EKind::kSilentUntilPing, c.step, c.step == EFirmwareStep::kPacket ? 3 : 1}};
        ASSERT_TRUE(run.StartWith(config));
        run.RunToEnd();
        EXPECT_EQ(run.State(), FirmwareState::kSucceeded);
        EXPECT_EQ(run.PingsSent(), 1);
        EXPECT_EQ(run.Side().PingCount(), 1);
        EXPECT_EQ(run.SentOf(FirmwareCommand::kVersionRequest).size(), 1u);
        EXPECT_EQ(run.Side().Flash(), ExpectedSpan(run.m_fixture.Data(), false));
    }
}

// A restart after a time-out in the download or the burn sends the image
// again from packet 0, so the console's CRC matches.
TEST_F(FirmwareFaults, RestartSendsTheImageAgainFromTheFirstPacket)
{
    struct Case
    {
        const char* name;
        std::vector<CFaultRule> rules;
        std::vector<CFirmwareFault> faults;
    };
    const Case cases[] = {
        {"third ack lost", {{CFaultRule::EKind::kDrop, kReplyKey(FirmwareCommand::kAcknowledged), 3}}, {}},
        {"first burn silent", {}, {{EKind::kRepeatBurn, EFirmwareStep::kBurn, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFirmwareRun run;
        CEmulatedConsoleConfig config;
        config.firmware.faults = c.faults;
        ASSERT_TRUE(run.StartWith(config, c.rules));
        run.RunToEnd();
        EXPECT_EQ(run.State(), FirmwareState::kSucceeded);
        EXPECT_EQ(run.SentOf(FirmwareCommand::kStart).size(), 2u);
        const std::vector<Bytes> packets = run.SentOf(FirmwareCommand::kDataPacket);
        EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const Bytes& p) { return p[5] == 0; }), 2);
        EXPECT_EQ(run.Side().Flash(), ExpectedSpan(run.m_fixture.Data(), false));
        EXPECT_EQ(run.m_harness.BadFrameCount(), 0);
    }
}

// An acknowledgement the console repeats names a packet already taken (or
// comes during the burn): it is matched by its packet number and ignored, so
// every packet goes once and the burn follows the last acknowledgement.
TEST_F(FirmwareFaults, RepeatedAcknowledgementIsMatchedByItsPacketNumber)
{
    for (int nth = 1; nth <= 5; ++nth) {
        SCOPED_TRACE("acknowledgement " + std::to_string(nth) + " repeated");
        CFirmwareRun run;
        ASSERT_TRUE(run.StartWith({}, {{CFaultRule::EKind::kRepeat, kReplyKey(FirmwareCommand::kAcknowledged), nth}}));
        run.RunToEnd();
        EXPECT_EQ(run.State(), FirmwareState::kSucceeded);
        EXPECT_EQ(run.m_progress.Label(), "Firmware update successful.");
        const std::vector<Bytes> packets = run.SentOf(FirmwareCommand::kDataPacket);
        ASSERT_EQ(packets.size(), 5u);
        for (std::size_t i = 0; i < packets.size(); ++i)
            EXPECT_EQ(packets[i][5], i);
        EXPECT_EQ(run.SentOf(FirmwareCommand::kBurn).size(), 1u);
        EXPECT_TRUE(run.SentOf(FirmwareCommand::kError).empty());
        EXPECT_EQ(run.Side().ErrorReportCount(), 0);
        EXPECT_EQ(run.Side().FinishCount(), 1);
        EXPECT_EQ(run.Side().Flash(), ExpectedSpan(run.m_fixture.Data(), false));
        EXPECT_EQ(run.m_harness.BadFrameCount(), 0);
    }
}

// A reply of the right command with a wrong length is "Malformed message.".
TEST_F(FirmwareFaults, WrongLengthsAreMalformed)
{
    struct Case
    {
        std::uint8_t command;
        int keepBytes;
        int state;
    };
    for (const Case c : {Case{FirmwareCommand::kVersionReply, 25, FirmwareState::kVersionAsked},
                         Case{FirmwareCommand::kReady, 12, FirmwareState::kWaitingReady},
                         Case{FirmwareCommand::kAcknowledged, 5, FirmwareState::kDownloading},
                         Case{FirmwareCommand::kBurnProgress, 5, FirmwareState::kBurning}}) {
        SCOPED_TRACE(int(c.command));
        CFaultRule truncate{CFaultRule::EKind::kTruncate, kReplyKey(c.command), 1};
        truncate.keepBytes = c.keepBytes;
        CFirmwareRun run;
        ASSERT_TRUE(run.StartWith({}, {truncate}));
        run.RunToEnd();
        run.ExpectFailed("Malformed message.");
        const std::vector<Bytes> reports = run.SentOf(FirmwareCommand::kError);
        if (ReportsToConsole(c.state))
            EXPECT_EQ(reports, std::vector<Bytes>{ErrorReport(FirmwareError::kMalformed)});
        else
            EXPECT_TRUE(reports.empty());
    }
}

TEST_F(FirmwareFaults, ConsoleOfAnotherModelInItsBootLoader)
{
    Start();
    Load(MainOnlyFixture(1000));
    // The boot loader answers for a VR-4400 (model id ending 00 07); the image is for 00 06.
    Console().Config().modelId = kModelIdVR4400;
    ASSERT_TRUE(StartUpdate());
    RunToEnd();
    ExpectFailed("OFI file intended for different target.");
    ExpectNoReport();
    EXPECT_TRUE(SentOf(FirmwareCommand::kStart).empty());
    ExpectCleanFrames();
}

TEST_F(FirmwareFaults, ReadyReplyTooSmallOrOutOfRange)
{
    struct Case
    {
        std::uint32_t capacity;
        std::uint32_t blockSize;
        int code;
    };
    for (const Case c : {Case{999, 269, FirmwareError::kImageTooBig}, Case{1 << 20, 13, FirmwareError::kMalformed},
                         Case{1 << 20, 14, FirmwareError::kMalformed}, Case{1 << 20, 65'537, FirmwareError::kMalformed},
                         Case{1 << 20, 0xFFFFFFFF, FirmwareError::kMalformed}}) {
        SCOPED_TRACE(c.blockSize);
        CFirmwareRun run;
        CEmulatedConsoleConfig config;
        config.firmware.capacity = c.capacity;
        config.firmware.blockSize = c.blockSize;
        ASSERT_TRUE(run.StartWith(config));
        run.RunToEnd();
        run.ExpectFailed(FirmwareErrorText(c.code));
        EXPECT_EQ(run.SentOf(FirmwareCommand::kError), std::vector<Bytes>{ErrorReport(c.code)});
        EXPECT_TRUE(run.SentOf(FirmwareCommand::kDataPacket).empty());
    }
}

// The console's own error codes show their texts and are not reported back.
TEST_F(FirmwareFaults, ConsoleErrorCodes)
{
    struct Case
    {
        EFirmwareStep step;
        int code;
        const char* text;
    };
    for (const Case c : {Case{EFirmwareStep::kVersion, 6, "An error has occurred."},
                         Case{EFirmwareStep::kStart, 4, "Firmware image is too big."},
                         Case{EFirmwareStep::kPacket, 1, "Bad data transfer."},
                         Case{EFirmwareStep::kBurn, 2, "Flash programming failed."},
                         Case{EFirmwareStep::kBurn, 10, "Undefined error code!"}}) {
        SCOPED_TRACE(c.text);
        CFirmwareRun run;
        CEmulatedConsoleConfig config;
        CFirmwareFault fault{EKind::kError, c.step, c.step == EFirmwareStep::kPacket ? 2 : 1};
        fault.code = c.code;
        config.firmware.faults = {fault};
        ASSERT_TRUE(run.StartWith(config));
        run.RunToEnd();
        run.ExpectFailed(c.text);
        EXPECT_TRUE(run.SentOf(FirmwareCommand::kError).empty());
        EXPECT_EQ(run.m_harness.BadFrameCount(), 0);
    }
}

// Cancel in each state: FirmwareState::kVersionAsked to kDownloading end in
// "Firmware update cancelled." (told to the console from kWaitingReady);
// during the burn nothing happens, and the cancel closes the display once
// the update has ended.
TEST_F(FirmwareFaults, CancelInEachState)
{
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.name);
        CFirmwareRun run;
        CEmulatedConsoleConfig config;
        config.firmware.faults = {{EKind::kSilentUntilPing, c.step, c.step == EFirmwareStep::kPacket ? 2 : 1}};
        ASSERT_TRUE(run.StartWith(config));
        ASSERT_EQ(run.State(), c.state);
        run.m_progress.SetCancelled(true);
        run.m_harness.AdvanceMilliseconds(100);
        if (c.state == FirmwareState::kBurning) {
            EXPECT_EQ(run.State(), FirmwareState::kBurning);
            EXPECT_TRUE(run.m_updater->IsBusy());
            run.RunToEnd();
            run.m_harness.AdvanceMilliseconds(100);
            EXPECT_EQ(run.State(), FirmwareState::kClosed);
            EXPECT_EQ(run.SentOf(FirmwareCommand::kFinish).size(), 1u) << "the burn went on to its end";
            EXPECT_FALSE(run.m_progress.IsVisible());
            continue;
        }
        run.ExpectFailed("Firmware update cancelled.");
        const std::vector<Bytes> reports = run.SentOf(FirmwareCommand::kError);
        if (ReportsToConsole(c.state))
            EXPECT_EQ(reports, std::vector<Bytes>{ErrorReport(FirmwareError::kCancelled)});
        else
            EXPECT_TRUE(reports.empty());
        // The cancel is handled once: the failure stays shown.
        run.m_harness.AdvanceMilliseconds(100);
        EXPECT_EQ(run.State(), FirmwareState::kFailed);
    }
}

TEST_F(FirmwareFaults, CancelAfterTheEndClosesTheDisplay)
{
    Begin();
    RunToEnd();
    ASSERT_EQ(State(), FirmwareState::kSucceeded);
    m_progress.SetCancelled(true);
    m_harness.AdvanceMilliseconds(100);
    EXPECT_EQ(State(), FirmwareState::kClosed);
    EXPECT_FALSE(m_progress.IsVisible());
    EXPECT_FALSE(m_updater->IsBusy());
}

// Five requests to send again are served; the sixth gives up.
TEST_F(FirmwareFaults, CapsOnSendAgainAndStartAgain)
{
    struct Case
    {
        EKind kind;
        EFirmwareStep step;
        int count;
        const char* failure; // null: the update succeeds
    };
    for (const Case c : {Case{EKind::kSendAgain, EFirmwareStep::kPacket, 5, nullptr},
                         Case{EKind::kSendAgain, EFirmwareStep::kPacket, 6, "Unable to resend data packet."},
                         Case{EKind::kStartAgain, EFirmwareStep::kStart, 5, nullptr},
                         Case{EKind::kStartAgain, EFirmwareStep::kStart, 6, "Protocol timed out."},
                         Case{EKind::kSendAgainOther, EFirmwareStep::kPacket, 1, "Unable to resend data packet."}}) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + " x" + std::to_string(c.count));
        CFirmwareRun run;
        CEmulatedConsoleConfig config;
        config.firmware.faults = {{c.kind, c.step, c.step == EFirmwareStep::kPacket ? 3 : 1, c.count}};
        ASSERT_TRUE(run.StartWith(config));
        run.RunToEnd();
        if (!c.failure) {
            EXPECT_EQ(run.State(), FirmwareState::kSucceeded);
            EXPECT_EQ(run.Side().Flash(), ExpectedSpan(run.m_fixture.Data(), false));
        } else {
            run.ExpectFailed(c.failure);
            EXPECT_EQ(run.SentOf(FirmwareCommand::kError).size(), 1u);
        }
        EXPECT_EQ(run.m_harness.BadFrameCount(), 0);
    }
}

// Replies from another console, even well-formed ones of the transfer, are
// not the target's.
TEST_F(FirmwareFaults, AnotherConsolesRepliesAreIgnored)
{
    CEmulatedConsoleConfig config;
    config.firmware.faults = {{EKind::kSilentUntilPing, EFirmwareStep::kStart, 1}};
    Start(config, true);
    Load(MainOnlyFixture(1000));
    ASSERT_TRUE(StartUpdate());
    ASSERT_EQ(State(), FirmwareState::kWaitingReady);
    CEmulatedConsole& other = m_harness.Console(m_other);
    for (const Bytes& reply : {CEmulatedFirmwareSide::ErrorReply(2), CEmulatedFirmwareSide::ReadyReply(10, 269),
                               CEmulatedFirmwareSide::BurnProgressReply(100)})
        other.SendUnsolicited(reply);
    m_harness.Pump();
    EXPECT_EQ(State(), FirmwareState::kWaitingReady);
    RunToEnd();
    EXPECT_EQ(State(), FirmwareState::kSucceeded);
    ExpectCleanFrames();
}

TEST_F(FirmwareFaults, UnexpectedReplyInAState)
{
    CEmulatedConsoleConfig config;
    config.firmware.faults = {{EKind::kSilentUntilPing, EFirmwareStep::kPacket, 2}};
    Begin(config);
    ASSERT_EQ(State(), FirmwareState::kDownloading);
    Console().SendUnsolicited(CEmulatedFirmwareSide::BurnProgressReply(50));
    m_harness.Pump();
    ExpectFailed("Unexpected message received.");
    ExpectReport(FirmwareError::kUnexpectedMessage);
}

// A console that vanishes mid-download or mid-burn: ping, restart, time-out.
TEST_F(FirmwareFaults, ConsoleVanishes)
{
    for (const std::uint8_t command : {FirmwareCommand::kAcknowledged, FirmwareCommand::kBurnProgress}) {
        SCOPED_TRACE(int(command));
        CFirmwareRun run;
        ASSERT_TRUE(run.StartWith({}, {{CFaultRule::EKind::kVanish, kReplyKey(command), 2}}));
        const std::uint64_t spent = run.RunToEnd();
        EXPECT_LE(spent, CFirmwareReceiver::kPacketDeadlineMilliseconds + CFirmwareReceiver::kPingDeadlineMilliseconds
                             + CFirmwareReceiver::kVersionDeadlineMilliseconds + kSlackMilliseconds);
        run.ExpectFailed("Protocol timed out.");
        EXPECT_TRUE(run.Console().HasVanished());
        EXPECT_EQ(run.m_harness.BadFrameCount(), 0);
    }
}

// A burn percentage repeated every 9 s re-arms nothing: the update ends 20 s
// after the last rise, not 20 s after the last report.
TEST_F(FirmwareFaults, RepeatedBurnPercentageCannotHoldTheUpdate)
{
    CEmulatedConsoleConfig config;
    CFirmwareFault repeat{EKind::kRepeatBurn, EFirmwareStep::kBurn, 0, 3, 40};
    repeat.intervalMicroseconds = 9'000'000;
    config.firmware.faults = {repeat};
    Begin(config);
    const std::uint64_t spent = RunToEnd(600'000);
    ExpectFailed("Protocol timed out.");
    EXPECT_LE(spent, 2 * CFirmwareReceiver::kBurnDeadlineMilliseconds + CFirmwareReceiver::kPingDeadlineMilliseconds
                         + kSlackMilliseconds);
    ExpectReport(FirmwareError::kTimedOut);
    EXPECT_FLOAT_EQ(Percentages().back(), 70.0f);
    ExpectCleanFrames();
}
