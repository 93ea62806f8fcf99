// One pass over a note's body finds its line breaks and whether converting its leading spaces may
// change it: when the pass says it cannot, the conversion must indeed give the body back as it is.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHIndentationReading.h"

#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

// The conversion read in order, without the pass's shortcut.
QString readInOrder(const QString &text)
{
    return qhSpacesToTabs(text, qhLineBreaks(text), 1);
}

QString visible(QString text)
{
    return text.replace(u'\t', QStringLiteral("→")).replace(u' ', u'·');
}

} // namespace

TEST(BodyScan, SpacedLinesInsideTopLevelCodeAndHtmlCannotChange)
{
    const struct {
        const char *name;
        QString text;
        bool mayChange;
    } cases[] = {
        { "list indented with spaces", QStringLiteral("- a\n  - b\n"), true },
        { "spaces in fenced code", QStringLiteral("```js\n  - b\n    x\n```\n- a\n\t- b\n"), false },
        { "spaces in tilde code", QStringLiteral("~~~\n  - b\n~~~\n"), false },
        { "closing fence indented", QStringLiteral("```\n  - b\n   ```\n- a\n  - b\n"), true },
        { "shorter fence does not close", QStringLiteral("````\n```\n  - b\n````\n"), false },
        { "backtick in the info string is no fence", QStringLiteral("``` a`b\n- a\n  - b\n"), true },
        { "fence opened after spaces", QStringLiteral("  ```\n  - b\n  ```\n"), true },
        { "spaces in an HTML comment", QStringLiteral("<!--\n- a\n  - b\n-->\n"), false },
        { "comment closed on its line", QStringLiteral("<!-- x -->\n- a\n  - b\n"), true },
        { "spaces in pre", QStringLiteral("<PRE>\n- a\n  - b\n</pre>\n"), false },
        { "processing instruction", QStringLiteral("<?x\n- a\n  - b\n?>\n"), false },
        { "declaration ends at its >", QStringLiteral("<!DOCTYPE\n- a\n  - b\n>\n"), false },
        { "CDATA", QStringLiteral("<![CDATA[\n- a\n  - b\n]]>\n- c\n"), false },
        { "HTML block up to a blank line", QStringLiteral("<div>\n  - b\n\n- a\n\t- b\n"), false },
        // A fence inside a block of HTML is its text: the lists after the blank line are read.
        { "fence inside an HTML block", QStringLiteral("<div>\n```\n\n- a\n  - b\n"), true },
        { "lone tag", QStringLiteral("<span>\n  - b\n"), true },
        { "blank line of spaces", QStringLiteral("- a\n   \n\t- b\n"), false },
        { "code never closed", QStringLiteral("```\n- a\n  - b\n"), false },
    };
    for (const auto &c : cases) {
        const QHBodyScan scan = qhScanBody(c.text);
        EXPECT_EQ(scan.spacesMayChange, c.mayChange) << c.name;
        EXPECT_EQ(scan.breaks.lineFeeds, c.text.count(u'\n')) << c.name;
        EXPECT_EQ(QHFileFrontMatter::spacesToTabs(c.text), readInOrder(c.text)) << c.name;
        if (!scan.spacesMayChange) {
            EXPECT_EQ(readInOrder(c.text), c.text) << c.name;
        }
    }
}

// Texts of fences, raw HTML and lists, long enough to be read in runs of characters at once and
// shifted so that their lines start anywhere in a run.
TEST(BodyScan, NeverKeepsATextTheConversionChanges)
{
    static const std::array kSnippets = { "- a\n  - b\n", "  - spaced\n", "\t- tabbed\n", "Words here\n", "\n", "   \n",
        "```\n", "```js\n", "~~~\n", "````\n", "   ```\n", "  ~~~\n", "<!--\n", "-->\n", "x -->\n", "<pre>\n",
        "</PRE>\n", "<?php\n", "?>\n", "<!DOCTYPE\n", ">\n", "<![CDATA[\n", "]]>\n", "<div>\n", "<span>\n",
        "<!-- a -->\n", "> quote\n", "    code\n", "1. one\n   - two\n" };
    std::mt19937 random(20261218);
    int kept = 0;
    int converted = 0;
    for (int round = 0; round < 1500; ++round) {
        QString text = QString(int(random() % 40), u'x') + u'\n';
        const int pieces = 2 + int(random() % 30);
        for (int i = 0; i < pieces; ++i)
            text += QString::fromUtf8(kSnippets[random() % kSnippets.size()]);
        if (random() % 4 == 0)
            text.chop(1);
        const QHBodyScan scan = qhScanBody(text);
        ASSERT_EQ(scan.breaks.lineFeeds, qhLineBreaks(text).lineFeeds);
        const QString inOrder = readInOrder(text);
        if (!scan.spacesMayChange) {
            ++kept;
            ASSERT_EQ(visible(inOrder), visible(text)) << qPrintable(visible(text));
        } else if (inOrder != text) {
            ++converted;
        }
        ASSERT_EQ(visible(QHFileFrontMatter::spacesToTabs(text)), visible(inOrder)) << qPrintable(visible(text));
    }
    EXPECT_GT(kept, 100);
    EXPECT_GT(converted, 100);
}
