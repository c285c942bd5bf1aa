/*
 * Checks every non-dropped drop-frame label of a day against drop-frame arithmetic computed here
 * without the unit. For each label it tests conversion to a plain count and back, the seconds
 * value at 29.97 and its return to a label, and agreement between two local formulas.
 * FrameNumberOfLabel maps a label to its frame index, LabelOfPlainCount splits an index counted at
 * 30 into fields, and PlainCountOfFrameNumber inverts the first. The day is split into 24
 * parameterised tests, one per hour. Each counts its labels and prints at most five failures.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "timecode/CSecondsTimeUnit.h"
#include "timecode/CTimeCodeTimeUnit.h"
#include "tests/timecode/TimeCodeText.h"

namespace
{
// 108000 labels per hour at 30, less 2 in each of the 54 minutes not divisible by ten.
constexpr int kDropLabelsPerHour = 107892;

// The published SMPTE drop-frame formulas, written independently of the unit:
// label to frame number, and frame number to the label counted plainly at 30.
int FrameNumberOfLabel(int h, int m, int s, int f)
{
    const int totalMinutes = 60 * h + m;
    return ((3600 * h + 60 * m + s) * 30 + f) - 2 * (totalMinutes - totalMinutes / 10);
}

int PlainCountOfFrameNumber(int frameNumber)
{
    // 17982 frames make ten minutes. After the first two frames, each further 1798 frames start a
    // minute that skipped 2 labels, and each full ten minutes skipped 18.
    const int tens = frameNumber / 17982;
    const int rest = frameNumber % 17982;
    const int skipped = 18 * tens + (rest > 1 ? 2 * ((rest - 2) / 1798) : 0);
    return frameNumber + skipped;
}

bool IsDroppedLabel(int m, int s, int f)
{
    return s == 0 && f < 2 && m % 10 != 0;
}

struct SLabel
{
    int h, m, s, f;
};

SLabel LabelOfPlainCount(int count)
{
    // A plain count runs at 30 per second: 108000 per hour, 1800 per minute.
    return {count / 108000, count / 1800 % 60, count / 30 % 60, count % 30};
}

SLabel FieldsOf(const CTimeCodeTimeUnit& unit)
{
    std::int16_t h, m, s, f, sf;
    bool negative;
    std::uint8_t rate;
    unit.Get(h, m, s, f, sf, negative, rate);
    return {h, m, s, f};
}

bool Same(const SLabel& a, const SLabel& b)
{
    return a.h == b.h && a.m == b.m && a.s == b.s && a.f == b.f;
}

std::string Describe(const SLabel& l)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", l.h, l.m, l.s, l.f);
    return text;
}
}

// One test per hour, so that the day of labels is checked in parallel.
class DropFrameHour : public testing::TestWithParam<int>
{
};

TEST_P(DropFrameHour, EveryLabelMatchesTheFormulaBothWays)
{
    const int h = GetParam();
    int labels = 0;
    int failures = 0;
    for (int m = 0; m < 60; ++m)
        for (int s = 0; s < 60; ++s)
            for (int f = 0; f < 30; ++f)
            {
                if (IsDroppedLabel(m, s, f))
                    continue;
                ++labels;
                const int number = FrameNumberOfLabel(h, m, s, f);
                const SLabel label{h, m, s, f};

                CTimeCodeTimeUnit toPlain(TimeCodeRate::k2997Drop, h, m, s, f, 0, false);
                toPlain.DropFrameToNonDrop();
                const SLabel plain = LabelOfPlainCount(number);
                // ++failures sits after &&, so only mismatches are counted and the first five are
                // printed.
                if (!Same(FieldsOf(toPlain), plain) && ++failures <= 5)
                    ADD_FAILURE() << "to plain " << Describe(label) << " gave "
                                  << Describe(FieldsOf(toPlain)) << ", not " << Describe(plain);

                CTimeCodeTimeUnit toDrop(TimeCodeRate::k30, plain.h, plain.m, plain.s, plain.f, 0,
                                         false);
                toDrop.NonDropToDropFrame();
                if (!Same(FieldsOf(toDrop), label) && ++failures <= 5)
                    ADD_FAILURE() << "to drop " << Describe(plain) << " gave "
                                  << Describe(FieldsOf(toDrop)) << ", not " << Describe(label);

                // Real time at 29.97 and back: the label survives the round trip.
                const CSecondsTimeUnit seconds(
                    CTimeCodeTimeUnit(TimeCodeRate::k2997Drop, h, m, s, f, 0, false));
                // This is exact double equality: the unit's seconds must equal the very quotient
                // number / 29.97.
                if (seconds.Seconds() != number / 29.97 && ++failures <= 5)
                    ADD_FAILURE() << Describe(label) << " lasts " << seconds.Seconds() << " s";
                const CTimeCodeTimeUnit back = seconds.ToTimeCode(TimeCodeRate::k2997Drop);
                // In "HH:MM:SS:FF.SS" the text from index 11 is the dot and two subframe digits,
                // so the label must also come back with zero subframes.
                if ((!Same(FieldsOf(back), label) || back.ToString(true).substr(11) != u".00")
                    && ++failures <= 5)
                    ADD_FAILURE() << Describe(label) << " came back as " << Text(back);

                // The independent inverse formula agrees with the forward one.
                const int plainCount = (h * 3600 + m * 60 + s) * 30 + f;
                if (PlainCountOfFrameNumber(number) != plainCount && ++failures <= 5)
                    ADD_FAILURE() << "formulas disagree at " << Describe(label);
            }
    EXPECT_EQ(labels, kDropLabelsPerHour);
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(DropFrame, DropFrameHour, testing::Range(0, 24));
