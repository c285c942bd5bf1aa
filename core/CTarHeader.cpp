/*
 * Builds and reads the 512-byte ustar member header of an OPI archive as a plain byte array.
 * Setters write Latin-1 text and octal numbers into fixed fields, and getters parse them back. A
 * fresh header starts from a template of blanked number fields and fixed owner names. After any
 * field changes, UpdateChecksum has to run last, because the checksum sums every other byte of the
 * block. Paths longer than the name field are split at a '/' into prefix and name, and IsValid
 * accepts either the signed or the unsigned byte sum.
 */
#include "core/CTarHeader.h"

#include <algorithm>
#include <cstring>

namespace {

// Field offsets and widths of the ustar header.
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kModeOffset = 100;
constexpr std::size_t kModeWidth = 8;
constexpr std::size_t kUidOffset = 108;
constexpr std::size_t kGidOffset = 116;
constexpr std::size_t kSizeOffset = 124;
constexpr std::size_t kSizeWidth = 12;
constexpr std::size_t kMTimeOffset = 136;
constexpr std::size_t kMTimeWidth = 12;
constexpr std::size_t kChecksumOffset = 148;
constexpr std::size_t kChecksumWidth = 8;
constexpr std::size_t kMagicOffset = 257;
constexpr std::size_t kUNameOffset = 265;
constexpr std::size_t kGNameOffset = 297;
constexpr std::size_t kOwnerNameWidth = 32;
constexpr std::size_t kPrefixOffset = 345;

// The checksum field counts as eight blanks while the sum is taken.
constexpr int kChecksumFieldAsBlanks = 8 * ' ';

constexpr unsigned kReadOnlyMode = 0444;
constexpr unsigned kReadWriteMode = 0666;
constexpr unsigned kExecuteBits = 0111;

// Counts octal digits, never fewer than one: 0 takes one digit and 511 (0777) takes three.
std::size_t OctalDigits(std::uint64_t value)
{
    std::size_t digits = 1;
    while (value >>= 3)
        ++digits;
    return digits;
}

// Up to the first NUL, at most the field's width.
std::string_view UpToNul(std::string_view field)
{
    // find gives npos when the field holds no NUL, and min then keeps the whole width.
    return field.substr(0, std::min(field.find('\0'), field.size()));
}

} // namespace

CTarHeader::CTarHeader()
{
    // Each template field is cleared to NULs first, so the seven blanks of the mode leave its
    // eighth byte NUL. FormatOctal later writes digits over the blanks and keeps that last byte.
    StoreField(kModeOffset, kModeWidth, "       ");
    StoreField(kUidOffset, 8, "     0 ");
    StoreField(kGidOffset, 8, "     0 ");
    StoreField(kSizeOffset, kSizeWidth, "           ");
    StoreField(kMTimeOffset, kMTimeWidth, "           ");
    StoreField(kChecksumOffset, kChecksumWidth, "     0 ");
    m_block[kTypeFlagOffset] = '0';
    StoreField(kMagicOffset, 6, "ustar");
    // The version stays two NULs, as the console writes it.
    StoreField(kUNameOffset, kOwnerNameWidth, " VR-2200                       ");
    StoreField(kGNameOffset, kOwnerNameWidth, " ORVANT                        ");
}

CTarHeader::CTarHeader(std::span<const char, kBlockSize> block)
{
    std::copy(block.begin(), block.end(), m_block.begin());
}

void CTarHeader::StoreField(std::size_t offset, std::size_t width, std::string_view text)
{
    // Clearing the whole width first leaves NULs after a shorter text. A text of exactly the width
    // gets no terminating NUL.
    std::fill_n(m_block.begin() + offset, width, '\0');
    std::copy_n(text.begin(), std::min(text.size(), width), m_block.begin() + offset);
}

std::string_view CTarHeader::Field(std::size_t offset, std::size_t width) const
{
    return std::string_view(m_block.data() + offset, width);
}

bool CTarHeader::SetName(std::string_view name)
{
    // Exactly 100 bytes are accepted and then have no NUL after them; UpToNul reads such a name
    // back by the field's width.
    if (name.size() > kNameWidth)
        return false;
    StoreField(kNameOffset, kNameWidth, name);
    return true;
}

bool CTarHeader::SetName(std::string_view base, std::string_view path)
{
    std::string joined(base);
    joined += path;
    std::replace(joined.begin(), joined.end(), '\\', '/');
    // Unlike the one-argument form, this demands fewer than 100 bytes, so the joined name keeps a
    // terminating NUL. Example: "proj\" joined with "a\b" becomes "proj/a/b".
    if (joined.size() >= kNameWidth)
        return false;
    return SetName(joined);
}

bool CTarHeader::IsPathTooLong(std::string_view path)
{
    if (path.size() <= kNameWidth)
        return false;
    if (path.size() > kMaxPathLength)
        return true;
    // A split at index i leaves a prefix of i bytes and a name of size - i - 1.
    const std::size_t first = path.size() - kNameWidth - 1;
    const std::size_t last = std::min(kPrefixWidth, path.size() - 2);
    // Example: a 150-byte path gives first 49 and last 148. Any '/' at index 49 through 148 lets
    // the prefix (at most 155 bytes) and the name (1 to 100 bytes) both fit. Starting at 1 keeps
    // the prefix non-empty.
    for (std::size_t i = std::max<std::size_t>(first, 1); i <= last; ++i) {
        if (path[i] == '/')
            return false;
    }
    return true;
}

bool CTarHeader::SetPath(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos || IsPathTooLong(path))
        return false;
    if (path.size() <= kNameWidth) {
        StoreField(kNameOffset, kNameWidth, path);
        StoreField(kPrefixOffset, kPrefixWidth, {});
        return true;
    }
    // Longest name that fits, so the prefix stays as short as possible.
    const std::size_t split = path.find('/', std::max<std::size_t>(path.size() - kNameWidth - 1, 1));
    // find starts at the lowest split index IsPathTooLong allows, and that check found a '/' no
    // later than its last index, so split is never npos here.
    StoreField(kNameOffset, kNameWidth, path.substr(split + 1));
    StoreField(kPrefixOffset, kPrefixWidth, path.substr(0, split));
    return true;
}

bool CTarHeader::FormatOctal(std::uint64_t value, std::size_t offset, std::size_t width)
{
    const std::size_t digits = OctalDigits(value);
    // One byte must stay for the untouched last byte, so a width-12 field holds at most 11 digits.
    if (width < 2 || digits > width - 1)
        return false;
    // Digits, a blank, the last byte; or, for one digit more, the digits
    // straight up to the last byte (the plain ustar form).
    const std::size_t end = digits == width - 1 ? width - 1 : width - 2;
    char* field = m_block.data() + offset;
    std::fill_n(field, width - 1, ' ');
    // Example: width 12 and 1234 (octal 2322, four digits) give end 10. Bytes 0-5 stay blank, 6-9
    // hold 2322, byte 10 stays blank and byte 11 is untouched.
    for (std::size_t i = end; i-- > end - digits;) {
        field[i] = static_cast<char>('0' + (value & 7));
        value >>= 3;
    }
    return true;
}

std::optional<std::uint64_t> CTarHeader::ParseOctal(std::size_t offset, std::size_t width) const
{
    const std::string_view field = Field(offset, width);
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    const std::size_t firstDigit = i;
    std::uint64_t value = 0;
    // A 12-byte field holds at most 12 digits, which is 36 bits, so value cannot overflow.
    while (i < field.size() && field[i] >= '0' && field[i] <= '7') {
        value = (value << 3) | static_cast<std::uint64_t>(field[i] - '0');
        ++i;
    }
    // A field of only blanks or NULs, such as the checksum field of an all-zero block, holds no
    // number.
    if (i == firstDigit)
        return std::nullopt;
    // Tar programs end a number with blanks, NULs or both ("012071\0 ").
    while (i < field.size() && (field[i] == ' ' || field[i] == '\0'))
        ++i;
    // Any other byte after the digits, including an 8 or a 9, makes the field unreadable.
    if (i != field.size())
        return std::nullopt;
    return value;
}

bool CTarHeader::SetSize(std::uint64_t bytes)
{
    return FormatOctal(bytes, kSizeOffset, kSizeWidth);
}

bool CTarHeader::SetMTime(std::uint64_t secondsSince1970)
{
    return FormatOctal(secondsSince1970, kMTimeOffset, kMTimeWidth);
}

void CTarHeader::SetMode(unsigned flags)
{
    unsigned mode;
    // A low byte of 0xFF means read-only whatever bits 0 and 1 say. Example: kReadWriteModeFlags
    // (164) has bits 0 and 1 clear, giving 0666 without execute bits.
    if ((flags & 0xFF) == 0xFF) {
        mode = kReadOnlyMode;
    } else {
        mode = (flags & 1) ? kReadOnlyMode : kReadWriteMode;
        if (flags & 2)
            mode |= kExecuteBits;
    }
    FormatOctal(mode, kModeOffset, kModeWidth);
}

int CTarHeader::ComputeChecksum() const
{
    // Starting at 256 (eight blanks) and skipping the field means the checksum bytes never affect
    // the sum, whatever they hold.
    int sum = kChecksumFieldAsBlanks;
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        if (i < kChecksumOffset || i >= kChecksumOffset + kChecksumWidth)
            sum += static_cast<signed char>(m_block[i]);
    }
    return sum;
}

int CTarHeader::ComputeUnsignedChecksum() const
{
    int sum = kChecksumFieldAsBlanks;
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        if (i < kChecksumOffset || i >= kChecksumOffset + kChecksumWidth)
            sum += static_cast<unsigned char>(m_block[i]);
    }
    return sum;
}

void CTarHeader::UpdateChecksum()
{
    // The console's signed sum; a header so full of bytes above 0x7F that
    // the signed sum goes negative gets the unsigned sum, which tar accepts too.
    const int sum = ComputeChecksum();
    // FormatOctal leaves the field's last byte alone, so it is set to NUL first. The field then
    // reads as digits, a blank and a NUL. It lies outside the summed bytes, so this write does not
    // change sum.
    m_block[kChecksumOffset + kChecksumWidth - 1] = '\0';
    FormatOctal(static_cast<std::uint64_t>(sum >= 0 ? sum : ComputeUnsignedChecksum()), kChecksumOffset,
                kChecksumWidth);
}

bool CTarHeader::IsValid() const
{
    const std::optional<std::uint64_t> stored = ParseOctal(kChecksumOffset, kChecksumWidth);
    // An all-zero block is rejected here: its checksum field has no digits, so ParseOctal fails
    // before any sum is taken.
    if (!stored)
        return false;
    // Tar programs write the unsigned sum; the console writes the signed one.
    const auto matches = [&](int sum) { return sum >= 0 && *stored == static_cast<std::uint64_t>(sum); };
    return matches(ComputeChecksum()) || matches(ComputeUnsignedChecksum());
}

bool CTarHeader::IsZeroBlock() const
{
    return std::all_of(m_block.begin(), m_block.end(), [](char c) { return c == '\0'; });
}

std::optional<std::uint64_t> CTarHeader::GetSize() const
{
    return ParseOctal(kSizeOffset, kSizeWidth);
}

std::optional<std::uint64_t> CTarHeader::GetMTime() const
{
    return ParseOctal(kMTimeOffset, kMTimeWidth);
}

std::string CTarHeader::GetPath() const
{
    const std::string_view prefix = UpToNul(Field(kPrefixOffset, kPrefixWidth));
    const std::string_view name = UpToNul(Field(kNameOffset, kNameWidth));
    // A path stored by SetPath's split comes back with its '/' restored between prefix and name.
    std::string path(prefix);
    if (!prefix.empty())
        path += '/';
    path += name;
    return path;
}

char CTarHeader::GetTypeFlag() const
{
    return m_block[kTypeFlagOffset];
}

void CTarHeader::SetTypeFlag(char type)
{
    m_block[kTypeFlagOffset] = type;
}
