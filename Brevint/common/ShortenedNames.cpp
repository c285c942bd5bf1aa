#include "Brevint/common/ShortenedNames.h"

#include <QFontMetrics>
#include <QRect>

#include <algorithm>
#include <vector>

namespace
{
const QChar kEllipsis(0x2026);
const QChar kQuote(u'"');
// A shortened name keeps at least this many characters at each end.
constexpr qsizetype kLeastKept = 1;

struct CSpan
{
    qsizetype start;
    qsizetype length;
};

bool IsBreak(QChar c) { return c.isSpace(); }

// The quoted parts of the text, each within one line.
std::vector<CSpan> QuotedParts(const QString& text)
{
    std::vector<CSpan> parts;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(kQuote, at);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(kQuote, open + 1);
        if (close < 0)
            break;
        const qsizetype lineEnd = text.indexOf(u'\n', open + 1);
        if (lineEnd >= 0 && lineEnd < close) {
            // An opening quote alone on its line: the next line starts afresh.
            at = lineEnd + 1;
            continue;
        }
        if (close > open + 1)
            parts.push_back({open + 1, close - open - 1});
        at = close + 1;
    }
    return parts;
}

bool Inside(qsizetype at, const std::vector<CSpan>& spans)
{
    return std::any_of(spans.begin(), spans.end(),
                       [at](const CSpan& s) { return at >= s.start && at < s.start + s.length; });
}

// Outside the quoted parts, the unbroken runs wider than the line. A quote
// ends a run, so a run never takes in part of a quoted name.
std::vector<CSpan> LongRuns(const QString& text, const std::vector<CSpan>& quoted, const QFontMetrics& metrics,
                            int width)
{
    std::vector<CSpan> runs;
    qsizetype at = 0;
    while (at < text.size()) {
        if (IsBreak(text[at]) || text[at] == kQuote || Inside(at, quoted)) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && !IsBreak(text[end]) && text[end] != kQuote && !Inside(end, quoted))
            ++end;
        if (metrics.horizontalAdvance(text.mid(at, end - at)) > width)
            runs.push_back({at, end - at});
        at = end;
    }
    return runs;
}

// The text with every name longer than `kept` characters cut to its first
// and last characters, `kept` in all, with the ellipsis between.
QString WithNamesCut(const QString& text, const std::vector<CSpan>& names, qsizetype kept)
{
    QString shown;
    shown.reserve(text.size());
    qsizetype at = 0;
    for (const CSpan& name : names) {
        shown += QStringView(text).mid(at, name.start - at);
        const QStringView whole = QStringView(text).mid(name.start, name.length);
        if (whole.size() <= kept) {
            shown += whole;
        } else {
            const qsizetype head = (kept + 1) / 2;
            shown += whole.left(head);
            shown += kEllipsis;
            shown += whole.right(kept - head);
        }
        at = name.start + name.length;
    }
    shown += QStringView(text).mid(at);
    return shown;
}

} // namespace

bool FitsInLines(const QString& text, const QFontMetrics& metrics, int width, int lines)
{
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, text);
    // Line heights add up to whole pixels only roughly.
    const int spacing = std::max(1, metrics.lineSpacing());
    const int taken = std::max(1, (bounds.height() + spacing / 2) / spacing);
    return taken <= lines && bounds.width() <= width;
}

QString ShortenNamesToFit(const QString& text, const QFontMetrics& metrics, int width, int lines)
{
    const auto fits = [&](const QString& shown) { return FitsInLines(shown, metrics, width, lines); };
    if (text.isEmpty() || fits(text))
        return text;
    const std::vector<CSpan> quoted = QuotedParts(text);
    std::vector<CSpan> names = quoted;
    const std::vector<CSpan> runs = LongRuns(text, quoted, metrics, width);
    names.insert(names.end(), runs.begin(), runs.end());
    if (names.empty())
        return text;
    std::sort(names.begin(), names.end(), [](const CSpan& a, const CSpan& b) { return a.start < b.start; });
    qsizetype longest = 0;
    for (const CSpan& name : names)
        longest = std::max(longest, name.length);

    // The most characters a name may keep with the whole text fitting: the
    // fewer kept, the fewer lines.
    qsizetype low = 2 * kLeastKept;
    qsizetype high = longest - 1;
    if (high < low || !fits(WithNamesCut(text, names, low)))
        return WithNamesCut(text, names, std::min(low, longest));
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (fits(WithNamesCut(text, names, middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return WithNamesCut(text, names, low);
}

QString WithBreaksInWords(const QString& text, const std::function<bool(const QString& word)>& breakable)
{
    const QChar breakHere(0x200B);
    QString shown;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QString word = text.mid(at, end - at);
        if (breakable(word)) {
            for (const QChar c : word)
                shown += QString(c) + breakHere;
        } else {
            shown += word;
        }
        if (end < text.size())
            shown += text[end];
        at = end + 1;
    }
    return shown;
}
