#pragma once

#include <QString>

// What a mixer's memo may hold: 8-bit text (the first 256 code points, one
// byte each) of at most kMaxBytes. Both memo editors, the card's and an
// archive's, ask it before anything goes to the card or into the archive,
// and read a memo back through it.
namespace CardMemo {

// Bytes of the longest memo a mixer holds; a longer one is no mixer's.
inline constexpr qint64 kMaxBytes = 64 * 1024;

// Why a mixer's memo can not keep the text as it is, with what to do about
// it; empty when it can.
QString Refusal(const QString& text);
// The memo as an editor shows it: without the spaces that end it.
QString WithoutTrailingSpaces(QString memo);

} // namespace CardMemo
