#pragma once

// Conversions between the three text forms of the core library:
//  - narrow: std::string of Latin-1 bytes (one byte, one character; the text
//    of the console boundary: names, card paths, memo text, member names),
//  - wide: std::u16string of UTF-16 code units,
//  - QString at the user interface,
// plus UTF-8 for files and streams.

#include <iosfwd>
#include <string>
#include <vector>

class QString;

// Code pages understood by CodePageToWide.
inline constexpr unsigned kCodePageThreadAnsi = 3; // the narrow text of this system: Latin-1
inline constexpr unsigned kCodePageLatin1 = 28591;
inline constexpr unsigned kCodePageUtf8 = 65001;
// Flag for CodePageToWide: invalid input fails instead of being replaced.
inline constexpr unsigned kErrorOnInvalidChars = 0x08;

// Narrow (Latin-1) to wide: never fails, every byte is one character.
void AnsiToWide(const std::string& narrow, std::u16string& wide);
// Wide to narrow (Latin-1): characters above U+00FF (a surrogate pair counts
// as one) become '?'.
void WideToAnsi(const std::u16string& wide, std::string& narrow);

std::u16string NarrowToWide(const std::string& narrow);
// A null text gives the empty string.
std::u16string NarrowToWide(const char* narrow);
std::string WideToNarrow(const std::u16string& wide);

// Wide to UTF-8; unpaired surrogates are replaced. An empty input gives "".
void WideToUtf8(const std::u16string& wide, std::string& utf8);
std::string WideToUtf8(const std::u16string& wide);
// A null text gives the empty string.
std::string WideToUtf8(const char16_t* wide);

// Narrow text in the given code page to wide. Unknown code pages, and invalid
// input when kErrorOnInvalidChars is given, give the empty string; without
// the flag invalid UTF-8 becomes U+FFFD.
void CodePageToWide(const std::string& narrow, std::u16string& wide, unsigned codePage, unsigned flags);
// Invalid UTF-8 gives the empty string. A leading byte-order mark is kept.
std::u16string Utf8ToWide(const std::string& utf8);

// The command line, decoded with the system's own encoding (the arguments
// are file paths in the encoding of the file system, not console text).
std::vector<std::u16string> ArgvToWide(int count, const char* const* arguments);

// Code units copied one by one: embedded U+0000 and unpaired surrogates survive.
QString WStringToQString(const std::u16string& wide);
std::u16string QStringToWString(const QString& text);

// Writing wide text to a narrow stream writes its UTF-8 form.
std::ostream& operator<<(std::ostream& stream, const std::u16string& wide);
std::ostream& operator<<(std::ostream& stream, const char16_t* wide);
