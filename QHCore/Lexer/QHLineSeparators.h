#pragma once
// Line separators other than the line feed (U+2028, U+2029, U+0085 and the carriage return),
// and the two link tests that the lexer and the link handling share.

#include <QString>

namespace QHLineSeparators {

bool containsAny(const QString &text);
// Every separator becomes one line feed; a carriage return and line feed together become one.
QString toNewlines(const QString &text);
// Every separator becomes one space; a carriage return and line feed together become one.
QString toSpaces(const QString &text);

} // namespace QHLineSeparators

namespace QHLinkText {

// The whole text is one web address.
bool isValidURL(const QString &text);
// A link target without scheme and host ("notes/plan.md", "../pic.png"); "#anchor" is not.
bool isRelativeLink(const QString &text);

} // namespace QHLinkText
