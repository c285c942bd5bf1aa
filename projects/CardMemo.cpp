#include "projects/CardMemo.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// The 8-bit text a memo is stored in holds the first 256 code points.
constexpr char32_t kLastMemoCharacter = 0xFF;
// A refusal names this many characters at most.
constexpr std::size_t kNamedCharacters = 10;

// The text's code points (a pair of surrogates is one).
std::vector<char32_t> CodePoints(const QString& text)
{
    std::vector<char32_t> points;
    points.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            points.push_back(QChar::surrogateToUcs4(c, text.at(++i)));
        else
            points.push_back(c.unicode());
    }
    return points;
}

// The character in quotes, then its number (U+20AC) for one that shows nothing.
QString Named(char32_t point)
{
    return QLatin1Char('"') + QString::fromUcs4(&point, 1) + QStringLiteral("\" (U+")
        + QString::number(static_cast<uint>(point), 16).toUpper().rightJustified(4, QLatin1Char('0'))
        + QLatin1Char(')');
}

// The sentence naming the characters a memo can not keep; empty without any.
QString CharactersRefused(const std::vector<char32_t>& points)
{
    std::vector<char32_t> refused;
    for (const char32_t point : points)
        if (point > kLastMemoCharacter && std::find(refused.begin(), refused.end(), point) == refused.end())
            refused.push_back(point);
    if (refused.empty())
        return {};
    QStringList names;
    for (std::size_t i = 0; i < refused.size() && i < kNamedCharacters; ++i)
        names.append(Named(refused[i]));
    QString sentence = QStringLiteral("The memo has characters that a mixer can not hold: ") + names.join(QStringLiteral(", "));
    if (refused.size() > kNamedCharacters)
        sentence += QStringLiteral(" and %1 more").arg(refused.size() - kNamedCharacters);
    return sentence + QLatin1Char('.');
}

} // namespace

namespace CardMemo {

QString Refusal(const QString& text)
{
    const std::vector<char32_t> points = CodePoints(text);
    QStringList reasons;
    if (const QString characters = CharactersRefused(points); !characters.isEmpty())
        reasons.append(characters);
    // One byte a character once the characters are right.
    if (static_cast<qint64>(points.size()) > kMaxBytes)
        reasons.append(QStringLiteral("The memo is longer than a mixer can hold: %1 characters, at most %2.")
                           .arg(points.size())
                           .arg(kMaxBytes));
    if (reasons.isEmpty())
        return {};
    reasons.append(QStringLiteral("Change the memo, then press OK again."));
    return reasons.join(QLatin1Char('\n'));
}

QString WithoutTrailingSpaces(QString memo)
{
    qsizetype end = memo.size();
    while (end > 0 && memo.at(end - 1) == QLatin1Char(' '))
        --end;
    memo.truncate(end);
    return memo;
}

} // namespace CardMemo
