/*
 * Converts between Latin-1 narrow strings, UTF-16 wide strings, QString and UTF-8. Narrow and wide
 * map one byte to one code unit, with '?' for anything above U+00FF. UTF-8 is decoded through a
 * stateless QStringDecoder. It is encoded through QString after unpaired surrogates are replaced.
 * The return-value overloads and the stream operators are thin wrappers over AnsiToWide,
 * WideToAnsi, WideToUtf8 and CodePageToWide.
 */
#include "core/StringConversions.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <ostream>

namespace {

constexpr char kNarrowDefaultChar = '?';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

QString FromWide(const char16_t* units, qsizetype count)
{
    // The QChar constructor copies code units as they are; fromUtf16 would
    // look for a byte-order mark.
    return QString(reinterpret_cast<const QChar*>(units), count);
}

std::u16string DecodeUtf8(const std::string& utf8, bool failOnInvalid)
{
    // Stateless: a sequence cut at the end is invalid like any other, instead
    // of being kept back for a next chunk that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    // ConvertInitialBom keeps a leading byte-order mark in the text as U+FEFF instead of dropping
    // it.
    const QString text = decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    // With failOnInvalid, a single bad byte loses the whole text. Without it, each bad sequence
    // appears in text as U+FFFD.
    if (failOnInvalid && decoder.hasError())
        return {};
    return text.toStdU16String();
}

} // namespace

void AnsiToWide(const std::string& narrow, std::u16string& wide)
{
    wide.clear();
    wide.reserve(narrow.size());
    for (const char c : narrow)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

void WideToAnsi(const std::u16string& wide, std::string& narrow)
{
    narrow.clear();
    narrow.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (unit <= 0xFF) {
            narrow.push_back(static_cast<char>(unit));
            continue;
        }
        // A valid pair is consumed as one character, so U+1F600 (D83D DE00) yields one '?', not
        // two. A lone surrogate also yields one '?'.
        if (IsHighSurrogate(unit) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1]))
            ++i;
        narrow.push_back(kNarrowDefaultChar);
    }
}

std::u16string NarrowToWide(const std::string& narrow)
{
    std::u16string wide;
    AnsiToWide(narrow, wide);
    return wide;
}

std::u16string NarrowToWide(const char* narrow)
{
    return narrow ? NarrowToWide(std::string(narrow)) : std::u16string();
}

std::string WideToNarrow(const std::u16string& wide)
{
    std::string narrow;
    WideToAnsi(wide, narrow);
    return narrow;
}

void WideToUtf8(const std::u16string& wide, std::string& utf8)
{
    // An unpaired surrogate becomes U+FFFD, as code page 65001 writes it (Qt
    // itself would write '?').
    QString text = FromWide(wide.data(), static_cast<qsizetype>(wide.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // The low half of a valid pair is stepped over so it is not taken for an unpaired one. In
        // D800 followed by 'A', only D800 is replaced.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text.at(i + 1).unicode()))
            ++i;
        else if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
            text[i] = QChar::ReplacementCharacter;
    }
    utf8 = text.toUtf8().toStdString();
}

std::string WideToUtf8(const std::u16string& wide)
{
    std::string utf8;
    WideToUtf8(wide, utf8);
    return utf8;
}

std::string WideToUtf8(const char16_t* wide)
{
    return wide ? WideToUtf8(std::u16string(wide)) : std::string();
}

void CodePageToWide(const std::string& narrow, std::u16string& wide, unsigned codePage, unsigned flags)
{
    switch (codePage) {
    // Both of these map byte to code unit. Only UTF-8 can fail, and only that case looks at flags.
    case kCodePageThreadAnsi:
    case kCodePageLatin1:
        AnsiToWide(narrow, wide);
        return;
    case kCodePageUtf8:
        wide = DecodeUtf8(narrow, (flags & kErrorOnInvalidChars) != 0);
        return;
    default:
        // Any other code page empties the output and reports no error.
        wide.clear();
        return;
    }
}

std::u16string Utf8ToWide(const std::string& utf8)
{
    std::u16string wide;
    CodePageToWide(utf8, wide, kCodePageUtf8, kErrorOnInvalidChars);
    return wide;
}

std::vector<std::u16string> ArgvToWide(int count, const char* const* arguments)
{
    std::vector<std::u16string> result;
    for (int i = 0; arguments && i < count; ++i)
        result.push_back(arguments[i] ? QString::fromLocal8Bit(arguments[i]).toStdU16String() : std::u16string());
    return result;
}

QString WStringToQString(const std::u16string& wide)
{
    return FromWide(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::u16string QStringToWString(const QString& text)
{
    return text.toStdU16String();
}

std::ostream& operator<<(std::ostream& stream, const std::u16string& wide)
{
    return stream << WideToUtf8(wide);
}

std::ostream& operator<<(std::ostream& stream, const char16_t* wide)
{
    return stream << WideToUtf8(wide);
}
