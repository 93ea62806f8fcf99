// Copy and cut: the text of a range with folded rows' hidden lines in their places, the folded
// sections a range holds, and the widening of a selection to the whole tables it cuts through.

#include "QHDocumentModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// The rows start at 0, 4, 8, 13 and 17. Folding "- a" hides one line, and folding "# H" hides the
// whole list.
const QString kNote = QStringLiteral("# H\n- a\n\t- b\n- c\n# I\n");

TEST(RangeText, HiddenLinesFollowTheirRowWhenTheRangeTakesItsLineBreak)
{
    Editor editor(kNote);
    // The item is folded before the heading, since it is no longer a visible row once the heading
    // is folded. This leaves a fold nested inside a fold.
    editor.core().fold(editor.indexOf(QStringLiteral("- a")));
    editor.core().fold(editor.indexOf(QStringLiteral("# H")));
    ASSERT_EQ(editor.text(), QStringLiteral("# H\n# I\n"));
    QHDocumentCore &core = editor.core();
    // Eight characters are all that is visible, yet the text comes back with the lines of both
    // folds in place.
    EXPECT_EQ(core.textForRange({ 0, 8 }, true), kNote);
    EXPECT_EQ(core.textForRange({ 0, 3 }, true), QStringLiteral("# H"));
    // The range holds "H", the line break and "#". The hidden lines go in right after the break,
    // between the two visible rows. Without the break, as in the case above, they are left out.
    EXPECT_EQ(core.textForRange({ 2, 3 }, true), QStringLiteral("H\n- a\n\t- b\n- c\n#"));
    EXPECT_EQ(core.textForRange({ 0, 8 }, false), QStringLiteral("# H\n# I\n"));
    EXPECT_EQ(core.textForRange({ 0, 0 }, true), QString());
    EXPECT_EQ(core.getParagraphString({ 4, 4 }), QStringLiteral("# I\n"));
    // This range ends at 9 while the text ends at 8, so the result is empty rather than cut short.
    EXPECT_EQ(core.getParagraphString({ 4, 5 }), QString());

    // Opened, the heading shows its list with the item still folded under it.
    core.unfold(0);
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n- a\n- c\n# I\n"));
    EXPECT_EQ(core.textForRange({ 0, editor.text().size() }, true), kNote);
}

TEST(RangeText, SectionsThatLeadBackToEachOtherGiveTheirTextOnce)
{
    Editor editor(QStringLiteral("# X\n# Z\n"));
    QHDocumentCore &core = editor.core();
    const QUuid x = editor.rows().at(0).id;
    const QUuid y = QUuid::createUuid();
    // Only the flags are set here; the section for the row is built by hand below.
    core.paragraphs().update(0, [](Paragraph &row) {
        row.childrenAreFolded = true;
        row.hasChildren = true;
    });
    Paragraph inY = row(QStringLiteral("- y\n"));
    inY.id = y;
    inY.childrenAreFolded = true;
    Paragraph backToX = row(QStringLiteral("- x again\n"));
    // This hidden row carries the id of the visible heading, which closes the loop: x holds y, and
    // y holds x again.
    backToX.id = x;
    backToX.childrenAreFolded = true;
    FoldedSection first(x);
    first.setParagraphs({ inY });
    FoldedSection second(y);
    second.setParagraphs({ backToX });
    core.setFoldedSections({ first, second });
    // The walk goes from x to "- y" and on to "- x again". There it meets the section of x a
    // second time and stops, so it ends and no line comes twice.
    EXPECT_EQ(core.textForRange({ 0, 8 }, true), QStringLiteral("# X\n- y\n- x again\n# Z\n"));
}

TEST(RangeText, RemovingTheSectionsOfARangeTakesInnerOnesFirst)
{
    Editor editor(kNote);
    QHDocumentCore &core = editor.core();
    // The id is read while the row is still visible, because folding the heading takes it out of
    // the rows.
    const QUuid a = editor.idOf(QStringLiteral("- a"));
    core.fold(editor.indexOf(QStringLiteral("- a")));
    core.fold(0);
    // A folded row hidden in the heading's section that still has a section of its own.
    FoldedSection inner(a);
    inner.setParagraphs({ row(QStringLiteral("\t- b\n")) });
    core.modifyFoldedSections([&](QList<FoldedSection> &sections) { sections.append(inner); });
    EXPECT_TRUE(core.removeFoldedSectionsInRange({ 0, 0 }).isEmpty());
    // The range covers just the heading's line, but the section of the hidden row goes as well,
    // and it comes first in the result. The empty range before it removes nothing.
    const QList<FoldedSection> removed = core.removeFoldedSectionsInRange({ 0, 4 });
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0].id, a);
    EXPECT_EQ(removed[1].id, editor.rows().at(0).id);
    EXPECT_TRUE(core.foldedSections().isEmpty());
}

TEST(RangeText, SelectionsWidenToTheTablesTheyCutThrough)
{
    // Table one is [6, 36), table two [42, 54).
    Editor editor(QStringLiteral("intro\n| a | b |\n|---|---|\n| 1 | 2 |\nafter\n| c |\n|---|\n"));
    // The partial field is the number of tables the selection cuts through. The expanded range is
    // empty when there is nothing to widen.
    struct Case {
        const char *name;
        QHRange selection;
        bool touches;
        bool complete;
        int partial;
        std::optional<QHRange> expanded;
    };
    // Ranges are a start and a length, with the end not included. { 20, 20 } ends at 40, so
    // widening moves just its start to 6, giving length 34. { 30, 15 } ends at 45 inside table
    // two, so it grows on both sides to [6, 54), length 48. { 0, 6 } stops right before table one
    // and does not touch it.
    const QList<Case> cases {
        { "a caret inside a table", { 10, 0 }, false, false, 0, std::nullopt },
        { "a whole table with its last line break", { 6, 30 }, true, true, 0, std::nullopt },
        { "a whole table without its last line break", { 6, 29 }, true, false, 1, QHRange { 6, 30 } },
        { "from a second row into the text below", { 20, 20 }, true, false, 1, QHRange { 6, 34 } },
        { "through two tables", { 30, 15 }, true, false, 2, QHRange { 6, 48 } },
        { "ending where a table begins", { 0, 6 }, false, false, 0, std::nullopt },
        { "ending one character into a table", { 0, 7 }, true, false, 1, QHRange { 0, 36 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QHDocumentCore::TableSelectionInfo info = editor.core().analyzeTableSelection(c.selection);
        EXPECT_EQ(info.touchesTable, c.touches);
        EXPECT_EQ(info.isCompleteTable, c.complete);
        EXPECT_EQ(info.partialTableIDs.size(), c.partial);
        EXPECT_EQ(info.expandedRange, c.expanded);
    }
    EXPECT_EQ(editor.core().rangeForParagraphIndex(-1), std::nullopt);
    EXPECT_EQ(editor.core().rangeForParagraphIndex(editor.rows().size()), std::nullopt);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces. Row 0 includes its line break, hence length 6.
    EXPECT_EQ(editor.core().rangeForParagraphIndex(0), (QHRange { 0, 6 }));
    EXPECT_TRUE(QHDocumentCore::isEmpty(QString()));
    // The line separator and the no-break space count as blank, like spaces, tabs and line breaks.
    EXPECT_TRUE(QHDocumentCore::isEmpty(QStringLiteral(" \t\n\u2028\u00a0")));
    EXPECT_FALSE(QHDocumentCore::isEmpty(QStringLiteral(" x ")));
}

} // namespace
