#pragma once

// The console's identity tag: six bytes holding a date and time stamp and a
// check byte. Settings keys are formed from its text form.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QString;

using tIdTag = std::array<std::uint8_t, 6>;

// The date and time fields of a tag (see IsValidIdTag for their ranges).
struct CIdTagFields
{
    int year = 0; // years since 2000
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

CIdTagFields IdTagFieldsOf(const tIdTag& tag);
// A tag with these fields, the uninterpreted top bits zero and the check byte set.
tIdTag MakeIdTag(const CIdTagFields& fields);

// Not all zero, not all 0xFF, the fields in range and byte 5 the XOR of 0..4.
bool IsValidIdTag(const tIdTag& tag);
bool IdTagEquals(const tIdTag& a, const tIdTag& b);
void CopyIdTag(tIdTag& to, const tIdTag& from);
void ClearIdTag(tIdTag& tag);

// "1234-5678-9ABC": byte pairs in upper-case hexadecimal without leading
// zeros, so a byte below 0x10 is one digit and such a tag does not read back.
std::string FormatIdTag(const tIdTag& tag);
// Reads up to three "-" groups, two bytes each: the first from the group's
// first two characters, the second from its last two (a shorter group is
// taken whole). Bytes of missing groups, and unreadable hexadecimal, are 0.
tIdTag ParseIdTag(std::string_view text);
inline tIdTag ParseIdTag(const char* text) { return ParseIdTag(std::string_view(text ? text : "")); }
tIdTag ParseIdTag(const std::u16string& text);
tIdTag ParseIdTag(const QString& text);
