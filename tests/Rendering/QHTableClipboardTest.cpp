// One Markdown table in the clipboard's forms: tab-separated text, HTML, and the one-table test.

#include "QHCore/Rendering/QHTableClipboard.h"

#include "QHCore/Rendering/QHMarkdownToHTML.h"

#include <gtest/gtest.h>

namespace T = QHTableClipboard;

// Feeds literal Markdown to the clipboard functions, each of which takes the whole text as one
// string. Tab-separated output and the one-table test run from lists of cases, whose names are
// printed on failure. The HTML form is held equal to the general note converter under fixed
// arguments, so a change to either side alone shows up here.
TEST(QHTableClipboard, TabSeparated)
{
    struct Case {
        const char *name;
        QString markdown;
        QString expected;
    };
    // Only the second line can be dropped as a delimiter, and empty lines go before that is
    // decided. In "| a |", empty, "| - |", "text", "| b |" the delimiter therefore counts as
    // second and disappears, while "text" has no cells and leaves an empty row. A tab inside a
    // cell becomes a space, since it would otherwise read as a column break.
    const Case cases[] = {
        { "delimiter line with colons left out", QStringLiteral("| a | b |\n| :-- | --: |\n| 1 | 2 |\n| 3 | 4 |\n"),
            QStringLiteral("a\tb\n1\t2\n3\t4") },
        { "second line that is data kept", QStringLiteral("| a | b |\n| 1 | 2 |"), QStringLiteral("a\tb\n1\t2") },
        { "a later delimiter-like line is data", QStringLiteral("| a |\n| - |\n| -- |"), QStringLiteral("a\n--") },
        { "cells cleaned", QStringLiteral("| **bold** [[Target]] [text](x.md) ~~s~~ ==m== `c` __u__ | a\tb |"),
            QStringLiteral("bold Target text s m c u\ta b") },
        { "carriage returns", QStringLiteral("| a | b |\r\n| - | - |\r\n| 1 | 2 |\r\n"), QStringLiteral("a\tb\n1\t2") },
        { "empty lines dropped, a line without cells stays empty", QStringLiteral("| a |\n\n| - |\ntext\n| b |"),
            QStringLiteral("a\n\nb") },
        { "backslash escapes stay", QStringLiteral("| a \\| b |"), QStringLiteral("a \\| b") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(T::tabSeparated(c.markdown), c.expected) << c.name;
}

TEST(QHTableClipboard, HtmlIsTheSharedNoteConversion)
{
    const QString table = QStringLiteral("| a | <script>x</script> |\n| - | - |\n| 1 | 2 |");
    const QString html = T::html(table);
    EXPECT_EQ(
        html, QHMarkdownToHTML::htmlBody(table, QHMarkdownToHTML::SharingOptions::sharing(), {}, {}, false, true));
    // Equality alone would also hold if both conversions lost the table or let the tag through, so
    // the content is checked as well.
    EXPECT_TRUE(html.contains(QStringLiteral("<table")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
}

TEST(QHTableClipboard, IsOneTable)
{
    struct Case {
        const char *name;
        QString text;
        bool expected;
    };
    // Lines of white space are accepted around the table but not inside it, and a space before the
    // first pipe is enough to reject the text.
    const Case cases[] = {
        { "header and delimiter with blank lines around", QStringLiteral("\n  \n| a | b |\n| --- | :-: |\n\n"), true },
        { "with data lines", QStringLiteral("| a |\n|---|\n| 1 |\r\n| 2 |"), true },
        { "a single line", QStringLiteral("| a | b |"), false },
        { "a paragraph after the table", QStringLiteral("| a |\n| - |\nsome text"), false },
        { "indented lines", QStringLiteral(" | a |\n | - |"), false },
        { "blank line between table lines", QStringLiteral("| a |\n\n| - |"), false },
        { "delimiter without a hyphen", QStringLiteral("| a | b |\n| | |"), false },
        { "delimiter of colons only", QStringLiteral("| a |\n| : |"), false },
        { "empty text", QString(), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(T::isOneTable(c.text), c.expected) << c.name;
}
