/*
 * Packs a date and time into the first five bytes of the six-byte identity tag and adds an XOR
 * check byte. It also validates tags and converts them to and from dash-separated hexadecimal
 * text. StampBits reads bytes 0..4 as one big-endian 40-bit number whose low 33 bits hold second,
 * minute, hour, day, month and year from bit 0 upward, and MakeIdTag writes that number back. The
 * QString and UTF-16 parsers convert to Latin-1 and hand over to the string_view parser.
 */
#include "link/IdTag.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr std::size_t kGroups = 3;

std::uint64_t StampBits(const tIdTag& tag)
{
    std::uint64_t bits = 0;
    // Byte 0 ends up in bits 39..32 and byte 4 in bits 7..0.
    for (int i = 0; i < 5; ++i)
        bits = (bits << 8) | tag[static_cast<std::size_t>(i)];
    return bits;
}

std::uint8_t CheckByte(const tIdTag& tag)
{
    return static_cast<std::uint8_t>(tag[0] ^ tag[1] ^ tag[2] ^ tag[3] ^ tag[4]);
}

std::uint8_t HexByte(std::string_view digits)
{
    unsigned value = 0;
    // On unreadable or empty input from_chars leaves value untouched, so the byte reads as 0.
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return static_cast<std::uint8_t>(value);
}

void AppendHex(std::string& text, std::uint8_t byte)
{
    char digits[2];
    // to_chars writes no leading zero, so 0x0A becomes the single digit A.
    const auto end = std::to_chars(digits, digits + sizeof digits, byte, 16).ptr;
    for (const char* p = digits; p != end; ++p)
        text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
}

} // namespace

CIdTagFields IdTagFieldsOf(const tIdTag& tag)
{
    const std::uint64_t bits = StampBits(tag);
    CIdTagFields f;
    f.year = static_cast<int>((bits >> 26) & 0x7F);
    f.month = static_cast<int>((bits >> 22) & 0x0F);
    f.day = static_cast<int>((bits >> 17) & 0x1F);
    f.hour = static_cast<int>((bits >> 12) & 0x1F);
    f.minute = static_cast<int>((bits >> 6) & 0x3F);
    f.second = static_cast<int>(bits & 0x3F);
    return f;
}

tIdTag MakeIdTag(const CIdTagFields& f)
{
    // Each field is masked to its width, so an out-of-range value wraps, e.g. month 17 is stored
    // as 1.
    const std::uint64_t bits = (std::uint64_t(f.year & 0x7F) << 26) | (std::uint64_t(f.month & 0x0F) << 22)
        | (std::uint64_t(f.day & 0x1F) << 17) | (std::uint64_t(f.hour & 0x1F) << 12)
        | (std::uint64_t(f.minute & 0x3F) << 6) | std::uint64_t(f.second & 0x3F);
    tIdTag tag{};
    for (int i = 0; i < 5; ++i)
        tag[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * (4 - i)));
    // E.g. fields all zero but second 1 give bytes 00 00 00 00 01 and check byte 01.
    tag[5] = CheckByte(tag);
    return tag;
}

bool IsValidIdTag(const tIdTag& tag)
{
    const auto all = [&](std::uint8_t b) { return std::all_of(tag.begin(), tag.end(), [b](std::uint8_t x) { return x == b; }); };
    // All-zero and all-0xFF tags are rejected before any field is read.
    if (all(0x00) || all(0xFF))
        return false;
    const CIdTagFields f = IdTagFieldsOf(tag);
    // Day is checked only against 0; with five bits it can reach 31 in any month.
    if (f.year > 99 || f.month < 1 || f.month > 12 || f.day == 0 || f.hour > 23 || f.minute > 59 || f.second > 59)
        return false;
    return tag[5] == CheckByte(tag);
}

bool IdTagEquals(const tIdTag& a, const tIdTag& b) { return a == b; }
void CopyIdTag(tIdTag& to, const tIdTag& from) { to = from; }
void ClearIdTag(tIdTag& tag) { tag.fill(0); }

std::string FormatIdTag(const tIdTag& tag)
{
    std::string text;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        // Dashes go before bytes 2 and 4, giving three groups of two bytes.
        if (i == 2 || i == 4)
            text.push_back('-');
        AppendHex(text, tag[i]);
    }
    return text;
}

tIdTag ParseIdTag(std::string_view text)
{
    tIdTag tag{};
    for (std::size_t group = 0; group < kGroups; ++group) {
        const std::size_t dash = text.find('-');
        const std::string_view part = text.substr(0, dash);
        // For group "ABC" the first byte reads "AB" and the second "BC"; for "5" both bytes read
        // 5.
        const std::size_t take = std::min<std::size_t>(2, part.size());
        tag[2 * group] = HexByte(part.substr(0, take));
        tag[2 * group + 1] = HexByte(part.substr(part.size() - take));
        // With no further dash, the bytes of the remaining groups stay 0.
        if (dash == std::string_view::npos)
            break;
        text.remove_prefix(dash + 1);
    }
    return tag;
}

tIdTag ParseIdTag(const std::u16string& text)
{
    // Each char16_t is reinterpreted as a QChar of the same 16-bit unit.
    return ParseIdTag(QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
}

tIdTag ParseIdTag(const QString& text)
{
    // Non-Latin-1 characters are no hexadecimal digits either way.
    const QByteArray latin = text.toLatin1();
    return ParseIdTag(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}
