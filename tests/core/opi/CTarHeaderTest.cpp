/*
 * Checks CTarHeader, one 512-byte ustar header block: the template a new header starts from, octal
 * field formatting and parsing, the checksum, and setting the name, path, mode, size and time. The
 * helpers read fields straight out of the block by offset, so each test pins the exact bytes
 * written. Setters that cannot fit a value return false and leave the block unchanged. IsValid
 * holds only while the stored checksum matches the bytes, so the tests call UpdateChecksum after
 * their last change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CTarHeader.h"

namespace {

// Raw bytes of one field, NULs and blanks included, so formatting is compared exactly.
std::string FieldOf(const CTarHeader& header, std::size_t offset, std::size_t width)
{
    return std::string(header.GetBlock().data() + offset, width);
}

// The checksum as tar programs compute it: every byte taken as unsigned, with the eight checksum
// bytes counted as blanks, 8 × 32 = 256.
int UnsignedSum(const CTarHeader& header)
{
    int sum = 256;
    for (std::size_t i = 0; i < CTarHeader::kBlockSize; ++i) {
        if (i < 148 || i >= 156)
            sum += static_cast<unsigned char>(header.GetBlock()[i]);
    }
    return sum;
}

// Puts raw text in the 8-byte checksum field at 148 without recomputing it, so IsValid can be
// tried against a chosen value.
CTarHeader WithChecksumField(const CTarHeader& header, const std::string& field)
{
    CTarHeader::Block block = header.GetBlock();
    std::memcpy(block.data() + 148, field.data(), 8);
    return CTarHeader(block);
}

} // namespace

TEST(CTarHeader, NewHeaderHoldsTheTemplate)
{
    const CTarHeader header;
    // A default header has blank-padded numeric fields, the regular-file type, the ustar magic,
    // fixed user and group names, and zeros from the prefix field to the end.
    EXPECT_EQ(FieldOf(header, 0, 100), std::string(100, '\0'));
    EXPECT_EQ(FieldOf(header, 100, 8), std::string("       \0", 8));
    EXPECT_EQ(FieldOf(header, 108, 8), std::string("     0 \0", 8));
    EXPECT_EQ(FieldOf(header, 116, 8), std::string("     0 \0", 8));
    EXPECT_EQ(FieldOf(header, 124, 12), std::string(11, ' ') + '\0');
    EXPECT_EQ(FieldOf(header, 136, 12), std::string(11, ' ') + '\0');
    EXPECT_EQ(FieldOf(header, 148, 8), std::string("     0 \0", 8));
    EXPECT_EQ(header.GetTypeFlag(), '0');
    EXPECT_EQ(FieldOf(header, 257, 8), std::string("ustar\0\0\0", 8));
    EXPECT_EQ(FieldOf(header, 265, 32), " VR-2200" + std::string(23, ' ') + '\0');
    EXPECT_EQ(FieldOf(header, 297, 32), " ORVANT" + std::string(24, ' ') + '\0');
    EXPECT_EQ(FieldOf(header, 329, 183), std::string(183, '\0'));
    EXPECT_EQ(header.GetPath(), "");
}

TEST(CTarHeader, MemoHeaderAsTheConsoleWritesIt)
{
    CTarHeader header;
    ASSERT_TRUE(header.SetName("P1/memo.txt"));
    ASSERT_TRUE(header.SetSize(5));
    header.SetMode(164);
    ASSERT_TRUE(header.SetMTime(0));
    header.UpdateChecksum();

    EXPECT_EQ(FieldOf(header, 100, 8), std::string("   666 \0", 8));
    // Size 5 is right-aligned in blanks and followed by a blank and a NUL.
    EXPECT_EQ(FieldOf(header, 124, 12), std::string(9, ' ') + "5 " + '\0');
    EXPECT_EQ(FieldOf(header, 136, 12), std::string(9, ' ') + "0 " + '\0');
    EXPECT_TRUE(header.IsValid());
    EXPECT_EQ(header.GetPath(), "P1/memo.txt");
    EXPECT_EQ(header.GetSize(), 5u);

    // The checksum field: six digit places, a blank, the NUL.
    const std::string checksum = FieldOf(header, 148, 8);
    EXPECT_EQ(checksum.substr(6), std::string(" \0", 2));
    // The six digits, read as octal, must equal the computed checksum.
    EXPECT_EQ(std::stoi(checksum.substr(0, 6), nullptr, 8), header.ComputeChecksum());
}

// The value to write, the field width, whether it fits, and the exact field expected.
struct OctalCase
{
    std::uint64_t value;
    std::size_t width;
    bool fits;
    std::string field;
};

TEST(CTarHeader, FormatOctalForms)
{
    // A value of up to width − 2 digits is right-aligned in blanks and ends with a blank and a
    // NUL; width − 1 digits fill the field up to a single NUL; more digits do not fit. Example:
    // 1234 is octal 2322, written as six blanks, 2322, a blank and a NUL.
    const OctalCase cases[] = {
        {1234, 12, true, std::string(6, ' ') + "2322 " + '\0'},
        {0, 12, true, std::string(9, ' ') + "0 " + '\0'},
        {07777777777, 12, true, "7777777777 " + std::string(1, '\0')},
        // One digit more than the blank form holds: the plain ustar form.
        {010000000000, 12, true, "10000000000" + std::string(1, '\0')},
        {1797000000, 12, true, "15307005500" + std::string(1, '\0')},
        {077777777777, 12, true, "77777777777" + std::string(1, '\0')},
        {0100000000000, 12, false, ""},
        {0666, 8, true, std::string("   666 \0", 8)},
        {07777777, 8, true, std::string("7777777\0", 8)},
        {010000000, 8, false, ""},
    };
    for (const OctalCase& c : cases) {
        // The size field for width 12, the mode field for width 8.
        const std::size_t offset = c.width == 12 ? 124 : 100;
        CTarHeader header;
        const std::string before = FieldOf(header, offset, c.width);
        // On false the field must be unchanged; on true it must parse back to the same value.
        EXPECT_EQ(header.FormatOctal(c.value, offset, c.width), c.fits) << c.value;
        EXPECT_EQ(FieldOf(header, offset, c.width), c.fits ? c.field : before) << c.value;
        if (c.fits) {
            EXPECT_EQ(header.ParseOctal(offset, c.width), c.value) << c.value;
        }
    }
}

TEST(CTarHeader, ParseOctalAcceptsTarFormsAndRejectsGarbage)
{
    struct Case
    {
        std::string field; // 12 bytes
        std::optional<std::uint64_t> value;
    };
    // Leading blanks or zeros, NUL or blank terminators, and a full twelve digits all parse. An
    // empty field, a non-octal digit, a gap between digits, a sign, or a base-256 field give no
    // value.
    const Case cases[] = {
        {std::string(6, ' ') + "2322 " + '\0', 1234},
        {"00000002322" + std::string(1, '\0'), 1234},
        {"2322" + std::string(8, '\0'), 1234},
        {std::string("0002322\0 \0  ", 12), 1234},
        {"777777777777", 0777777777777},
        {std::string(11, ' ') + '\0', std::nullopt},
        {std::string(12, '\0'), std::nullopt},
        {"   12x      ", std::nullopt},
        {"   12 3     ", std::nullopt},
        {"   128      ", std::nullopt},
        {"-1" + std::string(10, '\0'), std::nullopt},
        {"\x80" + std::string(10, '\0') + "\x01", std::nullopt}, // base-256
        {"  12" + std::string(1, '\0') + "7      ", std::nullopt},
    };
    for (const Case& c : cases) {
        // Every other byte is zero and the checksum is wrong, so GetSize reads the field without
        // requiring a valid header.
        CTarHeader::Block block{};
        std::memcpy(block.data() + 124, c.field.data(), 12);
        EXPECT_EQ(CTarHeader(block).GetSize(), c.value) << c.field;
    }
}

TEST(CTarHeader, ChecksumCountsBytesAsSignedAndAcceptsTheUnsignedSum)
{
    CTarHeader header;
    // The one byte above 0x7F makes the signed and unsigned sums differ.
    ASSERT_TRUE(header.SetName("caf\xE9.txt"));
    header.SetSize(3);
    header.SetMTime(0);
    // That byte counts 256 less when taken as signed, which matches dropping the 256 the checksum
    // blanks add: unsigned sum − 256.
    EXPECT_EQ(header.ComputeChecksum(), UnsignedSum(header) - 256);

    header.UpdateChecksum();
    EXPECT_TRUE(header.IsValid());
    EXPECT_EQ(header.ParseOctal(148, 8), static_cast<std::uint64_t>(header.ComputeChecksum()));

    // Tar programs store the unsigned sum; both are the same header.
    auto octal = [](int value) {
        char field[16];
        std::snprintf(field, sizeof field, "%06o ", static_cast<unsigned>(value) & 0777777u);
        return std::string(field, 7) + '\0';
    };
    // The unsigned sum is accepted too; one more than it, one less than the signed sum, or an
    // all-blank field is not.
    EXPECT_TRUE(WithChecksumField(header, octal(UnsignedSum(header))).IsValid());
    EXPECT_FALSE(WithChecksumField(header, octal(UnsignedSum(header) + 1)).IsValid());
    EXPECT_FALSE(WithChecksumField(header, octal(header.ComputeChecksum() - 1)).IsValid());
    EXPECT_FALSE(WithChecksumField(header, std::string(8, ' ')).IsValid());

    // Any changed byte outside the checksum field breaks it.
    for (std::size_t offset : {0u, 100u, 124u, 156u, 257u, 345u, 511u}) {
        CTarHeader::Block block = header.GetBlock();
        block[offset] = static_cast<char>(block[offset] ^ 0x01);
        EXPECT_FALSE(CTarHeader(block).IsValid()) << offset;
    }
}

TEST(CTarHeader, AllZeroBlockIsNeverValid)
{
    // An all-zero block marks the archive end and is never a header; a default header is not a
    // zero block.
    const CTarHeader::Block zeros{};
    const CTarHeader header(zeros);
    EXPECT_TRUE(header.IsZeroBlock());
    EXPECT_FALSE(header.IsValid());
    EXPECT_FALSE(CTarHeader().IsZeroBlock());
}

TEST(CTarHeader, HeaderFullOfHighBytesStillGetsAValidChecksum)
{
    // Its signed sum is negative, which no octal field can hold.
    CTarHeader::Block block;
    // Every byte is 0x80, which is −128 when taken as signed.
    block.fill('\x80');
    CTarHeader header(block);
    ASSERT_LT(header.ComputeChecksum(), 0);
    header.UpdateChecksum();
    EXPECT_TRUE(header.IsValid());
    // UpdateChecksum stores the unsigned sum instead, and IsValid accepts it.
    EXPECT_EQ(header.ParseOctal(148, 8), static_cast<std::uint64_t>(UnsignedSum(header)));
}

TEST(CTarHeader, SetNameTakesAtMostTheNameField)
{
    const std::string hundred(100, 'n');
    CTarHeader header;
    ASSERT_TRUE(header.SetName(hundred));
    EXPECT_EQ(FieldOf(header, 0, 100), hundred);
    EXPECT_EQ(header.GetPath(), hundred);
    EXPECT_EQ(header.GetBlock()[100], ' '); // the mode field follows, untouched

    ASSERT_TRUE(header.SetName("short"));
    EXPECT_EQ(FieldOf(header, 0, 100), "short" + std::string(95, '\0'));

    // A 101-byte name fails and keeps the previous name.
    EXPECT_FALSE(header.SetName(std::string(101, 'x')));
    EXPECT_EQ(header.GetPath(), "short");
    CTarHeader fresh;
    EXPECT_FALSE(fresh.SetName(std::string(101, 'x')));
    EXPECT_EQ(fresh.GetPath(), "");

    // The two-part form joins its parts and turns backslashes into slashes.
    EXPECT_TRUE(fresh.SetName("MYSONG\\", "AUDIO\\T01.WAV"));
    EXPECT_EQ(fresh.GetPath(), "MYSONG/AUDIO/T01.WAV");
    // A combined length of 100 is refused here, while 99 fits.
    EXPECT_FALSE(fresh.SetName(std::string(50, 'a'), std::string(50, 'b')));
    EXPECT_TRUE(fresh.SetName(std::string(50, 'a'), std::string(49, 'b')));
}

TEST(CTarHeader, SetPathUsesThePrefixFieldForLongPaths)
{
    const std::string dir150(150, 'd');
    const std::string name100(100, 'n');
    struct Case
    {
        std::string path;
        bool fits;
        std::string prefix;
    };
    // A path over 100 bytes is split at a slash into a prefix of up to 155 bytes and a name of up
    // to 100, and neither part may be empty. A path with an embedded NUL is refused. Example: 150
    // d's, a slash and 100 n's put the 150 d's in the prefix.
    const Case cases[] = {
        {"P1/memo.txt", true, ""},
        {std::string(100, 'a'), true, ""},
        {"/" + std::string(99, 'a'), true, ""},
        {std::string(101, 'a'), false, ""},
        {"dir/" + name100, true, "dir"},
        {dir150 + "/" + name100, true, dir150},
        {std::string(155, 'p') + "/" + name100, true, std::string(155, 'p')},
        {std::string(156, 'p') + "/" + name100, false, ""},  // 257 bytes
        {std::string(156, 'p') + "/" + "n", false, ""},      // prefix too long
        {"a/" + std::string(99, 'b') + "/", true, "a"},
        {"/" + name100, false, ""},                          // the prefix would be empty
        {std::string(120, 'a') + "/", false, ""},            // the name would be empty
        {"", false, ""},
        {std::string("a\0b", 3), false, ""},
    };
    for (const Case& c : cases) {
        CTarHeader header;
        // Each case starts from a header that already holds a split path, so a failure must leave
        // that prefix and name in place.
        ASSERT_TRUE(header.SetPath(std::string(150, 'x') + "/y"));
        const CTarHeader before = header;
        EXPECT_EQ(header.SetPath(c.path), c.fits) << c.path;
        // IsPathTooLong is true only for failures on paths longer than 100 bytes.
        EXPECT_EQ(CTarHeader::IsPathTooLong(c.path), !c.fits && c.path.size() > 100) << c.path;
        if (c.fits) {
            EXPECT_EQ(header.GetPath(), c.path);
            EXPECT_EQ(FieldOf(header, 345, c.prefix.size()), c.prefix);
            // A prefix shorter than its field is NUL-terminated.
            EXPECT_EQ(header.GetBlock()[345 + c.prefix.size()], '\0');
        } else {
            EXPECT_EQ(header.GetBlock(), before.GetBlock()) << c.path;
        }
    }
}

TEST(CTarHeader, SetModeFromFlags)
{
    // Flag values and the mode field each one gives; 164 and 0 both give 666.
    const std::pair<unsigned, std::string> cases[] = {
        {164, "   666 "}, {0, "   666 "}, {1, "   444 "}, {2, "   777 "},
        {3, "   555 "}, {0xFF, "   444 "}, {0x1FF, "   444 "}, {0xFE, "   777 "},
    };
    for (const auto& [flags, field] : cases) {
        CTarHeader header;
        header.SetMode(flags);
        EXPECT_EQ(FieldOf(header, 100, 8), field + '\0') << flags;
    }
}

TEST(CTarHeader, CurrentTimeNeedsAllElevenDigits)
{
    CTarHeader header;
    // A present-day time needs eleven octal digits, the plain ustar form with no blank.
    ASSERT_TRUE(header.SetMTime(1797000000));
    EXPECT_EQ(header.GetMTime(), 1797000000u);
    // 8589934591 is octal 77777777777, the largest eleven-digit size; one more does not fit, and
    // the old size stays.
    ASSERT_TRUE(header.SetSize(8589934591)); // 8 GiB - 1
    EXPECT_EQ(header.GetSize(), 8589934591u);
    EXPECT_FALSE(header.SetSize(8589934592));
    EXPECT_EQ(header.GetSize(), 8589934591u);
}
