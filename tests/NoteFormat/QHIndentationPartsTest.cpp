// A long text's indentation is also read ahead in stretches on other threads: whatever the count
// of parts, the result is the one of reading the text in order.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHIndentationReading.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

QString inParts(const QString &text, int parts)
{
    return qhSpacesToTabs(text, qhLineBreaks(text), parts);
}

QString visible(QString text)
{
    return text.replace(u'\t', QStringLiteral("→")).replace(u' ', u'·');
}

// Lists indented with spaces, the lines that make a reading uncertain (a paragraph that may be
// link reference definitions before a table's delimiter row, an underline, or the blank line
// ending an item) and the fences and raw HTML a stretch may begin inside of, between the empty
// line, letter line and empty line where stretches begin.
QString generatedText(std::mt19937 &random)
{
    static const std::array kSnippets = { "- a\n  - b\n    - c\n", "1. one\n   - two\n", "- x\n\n  more\n",
        "Words here\n", "Word\n\nOther\n", "[r]: /u\n| a |\n| - |\n", "[^1]: note\n===\n", "- [r]: /u\n\n",
        "[open\n---\n", "```\n", "~~~\n", "<!--\n", "-->\n", "<pre>\n", "</pre>\n", "> quote\n", "    code\n",
        "| a | b |\n|---|---|\n", "  - spaced\n", "text\n  - lazy\n" };
    QString text;
    const int pieces = 4 + int(random() % 40);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 3 == 0)
            text += QStringLiteral("\nLetter line\n\n");
        text += QString::fromUtf8(kSnippets[random() % kSnippets.size()]);
    }
    if (random() % 4 == 0)
        text.chop(1);
    return text;
}

} // namespace

TEST(IndentationParts, AnyCountOfPartsReadsAsInOrder)
{
    std::mt19937 random(20261218);
    int converted = 0;
    for (int round = 0; round < 400; ++round) {
        const QString text = generatedText(random);
        const QString inOrder = inParts(text, 1);
        if (inOrder != text)
            ++converted;
        for (const int parts : { 2, 3, 8, 32 })
            ASSERT_EQ(visible(inParts(text, parts)), visible(inOrder)) << parts << " parts of\n"
                                                                       << qPrintable(visible(text));
    }
    // Both outcomes must come up: texts converted, and texts kept for an uncertain line.
    EXPECT_GT(converted, 40);
    EXPECT_LT(converted, 360);
}

TEST(IndentationParts, UncertainLineFarAheadOrInsideCodeAhead)
{
    QString paragraphs;
    for (int i = 0; i < 400; ++i)
        paragraphs += QStringLiteral("Paragraph %1\n\n").arg(i);
    const QString lists = QStringLiteral("- a\n  - b\n");
    const QString uncertain = QStringLiteral("[r]: /u\n| a |\n| - |\n");
    const QString convertedLists = QStringLiteral("- a\n\t- b\n");
    const struct {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        // The uncertain line is found by a stretch ahead: the lists before it keep their spaces.
        { "uncertain line far ahead", lists + paragraphs + uncertain + paragraphs,
            lists + paragraphs + uncertain + paragraphs },
        // Stretches that begin inside fenced code or raw HTML read it as text: the reading in order
        // is not between top-level blocks there, so what they found counts for nothing.
        { "inside fenced code",
            lists + QStringLiteral("```\n") + paragraphs + uncertain + QStringLiteral("```\n") + lists,
            convertedLists + QStringLiteral("```\n") + paragraphs + uncertain + QStringLiteral("```\n")
                + convertedLists },
        // A stretch that ends inside fenced code tells nothing of those after it.
        { "fence opened ahead",
            lists + paragraphs + QStringLiteral("```\n") + paragraphs + uncertain + QStringLiteral("```\n") + lists,
            convertedLists + paragraphs + QStringLiteral("```\n") + paragraphs + uncertain + QStringLiteral("```\n")
                + convertedLists },
        { "inside an HTML comment",
            lists + QStringLiteral("<!--\n") + paragraphs + uncertain + QStringLiteral("-->\n") + lists,
            convertedLists + QStringLiteral("<!--\n") + paragraphs + uncertain + QStringLiteral("-->\n")
                + convertedLists },
        { "no uncertain line", lists + paragraphs + lists + paragraphs + lists,
            convertedLists + paragraphs + convertedLists + paragraphs + convertedLists },
    };
    for (const auto &c : cases) {
        for (const int parts : { 1, 2, 4, 8 })
            EXPECT_EQ(inParts(c.text, parts), c.expected) << c.name << ", " << parts << " parts";
    }
}

// Past half a million characters the conversion itself reads ahead.
TEST(IndentationParts, LongTextsReadAheadWithTheSameResult)
{
    QString paragraphs;
    for (int i = 0; i < 40000; ++i)
        paragraphs += QStringLiteral("Paragraph %1\n\n").arg(i);
    ASSERT_GT(paragraphs.size(), 512 * 1024);
    const QString lists = QStringLiteral("- a\n  - b\n");
    const QString uncertain = lists + paragraphs + QStringLiteral("[r]: /u\n| a |\n| - |\n") + paragraphs;
    EXPECT_EQ(QHFileFrontMatter::spacesToTabs(uncertain), uncertain);
    const QString certain = lists + QStringLiteral("```\n") + paragraphs
        + QStringLiteral("[r]: /u\n| a |\n| - |\n```\n") + paragraphs + lists;
    EXPECT_EQ(QHFileFrontMatter::spacesToTabs(certain), inParts(certain, 1));
    EXPECT_NE(inParts(certain, 1), certain);
}

// The one pass over a body: each break character wherever it stands (in the runs read together
// and in the tail after them), and line feeds counted past the point where the per-lane counts
// are summed.
TEST(IndentationParts, LineBreaksAreFoundAnywhere)
{
    const QString body = QStringLiteral("- a\n  - b\n").repeated(9);
    const struct {
        char16_t character;
        bool carriageReturnOrNul;
        bool others;
    } cases[] = {
        { u'\r', true, true },
        { u'\0', true, false },
        { 0x0B, false, true },
        { 0x0C, false, true },
        { 0x85, false, true },
        { 0x2028, false, true },
        { 0x2029, false, true },
        { 0x0E, false, false },
        { 0x2027, false, false },
    };
    for (const auto &c : cases) {
        for (qsizetype at = 0; at <= body.size(); ++at) {
            QString text = body;
            text.insert(at, QChar(c.character));
            const QHLineBreaks breaks = qhLineBreaks(text);
            EXPECT_EQ(breaks.carriageReturnOrNul, c.carriageReturnOrNul) << int(c.character) << " at " << at;
            EXPECT_EQ(breaks.others, c.others) << int(c.character) << " at " << at;
            if (!c.carriageReturnOrNul) {
                EXPECT_EQ(breaks.lineFeeds, 18) << int(c.character) << " at " << at;
            }
        }
    }
    const QString feeds = QStringLiteral("a\n\n").repeated(150001);
    EXPECT_EQ(qhLineBreaks(feeds).lineFeeds, 300002);
    EXPECT_FALSE(qhLineBreaks(feeds).others);
}
