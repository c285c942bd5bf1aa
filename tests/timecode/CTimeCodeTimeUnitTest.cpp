/*
 * Tests the timecode unit through its public calls: text output and lenient parsing, normalisation
 * of fields on construction and Set, ordering and equality, addition and subtraction that wrap at
 * midnight, the day complement, and conversion between drop-frame labels and plain counts. Each
 * test is table-driven. A case array holds the input fields and the expected text, and a loop
 * builds a unit, applies one call and compares Text(unit), the subframe-bearing string. STime lets
 * a table spell a unit as plain fields. Its Unit() builds a fresh unit on each call, so no state
 * passes from one case to the next.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "timecode/CTimeCodeTimeUnit.h"
#include "tests/timecode/TimeCodeText.h"

namespace R = TimeCodeRate;

namespace
{
// One table row's worth of unit fields. The int fields let cases hold negative and out-of-range
// values, which the constructor then normalises.
struct STime
{
    std::uint8_t rate;
    int h, m, s, f, sf;
    bool negative;

    // Builds a new unit on every call, so a case can mutate one unit and still compare against an
    // untouched one, as the arithmetic test does for its other operand.
    CTimeCodeTimeUnit Unit() const { return CTimeCodeTimeUnit(rate, h, m, s, f, sf, negative); }
};
}

TEST(TimeCodeText, ToStringWithAndWithoutSubframes)
{
    struct SCase
    {
        STime time;
        std::string plain, withSubframes;
    } const cases[] = {
        {{R::k30, 1, 2, 3, 4, 50, false}, "01:02:03:04", "01:02:03:04.50"},
        {{R::k30, 0, 0, 5, 0, 0, true}, "-00:00:05:00", "-00:00:05:00.00"},
        {{R::k30, 0, 0, 0, 0, 0, false}, "00:00:00:00", "00:00:00:00.00"},
        {{R::k75, 23, 59, 59, 74, 99, true}, "-23:59:59:74", "-23:59:59:74.99"},
    };
    for (const SCase& c : cases)
    {
        const CTimeCodeTimeUnit unit = c.time.Unit();
        // ToString returns a wide string, so the expected text is widened with Wide rather than
        // narrowing the result.
        EXPECT_EQ(unit.ToString(false), Wide(c.plain));
        EXPECT_EQ(unit.ToString(true), Wide(c.withSubframes));
    }
}

TEST(TimeCodeText, FromStringIsLenientButNeedsEightCharactersAndAColon)
{
    struct SCase
    {
        std::string text;
        bool accepted;
        std::string expected; // ToString(true) afterwards; the unit starts at 11:11:11:11.11
    } const cases[] = {
        {"01:02:03:04.50", true, "01:02:03:04.50"},
        {"01:02:03", true, "01:02:03:00.00"},
        {"-01:02:03:04", true, "-01:02:03:04.00"},
        {"-01:02:03:04.50", true, "-01:02:03:04.50"},
        {"-01:02:03", true, "-01:02:03:00.00"},
        // Cut at 15 characters.
        {"01:02:03:04.5678", true, "01:02:03:04.56"},
        // Separators are not checked; a non-digit counts as 0.
        {"01-02-03:04", true, "01:02:03:04.00"},
        {"0x:2y:03:zz", true, "00:20:03:00.00"},
        // Parsed values are normalised: 45 frames at 25 carry.
        {"00:00:00:45", true, "00:00:01:20.00"},
        {"99:99:99:99.99", true, "04:40:42:24.99"},
        {"01:02:3", false, "11:11:11:11.11"},
        {"01020304", false, "11:11:11:11.11"},
        {"", false, "11:11:11:11.11"},
    };
    // For the widest case: 99 frames at 25 are 3 s and 24 f. Then 99+3 s are 1 min 42 s, 99+1 min
    // are 1 h 40 min, and 99+1 h wrap modulo 24 to 4, giving 04:40:42:24.99.
    for (const SCase& c : cases)
    {
        // Every case starts from 11:11:11:11.11 at 25. A rejected string must leave all of that in
        // place, while an accepted one must overwrite every field, subframes included.
        CTimeCodeTimeUnit unit(R::k25, 11, 11, 11, 11, 11, false);
        EXPECT_EQ(unit.FromString(Wide(c.text)), c.accepted) << c.text;
        EXPECT_EQ(Text(unit), c.expected) << c.text;
        EXPECT_EQ(unit.Rate(), R::k25) << "the rate is kept: " << c.text;
    }
}

TEST(TimeCodeText, TextRoundTripsAtEveryRate)
{
    for (std::uint8_t rate : {R::k30, R::k30Drop, R::k25, R::k24, R::k2997, R::k2997Drop, R::k75})
    {
        // Subframe 61 and a negative sign must both survive ToString(true) followed by FromString
        // at each rate, drop-frame rates included. Frame 23 lies within every listed rate.
        const CTimeCodeTimeUnit original(rate, 13, 41, 7, 23, 61, true);
        // This unit is built with only a rate, so the equality check also relies on FromString
        // keeping that rate.
        CTimeCodeTimeUnit parsed(rate);
        ASSERT_TRUE(parsed.FromString(original.ToString(true)));
        EXPECT_TRUE(parsed == original) << Text(parsed) << " rate " << int(rate);
    }
}

TEST(TimeCodeNormalise, SetCarriesFieldsAndSkipsDroppedLabels)
{
    struct SCase
    {
        STime in;
        std::string expected;
    } const cases[] = {
        {{R::k2997Drop, 0, 1, 0, 0, 0, false}, "00:01:00:02.00"},
        {{R::k2997Drop, 0, 1, 0, 1, 40, false}, "00:01:00:02.40"},
        {{R::k30Drop, 5, 59, 0, 0, 0, false}, "05:59:00:02.00"},
        {{R::k2997Drop, 0, 10, 0, 0, 0, false}, "00:10:00:00.00"},
        {{R::k2997Drop, 0, 1, 1, 0, 0, false}, "00:01:01:00.00"},
        // Non-drop rates keep frame 0 of every minute.
        {{R::k2997, 0, 1, 0, 0, 0, false}, "00:01:00:00.00"},
        {{R::k25, 0, 0, 0, 45, 0, false}, "00:00:01:20.00"},
        // Negative field values count as their magnitudes.
        {{R::k25, 0, 0, 0, -45, 0, false}, "00:00:01:20.00"},
        {{R::k30, -1, -2, -3, -4, -5, true}, "-01:02:03:04.05"},
        {{R::k30, 0, 0, 0, 0, 250, false}, "00:00:00:02.50"},
        {{R::k30, 23, 59, 59, 30, 0, false}, "00:00:00:00.00"},
        {{R::k30, 25, 0, 0, 0, 0, false}, "01:00:00:00.00"},
        {{R::k24, 0, 0, 0, 24, 0, false}, "00:00:01:00.00"},
        {{R::k75, 0, 0, 0, 74, 0, false}, "00:00:00:74.00"},
        // Values beyond the 16-bit fields still carry instead of being cut.
        {{R::k30, 0, 0, 100000, 0, 0, false}, "03:46:40:00.00"},
        {{R::k25, 0, 0, 0, 0, 0, true}, "-00:00:00:00.00"},
    };
    // Traces: at 29.97 drop, 00:01:00:00 is a dropped label and moves to :02, but minutes
    // divisible by ten and second 1 keep frame 0. At 30, 23:59:59:30 carries to 24:00 and wraps to
    // midnight. 100000 s are 27 h 46 min 40 s, which wrap to 03:46:40. 250 subframes become 2 f
    // 50.
    for (const SCase& c : cases)
        EXPECT_EQ(Text(c.in.Unit()), c.expected);
}

TEST(TimeCodeNormalise, SetReplacesRatesBelowEightOnly)
{
    CTimeCodeTimeUnit unit(R::k75);
    // 60 frames stay as given because they lie below 75.
    unit.Set(0, 0, 0, 60, 0, false, R::kKeep);
    EXPECT_EQ(unit.Rate(), R::k75);
    EXPECT_EQ(Text(unit), "00:00:00:60.00");
    // Code 9 given to Set keeps the current rate as well.
    unit.Set(0, 0, 0, 60, 0, false, R::k75);
    EXPECT_EQ(unit.Rate(), R::k75);
    // Moving to 25 renormalises the same 60 frames into 2 s 10 f.
    unit.Set(0, 0, 0, 60, 0, false, R::k25);
    EXPECT_EQ(unit.Rate(), R::k25);
    EXPECT_EQ(Text(unit), "00:00:02:10.00");

    // CopyTo and SetFrom pass the rate through Set, so the same rule holds.
    CTimeCodeTimeUnit target(R::k24);
    // target starts at 24 yet ends equal to unit, so unit's rate of 25 reaches it through CopyTo.
    unit.CopyTo(target);
    EXPECT_TRUE(target == unit);
    CTimeCodeTimeUnit source(R::k75, 0, 0, 0, 50, 0, false);
    // As with Set, source's rate of 75 is not taken, so target stays at 25 and the 50 frames carry
    // as 2 s 0 f.
    target.SetFrom(source);
    EXPECT_EQ(target.Rate(), R::k25);
    EXPECT_EQ(Text(target), "00:00:02:00.00");
}

TEST(TimeCodeCompare, OrderSignsAndEquality)
{
    struct SCase
    {
        STime a, b;
        bool less, equal, equalIgnoringSubframes;
    } const cases[] = {
        {{R::k30, 1, 2, 3, 4, 5, false}, {R::k30, 1, 2, 3, 4, 5, false}, false, true, true},
        {{R::k30, 1, 2, 3, 4, 5, false}, {R::k30, 1, 2, 3, 4, 6, false}, true, false, true},
        {{R::k30, 1, 2, 3, 4, 5, false}, {R::k25, 1, 2, 3, 4, 5, false}, false, false, true},
        {{R::k30, 0, 0, 0, 29, 0, false}, {R::k30, 0, 0, 1, 0, 0, false}, true, false, false},
        {{R::k30, 0, 0, 1, 0, 0, false}, {R::k30, 0, 0, 0, 29, 0, false}, false, false, false},
        // Two negative times order by magnitude, reversed.
        {{R::k30, 0, 0, 2, 0, 0, true}, {R::k30, 0, 0, 1, 0, 0, true}, true, false, false},
        {{R::k30, 0, 0, 1, 0, 0, true}, {R::k30, 0, 0, 2, 0, 0, true}, false, false, false},
        // Different signs: the negative one is smaller whatever the magnitudes.
        {{R::k30, 0, 0, 0, 0, 1, true}, {R::k30, 23, 0, 0, 0, 0, false}, true, false, false},
        {{R::k30, 23, 0, 0, 0, 0, false}, {R::k30, 0, 0, 0, 0, 1, true}, false, false, false},
        {{R::k30, 0, 0, 5, 0, 0, false}, {R::k30, 0, 0, 5, 0, 0, true}, false, false, false},
    };
    // The rows pin down these rules. Units at 30 and 25 with the same fields are unequal, yet
    // EqualsIgnoringSubframes holds, so that call disregards rate too. 29 f is below 1 s at 30.
    // Positive and negative 5 s are neither less nor equal.
    for (const SCase& c : cases)
    {
        const CTimeCodeTimeUnit a = c.a.Unit();
        const CTimeCodeTimeUnit b = c.b.Unit();
        // Tags each failure with both operands, since an EXPECT inside a loop would not otherwise
        // show which case failed.
        SCOPED_TRACE(Text(a) + " vs " + Text(b));
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a.EqualsIgnoringSubframes(b), c.equalIgnoringSubframes);
    }
}

TEST(TimeCodeArithmetic, AddAndSubtractWrapAtMidnight)
{
    enum EOp { kAdd, kSubtract };
    struct SCase
    {
        STime a;
        EOp op;
        STime b;
        std::string expected;
    } const cases[] = {
        {{R::k30, 23, 59, 59, 29, 0, false}, kAdd, {R::k30, 0, 0, 0, 1, 0, false}, "00:00:00:00.00"},
        {{R::k30, 0, 0, 0, 0, 0, false}, kSubtract, {R::k30, 0, 0, 0, 1, 0, false}, "23:59:59:29.00"},
        {{R::k30, 0, 0, 10, 0, 0, false}, kAdd, {R::k30, 0, 0, 0, 0, 25, true}, "00:00:09:29.75"},
        // Subtracting a negative time adds its magnitude.
        {{R::k30, 0, 0, 10, 0, 0, false}, kSubtract, {R::k30, 0, 0, 0, 0, 25, true}, "00:00:10:00.25"},
        {{R::k30, 0, 0, 0, 0, 0, false}, kAdd, {R::k30, 0, 0, 0, 0, 1, true}, "23:59:59:29.99"},
        {{R::k25, 12, 30, 0, 0, 0, false}, kAdd, {R::k25, 12, 30, 0, 0, 0, false}, "01:00:00:00.00"},
        {{R::k25, 0, 0, 0, 0, 0, false}, kSubtract, {R::k25, 0, 0, 0, 0, 1, false}, "23:59:59:24.99"},
        {{R::k24, 1, 0, 0, 0, 0, false}, kSubtract, {R::k24, 2, 0, 0, 0, 0, false}, "23:00:00:00.00"},
        // The sign of this unit never changes: a negative time grows in magnitude.
        {{R::k30, 0, 0, 1, 0, 0, true}, kAdd, {R::k30, 0, 0, 0, 15, 0, false}, "-00:00:01:15.00"},
        {{R::k30, 0, 0, 1, 0, 0, true}, kSubtract, {R::k30, 0, 0, 2, 0, 0, false}, "-23:59:59:00.00"},
        // The other unit's frames carry at this unit's rate.
        {{R::k30, 0, 0, 0, 0, 0, false}, kAdd, {R::k75, 0, 0, 0, 70, 0, false}, "00:00:02:10.00"},
        {{R::k30, 0, 0, 5, 0, 0, false}, kSubtract, {R::k75, 0, 0, 0, 70, 0, false}, "00:00:02:20.00"},
        // Adding zero of either sign changes nothing.
        {{R::k30, 4, 5, 6, 7, 8, false}, kAdd, {R::k30, 0, 0, 0, 0, 0, true}, "04:05:06:07.08"},
        {{R::k30, 4, 5, 6, 7, 8, false}, kSubtract, {R::k30, 0, 0, 0, 0, 0, false}, "04:05:06:07.08"},
    };
    // Traces: 12:30 plus 12:30 at 25 wraps to 01:00. At 30, adding 70 frames from a 75 unit gives
    // 2 s 10 f. 5 s minus 70 f is 150−70=80 f, which is 2 s 20 f.
    for (const SCase& c : cases)
    {
        CTimeCodeTimeUnit a = c.a.Unit();
        const CTimeCodeTimeUnit b = c.b.Unit();
        SCOPED_TRACE(Text(a) + (c.op == kAdd ? " + " : " - ") + Text(b));
        // Only a changes; the following check confirms that b prints as a freshly built copy
        // would.
        c.op == kAdd ? a.Add(b) : a.Subtract(b);
        EXPECT_EQ(Text(a), c.expected);
        EXPECT_EQ(Text(b), Text(c.b.Unit())) << "the other unit stays as it was";
    }
}

TEST(TimeCodeArithmetic, SubtractUndoesAddOverRandomTimes)
{
    // A fixed seed gives the same draws on every run, so a failure repeats.
    std::mt19937 random(20261215);
    for (std::uint8_t rate : {R::k30, R::k25, R::k24, R::k75})
    {
        const int fps = IntegerFrameRate(rate);
        auto draw = [&](bool negative) {
            // Every drawn field is already inside its range (hours below 24, frames below fps), so
            // the original needs no normalising and can be compared field for field.
            return CTimeCodeTimeUnit(rate, random() % 24, random() % 60, random() % 60,
                                     random() % fps, random() % 100, negative);
        };
        for (int i = 0; i < 2000; ++i)
        {
            const CTimeCodeTimeUnit original = draw(false);
            // Every other draw is negative, so Subtract must also undo an Add that moved the time
            // backwards.
            const CTimeCodeTimeUnit other = draw(i % 2 == 0);
            CTimeCodeTimeUnit value = original;
            value.Add(other);
            value.Subtract(other);
            // ASSERT ends the test at the first mismatch instead of reporting up to 8000 of them.
            ASSERT_TRUE(value == original) << Text(original) << " and " << Text(other);
        }
    }
}

TEST(TimeCodeArithmetic, ComplementDayIsTwentyFourHoursMinusTheTime)
{
    struct SCase
    {
        STime in;
        int fps;
        std::string expected;
    } const cases[] = {
        {{R::k30, 0, 0, 0, 0, 0, false}, 30, "00:00:00:00.00"},
        {{R::k30, 0, 0, 0, 1, 0, false}, 30, "23:59:59:29.00"},
        {{R::k30, 0, 0, 0, 0, 1, false}, 30, "23:59:59:29.99"},
        {{R::k30, 12, 0, 0, 0, 0, false}, 30, "12:00:00:00.00"},
        {{R::k30, 1, 2, 3, 4, 5, true}, 25, "-22:57:56:20.95"},
        // A field beyond the given rate borrows more than one.
        {{R::k75, 0, 0, 0, 45, 0, false}, 30, "23:59:58:15.00"},
    };
    // Trace: 24 h minus 01:02:03:04.05 at fps 25 borrows at each field, giving 22:57:56:20.95 with
    // the sign kept. Zero stays zero rather than becoming 24:00.
    for (const SCase& c : cases)
    {
        CTimeCodeTimeUnit unit = c.in.Unit();
        // The fps argument, not the unit's rate, sets the borrowing, which the case at 75 with fps
        // 30 relies on.
        unit.ComplementDay(c.fps);
        EXPECT_EQ(Text(unit), c.expected);
    }
}

TEST(DropFrame, ConversionExamples)
{
    struct SCase
    {
        STime in;
        bool toPlain;
        std::string expected;
    } const cases[] = {
        {{R::k2997Drop, 0, 1, 0, 2, 0, false}, true, "00:01:00:00.00"},
        {{R::k2997Drop, 1, 0, 0, 0, 0, false}, true, "00:59:56:12.00"},
        {{R::k2997Drop, 0, 10, 0, 0, 50, true}, true, "-00:09:59:12.50"},
        {{R::k30, 0, 1, 0, 0, 0, false}, false, "00:01:00:02.00"},
        {{R::k30, 0, 59, 56, 12, 0, false}, false, "01:00:00:00.00"},
        {{R::k30, 0, 0, 59, 29, 75, false}, false, "00:00:59:29.75"},
    };
    // Trace: the drop label 01:00:00:00 is frame 108000−2×54=107892. Counted plainly at 30 that is
    // 59 min 56 s 12 f, and the reverse case maps it back.
    for (const SCase& c : cases)
    {
        CTimeCodeTimeUnit unit = c.in.Unit();
        // Both conversions keep the rate code and change only the fields, as the next check
        // asserts.
        c.toPlain ? unit.DropFrameToNonDrop() : unit.NonDropToDropFrame();
        EXPECT_EQ(Text(unit), c.expected);
        EXPECT_EQ(unit.Rate(), c.in.rate);
    }
}
