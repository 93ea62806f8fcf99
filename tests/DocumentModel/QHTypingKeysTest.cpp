// The typing keys of the document core, driven as the editor drives them: Return, Backspace, Tab,
// Shift-Tab and space. Each row of a table is a text with the caret ("|") or a selection ("«»"),
// a key, the text and caret after it and the name of its undo step; each row is then undone
// (the exact text and caret come back) and redone.

#include "QHDocumentModelTestSupport.h"
#include "QHMarkedText.h"

#include "QHCore/StructuralEdits/QHTextStyleHelper.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// Presses keys on a headless editor and checks the text, the selection and the undo history that
// result. Most tests go through runCases, which parses a marked string, builds an Editor and calls
// press. That function offers the key to the document core first and makes the plain edit itself
// when the core leaves it to the editor. Tests that need folds, a hoist, style marks or a stale
// row set these up by hand, and mostly call the core's handlers directly to see their answers.
enum class Key { returnKey, backspace, tab, shiftTab, space };

const char *keyName(Key key)
{
    switch (key) {
    case Key::returnKey:
        return "Return";
    case Key::backspace:
        return "Backspace";
    case Key::tab:
        return "Tab";
    case Key::shiftTab:
        return "Shift-Tab";
    case Key::space:
        return "space";
    }
    // Reached only with a value outside the enumerators, as each of them returns above.
    return "";
}

// What the key answered: for Tab whether it was refused, for the others nothing of interest.
bool press(Editor &editor, Key key)
{
    QHDocumentCore &core = editor.core();
    QHHeadlessTextMutator &mutator = editor.mutator;
    // Read once before any handler runs, so that the plain edit below acts on the place where the
    // key was pressed.
    const QHRange selection = mutator.selectedRange();
    switch (key) {
    case Key::returnKey:
        // True means the core has dealt with the key, for instance by ending an empty item, and no
        // line break may follow.
        if (core.handleReturn(selection))
            return true;
        // The group joins the line break with whatever beginNewParagraph adds, such as a marker
        // and new numbers below. Without it one undo would not bring back the text before the key,
        // as runCases demands.
        mutator.undoManager().beginUndoGrouping(QStringLiteral("Return"));
        mutator.edit(selection, QStringLiteral("\n"), QStringLiteral("Return"));
        // Has to follow the edit: it works on the row that the line break has just created.
        core.beginNewParagraph();
        mutator.undoManager().endUndoGrouping();
        return true;
    case Key::backspace:
        if (selection.length == 0) {
            if (selection.location == 0)
                return true;
            // With no selection, Backspace aims at the one position before the caret; at the start
            // of the text there is none, hence the early return.
            const QHRange range { selection.location - 1, 1 };
            // The answer reads the other way round from handleReturn: true leaves the deletion to
            // the editor, false means the core has done it or forbids it. The edit carries no
            // name, and such steps appear as "Typing" in the tables, where the core's own are
            // "Delete".
            if (core.handleSingleDelete(range))
                mutator.edit(range, QString());
        } else if (core.handleMultipleDelete(selection)) {
            mutator.edit(selection, QString());
        }
        return true;
    case Key::tab:
        // The one key whose answer is passed on; KeyCase::accepted is compared with it.
        return core.handleTab(selection);
    case Key::shiftTab:
        core.outdent(selection);
        return true;
    case Key::space:
        // True again means that the core leaves the key alone and an ordinary space is typed over
        // the selection.
        if (core.handleSpace(selection))
            mutator.edit(selection, QStringLiteral(" "));
        return true;
    }
    return true;
}

struct KeyCase {
    QString before;
    Key key;
    QString after;
    // Empty: no undo step at all.
    QString undoName;
    // False only for the Tab rows that the core turns down, such as one on a heading.
    bool accepted = true;
};

void runCases(const QList<KeyCase> &cases)
{
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on \"%2\"").arg(QString::fromLatin1(keyName(c.key)), c.before).toStdString());
        const Marked before = parse(c.before);
        const Marked after = parse(c.after);
        Editor editor(before.text);
        editor.mutator.setSelectedRange(before.selection);
        EXPECT_EQ(press(editor, c.key), c.accepted);
        EXPECT_EQ(show(editor.text(), editor.mutator.selectedRange()), c.after);
        EXPECT_EQ(editor.difference(), QString());
        QHUndoManager &undo = editor.mutator.undoManager();
        // With no step expected there is nothing to undo or redo, so the rest of the loop body is
        // skipped.
        if (c.undoName.isEmpty()) {
            EXPECT_FALSE(undo.canUndo());
            continue;
        }
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        editor.undo();
        EXPECT_EQ(show(editor.text(), editor.mutator.selectedRange()), c.before);
        EXPECT_EQ(editor.difference(), QString());
        // Nothing may be left after one undo: the whole effect of a key, renumbering included, has
        // to be a single step.
        EXPECT_FALSE(undo.canUndo());
        editor.redo();
        // After redo the text alone is compared, not the selection.
        EXPECT_EQ(editor.text(), after.text);
        EXPECT_EQ(editor.difference(), QString());
    }
}

TEST(TypingKeys, ReturnContinuesItemsTasksAndQuotesAndEndsEmptyOnes)
{
    // A new item takes the next number and pushes the later ones on: after "2. b" comes "3. " and
    // the old "3. c" turns into "4. c". A done task is followed by an open one. Inside a code
    // fence only the leading tabs are copied. Ending an empty item drops its tabs as well as its
    // marker, and the items below close up, so "3. c" becomes "2. c".
    runCases({
        { "1. a\n2. b|\n3. c", Key::returnKey, "1. a\n2. b\n3. |\n4. c", "Return" },
        { "3. x|", Key::returnKey, "3. x\n4. |", "Return" },
        { "\t- a|", Key::returnKey, "\t- a\n\t- |", "Return" },
        { "* a|", Key::returnKey, "* a\n* |", "Return" },
        { "- [x] done|", Key::returnKey, "- [x] done\n- [ ] |", "Return" },
        { "> > q|", Key::returnKey, "> > q\n> > |", "Return" },
        { "# Title|", Key::returnKey, "# Title\n|", "Return" },
        { "\t# Title|", Key::returnKey, "\t# Title\n\t|", "Return" },
        { "\tplain|", Key::returnKey, "\tplain\n\t|", "Return" },
        { "plain|", Key::returnKey, "plain\n|", "Return" },
        { "```\n\t\tcode|\n```", Key::returnKey, "```\n\t\tcode\n\t\t|\n```", "Return" },
        { "```|\ncode\n```", Key::returnKey, "```\n|\ncode\n```", "Return" },
        { "\t\t|", Key::returnKey, "\t\t\n\t\t|", "Return" },
        // Empty items are ended: the line empties and no line break is added.
        { "- [ ] |", Key::returnKey, "|", "Delete Line" },
        { "- |\nnext", Key::returnKey, "|\nnext", "Delete Line" },
        { "a\n12. |", Key::returnKey, "a\n|", "Delete Line" },
        { "> |", Key::returnKey, "|", "Delete Line" },
        { "\t- |", Key::returnKey, "|", "Delete Line" },
        { "```\n\t\t|\n```", Key::returnKey, "```\n|\n```", "Delete Line" },
        { "1. a\n2. |\n3. c", Key::returnKey, "1. a\n|\n2. c", "Delete Line" },
    });
}

TEST(TypingKeys, BeginNewParagraphReportsTheNewRow)
{
    Editor editor(QStringLiteral("- [x] done"));
    // Makes only the line break, as press does before calling beginNewParagraph, to look at the
    // result of that second step by itself.
    editor.mutator.edit({ 10, 0 }, QStringLiteral("\n"));
    const QHDocumentCore::NewParagraph result = editor.core().beginNewParagraph();
    EXPECT_TRUE(result.began);
    EXPECT_TRUE(result.isTask);
    EXPECT_EQ(result.newIndex, 1);
    // The caret belongs behind the new marker: 10 characters of text, 1 line break and 6 for "- [
    // ] " make 17.
    EXPECT_EQ(editor.mutator.lastScrolledRange(), (QHRange { 17, 0 }));

    // A table row continues nothing.
    Editor table(QStringLiteral("| a |\n|---|\n| 1 |"));
    table.mutator.edit({ 17, 0 }, QStringLiteral("\n"));
    EXPECT_FALSE(table.core().beginNewParagraph().began);
    EXPECT_EQ(table.text(), QStringLiteral("| a |\n|---|\n| 1 |\n"));

    Editor heading(QStringLiteral("# H"));
    heading.mutator.edit({ 3, 0 }, QStringLiteral("\n"));
    const QHDocumentCore::NewParagraph none = heading.core().beginNewParagraph();
    EXPECT_FALSE(none.began);
    EXPECT_FALSE(none.isTask);
    // When nothing is continued there is no new row to name, so the index is -1.
    EXPECT_EQ(none.newIndex, -1);
}

TEST(TypingKeys, ReturnNeverSplitsAFoldedRow)
{
    Editor editor(QStringLiteral("# H\nbody\n# I\n"));
    ASSERT_EQ(editor.core().fold(0), 1);
    // Position 1 lies inside the heading's line. The core takes the key and changes nothing, as a
    // break there would part the heading from the body it hides.
    EXPECT_TRUE(editor.core().handleReturn({ 1, 0 }));
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n# I\n"));
    // At the last position of the line the Return goes on.
    EXPECT_FALSE(editor.core().handleReturn({ 3, 0 }));
}

TEST(TypingKeys, ReturnOnAFoldedTableAddsALineAboveIt)
{
    Editor editor(QStringLiteral("text\n| a |\n|---|\n| 1 |\n"));
    const qsizetype header = editor.indexOf(QStringLiteral("| a |"));
    ASSERT_GT(editor.core().fold(header), 0);
    // Position 1 is in "text", not in the table, so both calls decline.
    EXPECT_FALSE(editor.core().foldedTableLine({ 1, 0 }));
    EXPECT_FALSE(editor.core().addLineAboveFoldedTable({ 1, 0 }));
    // The range is the visible header line with its line break: it starts after the 5 characters
    // of "text\n" and is 6 long.
    ASSERT_EQ(editor.core().foldedTableLine({ 6, 0 }), (QHRange { 5, 6 }));
    // Empties the history so that the name and the undo below can only concern the added line.
    editor.mutator.undoManager().removeAllActions();
    EXPECT_TRUE(editor.core().addLineAboveFoldedTable({ 6, 0 }));
    EXPECT_EQ(editor.text(), QStringLiteral("text\n\n| a |\n"));
    // The caret stays on the new empty line at 5, and the folded table moves down to 6.
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 5, 0 }));
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Return"));
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("text\n| a |\n"));
}

TEST(TypingKeys, AStaleRowIsReportedAndLeftAlone)
{
    Editor editor(QStringLiteral("-"));
    // The row claims two characters, "- ", while the document holds one. Deleting its marker as
    // for an empty item would reach past the end of the text.
    Paragraph stale(QHRange { 0, 2 }, std::nullopt);
    stale.type = ParagraphType::unordered();
    editor.core().setParagraphs({ stale });
    testing::internal::CaptureStdout();
    // Still true: the key counts as handled, so no line break is added to a document whose rows do
    // not match its text.
    EXPECT_TRUE(editor.core().handleReturn({ 1, 0 }));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
        "[RETURN-BUG] handleReturnAfterNewParagraph: STALE RANGE — rangeToDelete={0, 2} docLen=1 "
        "paraRange={0, 2} type=unordered index=0 paraCount=1\n");
    EXPECT_EQ(editor.text(), QStringLiteral("-"));
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(TypingKeys, PrefixQueries)
{
    // Rows 0 and 1 are a bare bullet and a bare number, which count as prefix only. Row 2 has text
    // behind its marker, and row 4 is a lone "#" without a space, so neither does. Indices outside
    // the rows answer false.
    Editor editor(QStringLiteral("- \n12. \n- [ ] x\n\t\n#\n\t\t"));
    EXPECT_TRUE(editor.core().paragraphIsOnlyPrefix(0));
    EXPECT_TRUE(editor.core().paragraphIsOnlyPrefix(1));
    EXPECT_FALSE(editor.core().paragraphIsOnlyPrefix(2));
    EXPECT_FALSE(editor.core().paragraphIsOnlyPrefix(4));
    EXPECT_FALSE(editor.core().paragraphIsOnlyPrefix(-1));
    EXPECT_FALSE(editor.core().paragraphIsOnlyPrefix(99));
}

TEST(TypingKeys, BackspaceJoinsLinesAndRemovesWholeMarkers)
{
    // Whether numbering goes on depends on what the line becomes. With "2. " emptied, the next
    // item continues as 2, but when "2. " goes and the text "b" stays, the list is broken and "c"
    // starts again from 1. In the selection row, "b", its line break and the marker "3. " go, "c"
    // takes the place of item 2 and "d" becomes 3.
    runCases({
        // Joining below a line with content: one space between the texts.
        { "one\n|- two", Key::backspace, "one| two", "Delete" },
        { "one\n|two", Key::backspace, "one |two", "Delete" },
        { "text\n|## Head", Key::backspace, "text| Head", "Delete" },
        { "a\n|\t3. b", Key::backspace, "a| b", "Delete" },
        { "a\n|> > q", Key::backspace, "a| q", "Delete" },
        { "a\n|\t- [x] t", Key::backspace, "a| t", "Delete" },
        { "a\n|\t", Key::backspace, "a|", "Delete" },
        { "1. a\n|2. b\n3. c", Key::backspace, "1. a| b\n2. c", "Delete" },
        // A blank line goes with its line break.
        { "a\n \t\n|b", Key::backspace, "a\n|b", "Delete" },
        { "1. a\n\n|3. b", Key::backspace, "1. a\n|2. b", "Delete" },
        // Markers as a whole.
        { "\t- |", Key::backspace, "\t|", "Delete" },
        { "- [ ] |\nx", Key::backspace, "|\nx", "Delete" },
        { "> |", Key::backspace, "|", "Delete" },
        { "1. a\n2. |\n3. b", Key::backspace, "1. a\n|\n2. b", "Delete" },
        { "11. a\n1|2. b\n13. c", Key::backspace, "11. a\n|b\n1. c", "Delete" },
        { "1. a\n2.| b\n3. c", Key::backspace, "1. a\n|b\n1. c", "Delete" },
        { "1. a\n2. |b\n3. c", Key::backspace, "1. a\n|b\n1. c", "Delete" },
        // Leading spaces go at once.
        { "x\n\t |  y", Key::backspace, "x\n\t|y", "Delete" },
        { "x\n |  y", Key::backspace, "x\n|y", "Delete" },
        // A leading tab of an item: the item changes level and both lists are renumbered.
        { "1. a\n\t|2. b\n3. c", Key::backspace, "1. a\n|2. b\n3. c", "Delete" },
        { "1. a\n\t1. x\n\t|2. b\n3. c", Key::backspace, "1. a\n\t1. x\n|2. b\n3. c", "Delete" },
        // Ordinary deletions stay with the editor.
        { "ab|c", Key::backspace, "a|c", "Typing" },
        { "- ab|", Key::backspace, "- a|", "Typing" },
        { "1. ab|", Key::backspace, "1. a|", "Typing" },
        { "a«bc»d", Key::backspace, "a|d", "Typing" },
        // A selection inside ordered items is deleted by the core, the list renumbered.
        { "1. a\n2. «b\n3. »c\n4. d", Key::backspace, "1. a\n2. |c\n3. d", "Delete" },
    });
}

TEST(TypingKeys, BackspaceNeverDeletesNextToAFence)
{
    // The first row would join "a" to the opening fence, the second would join "c" to the closing
    // one. Both keys are swallowed: the text and caret stay and no undo step is made.
    runCases({
        { "a\n|```\nb\n```", Key::backspace, "a\n|```\nb\n```", {} },
        { "```\nb\n```\n|c", Key::backspace, "```\nb\n```\n|c", {} },
    });
}

TEST(TypingKeys, BackspaceKeepsTheBlankRootLineOfAHoist)
{
    Editor editor(QStringLiteral("# H\nbody\n# I\n"));
    ASSERT_TRUE(editor.core().hoist(0));
    editor.mutator.undoManager().removeAllActions();
    // The root's text emptied, as a user would, then Backspace at the start of the next line.
    editor.mutator.edit({ 0, 3 }, QString());
    // With the root's three characters gone, its line break is at position 0.
    const QHRange lineBreak { 0, 1 };
    editor.mutator.setSelectedRange({ 1, 0 });
    // False without any change to the text: the hoisted section still needs its root row, even a
    // blank one, so the line break must stay.
    EXPECT_FALSE(editor.core().handleSingleDelete(lineBreak));
    EXPECT_EQ(editor.text(), QStringLiteral("\nbody\n"));
}

TEST(TypingKeys, BackspaceOpensAFoldedRowInsteadOfCuttingIt)
{
    const QString text = QStringLiteral("a\n# H\nbody\n# I\n");
    const QString folded = QStringLiteral("a\n# H\n# I\n");
    // At the start of the row (its line break above), on its first character, on its line break.
    for (const QHRange range : { QHRange { 1, 1 }, QHRange { 2, 1 }, QHRange { 5, 1 } }) {
        SCOPED_TRACE(range.location);
        Editor editor(text);
        ASSERT_EQ(editor.core().fold(1), 1);
        ASSERT_EQ(editor.text(), folded);
        editor.mutator.setSelectedRange({ range.end(), 0 });
        // False stops the editor from deleting, and the core unfolds the row instead, so the first
        // Backspace costs no text and brings "body" back into view.
        EXPECT_FALSE(editor.core().handleSingleDelete(range));
        EXPECT_EQ(editor.text(), text);
        EXPECT_FALSE(editor.rows().at(1).childrenAreFolded);
    }
}

TEST(TypingKeys, BackspaceOverASelectedFoldedRowDeletesWhatItHidesInOneStep)
{
    const QString folded = QStringLiteral("a\n# H\n# I\nz\n");
    Editor editor(QStringLiteral("a\n# H\nbody\n# I\nz\n"));
    ASSERT_EQ(editor.core().fold(1), 1);
    ASSERT_EQ(editor.text(), folded);
    editor.mutator.undoManager().removeAllActions();
    // "H\n# " runs from the folded heading into the next one.
    editor.mutator.setSelectedRange({ 4, 4 });
    // The core deletes by itself, because the editor knows only the visible text and would leave
    // "body" behind. What remains is "# " from the first heading joined to "I" from the second.
    EXPECT_FALSE(editor.core().handleMultipleDelete({ 4, 4 }));
    EXPECT_EQ(show(editor.text(), editor.mutator.selectedRange()), QStringLiteral("a\n# |I\nz\n"));
    EXPECT_EQ(editor.difference(), QString());
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Delete"));
    editor.undo();
    EXPECT_EQ(editor.text(), folded);
    // Undo has to bring back the fold along with the text, or the hidden body would be lost from
    // the note or spill into view.
    EXPECT_TRUE(editor.rows().at(1).childrenAreFolded);
    EXPECT_EQ(editor.difference(), QString());
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(TypingKeys, BackspaceRemovesTheDelimiterPairOfAStyle)
{
    struct StyleCase {
        QString before;
        // The marks: (location, length, key).
        QList<std::tuple<qsizetype, qsizetype, QString>> marks;
        QString after;
    };
    const QString beginBold = QHTextStyleHelper::beginBold();
    const QString endBold = QHTextStyleHelper::endBold();
    const QString code = QHTextStyleHelper::inlineCode();
    // Touching either delimiter removes both. In the second case the caret stands between the two
    // opening asterisks, and all four go, leaving the caret in front of "word".
    const QList<StyleCase> cases {
        { "**word**|", { { 0, 2, beginBold }, { 6, 2, endBold } }, "word|" },
        { "x *|*word** y", { { 2, 2, beginBold }, { 8, 2, endBold } }, "x |word y" },
        { "a `|code` b", { { 2, 1, code }, { 7, 1, code } }, "a |code b" },
    };
    for (const StyleCase &c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        const Marked before = parse(c.before);
        Editor editor(before.text);
        // The marks are set by hand because the core goes by these attributes and not by the
        // characters: the same "**word**" without them loses one asterisk only, as the table after
        // this loop shows.
        for (const auto &[location, length, key] : c.marks)
            editor.mutator.addAttributes({ { key, true } }, { location, length });
        editor.mutator.setSelectedRange(before.selection);
        press(editor, Key::backspace);
        EXPECT_EQ(show(editor.text(), editor.mutator.selectedRange()), c.after);
        EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Delete"));
        editor.undo();
        EXPECT_EQ(show(editor.text(), editor.mutator.selectedRange()), c.before);
        EXPECT_EQ(editor.difference(), QString());
    }
    // Unmarked delimiters are ordinary text.
    runCases({ { "**word**|", Key::backspace, "**word*|", "Typing" } });
    // The closing backtick of inline code opens no span of its own: the editor deletes it.
    Editor editor(QStringLiteral("a `code` b"));
    // Both backticks carry the same key, unlike bold, which has one for its beginning and another
    // for its end.
    editor.mutator.addAttributes({ { code, true } }, { 2, 1 });
    editor.mutator.addAttributes({ { code, true } }, { 7, 1 });
    EXPECT_TRUE(editor.core().handleSingleDelete({ 7, 1 }));
}

TEST(TypingKeys, TabAndShiftTabNestRows)
{
    // The deepest level is 22 tabs: a row with 21 takes one more, a row with 22 is refused. Moving
    // a numbered item renumbers the lists on both levels. When "c" goes out it becomes 2 after
    // "a", "d" begins a new nested list at 1, and "e" moves from 2 to 3.
    runCases({
        { "|", Key::tab, "\t|", "Indent" },
        { "1. a\n2. |b", Key::tab, "1. a\n\t1. |b", "Indent" },
        { "1. a\n2. |b\n3. c", Key::tab, "1. a\n\t1. |b\n2. c", "Indent" },
        { "a\n|", Key::tab, "a\n\t|", "Indent" },
        { "plain| text", Key::tab, "\tplain| text", "Indent" },
        { QString(21, u'\t') + "- a|", Key::tab, QString(22, u'\t') + "- a|", "Indent" },
        { QString(22, u'\t') + "- a|", Key::tab, QString(22, u'\t') + "- a|", {}, false },
        { "# H|", Key::tab, "# H|", {}, false },
        // A selection: headings are skipped, a selection ending at a line start leaves that line.
        { "«# H\n- a\n- b»", Key::tab, "#« H\n\t- a\n\t- b»", "Indent" },
        { "o«ne\ntwo\n»three", Key::tab, "\to«ne\n\ttwo\n»three", "Indent" },
        { "\to«ne\n\ttwo\n»\tthree", Key::shiftTab, "o«ne\ntw»o\nthree", "Outdent" },
        { "\t- a|", Key::shiftTab, "- a|", "Outdent" },
        { "1. a\n\t1. b\n\t2. |c\n\t3. d\n2. e", Key::shiftTab, "1. a\n\t1. b\n2. |c\n\t1. d\n3. e", "Outdent" },
        // Rows that cannot move stay; the step is still one "Outdent" with nothing in it.
        { "- a|", Key::shiftTab, "- a|", {} },
        { "# H|", Key::shiftTab, "# H|", {} },
    });
}

TEST(TypingKeys, TabRefusesAFoldedRowAndShiftTabLeavesIt)
{
    Editor editor(QStringLiteral("\t- a\n\t\t- b\n"));
    ASSERT_EQ(editor.core().fold(0), 1);
    // Clears the history so that the last check speaks only of the two keys.
    editor.mutator.undoManager().removeAllActions();
    EXPECT_FALSE(editor.core().handleTab({ 2, 0 }));
    // Shift-Tab gives no answer to test, so the unchanged text and the empty history have to show
    // that the row stayed where it was.
    editor.core().outdent({ 2, 0 });
    EXPECT_EQ(editor.text(), QStringLiteral("\t- a\n"));
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(TypingKeys, SpaceCompletesTaskBoxesAndNumbers)
{
    // The typed number gives way to the one the list calls for: "3." after item 1 becomes "2. ",
    // one on a deeper level starts at 1, and "11." after nine items becomes "10. ". The names
    // "Task", "List" and "Space" mark steps made by the core; "Typing" marks a space left to the
    // editor.
    runCases({
        { "- [|", Key::space, "- [ ] |", "Task" },
        { "\t- [|", Key::space, "\t- [ ] |", "Task" },
        { "- [x]|", Key::space, "- [x] |", "Task" },
        { "1. a\n3.|", Key::space, "1. a\n2. |", "List" },
        { "1. a\n\t\t5.|", Key::space, "1. a\n\t\t1. |", "List" },
        { "1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n11.|", Key::space,
            "1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n10. |", "List" },
        // Between the number and its dot: the line stops being an item, the items after it start
        // again from 1.
        { "1|. a\n2. b\n3. c", Key::space, "1 |. a\n1. b\n2. c", "Space" },
        { "|1. a\n2. b", Key::space, " |1. a\n2. b", "Space" },
        { "plain|", Key::space, "plain |", "Typing" },
        { "1. a|", Key::space, "1. a |", "Typing" },
    });
}

} // namespace
