#pragma once

#include <QString>

#include <functional>

class QFontMetrics;

// The text to show in a word-wrapping label of that width (pixels) and that
// many lines, drawn with those metrics: the text itself when it fits;
// otherwise the same text with its names shortened in the middle (their
// start, "\u2026", their end), as little as makes the whole text fit. Every
// other character stays, so the sentence and its cause after a name are
// always shown whole.
//
// A name is a quoted part ("..." within one line) or, outside quotes, an
// unbroken run of text wider than the line (a word the label could only
// break anywhere). When there are several, the longest are shortened
// first: each keeps at most the same number of characters. A text with no
// name, or one that does not fit even with every name cut to a character at
// each end, is returned as far as it can be shortened.
QString ShortenNamesToFit(const QString& text, const QFontMetrics& metrics, int width, int lines);

// Whether the text, laid out as a word-wrapping label lays out plain text,
// takes at most that many lines, none of them wider than the width. A word
// wider than the line is not broken: it runs out of the label.
bool FitsInLines(const QString& text, const QFontMetrics& metrics, int width, int lines);

// The text with a zero-width space after each character of every word
// (a run of text between blanks) for which `breakable` is true: where a
// label that breaks lines at blanks alone (a tool tip, a message box) may
// break a long file name, rather than let it run out of its side. Every
// other word, and every character, stays as it was.
QString WithBreaksInWords(const QString& text, const std::function<bool(const QString& word)>& breakable);
