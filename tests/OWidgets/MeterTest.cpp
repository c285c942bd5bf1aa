/*
 * Checks CMeter: the dB-to-scale table, which rows of the on image a level and a peak light over
 * the off image, polling of registry parameters by slot and meter index, and the freezing of a
 * hidden meter. It also checks the layout arithmetic of rulers, groups and pitches, and the
 * clamping of meter counts and out-of-range indices. Bound meters read the parameters registered
 * in MeterTestSupport.h, so each fixture test resets the values it uses.
 */
#include "OWidgets/CMeter.h"

#include "MeterTestSupport.h"

#include <gtest/gtest.h>

using namespace NOrvant;
using namespace meter_test;

namespace
{
// Console slot and first meter index used by the bound meters; meter i of the widget reads index
// kFirst + i of the slot.
constexpr int kSlot = 1;
constexpr int kFirst = 5;
// Rows in one meter column, as the on and off images are tall.
constexpr int kHeight = 81;

class MeterTest : public testing::Test
{
protected:
    // The registry outlives each test, so all eight meters' level and peak are reset to -100 to
    // keep earlier values from leaking in.
    void SetUp() override
    {
        RegisterLevelParameters();
        for (int id : {kLevel, kPeak})
            for (int meter = 0; meter < 8; ++meter)
                SetLevel(id, kSlot, kFirst + meter, -100.0);
    }

    // The column of one meter as the images say it should look: unlit rows,
    // and lit rows where `lit` says so.
    template <class Lit>
    static QImage ExpectedColumn(Lit lit)
    {
        // Starts from the off image and copies whole rows of the on image where lit(y) is true, so
        // only the row pattern varies between cases.
        const QImage off = Load("MBMeterOff.png");
        const QImage on = Load("MBMeterOn.png");
        QImage column = off;
        for (int y = 0; y < kHeight; ++y)
            if (lit(y))
                for (int x = 0; x < column.width(); ++x)
                    column.setPixel(x, y, on.pixel(x, y));
        return column;
    }
};

TEST(MeterScaleFromDbTest, FollowsTheScaleTable)
{
    const struct
    {
        double db;
        double fraction;
    } cases[] = {
        {-54, -0.05}, {-48, 0.0}, {-45, 0.025}, {-42, 0.05}, {-34, 0.05 + 8.0 / 14.0 * 0.15},
        {-28, 0.2},   {-20, 0.3}, {-8, 0.6},    {-6, 0.7},   {0, 1.0}, {3, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MeterScaleFromDb(c.db), c.fraction, 1e-12) << c.db;
}

TEST_F(MeterTest, LevelsAndPeaksLightTheirRowsOfTheOnImage)
{
    const struct
    {
        double level;
        double peak;
        int firstLitRow; // kHeight: no bar
        int peakRow;     // -1: no peak line of its own
    } cases[] = {
        {-6, -100, 24, -1}, // 19 of 27 segments
        {-34, -100, 70, -1}, {0, -100, 0, -1}, {-48, -100, kHeight, -1}, {-60, -100, kHeight, -1},
        {-100, -20, kHeight, 56}, {-6, -20, 24, 56}, // the bar covers the peak line
        {3, -100, 0, -1},
    };
    // Two meters in groups of 8 starting at kFirst. True selects the ruled layout, and the meters
    // read kLevel and kPeak at kSlot.
    CMeter meter(nullptr, 2, 8, kFirst, true, kSlot, kLevel, kPeak);
    meter.show();
    const QImage ruler = Load("MBRuler.png");
    for (const auto& c : cases) {
        SetLevel(kLevel, kSlot, kFirst, c.level);
        SetLevel(kPeak, kSlot, kFirst, c.peak);
        // Reads the registry at once instead of waiting for the timer, so each grab shows the
        // values just set.
        meter.PollParameters();
        const QImage shown = Grab(meter);
        const QImage expected = ExpectedColumn(
            [&](int y) { return y >= c.firstLitRow || (c.peakRow >= 0 && (y == c.peakRow || y == c.peakRow + 1)); });
        EXPECT_TRUE(RegionEquals(shown, meter.MeterX(0), 0, expected)) << c.level << " " << c.peak;
        EXPECT_TRUE(RegionEquals(shown, 0, 0, ruler));
        // The second meter stays dark.
        EXPECT_TRUE(RegionEquals(shown, meter.MeterX(1), 0, Load("MBMeterOff.png")));
    }
    EXPECT_EQ(meter.Level(0), 0.0); // +3 dB is stored as the maximum
}

TEST_F(MeterTest, TheTimerReadsTheBoundParameters)
{
    CMeter meter(nullptr, 2, 8, kFirst, true, kSlot, kLevel, kPeak);
    meter.show();
    SetLevel(kLevel, kSlot, kFirst + 1, -6.0);
    SetLevel(kPeak, kSlot, kFirst + 1, -20.0);
    // This writes slot 2's meter at the same index, which must not reach this meter.
    SetLevel(kLevel, kSlot + 1, kFirst, -6.0); // another console's meter
    EXPECT_TRUE(WaitFor([&] { return meter.Level(1) == -6.0 && meter.Peak(1) == -20.0; }));
    // Meter 0 was set to -100 in SetUp but reads -48, the bottom of the scale table, so bound
    // values are kept at no less than -48.
    EXPECT_EQ(meter.Level(0), -48.0);
    SetLevel(kLevel, kSlot + 1, kFirst, -100.0);

    // Rewriting the level parameter switches the bars to it.
    SetLevel(kAverage, kSlot, kFirst + 1, -34.0);
    // levelParmId is read at each poll, so changing the field alone rebinds the bars. The peak
    // stays on kPeak.
    meter.levelParmId = kAverage;
    EXPECT_TRUE(WaitFor([&] { return meter.Level(1) == -34.0; }));
    EXPECT_EQ(meter.Peak(1), -20.0);
}

TEST_F(MeterTest, AHiddenMeterKeepsWhatItShowed)
{
    CMeter meter(nullptr, 2, 8, kFirst, true, kSlot, kLevel, kPeak);
    meter.show();
    SetLevel(kLevel, kSlot, kFirst, -6.0);
    meter.PollParameters();
    const QImage before = Grab(meter);

    meter.hide();
    SetLevel(kLevel, kSlot, kFirst, 0.0);
    // While hidden, polling and the direct setters are all ignored. The peak keeps the -48 it
    // reached from SetUp's -100.
    meter.PollParameters();
    meter.SetLevel(-34.0, 0);
    meter.SetPeak(-20.0, 0);
    EXPECT_EQ(meter.Level(0), -6.0);
    EXPECT_EQ(meter.Peak(0), -48.0);

    meter.show();
    // Showing again paints exactly the image from before hiding, since none of the ignored values
    // were stored.
    EXPECT_EQ(Grab(meter), before);
}

TEST(MeterLayoutTest, GroupsRulersAndSizes)
{
    CMeter row(nullptr, 24, 8, -1, true, 0, kLevel, kPeak);
    EXPECT_EQ(row.size(), QSize(513, 81));
    EXPECT_EQ(row.GroupCount(), 3);
    const int firstGroup[] = {15, 33, 51, 69, 87, 105, 123, 141};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(row.MeterX(i), firstGroup[i]);
    // The second group starts after the first group's 159 pixels, an 18-pixel gap and its own
    // 15-pixel ruler: 159 + 18 + 15 = 192. The third group's ruler is at 354, so meter 23 is at
    // 369 + 7 × 18 = 495.
    EXPECT_EQ(row.MeterX(8), 192);
    EXPECT_EQ(row.MeterX(23), 495);
    EXPECT_EQ(row.GroupWidth(0), 15 + 8 * 18);

    // Rulers before each group, black between the meters.
    const QImage shown = Grab(row);
    const QImage ruler = Load("MBRuler.png");
    for (int group = 0; group < 3; ++group)
        EXPECT_TRUE(RegionEquals(shown, row.MeterX(group * 8) - 15, 0, ruler)) << group;
    EXPECT_EQ(shown.pixel(row.MeterX(0) + 12, 40), qRgb(0, 0, 0));

    CMeter pair(nullptr, 2, 2, -1, true, 0, kLevel, kPeak);
    EXPECT_EQ(pair.size(), QSize(51, 81));

    CMeter uneven(nullptr, 36, 8, -1, true, 0, kLevel, kPeak);
    EXPECT_EQ(uneven.GroupCount(), 5);
    EXPECT_EQ(uneven.MetersInGroup(4), 4);
    EXPECT_EQ(uneven.GroupWidth(4), 15 + 4 * 18);

    // Without the ruled layout each meter takes 7 pixels: 4 meters make 28, meter 2 is at 14, and
    // the height becomes 140.
    CMeter plain(nullptr, 4, 2, -1, false, 0, kLevel, kPeak);
    EXPECT_EQ(plain.size(), QSize(28, 140));
    EXPECT_EQ(plain.MeterX(2), 14);
}

TEST(MeterLayoutTest, UnboundMetersUseTheirOwnRangeAndDoNotPoll)
{
    // A first index of -1 leaves the meter unbound: it keeps its own -100 dB floor instead of -48
    // and never reads the registry.
    CMeter meter(nullptr, 1, 1, -1, true, 0, kLevel, kPeak);
    meter.show();
    EXPECT_EQ(meter.MinDb(), -100.0);
    EXPECT_EQ(meter.Level(0), -100.0);
    meter.SetLevel(-60.0, 0); // computes a row below the image: nothing lit
    EXPECT_TRUE(RegionEquals(Grab(meter), meter.MeterX(0), 0, Load("MBMeterOff.png")));
    meter.SetLevel(0.0, 0);
    EXPECT_TRUE(RegionEquals(Grab(meter), meter.MeterX(0), 0, Load("MBMeterOn.png")));
}

TEST(MeterLayoutTest, MeterCountsAndMetersOutsideTheRowAreKeptInside)
{
    CMeter none(nullptr, 0, 8, -1, true, 0, kLevel, kPeak);
    // A count of 0 is raised to 1, and 60 is capped at 48, with the width ending one 18-pixel
    // pitch after meter 47.
    EXPECT_EQ(none.MeterCount(), 1);
    CMeter many(nullptr, 60, 8, -1, true, 0, kLevel, kPeak);
    EXPECT_EQ(many.MeterCount(), 48);
    EXPECT_EQ(many.width(), many.MeterX(47) + 18);

    many.show();
    // Indices below 0 or at or past the count are ignored, so every meter must still read its
    // initial -100.
    for (int meter : {-1, 48, 1000})
        many.SetLevel(0.0, meter);
    many.SetPeak(0.0, 48);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(many.Level(i), -100.0) << i;
        EXPECT_EQ(many.Peak(i), -100.0) << i;
    }
}
} // namespace

namespace
{
TEST_F(MeterTest, ASlotOrMeterTheParameterLacksReadsNothing)
{
    // Ten slots of 102 meters: slot 12 and meters from 102 on are refused.
    CMeter beyondSlots(nullptr, 2, 8, 0, true, 12, kLevel, kPeak);
    CMeter beyondMeters(nullptr, 4, 8, 100, true, kSlot, kLevel, kPeak);
    SetLevel(kLevel, kSlot, 100, -6.0);
    SetLevel(kLevel, kSlot, 101, -6.0);
    for (CMeter* meter : {&beyondSlots, &beyondMeters}) {
        meter->show();
        meter->PollParameters();
    }
    EXPECT_EQ(beyondSlots.Level(0), -48.0);
    EXPECT_EQ(beyondMeters.Level(1), -6.0);
    EXPECT_EQ(beyondMeters.Level(2), -48.0);
    EXPECT_EQ(beyondMeters.Level(3), -48.0);
    // These two values are shared registry state, so they go back to -100 for the tests that
    // follow.
    SetLevel(kLevel, kSlot, 100, -100.0);
    SetLevel(kLevel, kSlot, 101, -100.0);
}
} // namespace
