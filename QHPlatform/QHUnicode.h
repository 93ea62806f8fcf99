#pragma once
// The character classes the lexers and formats share, over Unicode scalars, and conversions
// between UTF-16 text and scalar arrays.

#include "QHRange.h"

#include <QList>
#include <QString>

#include <string>
#include <string_view>

namespace QHUnicode {

// U+000A to U+000D, U+0085, U+2028 and U+2029: each one ends a line.
constexpr bool isNewline(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tab and the Unicode space separators (general category Zs); line breaks are not whitespace.
bool isWhitespace(char32_t c);
inline bool isWhitespaceOrNewline(char32_t c)
{
    return isNewline(c) || isWhitespace(c);
}
// General category P (connector, dash, open, close, initial, final and other punctuation).
bool isPunctuation(char32_t c);
// Unicode letters and marks (general categories L and M).
bool isLetter(char32_t c);
// Decimal digits of any script (general category Nd).
bool isDecimalDigit(char32_t c);
// Any numeric character (general categories Nd, Nl and No).
bool isNumber(char32_t c);
// Symbols (general category S).
bool isSymbol(char32_t c);

// The scripts a language is written in, as ICU tells them for a locale name ("en_US": Latin;
// "ja": Katakana, Hiragana and Han), in ICU's script codes; none for a name that is no locale.
QList<int> scriptsOfLanguage(const QString &language);
// Whether every character of the text belongs to one of the scripts or is shared by all of them
// (digits, punctuation, combining marks).
bool isWrittenIn(QStringView text, const QList<int> &scripts);

std::u32string toScalars(const QString &text);
std::u32string toScalars(QStringView text);
QString fromScalars(std::u32string_view scalars);

// The text as searches compare it: compatibility-decomposed, without combining marks, case-folded.
// "Café" and "CAFE" fold alike.
QString searchFolded(const QString &text);

// Trims tabs, space separators and line breaks at both ends.
QString trimmedWhitespaceAndNewlines(const QString &text);
// Trims tabs and space separators (not line breaks) at both ends.
QString trimmedWhitespace(const QString &text);
QStringView trimmedWhitespace(QStringView text);
// Number of user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString &text);
// The first count user-perceived characters of the text (all of it when it has fewer).
QString leftGraphemes(const QString &text, qsizetype count);
// The longest start of the text, cut between user-perceived characters, whose UTF-8 form takes
// at most the given number of bytes (file names have byte limits).
QString truncatedToUtf8Bytes(const QString &text, qsizetype byteLimit);
// NFC form, used wherever texts are compared under canonical equivalence.
QString canonical(const QString &text);
// The words of a text in order: the segments of ICU's word breaking (root rules, no language
// guess; its dictionaries segment Chinese, Japanese and Thai whatever the locale) whose rule
// status is not "none", so spaces and punctuation are left out.
QList<QHRange> wordRanges(const QString &text);
// The number of those ranges, without making them.
qsizetype wordCount(const QString &text);
// The boundary between user-perceived characters (ICU character breaks) nearest before index, and
// nearest after it; index itself is never answered unless it is the start or end of the text.
qsizetype graphemeBoundaryBefore(const QString &text, qsizetype index);
qsizetype graphemeBoundaryAfter(const QString &text, qsizetype index);
// Where a move by one word ends: the start of the word before index (its own word when index lies
// inside one), or the end of the word after it; the text's start or end when there is none.
qsizetype wordStartBefore(const QString &text, qsizetype index);
qsizetype wordEndAfter(const QString &text, qsizetype index);
// The word holding index (or ending at it); an empty range at index when there is none.
QHRange wordRangeAt(const QString &text, qsizetype index);

} // namespace QHUnicode
