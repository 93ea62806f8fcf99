// What each row is: its own line's type, the groupings across rows (code blocks, tables, HTML
// comments) and whether it has children to fold, after a full build and after edits.

#include "QHDocumentModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// The row of the line's text (without terminator).
const Paragraph &rowOf(Editor &editor, const QString &line)
{
    // The reference points into the row list and may go stale with the next edit, so it is to be
    // read at once.
    return editor.rows().at(editor.indexOf(line));
}

TEST(LineClassification, TypesOfSingleLines)
{
    struct Case {
        QString line;
        ParagraphType type;
        int tabLevel;
        int quoteLevel;
    };
    // A task marker inside a quote decides the type, so the quoted task is a task with quote level
    // 1 and not a block quote. A # with no title after it is no heading. One space before >
    // already gives tab level 1.
    const QList<Case> cases {
        { QStringLiteral("## Title"), ParagraphType::heading(2), 0, 0 },
        { QStringLiteral("\t- [x] done"), ParagraphType::doneTask(), 1, 0 },
        { QStringLiteral("> - [ ] quoted task"), ParagraphType::task(), 0, 1 },
        { QStringLiteral(" > > two"), ParagraphType::blockQuote(), 1, 2 },
        { QStringLiteral(">>> three"), ParagraphType::blockQuote(), 0, 3 },
        { QStringLiteral("12. twelve"), ParagraphType::ordered(12), 0, 0 },
        { QStringLiteral("   \t "), ParagraphType::isEmpty(), 2, 0 },
        { QStringLiteral("# "), ParagraphType::undefined(), 0, 0 },
        { QStringLiteral("#"), ParagraphType::undefined(), 0, 0 },
        { QStringLiteral("--- "), ParagraphType::horizontalRule(), 0, 0 },
        // A vertical tab ends the scanner's line but not the row: what follows does not count.
        { QStringLiteral("plain\u000b# not a heading"), ParagraphType::undefined(), 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QHLineClassification::LineKind kind = QHLineClassification::classify(c.line);
        EXPECT_EQ(kind.type, c.type);
        EXPECT_EQ(kind.tabLevel, c.tabLevel);
        EXPECT_EQ(kind.quoteLevel, c.quoteLevel);
    }
}

TEST(LineClassification, QuoteLevels)
{
    EXPECT_EQ(QHDocumentCore::blockQuoteLevel(QStringLiteral(" > >x"), { 0, 5 }), 2);
    EXPECT_EQ(QHDocumentCore::blockQuoteLevel(QStringLiteral(">>>"), { 0, 3 }), 3);
    // A text without any > still answers 1, so the result cannot tell a quote from other text.
    EXPECT_EQ(QHDocumentCore::blockQuoteLevel(QStringLiteral("text"), { 0, 4 }), 1);
    // The range starts at the second > and runs past the end of the string, where reading has to
    // stop.
    EXPECT_EQ(QHDocumentCore::blockQuoteLevel(QStringLiteral(">>"), { 1, 5 }), 1);
}

TEST(LineClassification, FencesPairInOrder)
{
    // Rows 0 and 2 pair, then 3 and 5; the fence at 6 finds no partner, so c after it stays
    // ordinary text.
    Editor editor(QStringLiteral("```\na\n```\n```\nb\n```\n```\nc\n"));
    const QHParagraphList &rows = editor.rows();
    EXPECT_TRUE(rows.at(1).inCodeBlock);
    EXPECT_EQ(rows.at(1).type, ParagraphType::undefined());
    EXPECT_TRUE(rows.at(4).inCodeBlock);
    EXPECT_TRUE(rows.at(6).isUnpairedFence);
    EXPECT_FALSE(rows.at(7).inCodeBlock);
    EXPECT_FALSE(rows.at(0).isUnpairedFence);
    EXPECT_TRUE(rows.at(0).hasChildren);
}

TEST(LineClassification, AFenceTypedBetweenFencesRepairsEverythingAfterIt)
{
    Editor editor(QStringLiteral("```\ncode\n```\n# Heading\n- item\n```\nmore\n```\n"));
    // Cleared so that the check after the edit sees only what the edit did.
    editor.core().setCodeBlockPairingChanged(false);
    editor.replace(QStringLiteral("code\n"), QStringLiteral("code\n```\n"), QStringLiteral("Paste"));
    EXPECT_TRUE(editor.core().codeBlockPairingChanged());
    // The old closing fence opens a block now that runs to the old third fence.
    const Paragraph &heading = editor.rows().at(4);
    // The rows are now fence, code, fence, fence, heading, item, fence, more, fence: 0 pairs with
    // 2 and 3 with 6, which puts the heading at 4 inside a block and leaves 8 over.
    EXPECT_TRUE(heading.inCodeBlock);
    EXPECT_EQ(heading.type, ParagraphType::undefined());
    EXPECT_EQ(editor.difference(), QString());

    // Taking the fence out again gives the lines their own types back.
    editor.undo();
    EXPECT_EQ(rowOf(editor, QStringLiteral("# Heading")).type, ParagraphType::heading(1));
    EXPECT_EQ(rowOf(editor, QStringLiteral("- item")).type, ParagraphType::unordered());
    EXPECT_EQ(editor.difference(), QString());
}

TEST(LineClassification, AFoldedFenceTakesNoPartInPairing)
{
    QHParagraphList list(QList<Paragraph> { row(QStringLiteral("```\n"), ParagraphType::codeBlockFence()),
        row(QStringLiteral("a\n")), row(QStringLiteral("```\n"), ParagraphType::codeBlockFence()),
        row(QStringLiteral("b\n")), row(QStringLiteral("```\n"), ParagraphType::codeBlockFence()) });
    // The folded fence is skipped, so 0 pairs with 4 and row 2 becomes content of the block,
    // losing its fence type. Were it counted, it would close the block, b would fall outside and
    // the fence at 4 would be unpaired.
    list.update(2, [](Paragraph &paragraph) { paragraph.childrenAreFolded = true; });
    QHDocumentCore core;
    core.pairCodeFences(list);
    EXPECT_TRUE(list.at(1).inCodeBlock);
    EXPECT_TRUE(list.at(2).inCodeBlock);
    EXPECT_EQ(list.at(2).type, ParagraphType::undefined());
    EXPECT_TRUE(list.at(3).inCodeBlock);
    EXPECT_FALSE(list.at(4).isUnpairedFence);
}

TEST(LineClassification, CommentSpans)
{
    // An opening without a closing --> marks nothing, so the task below it keeps its type.
    Editor unclosed(QStringLiteral("<!-- open\n- [ ] a\n<!-- again\n"));
    for (const Paragraph &paragraph : unclosed.rows())
        EXPECT_FALSE(paragraph.inComment);
    EXPECT_EQ(unclosed.rows().at(1).type, ParagraphType::task());

    // Comments do not nest: the second opening is content, and the first --> ends the span. The
    // closing row itself does not count as inside, and the heading after it is a heading again.
    Editor nested(QStringLiteral("<!-- open\n<!-- again\n# hidden\n-->\n# shown\n"));
    EXPECT_TRUE(nested.rows().at(1).inComment);
    EXPECT_EQ(nested.rows().at(1).type, ParagraphType::undefined());
    EXPECT_TRUE(nested.rows().at(2).inComment);
    EXPECT_FALSE(nested.rows().at(3).inComment);
    EXPECT_EQ(nested.rows().at(4).type, ParagraphType::heading(1));
    EXPECT_TRUE(nested.rows().at(0).hasChildren);

    // Closing the comment later marks the rows before the edit too.
    unclosed.insertAt(unclosed.text().size(), QStringLiteral("-->\n"));
    EXPECT_TRUE(unclosed.rows().at(1).inComment);
    EXPECT_EQ(unclosed.difference(), QString());
}

TEST(LineClassification, TablesAndTheirSeparators)
{
    Editor editor(QStringLiteral("| a | b |\n|:--- | ---:|\n| 1 | 2 |\ntext\n| x |\n| : |\n"));
    const QHParagraphList &rows = editor.rows();
    EXPECT_EQ(rows.at(0).tableRole, TableRole::header);
    EXPECT_EQ(rows.at(1).tableRole, TableRole::separator);
    EXPECT_EQ(rows.at(2).tableRole, TableRole::data);
    EXPECT_EQ(rows.at(0).tableID, rows.at(1).tableID);
    EXPECT_EQ(rows.at(0).tableID, rows.at(2).tableID);
    EXPECT_EQ(editor.core().paragraphIndices(rows.at(0).tableID), (QList<qsizetype> { 0, 1, 2 }));
    EXPECT_TRUE(rows.at(0).hasChildren);
    // A separator needs a dash.
    EXPECT_FALSE(rows.at(4).inTable);
    EXPECT_FALSE(rows.at(5).inTable);

    const QUuid table = rows.at(0).tableID;
    editor.replace(QStringLiteral("| 1 |"), QStringLiteral("| one |"));
    // An edit inside a cell must keep the table's id and report no regrouping, as the same rows
    // still belong together.
    EXPECT_EQ(editor.rows().at(0).tableID, table);
    EXPECT_FALSE(editor.core().tableGroupingChanged());
    // With the text row gone, the row of x moves up to index 3, right under the table. Either sign
    // of that is accepted: the flag, or the row counted as part of the table.
    editor.replace(QStringLiteral("text\n"), QString(), QStringLiteral("Delete"));
    EXPECT_TRUE(editor.core().tableGroupingChanged() || editor.rows().at(3).inTable);
    EXPECT_EQ(editor.difference(), QString());
}

TEST(LineClassification, TablesSwitchedOffGroupNothingButAFoldedRow)
{
    Editor editor(QStringLiteral("| a |\n|---|\n| 1 |\n"), QHEditorCapabilities::forKind(QHDocumentKind::externalBike));
    for (const Paragraph &paragraph : editor.rows())
        EXPECT_FALSE(paragraph.inTable);
    // The list holds just the folded row, with no separator below to prove it a table; the fold
    // alone makes it the header, even with tables switched off.
    QHParagraphList list(QList<Paragraph> { row(QStringLiteral("| a |\n"), ParagraphType::tableRow()) });
    list.update(0, [](Paragraph &paragraph) { paragraph.childrenAreFolded = true; });
    editor.core().markTables(list);
    EXPECT_TRUE(list.at(0).inTable);
    EXPECT_EQ(list.at(0).tableRole, TableRole::header);
}

TEST(LineClassification, ChildrenOfRows)
{
    struct Case {
        const char *name;
        QString text;
        QList<bool> children;
    };
    // An item's children are deeper rows, looked for past blank rows but only up to a heading: in
    // the last case the search from - a stops at # H, which has - b as its own child. A row of
    // just a tab is blank, not a deeper child. A final line break adds no row, as the list sizes
    // show.
    const QList<Case> cases {
        { "heading then same level", QStringLiteral("# A\n# B"), { false, false } },
        { "heading then deeper heading", QStringLiteral("# A\n## B\nx"), { true, true, false } },
        { "heading then body", QStringLiteral("## A\nbody"), { true, false } },
        { "item, blank, deeper item", QStringLiteral("- a\n\n\t- b"), { true, false, false } },
        { "item, blank, same depth", QStringLiteral("- a\n\n- b"), { false, false, false } },
        { "last row and blank rows", QStringLiteral("- a\n\t\n"), { false, false } },
        { "heading stops the look", QStringLiteral("- a\n# H\n\t- b"), { false, true, false } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(c.text);
        QList<bool> children;
        for (const Paragraph &paragraph : editor.rows())
            children.append(paragraph.hasChildren);
        EXPECT_EQ(children, c.children);
    }
}

TEST(LineClassification, ChildrenFollowAnEditPastBlankLines)
{
    Editor editor(QStringLiteral("- parent\n\n\n- sibling\n"));
    EXPECT_FALSE(editor.rows().at(0).hasChildren);
    // The tab makes the sibling one level deeper, which changes the row three above it, so the
    // update has to look back across the blank rows.
    editor.insertAt(editor.text().indexOf(QStringLiteral("- sibling")), QStringLiteral("\t"));
    EXPECT_TRUE(editor.rows().at(0).hasChildren);
    EXPECT_EQ(editor.difference(), QString());
}

TEST(LineClassification, TaskFlagFollowsTheKindOfATaskLine)
{
    Editor editor(QStringLiteral("- [ ] call Anna\n"));
    editor.replace(QStringLiteral("Anna"), QStringLiteral("Bob"));
    // New wording leaves the task a task and the flag false; losing the box turns the row into a
    // plain item, which does change the counts.
    EXPECT_FALSE(editor.core().taskCountsChanged());
    editor.replace(QStringLiteral("[ ] "), QString());
    EXPECT_TRUE(editor.core().taskCountsChanged());
    EXPECT_EQ(editor.rows().at(0).type, ParagraphType::unordered());
}

TEST(LineClassification, AFoldedHeadingThatStopsBeingOneIsReported)
{
    Editor editor(QStringLiteral("intro\n# Heading\n"));
    const QUuid heading = editor.idOf(QStringLiteral("# Heading"));
    FoldedSection section(heading);
    section.appendParagraph(row(QStringLiteral("hidden\n")));
    // A fold has two halves, set up here by hand: the section holding the hidden row under the
    // heading's id, and the flags on the heading's own row.
    editor.core().setFoldedSections({ section });
    editor.core().paragraphs().update(1, [](Paragraph &paragraph) {
        paragraph.childrenAreFolded = true;
        paragraph.hasChildren = true;
    });
    editor.replace(QStringLiteral("# Heading"), QStringLiteral("Heading"));
    // The row at index 1 is plain text now but still owns the hidden line, so it is reported and
    // its fold flag stays set.
    EXPECT_EQ(editor.core().headingFoldOrphanedIndices(), QList<int> { 1 });
    EXPECT_TRUE(editor.rows().at(1).childrenAreFolded);
}

TEST(LineClassification, AQuoteEditedToTextLosesItsLevel)
{
    Editor editor(QStringLiteral("> > deep\nnext\n"));
    EXPECT_EQ(editor.rows().at(0).quoteLevel, 2);
    editor.replace(QStringLiteral("> > "), QString());
    // A row of plain text has level 0, although blockQuoteLevel answers 1 for a line without >, so
    // the level has to follow the row's type.
    EXPECT_EQ(editor.rows().at(0).quoteLevel, 0);
    EXPECT_EQ(editor.difference(), QString());
}

} // namespace
