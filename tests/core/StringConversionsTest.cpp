/*
 * Unit tests for the narrow, wide, UTF-8, code-page and QString conversion helpers. Narrow text is
 * treated as Latin-1: each byte maps to the code unit of the same value, and anything that does
 * not fit becomes '?'. UTF-8 decoding through Utf8ToWide rejects invalid input with an empty
 * result, while CodePageToWide without the error flag replaces the bad bytes with U+FFFD. Each
 * test calls the free functions directly and shares no state, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QString>

#include <sstream>
#include <string>

#include "core/StringConversions.h"

using namespace std::string_literals;

TEST(StringConversions, Latin1RoundTripsEveryByte)
{
    // Builds every byte value from 0 to 255 in order, so the round trip also covers 0 and the
    // values above 0x7F, which are negative when char is signed.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // Each byte b must become exactly code unit b, with nothing expanded or merged, so the size
    // stays 256.
    const std::u16string wide = NarrowToWide(all);
    ASSERT_EQ(wide.size(), 256u);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(wide[static_cast<std::size_t>(b)], static_cast<char16_t>(b));
    EXPECT_EQ(WideToNarrow(wide), all);

    EXPECT_EQ(NarrowToWide("\x41\xE9"s), u"A\u00E9");
    // The const char* overload takes a null pointer as empty text.
    EXPECT_EQ(NarrowToWide(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(NarrowToWide("abc"), u"abc");
}

TEST(StringConversions, WideToNarrowReplacesWhatLatin1CannotHold)
{
    // U+0100 is the first code unit above 0xFF, so it has no Latin-1 byte and becomes a single
    // '?'.
    EXPECT_EQ(WideToNarrow(u"a\u0100b"), "a?b");
    EXPECT_EQ(WideToNarrow(u"\u20AC"), "?");
    // A surrogate pair is one character, so one replacement.
    EXPECT_EQ(WideToNarrow(u"x\U0001F3B9y"), "x?y");
    // A lone high surrogate followed by an ordinary character still counts as one unrepresentable
    // character, which gives "?z".
    EXPECT_EQ(WideToNarrow(u"\xD800z"), "?z");
}

TEST(StringConversions, Utf8RoundTripsAndRejectsInvalidInput)
{
    EXPECT_EQ(WideToUtf8(u"\u00E9"), "\xC3\xA9");
    // The trailing s makes u"a\0b" a three-unit string; without it, construction from the pointer
    // would stop at the NUL.
    const std::u16string texts[] = {u"", u"plain", u"caf\u00E9 \u20AC", u"\U0001F3B9 keys", u"a\0b"s};
    for (const auto& text : texts) {
        EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
        // Starts from non-empty text, so the check proves that the out-parameter overload replaces
        // the contents instead of appending to them.
        std::string out = "stale";
        WideToUtf8(text, out);
        EXPECT_EQ(out, WideToUtf8(text));
    }
    EXPECT_EQ(WideToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(WideToUtf8(u"\u00FF"), "\xC3\xBF");

    // For each of these inputs the whole result must be empty, not a decoded prefix such as "abc"
    // for the second one.
    const std::string invalid[] = {"\xC3\x28", "abc\xFF", "\xE2\x82", "\xC0\x80", "\xED\xA0\x80"};
    for (const auto& bytes : invalid)
        EXPECT_EQ(Utf8ToWide(bytes), u"") << bytes;
    EXPECT_EQ(Utf8ToWide("\xEF\xBB\xBFx"), u"\uFEFFx") << "a byte-order mark is text, not dropped";
}

TEST(StringConversions, ASequenceCutAtTheEndIsInvalidLikeAnyOther)
{
    // Without the error flag each byte of a cut sequence becomes U+FFFD, at
    // the end as in the middle of the text.
    const struct
    {
        std::string bytes;
        std::u16string replaced;
    } cases[] = {
        {"A\xE2\x82", u"A\uFFFD\uFFFD"},
        {"A\xE2", u"A\uFFFD"},
        {"\xF0\x9F\x8E", u"\uFFFD\uFFFD\uFFFD"},
        {"ok\xC3", u"ok\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.bytes), u"") << c.bytes;
        std::u16string wide;
        // The same bytes in replacing mode: for example, "A\xE2\x82" gives A followed by two
        // U+FFFD, one for each byte of the cut sequence.
        CodePageToWide(c.bytes, wide, kCodePageUtf8, 0);
        EXPECT_EQ(wide, c.replaced) << c.bytes;
        // Reuses wide, so each call must overwrite what the previous call left, and the "(" after
        // the cut sequence must survive.
        CodePageToWide(c.bytes + "(", wide, kCodePageUtf8, 0);
        EXPECT_EQ(wide, c.replaced + u"(") << c.bytes << " in the middle";
    }
}

TEST(StringConversions, AnUnpairedSurrogateBecomesTheReplacementCharacterInUtf8)
{
    // Each unpaired surrogate becomes the same three-byte sequence, one per code unit, so a pair
    // in reversed order gives two copies.
    EXPECT_EQ(WideToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(WideToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf8(u"x\xD83D"), "x\xEF\xBF\xBD") << "a high surrogate at the end";
    EXPECT_EQ(WideToUtf8(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "a pair in the wrong order";
    EXPECT_EQ(WideToUtf8(u"\U0001F3B9"), "\xF0\x9F\x8E\xB9") << "a pair stays one character";
}

TEST(StringConversions, CodePageToWide)
{
    std::u16string wide = u"stale";
    // The stale text must be replaced, and with flags 0 the invalid C3 byte becomes U+FFFD while
    // the following '(' is kept.
    CodePageToWide("\xC3\x28", wide, kCodePageUtf8, 0);
    EXPECT_EQ(wide, u"\uFFFD(");
    CodePageToWide("\xC3\x28", wide, kCodePageUtf8, kErrorOnInvalidChars);
    EXPECT_EQ(wide, u"");
    // Under the thread ANSI code page the same bytes are expected to decode one byte per
    // character, with 0xC3 becoming U+00C3.
    CodePageToWide("\xC3\x28", wide, kCodePageThreadAnsi, 0);
    EXPECT_EQ(wide, u"\u00C3(");
    // An unknown code page number leaves the output empty rather than keeping the previous result.
    CodePageToWide("abc", wide, 1234, 0);
    EXPECT_EQ(wide, u"");
}

TEST(StringConversions, ArgvKeepsOrderAndNullArguments)
{
    // A null argv entry becomes an empty string in its own position, so the indexes still line up
    // with argc.
    const char* argv[] = {"brevint", "file.ofi", nullptr};
    const auto wide = ArgvToWide(3, argv);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], u"brevint");
    EXPECT_EQ(wide[1], u"file.ofi");
    EXPECT_EQ(wide[2], u"");
    // A null argv with a non-zero count gives an empty vector.
    EXPECT_TRUE(ArgvToWide(2, nullptr).empty());
}

TEST(StringConversions, QStringKeepsEveryCodeUnit)
{
    // Mixes an embedded NUL, a surrogate pair and a lone low surrogate; the QString size must
    // equal the code-unit count, so the pair counts as two.
    const std::u16string wide = u"a\0\u00E9\U0001F3B9\xDC00"s;
    const QString text = WStringToQString(wide);
    EXPECT_EQ(text.size(), static_cast<qsizetype>(wide.size()));
    EXPECT_EQ(QStringToWString(text), wide);
    EXPECT_EQ(WStringToQString(u"\uFEFFx").size(), 2) << "a leading byte-order mark is kept";
    EXPECT_EQ(QStringToWString(QString()), u"");
}

TEST(StringConversions, WideTextOnANarrowStreamIsUtf8)
{
    std::ostringstream stream;
    // The stream operators for u16string and const char16_t* write UTF-8 bytes onto the narrow
    // stream.
    stream << std::u16string(u"caf\u00E9") << ' ' << u"\u20AC";
    EXPECT_EQ(stream.str(), "caf\xC3\xA9 \xE2\x82\xAC");
}
