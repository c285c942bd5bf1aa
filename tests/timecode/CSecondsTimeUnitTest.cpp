/*
 * Tests conversion between seconds and time code labels: labels at drop and non-drop rates both
 * ways, one-day wrapping with and without keeping the sign, rate codes with no frame rate, and
 * sample counts at the rates SampleRateFromIndex gives. Infinite and NaN inputs are checked to
 * give zero in each conversion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "timecode/CSecondsTimeUnit.h"
#include "tests/timecode/TimeCodeText.h"

namespace R = TimeCodeRate;

namespace
{
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Codes that name no frame rate.
constexpr std::uint8_t kNoRateCodes[] = {6, 7, 8, 10, 255};
}

TEST(SecondsTimeUnit, ToTimeCodeAtDropAndNonDropRates)
{
    struct SCase
    {
        double seconds;
        std::uint8_t rate;
        std::string expected;
    } const cases[] = {
        {60.0, R::k2997Drop, "00:00:59:28.20"},
        {120.0, R::k2997Drop, "00:01:59:28.40"},
        {600.0, R::k2997Drop, "00:10:00:00.00"},
        // The first frame after a minute boundary is labelled 02.
        {1800.0 / 29.97, R::k2997Drop, "00:01:00:02.00"},
        {3600.0, R::k2997Drop, "01:00:00:00.00"},
        {60.0, R::k30Drop, "00:01:00:02.00"},
        {3661.5, R::k30, "01:01:01:15.00"},
        {3661.5, R::k25, "01:01:01:12.50"},
        {3661.5, R::k24, "01:01:01:12.00"},
        {1.5, R::k75, "00:00:01:37.50"},
        {1.0, R::k2997, "00:00:00:29.97"},
        {-1.0, R::k30, "-00:00:01:00.00"},
        {-0.5, R::k25, "-00:00:00:12.50"},
        // Wrapped to one day of labels of the rate, keeping the sign.
        {86400.0, R::k30, "00:00:00:00.00"},
        {86401.0, R::k30, "00:00:01:00.00"},
        {-86401.0, R::k30, "-00:00:01:00.00"},
        {86400.0, R::k2997, "23:58:33:18.00"},
        {86313.6 + 1.0, R::k30Drop, "00:00:01:00.00"},
        {10 * 86400.0 + 2.0, R::k25, "00:00:02:00.00"},
        {1e300, R::k30, "17:36:00:00.00"},
        // No finite time: the zero label, and no endless wrapping.
        {kInfinity, R::k30, "00:00:00:00.00"},
        {-kInfinity, R::k2997Drop, "00:00:00:00.00"},
        {kNaN, R::k25, "00:00:00:00.00"},
    };
    // At 29.97 drop, 60 s is 1798.2 frames, still short of minute 1, which starts at frame 1800
    // with label 02 because labels 00 and 01 are skipped; 600 s is 17982 frames, exactly ten
    // minutes.
    for (const SCase& c : cases)
    {
        // At 29.97 non-drop, labels count 30 per second, so a real day of 2589408 frames reads
        // 23:58:33:18 and does not wrap. A day of 30 drop labels is 86313.6 s, so one second more
        // reads 00:00:01:00.
        const CTimeCodeTimeUnit unit = CSecondsTimeUnit(c.seconds).ToTimeCode(c.rate);
        EXPECT_EQ(Text(unit), c.expected) << c.seconds << " s at rate " << int(c.rate);
        // The result carries the requested rate in every case, the non-finite ones included.
        EXPECT_EQ(unit.Rate(), c.rate);
    }
}

TEST(SecondsTimeUnit, TimeCodeToSeconds)
{
    struct SCase
    {
        CTimeCodeTimeUnit unit;
        double seconds;
    } const cases[] = {
        {CTimeCodeTimeUnit(R::k30, 1, 1, 1, 15, 0, false), 3661.5},
        {CTimeCodeTimeUnit(R::k25, 1, 1, 1, 12, 50, false), 3661.5},
        {CTimeCodeTimeUnit(R::k30, 0, 0, 1, 0, 0, true), -1.0},
        {CTimeCodeTimeUnit(R::k75, 0, 0, 1, 37, 50, false), 1.5},
        {CTimeCodeTimeUnit(R::k2997, 0, 0, 0, 29, 97, false), 1.0},
        {CTimeCodeTimeUnit(R::k2997Drop, 0, 1, 0, 2, 0, false), 1800.0 / 29.97},
        {CTimeCodeTimeUnit(R::k2997Drop, 0, 10, 0, 0, 0, false), 17982.0 / 29.97},
        {CTimeCodeTimeUnit(R::k30Drop, 1, 0, 0, 0, 0, false), 107892.0 / 30.0},
    };
    for (const SCase& c : cases)
    {
        // Each label converts to seconds within 1e-9 and back to the same label; at 30 drop, one
        // hour is 107892 frames.
        EXPECT_NEAR(CSecondsTimeUnit(c.unit).Seconds(), c.seconds, 1e-9) << Text(c.unit);
        EXPECT_EQ(Text(c.unit), Text(CSecondsTimeUnit(c.unit).ToTimeCode(c.unit.Rate())))
            << "back to the same label";
    }
    // The caller's drop-frame unit keeps its label.
    const CTimeCodeTimeUnit label(R::k2997Drop, 0, 1, 0, 2, 0, false);
    CSecondsTimeUnit seconds;
    seconds.SetFromTimeCode(label);
    EXPECT_EQ(Text(label), "00:01:00:02.00");
}

TEST(SecondsTimeUnit, RatesWithoutARealFrameRateGiveZero)
{
    // For each listed code, seconds and samples are zero, and any seconds give the zero label.
    for (std::uint8_t rate : kNoRateCodes)
    {
        SCOPED_TRACE(int(rate));
        const CTimeCodeTimeUnit unit(rate, 1, 2, 3, 4, 5, true);
        const CSecondsTimeUnit seconds(unit);
        EXPECT_EQ(seconds.Seconds(), 0.0);
        EXPECT_EQ(seconds.ToSamples(1), 0);
        EXPECT_EQ(Text(CSecondsTimeUnit(3661.5).ToTimeCode(rate)), "00:00:00:00.00");
    }
}

TEST(SecondsTimeUnit, WrapToDay)
{
    struct SCase
    {
        double seconds;
        std::uint8_t rate;
        bool nonNegative;
        double expected;
    } const cases[] = {
        {5.0, R::k30, true, 5.0},
        {86400.0, R::k30, true, 0.0},
        {2 * 86400.0 + 5.0, R::k30, false, 5.0},
        {-1.0, R::k30, true, 86399.0},
        {-1.0, R::k30, false, -1.0},
        {-86400.0, R::k30, true, 0.0},
        {-86400.0, R::k30, false, 0.0},
        {-86399.0, R::k30, false, -86399.0},
        {-86401.0, R::k30, false, -1.0},
        {-3 * 86400.0 - 7.0, R::k25, true, 86393.0},
        {86313.6, R::k30Drop, true, 0.0},
        {86400.0, R::k2997, false, 86400.0},
        {86400.0 * 30 / 29.97, R::k2997, false, 0.0},
        {kInfinity, R::k30, true, 0.0},
        {-kInfinity, R::k30, false, 0.0},
        {kNaN, R::k30, true, 0.0},
    };
    for (const SCase& c : cases)
    {
        // With nonNegative, a negative time wraps up into the day, so -1 gives 86399; without it
        // the sign stays and only whole days go, so -86401 gives -1. The day is measured in labels
        // of the rate: 86313.6 s at 30 drop, and 86400 × 30 / 29.97 s at 29.97.
        CSecondsTimeUnit seconds(c.seconds);
        seconds.WrapToDay(c.rate, c.nonNegative);
        EXPECT_NEAR(seconds.Seconds(), c.expected, 1e-6)
            << c.seconds << " at rate " << int(c.rate) << (c.nonNegative ? " non-negative" : "");
    }
}

TEST(SecondsTimeUnit, SamplesBothWays)
{
    // Indexes 0 to 3 name the four sample rates; any other index gives 1, so samples then equal
    // seconds.
    EXPECT_EQ(SampleRateFromIndex(0), 44100);
    EXPECT_EQ(SampleRateFromIndex(1), 48000);
    EXPECT_EQ(SampleRateFromIndex(2), 88200);
    EXPECT_EQ(SampleRateFromIndex(3), 96000);
    EXPECT_EQ(SampleRateFromIndex(4), 1);
    EXPECT_EQ(SampleRateFromIndex(-1), 1);

    struct SCase
    {
        double seconds;
        int index;
        std::int64_t samples;
    } const cases[] = {
        {1.0, 0, 44100},
        {1.0, 1, 48000},
        {2.5, 2, 220500},
        {0.5, 3, 48000},
        {3.0, 9, 3},
        {1.4 / 44100, 0, 1},
        {1.6 / 44100, 0, 2},
        {-1.0, 0, -44099},
        {86400.0 * 365 * 1000, 3, 3027456000000000},
        {kInfinity, 0, 0},
        {-kInfinity, 0, 0},
        {kNaN, 1, 0},
        {1e300, 1, 0},
    };
    // Samples round to the nearest, so 1.4 samples gives 1 and 1.6 gives 2. A thousand years at
    // 96000 still fits in 64 bits, while 1e300 and non-finite seconds give 0.
    for (const SCase& c : cases)
        EXPECT_EQ(CSecondsTimeUnit(c.seconds).ToSamples(c.index), c.samples)
            << c.seconds << " s at index " << c.index;

    // The sample constructor divides by the same rates, so 123456789 samples at index 3 come back
    // unchanged.
    EXPECT_DOUBLE_EQ(CSecondsTimeUnit(std::int64_t{44100}, 0).Seconds(), 1.0);
    EXPECT_DOUBLE_EQ(CSecondsTimeUnit(std::int64_t{-24000}, 1).Seconds(), -0.5);
    EXPECT_DOUBLE_EQ(CSecondsTimeUnit(std::int64_t{7}, 12).Seconds(), 7.0);
    EXPECT_EQ(CSecondsTimeUnit(std::int64_t{123456789}, 3).ToSamples(3), 123456789);
}
