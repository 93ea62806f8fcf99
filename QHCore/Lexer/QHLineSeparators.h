#pragma once
// Line separators other than the line feed (U+2028, U+2029, U+0085 and the carriage return),
// the one way lines are cut from a note's text (the editor's rows and the classification of each
// row agree on it), and the two link tests that the lexer and the link handling share.

#include <QString>

namespace QHLineSeparators {

bool containsAny(const QString &text);
// Every separator becomes one line feed; a carriage return and line feed together become one.
QString toNewlines(const QString &text);
// Every separator becomes one space; a carriage return and line feed together become one.
QString toSpaces(const QString &text);

// One line of a text: [start, contentsEnd) holds its characters and [contentsEnd, end) its
// terminator, empty on a last line without one.
struct Line {
    qsizetype start = 0;
    qsizetype contentsEnd = 0;
    qsizetype end = 0;
};

// A line feed, a carriage return, U+0085, U+2028 or U+2029 ends a line; a carriage return and a
// line feed together end one. A terminator at the very end of the text opens no further line.
bool isTerminator(QChar c);
// The line that starts at start (0 <= start <= text length).
Line lineFrom(QStringView text, qsizetype start);

} // namespace QHLineSeparators

namespace QHLinkText {

// The whole text is one web address.
bool isValidURL(const QString &text);
// A link target without scheme and host ("notes/plan.md", "../pic.png"); "#anchor" is not.
bool isRelativeLink(const QString &text);

} // namespace QHLinkText
