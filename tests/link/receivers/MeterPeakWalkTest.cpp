#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "core/CEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMeterReceiver.h"
#include "link/CMidiMessageRecord.h"
#include "link/CMixerRegistry.h"
#include "tests/support/LinkHarness.h"

namespace {

constexpr int kFrames = CMeterReceiver::kHistoryFrames;
constexpr int kMeters = CMeterReceiver::kLargeFrameMeters;
constexpr std::uint8_t kFirstOverloadByte = 254;

CRefHandle<CEvent> FrameEvent(const Bytes& frame)
{
    const CMidiMessageRecord record = CMidiMessageRecord::ForValue(0, 0, static_cast<std::int32_t>(frame.size()));
    return MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, int{kMidiSystemExclusive}),
                     CEventParameter::Of(kEventParmMidiRecord, record),
                     CEventParameter(kEventParmMidiBytes, static_cast<int>(frame.size()), frame.data()));
}

CIndex Meter(int meter)
{
    return CIndex(0, static_cast<std::uint16_t>(meter));
}

// The console's history as the tests see it: the level bytes sent, the regular
// levels read back after each frame and the frame times, in a ring that is
// written and cleared as the receiver's is. A small frame leaves the meters
// after its last where they were, in the ring too.
struct CReferenceHistory
{
    std::array<std::uint32_t, kFrames> times{};
    std::array<std::array<std::uint8_t, kMeters>, kFrames> levels{};
    std::array<std::array<double, kMeters>, kFrames> regular{};
    int position = 0;
    bool first = true;

    CReferenceHistory()
    {
        for (auto& row : regular)
            row.fill(-100.0);
    }
    static int Previous(int frame) { return (frame + kFrames - 1) % kFrames; }
    int Newest() const { return Previous(position); }
    void ClearAllButTheNewest()
    {
        for (int frame = 0; frame < kFrames; ++frame) {
            if (frame == Newest())
                continue;
            levels[static_cast<std::size_t>(frame)].fill(0);
            regular[static_cast<std::size_t>(frame)].fill(-100.0);
        }
    }

    // The walk as it is written down, one meter at a time: back from the
    // newest frame while its age is within the hold, at most the whole ring;
    // the loudest level above 0 (the newest of equals), stopping at the first
    // overload.
    void ExpectedPeak(int meter, std::uint32_t hold, double& peak, bool& overload) const
    {
        const auto i = static_cast<std::size_t>(meter);
        const std::uint32_t newest = times[static_cast<std::size_t>(Newest())];
        int loudest = -1;
        std::uint8_t loudestLevel = 0;
        overload = false;
        int frame = Newest();
        for (int walked = 0; walked < kFrames; ++walked, frame = Previous(frame)) {
            const auto f = static_cast<std::size_t>(frame);
            if (static_cast<std::uint32_t>(newest - times[f]) > hold)
                break;
            if (levels[f][i] > loudestLevel) {
                loudestLevel = levels[f][i];
                loudest = frame;
            }
            if (levels[f][i] >= kFirstOverloadByte) {
                overload = true;
                break;
            }
        }
        peak = loudest < 0 ? -100.0 : regular[static_cast<std::size_t>(loudest)][i];
    }
};

// A level that often repeats the meter's last one or stands at the overload's
// edge, so that equal levels, overloads and silence meet in the window.
std::uint8_t NextLevel(std::mt19937& random, std::uint8_t last)
{
    const int pick = std::uniform_int_distribution<int>(0, 9)(random);
    switch (pick) {
    case 0: return 0;
    case 1: return 253;
    case 2: return kFirstOverloadByte;
    case 3: return 255;
    case 4:
    case 5: return last;
    default: return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 252)(random));
    }
}

} // namespace

// Random frames, gaps and hold times, large and small frames, clears in
// between and a clock across the 32-bit millisecond wrap: after every frame
// the peaks and overloads are those of the walk above, to the bit.
TEST(MeterPeakWalk, MatchesTheWalkMeterByMeterOverRandomFramesAndHoldTimes)
{
    CLinkHarness link;
    link.AddConsole(CEmulatedConsoleConfig::VR4400());
    link.Start();
    link.RunSearch();
    ASSERT_EQ(link.Registry().GetMixerCount(), 1);
    RegisterConsoleParameters();
    CParmRegistry& parms = GetParmRegistry();
    const CRefHandle<CParm> regular = parms.GetParm(kParmRegularMeter);
    const CRefHandle<CParm> peak = parms.GetParm(kParmPeakMeter);
    const CRefHandle<CParm> overload = parms.GetParm(kParmOverload);
    const CRefHandle<CParm> hold = parms.GetParm(kParmPeakHoldTime);
    const double infiniteHold = hold->GetDoubleMax(CIndex(0));
    CMeterReceiver receiver(link.Queue().GetId(), link.Registry());
    CEmulatedConsoleStreams& streams = link.Console(0).Streams();

    std::mt19937 random(20261216);
    const double holds[] = {0.0, 0.001, 0.033, 0.1, 0.5, 1.0, 2.0, 3.0, 4.2, infiniteHold};
    link.Clock().Set(((std::uint64_t{1} << 32) - 60'000) * 1000);
    CReferenceHistory history;
    std::array<std::uint8_t, kMeters> last{};
    double holdTime = 3.0;
    for (int sent = 0; sent < 3000; ++sent) {
        SCOPED_TRACE(sent);
        if (sent % 97 == 0) {
            holdTime = holds[std::uniform_int_distribution<std::size_t>(0, std::size(holds) - 1)(random)];
            hold->SetDouble(CIndex(0), holdTime);
        }
        if (sent % 389 == 200) {
            receiver.ClearPeaksAndHistory(false);
            history.ClearAllButTheNewest();
        }
        const int gap = std::uniform_int_distribution<int>(0, 49)(random);
        const std::uint64_t ms = gap == 0 ? 0 : gap == 1 ? 2500 : static_cast<std::uint64_t>(gap);
        link.Clock().AdvanceMilliseconds(ms);
        const int meters = random() % 8 == 0 ? CMeterReceiver::kSmallFrameMeters : kMeters;
        for (int i = 0; i < meters; ++i) {
            last[static_cast<std::size_t>(i)] = NextLevel(random, last[static_cast<std::size_t>(i)]);
            streams.SetLevel(i, last[static_cast<std::size_t>(i)]);
        }

        std::array<double, kMeters> peakBefore{};
        std::array<bool, kMeters> overloadBefore{};
        for (int i = 0; i < kMeters; ++i) {
            peakBefore[static_cast<std::size_t>(i)] = peak->GetDouble(Meter(i));
            overloadBefore[static_cast<std::size_t>(i)] = overload->GetBool(Meter(i));
        }
        receiver.OnEvent(FrameEvent(streams.MeterFrame(meters)));

        const auto p = static_cast<std::size_t>(history.position);
        history.times[p] = static_cast<std::uint32_t>(link.Clock().Now() / 1000);
        for (int i = 0; i < meters; ++i) {
            history.levels[p][static_cast<std::size_t>(i)] = last[static_cast<std::size_t>(i)];
            if (!history.first)
                history.regular[p][static_cast<std::size_t>(i)] = regular->GetDouble(Meter(i));
        }
        history.position = (history.position + 1) % kFrames;
        const bool first = history.first;
        history.first = false;
        if (first)
            continue;

        for (int i = 0; i < kMeters; ++i) {
            const auto m = static_cast<std::size_t>(i);
            double expectedPeak = peakBefore[m];
            bool expectedOverload = overloadBefore[m];
            if (i >= meters) {
                // Meters after a small frame's last keep their values.
            } else if (holdTime >= infiniteHold) {
                if (history.regular[p][m] > expectedPeak)
                    expectedPeak = history.regular[p][m];
                expectedOverload = expectedOverload || history.levels[p][m] >= kFirstOverloadByte;
            } else {
                history.ExpectedPeak(i, static_cast<std::uint32_t>(static_cast<std::int64_t>(holdTime * 1000.0)),
                                     expectedPeak, expectedOverload);
            }
            ASSERT_EQ(peak->GetDouble(Meter(i)), expectedPeak) << "meter " << i << ", hold " << holdTime;
            ASSERT_EQ(overload->GetBool(Meter(i)), expectedOverload) << "meter " << i << ", hold " << holdTime;
        }
    }
    hold->SetDouble(CIndex(0), 3.0);
}
