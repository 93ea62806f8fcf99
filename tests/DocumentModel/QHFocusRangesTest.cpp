// The ranges of focus mode: the block a caret in a table or code block keeps bright, the tables'
// ranges and what is dimmed around a focused range.

#include "QHDocumentModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

TEST(FocusRanges, BlockAtALocation)
{
    const QString code = QStringLiteral("before\n```\ncode\nmore\n```\nafter");
    const QString table = QStringLiteral("x\n| a | b |\n|---|---|\n| 1 | 2 |\ny");
    struct Case {
        QString text;
        QString at;
        // The block's text; empty: none.
        QString block;
    };
    const QList<Case> cases {
        { code, "before", {} },
        { code, "after", {} },
        { code, "code", "```\ncode\nmore\n```\n" },
        { code, "more", "```\ncode\nmore\n```\n" },
        // On either fence.
        { code, "```\nc", "```\ncode\nmore\n```\n" },
        { code, "```\na", "```\ncode\nmore\n```\n" },
        // A block without code: each fence alone.
        { QStringLiteral("```\n```\nz"), "```\nz", "```\n" },
        { table, "1 |", "| a | b |\n|---|---|\n| 1 | 2 |\n" },
        { table, "a |", "| a | b |\n|---|---|\n| 1 | 2 |\n" },
        { table, "y", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + " @ " + c.at).toStdString());
        Editor editor(c.text);
        const std::optional<QHRange> range = editor.core().focusBlockRange(c.text.indexOf(c.at));
        EXPECT_EQ(range ? c.text.mid(range->location, range->length) : QString(), c.block);
    }
}

TEST(FocusRanges, TablesAndDimming)
{
    const QString text = QStringLiteral("| a |\n|---|\n\n| b |\n|---|\nend");
    Editor editor(text);
    const QList<QHRange> tables = editor.core().tableRanges();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(text.mid(tables.at(0).location, tables.at(0).length), QStringLiteral("| a |\n|---|\n"));
    EXPECT_EQ(text.mid(tables.at(1).location, tables.at(1).length), QStringLiteral("| b |\n|---|\n"));

    // An empty focus with tables kept dims all but the tables.
    const QList<QHRange> kept { { 12, 1 }, { 25, 3 } };
    EXPECT_EQ(editor.core().focusDimRanges({ 3, 0 }, true), kept);
    const QList<QHRange> everything { { 0, text.size() } };
    EXPECT_EQ(editor.core().focusDimRanges({ 3, 0 }, false), everything);
    // The focus beside the tables, and reaching past the end.
    const QList<QHRange> aroundFocus { { 0, 25 } };
    EXPECT_EQ(editor.core().focusDimRanges({ 25, 100 }, false), aroundFocus);
    const QList<QHRange> aroundBoth { { 12, 1 } };
    EXPECT_EQ(editor.core().focusDimRanges({ 25, 3 }, true), aroundBoth);
    EXPECT_EQ(editor.core().focusDimRanges({ 0, text.size() }, false), QList<QHRange>());
}

} // namespace
