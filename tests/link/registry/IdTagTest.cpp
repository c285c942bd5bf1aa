/*
 * Tests the id-tag helpers. It covers formatting as three dash-separated hex groups, lenient
 * parsing from narrow, UTF-16 and Qt strings, and validation of the date and time fields and the
 * check byte. It also tests compare, copy and clear.
 */
#include <gtest/gtest.h>

#include <QString>

#include "link/IdTag.h"

TEST(IdTag, FormatAndParseRoundTrip)
{
    const tIdTag tag{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    EXPECT_EQ(FormatIdTag(tag), "1234-5678-9ABC");
    EXPECT_EQ(ParseIdTag("1234-5678-9ABC"), tag);
    EXPECT_EQ(ParseIdTag(std::u16string(u"1234-5678-9ABC")), tag);
    // QString input in lower case parses to the same tag.
    EXPECT_EQ(ParseIdTag(QString("1234-5678-9abc")), tag);
}

TEST(IdTag, SmallBytesAreWrittenWithoutLeadingZeros)
{
    const tIdTag tag{0x0A, 0x00, 0x10, 0x01, 0xFF, 0x05};
    EXPECT_EQ(FormatIdTag(tag), "A0-101-FF5");
    // Such a text reads two characters from each end of a group.
    EXPECT_EQ(ParseIdTag("A0-101-FF5"), (tIdTag{0xA0, 0xA0, 0x10, 0x01, 0xFF, 0xF5}));
}

TEST(IdTag, ParseReadsAtMostThreeGroups)
{
    const struct {
        const char* text;
        tIdTag tag;
    } cases[] = {
        {"", {0, 0, 0, 0, 0, 0}},
        {"7", {0x07, 0x07, 0, 0, 0, 0}},
        {"123", {0x12, 0x23, 0, 0, 0, 0}},
        {"1234", {0x12, 0x34, 0, 0, 0, 0}},
        {"1234-", {0x12, 0x34, 0, 0, 0, 0}},
        {"1234-5678-9ABC-DEF0-1111", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
        {"------", {0, 0, 0, 0, 0, 0}},
        {"ZZZZ-5678-9ABC", {0, 0, 0x56, 0x78, 0x9A, 0xBC}},
        {"1Z-AB", {0x01, 0x01, 0xAB, 0xAB, 0, 0}},
    };
    // The table shows that parsing stops after three groups, that an unreadable group reads as
    // zero bytes, and that a lone digit fills both bytes.
    for (const auto& c : cases)
        EXPECT_EQ(ParseIdTag(c.text), c.tag) << c.text;
}

TEST(IdTag, Validity)
{
    const tIdTag good = MakeIdTag({26, 3, 14, 9, 26, 53});
    EXPECT_TRUE(IsValidIdTag(good));
    const CIdTagFields f = IdTagFieldsOf(good);
    EXPECT_EQ(f.year, 26);
    EXPECT_EQ(f.month, 3);
    EXPECT_EQ(f.day, 14);
    EXPECT_EQ(f.hour, 9);
    EXPECT_EQ(f.minute, 26);
    EXPECT_EQ(f.second, 53);

    EXPECT_FALSE(IsValidIdTag(tIdTag{}));
    EXPECT_FALSE(IsValidIdTag(tIdTag{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Each row breaks one field: year 100, month 0 or 13, day 0, hour 24, minute 60 or second 60.
    const CIdTagFields bad[] = {
        {100, 3, 14, 9, 26, 53}, {26, 0, 14, 9, 26, 53},  {26, 13, 14, 9, 26, 53}, {26, 3, 0, 9, 26, 53},
        {26, 3, 14, 24, 26, 53}, {26, 3, 14, 9, 60, 53}, {26, 3, 14, 9, 26, 60},
    };
    for (const auto& fields : bad)
        EXPECT_FALSE(IsValidIdTag(MakeIdTag(fields))) << fields.year << "/" << fields.month << "/" << fields.day << " "
                                                      << fields.hour << ":" << fields.minute << ":" << fields.second;
    // The upper and lower bounds themselves are accepted.
    EXPECT_TRUE(IsValidIdTag(MakeIdTag({99, 12, 31, 23, 59, 59})));
    EXPECT_TRUE(IsValidIdTag(MakeIdTag({0, 1, 1, 0, 0, 0})));

    tIdTag wrongCheck = good;
    wrongCheck[5] ^= 0x01;
    EXPECT_FALSE(IsValidIdTag(wrongCheck));
    // The seven uninterpreted top bits do not matter.
    tIdTag topBits = good;
    topBits[0] |= 0xFE;
    // Recomputing byte 5 as the XOR of bytes 0 to 4 makes the changed tag pass, so the check byte
    // is that XOR.
    topBits[5] = static_cast<std::uint8_t>(topBits[0] ^ topBits[1] ^ topBits[2] ^ topBits[3] ^ topBits[4]);
    EXPECT_TRUE(IsValidIdTag(topBits));
}

TEST(IdTag, CompareCopyClear)
{
    const tIdTag a{1, 2, 3, 4, 5, 6};
    tIdTag b{};
    EXPECT_FALSE(IdTagEquals(a, b));
    // CopyIdTag takes the destination first.
    CopyIdTag(b, a);
    EXPECT_TRUE(IdTagEquals(a, b));
    ClearIdTag(b);
    EXPECT_EQ(b, tIdTag{});
}
