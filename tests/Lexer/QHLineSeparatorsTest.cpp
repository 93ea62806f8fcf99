/*
 * Checks how line separators are replaced, detected and used to cut a text into lines, and which
 * strings pass as a web address or a relative link. Three of the tests walk a table of cases and
 * name the failing input, so a new rule usually means a new table row. Line walking feeds the end
 * of one line back in as the start of the next.
 */
#include "QHCore/Lexer/QHLineSeparators.h"

#include <gtest/gtest.h>

TEST(LineSeparators, ReplaceEachSeparatorOnce)
{
    struct Case {
        QString input;
        QString newlines;
        QString spaces;
    };
    // A carriage return with its line feed is one separator: "a\r\r\nb" holds a lone CR and a CR
    // LF, so it gives two line feeds or two spaces. A plain line feed stays as it is, even in
    // toSpaces.
    const Case cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb"), QStringLiteral("a b")},
        {QStringLiteral("a\rb"), QStringLiteral("a\nb"), QStringLiteral("a b")},
        {QStringLiteral("a\u2028\u2029b"), QStringLiteral("a\n\nb"), QStringLiteral("a  b")},
        {QStringLiteral("a\u0085b\r"), QStringLiteral("a\nb\n"), QStringLiteral("a b ")},
        {QStringLiteral("a\r\r\nb"), QStringLiteral("a\n\nb"), QStringLiteral("a  b")},
        {QStringLiteral("a\nb\n"), QStringLiteral("a\nb\n"), QStringLiteral("a\nb\n")},
        {QStringLiteral("a\vb\fc"), QStringLiteral("a\vb\fc"), QStringLiteral("a\vb\fc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(QHLineSeparators::toNewlines(c.input), c.newlines);
        EXPECT_EQ(QHLineSeparators::toSpaces(c.input), c.spaces);
    }
    // False although the text has line breaks: a plain line feed does not count here.
    EXPECT_FALSE(QHLineSeparators::containsAny(QStringLiteral("a\nb\n")));
    EXPECT_TRUE(QHLineSeparators::containsAny(QStringLiteral("a\u2029")));
}

TEST(LineSeparators, LinesOfAText)
{
    // Each line as contents end and end; a terminator at the very end opens no further line.
    struct Case {
        QString text;
        QList<std::pair<qsizetype, qsizetype>> lines;
    };
    const Case cases[] = {
        {QStringLiteral("a\r\nb"), {{1, 3}, {4, 4}}},
        {QStringLiteral("a\rb\n"), {{1, 2}, {3, 4}}},
        {QStringLiteral("\r\r\n"), {{0, 1}, {1, 3}}},
        {QStringLiteral("x\u2028y\u2029z\u0085"), {{1, 2}, {3, 4}, {5, 6}}},
        {QStringLiteral("a\vb\fc"), {{5, 5}}},
        {QStringLiteral("\n"), {{0, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QList<std::pair<qsizetype, qsizetype>> lines;
        // The loop head has no step; the walk ends because line.end lies past at while text
        // remains.
        for (qsizetype at = 0; at < c.text.size();) {
            const QHLineSeparators::Line line = QHLineSeparators::lineFrom(c.text, at);
            EXPECT_EQ(line.start, at);
            lines.append({line.contentsEnd, line.end});
            at = line.end;
        }
        EXPECT_EQ(lines, c.lines);
    }
    // An empty text never enters the loop above, so it gets its own check.
    EXPECT_EQ(QHLineSeparators::lineFrom(QString(), 0).end, 0);
}

TEST(LinkText, WholeWebAddressOnly)
{
    EXPECT_TRUE(QHLinkText::isValidURL(QStringLiteral("https://example.com/a?b=c")));
    EXPECT_TRUE(QHLinkText::isValidURL(QStringLiteral("www.example.com")));
    EXPECT_FALSE(QHLinkText::isValidURL(QString()));
    EXPECT_FALSE(QHLinkText::isValidURL(QStringLiteral("see https://example.com for more")));
    EXPECT_FALSE(QHLinkText::isValidURL(QStringLiteral("note")));
    EXPECT_FALSE(QHLinkText::isValidURL(QStringLiteral("[https://example.com")));
}

TEST(LinkText, RelativeLinks)
{
    struct Case {
        const char *target;
        bool relative;
    };
    // A scheme, a leading "//", a space or a bare heading rules a target out; a heading after a
    // path does not.
    const Case cases[] = {
        {"", false},
        {"#heading", false},
        {"notes/plan.md", true},
        {"../pic.png", true},
        {"plan.md#part", true},
        {"https://example.com/x", false},
        {"mailto:a@b.c", false},
        {"file:///tmp/x", false},
        {"//host/path", false},
        {"two words.md", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHLinkText::isRelativeLink(QString::fromUtf8(c.target)), c.relative) << c.target;
}
