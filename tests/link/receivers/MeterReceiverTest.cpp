/*
 * Drives a meter receiver with frames from emulated consoles on a fake clock, then reads the
 * process-wide meter parameters by console slot and meter. The fixture registers the console
 * parameters and sets decay, averaging coefficient and hold. It then starts the link, runs the
 * search, builds the receiver and turns the meter stream on. FrameAfter advances the clock, sends
 * one frame and pumps the queue; Tick posts a tick at the clock's time. The first frame after a
 * start or a reset only fills the history, which is why most tests send one before checking
 * levels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/CEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMeterReceiver.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "tests/link/receivers/ParmChange.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/RecordingReceiver.h"

namespace {

// 33 ms between frames, so the 90 dB/s decay takes 2.97 dB off per frame.
constexpr std::uint64_t kFrameMs = 33;

double Parm(int id, int slot, int meter)
{
    return GetParmRegistry().GetParm(id)->GetDouble(CIndex(static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(meter)));
}
bool Overload(int slot, int meter)
{
    return GetParmRegistry().GetParm(kParmOverload)->GetBool(CIndex(static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(meter)));
}
void SetParm(int id, int slot, int meter, double value)
{
    GetParmRegistry().GetParm(id)->SetDouble(CIndex(static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(meter)), value);
}
int MeterPoint(int id, int slot)
{
    return GetParmRegistry().GetParm(id)->GetInt(CIndex(static_cast<std::uint16_t>(slot)));
}

// Frames from emulated consoles on the fake clock, into the process-wide
// parameters; the meter settings are their defaults (90 dB/s, 16, 3 s).
class MeterReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterConsoleParameters();
        SetSettings(90, 16, 3.0);
    }
    void TearDown() override
    {
        receiver.reset();
        // Set again at tear-down, since the parameters outlive each test.
        SetSettings(90, 16, 3.0);
        // Every test must leave the harness with no bad frames counted.
        EXPECT_EQ(link.BadFrameCount(), 0);
    }
    static void SetSettings(int decay, int coefficient, double hold)
    {
        GetParmRegistry().GetParm(kParmMeterDecayRate)->SetInt(CIndex(0), decay);
        GetParmRegistry().GetParm(kParmMeterAverageCoefficient)->SetInt(CIndex(0), coefficient);
        GetParmRegistry().GetParm(kParmPeakHoldTime)->SetDouble(CIndex(0), hold);
    }
    void Start(std::vector<CEmulatedConsoleConfig> consoles = {CEmulatedConsoleConfig::VR4400()})
    {
        for (auto& config : consoles)
            link.AddConsole(std::move(config));
        link.Start();
        link.RunSearch();
        ASSERT_EQ(link.Registry().GetMixerCount(), static_cast<int>(consoles.size()));
        // Built only after the search, with one mixer found per console.
        receiver = std::make_unique<CMeterReceiver>(link.Queue().GetId(), link.Registry());
        receiver->StartMeterStream();
        link.Pump();
    }
    CEmulatedConsoleStreams& Streams(int device = 0) { return link.Console(device).Streams(); }
    // One frame of the console's current levels, `ms` after the last.
    void FrameAfter(std::uint64_t ms, int device = 0)
    {
        link.Clock().AdvanceMilliseconds(ms);
        // Fails if the console sends nothing, as happens once its stream is off.
        ASSERT_TRUE(Streams(device).SendMeterFrame());
        link.Pump();
    }
    void FrameOfLevel(std::uint8_t level, std::uint64_t ms = kFrameMs, int device = 0)
    {
        Streams(device).SetAllLevels(level);
        FrameAfter(ms, device);
    }
    void Tick()
    {
        // The tick carries the clock's current time, which drives the silence reset.
        link.Queue().PostEvent(MakeEvent(kEventClassTick, 0, CEventParameter::Of(kEventParmTickTime, link.Clock().Now())));
        link.Pump();
    }

    CLinkHarness link;
    std::unique_ptr<CMeterReceiver> receiver;
};

} // namespace

TEST_F(MeterReceiverTest, DecaysFromFullScaleAt90DbPerSecondDownToMinus50)
{
    Start();
    FrameOfLevel(255); // only fills the history
    FrameOfLevel(255);
    // After two full-scale frames the regular meter reads 0 dB.
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 0), 0.0);
    for (int frame = 1; frame <= 20; ++frame) {
        FrameOfLevel(0);
        // Meter 7 falls 2.97 dB per frame and stops at -50: frame 16 gives -47.52, and frame 17
        // would give -50.49 but reads -50.
        EXPECT_NEAR(Parm(kParmRegularMeter, 0, 7), std::max(-50.0, -2.97 * frame), 1e-4) << frame;
    }
    // Meter 101 decays too, so this console's frames cover meters up to 101.
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 101), -50.0);
}

TEST_F(MeterReceiverTest, OverloadFromRawLevel254Not253)
{
    Start();
    FrameOfLevel(0);
    Streams().SetLevel(0, 253);
    Streams().SetLevel(1, 254);
    Streams().SetLevel(2, 255);
    // Meters 0 to 2 get 253, 254 and 255, while meter 3 keeps the 0 it had before.
    FrameAfter(kFrameMs);
    EXPECT_FALSE(Overload(0, 0));
    EXPECT_TRUE(Overload(0, 1));
    EXPECT_TRUE(Overload(0, 2));
    EXPECT_FALSE(Overload(0, 3));
    // 253 is not an overload but still sets the peak, at 20·log10(253/255), about -0.068 dB.
    EXPECT_NEAR(Parm(kParmPeakMeter, 0, 0), 20 * std::log10(253 / 255.0), 1e-4);
}

TEST_F(MeterReceiverTest, TimedHoldKeepsThePeakAndOverloadForThreeSeconds)
{
    Start();
    FrameOfLevel(0);
    FrameOfLevel(255);
    // Ninety silent frames, 33 to 2970 ms after the full-scale one, all within the 3 s hold.
    for (std::uint64_t age = kFrameMs; age <= 2970; age += kFrameMs) {
        FrameOfLevel(0);
        ASSERT_DOUBLE_EQ(Parm(kParmPeakMeter, 0, 4), 0.0) << age;
        ASSERT_TRUE(Overload(0, 4)) << age;
    }
    FrameOfLevel(0); // 3003 ms after the full-scale frame
    // At 3003 ms the full-scale frame has left the window, so the peak drops to -100 and the
    // overload clears.
    EXPECT_DOUBLE_EQ(Parm(kParmPeakMeter, 0, 4), -100.0);
    EXPECT_FALSE(Overload(0, 4));
}

TEST_F(MeterReceiverTest, TimedHoldFollowsTheLoudestFrameWithinTheWindow)
{
    Start();
    FrameOfLevel(0);
    FrameOfLevel(128);
    FrameOfLevel(200);
    // The regular level after the loudest frame (200) is what the peak holds once a quieter frame
    // follows.
    const double loud = Parm(kParmRegularMeter, 0, 9);
    FrameOfLevel(100);
    EXPECT_DOUBLE_EQ(Parm(kParmPeakMeter, 0, 9), loud);
    EXPECT_FALSE(Overload(0, 9));
}

// A clock below the hold time, or a hold that spans the 32-bit wrap of the
// millisecond stamps, keeps the peak as any other hold does.
TEST_F(MeterReceiverTest, TimedHoldSurvivesAnEarlyClockAndTheMillisecondWrap)
{
    Start();
    // 200 ms lies below the 3 s hold; the second start is 1000 ms before the millisecond counter
    // wraps at 2^32.
    for (const std::uint64_t startMs : {std::uint64_t{200}, (std::uint64_t{1} << 32) - 1000}) {
        SCOPED_TRACE(startMs);
        // Resets the meters so that each start point begins with a fresh history.
        receiver->ResetAllMeters();
        link.Clock().Set(startMs * 1000);
        FrameOfLevel(0);
        FrameOfLevel(255);
        for (int frame = 0; frame < 60; ++frame) { // two seconds, across the wrap
            FrameOfLevel(0);
            ASSERT_DOUBLE_EQ(Parm(kParmPeakMeter, 0, 0), 0.0) << frame;
            ASSERT_TRUE(Overload(0, 0)) << frame;
        }
    }
}

TEST_F(MeterReceiverTest, InfiniteHoldKeepsPeakAndOverloadUntilCleared)
{
    // A hold of 4.3 s, which this test treats as infinite: 200 frames, 6.6 s later, the peak is
    // still held.
    SetSettings(90, 16, 4.3);
    Start();
    FrameOfLevel(0);
    FrameOfLevel(255);
    for (int frame = 0; frame < 200; ++frame)
        FrameOfLevel(0);
    EXPECT_DOUBLE_EQ(Parm(kParmPeakMeter, 0, 3), 0.0);
    EXPECT_TRUE(Overload(0, 3));
    // Clearing drops the held peak and overload; the next frame sets the peak to its own regular
    // level.
    receiver->ClearPeaksAndHistory(false);
    EXPECT_DOUBLE_EQ(Parm(kParmPeakMeter, 0, 3), -100.0);
    EXPECT_FALSE(Overload(0, 3));
    FrameOfLevel(128);
    EXPECT_NEAR(Parm(kParmPeakMeter, 0, 3), Parm(kParmRegularMeter, 0, 3), 1e-9);
    EXPECT_FALSE(Overload(0, 3));
}

TEST_F(MeterReceiverTest, SmallFrameLeavesMeters74To101)
{
    // The default console sends small frames.
    Start({CEmulatedConsoleConfig()});
    FrameOfLevel(0);
    for (int meter = 70; meter < 102; ++meter)
        for (const int id : {kParmRegularMeter, kParmPeakMeter, kParmAverageMeter})
            SetParm(id, 0, meter, -33.0);
    FrameOfLevel(200);
    FrameOfLevel(200);
    // Meter 73 is the last one a small frame carries, so it moves.
    EXPECT_GT(Parm(kParmRegularMeter, 0, 73), -33.0);
    EXPECT_GT(Parm(kParmPeakMeter, 0, 73), -33.0);
    // Meters 74 to 101 keep the -33 set in all three parameters.
    for (int meter = 74; meter < 102; ++meter)
        for (const int id : {kParmRegularMeter, kParmPeakMeter, kParmAverageMeter})
            ASSERT_DOUBLE_EQ(Parm(id, 0, meter), -33.0) << id << " " << meter;
}

TEST_F(MeterReceiverTest, LargeFrameOfTheTestOnASmallConsoleFillsEveryMeter)
{
    Start({CEmulatedConsoleConfig()});
    // Forcing large frames on the default console reaches meter 101 as well.
    Streams().SetMetersPerFrame(CEmulatedConsoleStreams::kLargeFrameMeters);
    FrameOfLevel(0);
    FrameOfLevel(255);
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 101), 0.0);
}

TEST_F(MeterReceiverTest, AverageFollowsTheLevelThroughTheCoefficient)
{
    Start();
    FrameOfLevel(0);
    FrameOfLevel(255);
    // 33 ms frames: divisor 16 x (1000 / 33) / 30.
    const double divisor = 16 * (1000.0 / 33) / 30;
    // The divisor is 16 × 30.30 / 30 ≈ 16.16, so one full-scale frame after silence lifts the
    // average to about -24.2 dB.
    EXPECT_NEAR(Parm(kParmAverageMeter, 0, 0), 20 * std::log10(1 / divisor), 1e-3);
    for (int frame = 0; frame < 300; ++frame)
        FrameOfLevel(255);
    // 300 more full-scale frames bring it to exactly 0 dB.
    EXPECT_DOUBLE_EQ(Parm(kParmAverageMeter, 0, 0), 0.0);
}

TEST_F(MeterReceiverTest, MeterPointsArePublishedOnceInOrderAndOutOfRangeIgnored)
{
    Start();
    RecordingReceiver changes;
    ASSERT_EQ(changes.RegisterWith(link.Queue().GetId(), kEventClassParmChanged), 0);
    // Points 3, 1 and 2. The second frame carries the same points and publishes nothing, so three
    // changes in all.
    Streams().SetMeterPoints(3, 1, 2);
    FrameOfLevel(10);
    FrameOfLevel(10);
    ASSERT_EQ(changes.Count(), 3u);
    // Published in the order full channels, simple channels, master, each at slot 0.
    const int expected[][2] = {{kParmMeterPointFullChannels, 3}, {kParmMeterPointSimpleChannels, 1}, {kParmMeterPointMaster, 2}};
    for (int i = 0; i < 3; ++i) {
        const SParmChange change = ReadParmChange(*changes.Events()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(change.id, expected[i][0]);
        EXPECT_EQ(change.index, CIndex(0));
        EXPECT_EQ(change.value.GetInt(), expected[i][1]);
        EXPECT_EQ(MeterPoint(change.id, 0), expected[i][1]);
    }
    // Each triple has one point out of range (full 5, simple 2, master 3). The in-range zeros are
    // not published either, so a frame with any point out of range changes none of them.
    const std::uint8_t outOfRange[][3] = {{5, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    for (const auto& points : outOfRange) {
        Streams().SetMeterPoints(points[0], points[1], points[2]);
        FrameOfLevel(10);
    }
    EXPECT_EQ(changes.Count(), 3u);
    EXPECT_EQ(MeterPoint(kParmMeterPointFullChannels, 0), 3);
    EXPECT_EQ(MeterPoint(kParmMeterPointSimpleChannels, 0), 1);
    EXPECT_EQ(MeterPoint(kParmMeterPointMaster, 0), 2);
    changes.UnregisterAll();
    // Back to 0, since these parameters are process-wide.
    for (const int id : {kParmMeterPointFullChannels, kParmMeterPointSimpleChannels, kParmMeterPointMaster})
        GetParmRegistry().GetParm(id)->SetInt(CIndex(0), 0);
}

TEST_F(MeterReceiverTest, StreamOnAndOffAndMeterPointsByteForByteOnEveryConsole)
{
    Start({CEmulatedConsoleConfig::VR4400(), CEmulatedConsoleConfig()});
    // The stream-on and stream-off messages, expected on every console.
    const Bytes on{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x01, 0x09, 0xF7};
    const Bytes off{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x00, 0x08, 0xF7};
    for (int device = 0; device < 2; ++device) {
        EXPECT_EQ(link.SentOn(device).back(), on);
        EXPECT_TRUE(link.Console(device).MeterStreamOn());
    }

    // The slot's current points with the one of the kind replaced.
    auto& full = *GetParmRegistry().GetParm(kParmMeterPointFullChannels);
    auto& simple = *GetParmRegistry().GetParm(kParmMeterPointSimpleChannels);
    auto& master = *GetParmRegistry().GetParm(kParmMeterPointMaster);
    // Slot 1's current points: full 1, simple 1, master 2.
    full.SetInt(CIndex(1), 1);
    simple.SetInt(CIndex(1), 1);
    master.SetInt(CIndex(1), 2);
    struct CPointCase
    {
        int kind;
        int value;
        Bytes expected;
    };
    const CPointCase cases[] = {
        {CMeterReceiver::kMeterPointFull, 4, {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x18, 0x04, 0x01, 0x02, 0x0E, 0xF7}},
        {CMeterReceiver::kMeterPointSimple, 0, {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x18, 0x01, 0x00, 0x02, 0x0A, 0xF7}},
        {CMeterReceiver::kMeterPointMaster, 0, {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x18, 0x01, 0x01, 0x00, 0x09, 0xF7}},
    };
    for (const CPointCase& c : cases) {
        receiver->SendMeterPoint(1, c.kind, c.value);
        link.Pump();
        EXPECT_EQ(link.SentOn(1).back(), c.expected) << c.kind;
    }
    EXPECT_EQ(link.Console(1).Streams().MeterPoints()[2], 0);
    EXPECT_EQ(master.GetInt(CIndex(1)), 2) << "only the console's next frame changes it";
    const std::size_t sent = link.SentOn(1).size();
    // Slot 2, kind 3 and value 0x80 are each refused, so nothing more is sent.
    receiver->SendMeterPoint(2, 0, 1);
    receiver->SendMeterPoint(1, 3, 1);
    receiver->SendMeterPoint(1, 0, 0x80);
    EXPECT_EQ(link.SentOn(1).size(), sent);
    full.SetInt(CIndex(1), 0);
    simple.SetInt(CIndex(1), 0);
    master.SetInt(CIndex(1), 0);

    receiver->StopMeterStream();
    link.Pump();
    for (int device = 0; device < 2; ++device) {
        EXPECT_EQ(link.SentOn(device).back(), off);
        EXPECT_FALSE(link.Console(device).MeterStreamOn());
    }
    // With the stream off, the console sends no frame.
    EXPECT_FALSE(Streams(0).SendMeterFrame());
}

TEST_F(MeterReceiverTest, FramesOfEachConsoleGoToItsOwnSlot)
{
    Start({CEmulatedConsoleConfig::VR4400(), CEmulatedConsoleConfig::VR4400("Studio C")});
    // One slot per console found.
    EXPECT_EQ(receiver->GetSlotCount(), 2);
    for (const std::uint8_t level : {0, 255}) {
        // Device 1 gets the level and device 0 gets silence 0 ms later; the second pass makes
        // device 1 full scale.
        FrameOfLevel(level, kFrameMs, 1);
        FrameOfLevel(0, 0, 0);
    }
    // Slot 1 reads 0 dB while slot 0 stays at the -50 floor, so frames never cross slots.
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 1, 50), 0.0);
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 50), -50.0);
}

TEST_F(MeterReceiverTest, FiveHundredAndOneMillisecondsWithoutFramesResetEverySlotOnce)
{
    Start({CEmulatedConsoleConfig::VR4400(), CEmulatedConsoleConfig::VR4400("Studio C")});
    for (int frame = 0; frame < 3; ++frame) {
        FrameOfLevel(200, kFrameMs, 0);
        FrameOfLevel(200, 0, 1);
    }
    // 500 ms after the last frame is not yet silence, so the levels stand.
    link.Clock().AdvanceMilliseconds(500);
    Tick();
    EXPECT_GT(Parm(kParmRegularMeter, 1, 20), -50.0);
    // At 501 ms every meter of every slot is reset to -100.
    link.Clock().AdvanceMilliseconds(1);
    Tick();
    for (int slot = 0; slot < 2; ++slot)
        for (const int id : {kParmRegularMeter, kParmPeakMeter, kParmAverageMeter})
            EXPECT_DOUBLE_EQ(Parm(id, slot, 20), -100.0) << slot << " " << id;
    // A marker value that a second reset would overwrite.
    SetParm(kParmRegularMeter, 0, 20, -7.0);
    link.Clock().AdvanceMilliseconds(1000);
    Tick();
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 20), -7.0) << "the reset happens once";

    // The next frame only fills the history again; the one after shows levels.
    FrameOfLevel(255);
    // The first frame after the reset only fills the history, so the marker stays.
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 20), -7.0);
    FrameOfLevel(255);
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 20), 0.0);
}

TEST_F(MeterReceiverTest, FramesWithAWrongChecksumLengthOrDeviceAreIgnored)
{
    Start();
    FrameOfLevel(0);
    FrameOfLevel(0);
    Streams().SetAllLevels(255);
    const Bytes good = Streams().MeterFrame();
    const auto resealed = [](Bytes frame) {
        StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
        return frame;
    };
    // Flips the low bit of the second-to-last byte.
    Bytes badChecksum = good;
    badChecksum[badChecksum.size() - 2] ^= 0x01;
    // The variants below are resealed by StoreFrameChecksum, so only the extra byte, the missing
    // byte, byte 2 or byte 5 is wrong.
    Bytes longer = good;
    longer.insert(longer.end() - 2, 0x00);
    Bytes shorter = good;
    shorter.erase(shorter.end() - 3);
    Bytes otherDevice = good;
    otherDevice[2] = 0x11;
    Bytes smallCommand = good;
    smallCommand[5] = 0x10;
    const Bytes cases[] = {badChecksum, resealed(longer), resealed(shorter), resealed(otherDevice),
                           resealed(smallCommand)};
    for (const Bytes& frame : cases) {
        link.Clock().AdvanceMilliseconds(kFrameMs);
        link.Console(0).SendUnsolicited(frame);
        link.Pump();
    }
    // All five are ignored: the meter stays at the -50 floor left by the silent frames instead of
    // showing 255.
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 0), -50.0);
    link.Clock().AdvanceMilliseconds(kFrameMs);
    link.Console(0).SendUnsolicited(good);
    link.Pump();
    EXPECT_DOUBLE_EQ(Parm(kParmRegularMeter, 0, 0), 0.0) << "the good frame itself is taken";
}

// After a gap the interval is long: the average must not step past the level
// it follows, with or without the silence reset in between.
TEST_F(MeterReceiverTest, AfterAGapTheAverageStaysAtOrBelowItsSteadyValue)
{
    Start();
    // 20·log10(128/255) ≈ -5.99 dB, the value the average settles to.
    const double steady = 20 * std::log10(128 / 255.0);
    // Runs once with a 1500 ms gap and no ticks, and once with 15 ticks 100 ms apart, so that the
    // silence reset fires during the gap.
    for (const bool ticks : {false, true}) {
        SCOPED_TRACE(ticks);
        for (int frame = 0; frame < 100; ++frame)
            FrameOfLevel(0);
        if (ticks) {
            for (int step = 0; step < 15; ++step) {
                link.Clock().AdvanceMilliseconds(100);
                Tick();
            }
        } else {
            link.Clock().AdvanceMilliseconds(1500);
        }
        // A frame with no added time, then 300 more at 33 ms; the long interval must never lift
        // the average above its steady value.
        FrameOfLevel(128, 0);
        for (int frame = 0; frame < 300; ++frame) {
            FrameOfLevel(128);
            ASSERT_LE(Parm(kParmAverageMeter, 0, 0), steady + 1e-5) << frame;
        }
        EXPECT_NEAR(Parm(kParmAverageMeter, 0, 0), steady, 1e-5);
    }
}

// Frames that a backlog delivers within one millisecond count as 1 ms apart.
TEST_F(MeterReceiverTest, FramesStampedInTheSameMillisecondStayFinite)
{
    Start();
    FrameOfLevel(0);
    FrameOfLevel(255);
    // A 0 ms gap counts as 1 ms: 90 dB/s × 1 ms = 0.09 dB, so the level is -0.09.
    FrameOfLevel(0, 0);
    const double level = Parm(kParmRegularMeter, 0, 0);
    EXPECT_TRUE(std::isfinite(level));
    EXPECT_NEAR(level, -0.09, 1e-4);
    EXPECT_TRUE(std::isfinite(Parm(kParmAverageMeter, 0, 0)));
}

TEST(MeterReceiverLevels, LevelToDb)
{
    EXPECT_DOUBLE_EQ(CMeterReceiver::LevelToDb(0.0), -100.0);
    // 0.003 still gives the -100 floor, while 0.0031 converts to about -50.2 dB.
    EXPECT_DOUBLE_EQ(CMeterReceiver::LevelToDb(0.003), -100.0);
    EXPECT_NEAR(CMeterReceiver::LevelToDb(0.0031), 20 * std::log10(0.0031), 1e-12);
    EXPECT_DOUBLE_EQ(CMeterReceiver::LevelToDb(1.0), 0.0);
}
