// Edits around folded rows, in the text view's order of calls: the rows an edit would split, join
// or cut through open first, the edit grows over what came back, and one undo puts the text and
// the folds back as they were, with the selection.

#include "QHDocumentModelTestSupport.h"

#include "QHCore/DocumentModel/QHGuardedEdit.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

struct GuardCase {
    const char *name;
    QString note;
    QString foldedLine;
    QHRange range;
    QString replacement;
    QHRange expectedRange;
    QString textAfter;
    // Folded first, inside the folded line's rows.
    QString nestedFoldedLine = {};
};

// "intro\n# H\n# I\n" shows, with "hidden\n" folded under "# H".
const QString kNote = QStringLiteral("intro\n# H\nhidden\n# I\n");

TEST(EditGuards, EditsAcrossAFoldedRowOpenItFirstAndUndoFoldsItAgain)
{
    const QList<GuardCase> cases {
        { "deleting the line break before the folded row", kNote, QStringLiteral("# H"), { 5, 1 }, QString(), { 5, 1 },
            QStringLiteral("intro# H\nhidden\n# I\n") },
        { "deleting a selection that holds the folded row whole", kNote, QStringLiteral("# H"), { 6, 4 }, QString(),
            { 6, 11 }, QStringLiteral("intro\n# I\n") },
        { "deleting a selection that ends inside the folded row's line", kNote, QStringLiteral("# H"), { 3, 5 },
            QString(), { 3, 5 }, QStringLiteral("intH\nhidden\n# I\n") },
        { "pasting across the folded row's line break", kNote, QStringLiteral("# H"), { 8, 3 }, QStringLiteral("X"),
            { 8, 10 }, QStringLiteral("intro\n# X I\n") },
        { "a line break typed at the folded row's start", kNote, QStringLiteral("# H"), { 6, 0 }, QStringLiteral("\n"),
            { 6, 0 }, QStringLiteral("intro\n\n# H\nhidden\n# I\n") },
        { "a line break typed in the folded row's middle", kNote, QStringLiteral("# H"), { 8, 0 }, QStringLiteral("\n"),
            { 8, 0 }, QStringLiteral("intro\n# \nH\nhidden\n# I\n") },
        { "text typed within the folded row's line", kNote, QStringLiteral("# H"), { 8, 1 }, QStringLiteral("Z"),
            { 8, 1 }, QStringLiteral("intro\n# Z\nhidden\n# I\n") },
        // A line feed right after a line that ends in a bare carriage return would join the two
        // into one line end: it lands after the hidden rows instead, as in the whole note.
        { "a line feed typed after a folded row's carriage return", QStringLiteral("# H\rhidden\n# I\n"),
            QStringLiteral("# H"), { 4, 0 }, QStringLiteral("\n"), { 11, 0 }, QStringLiteral("# H\rhidden\n\n# I\n") },
        { "deleting up to a line feed after a folded row's carriage return", QStringLiteral("# H\rhidden\n# x\n"),
            QStringLiteral("# H"), { 4, 3 }, QString(), { 11, 3 }, QStringLiteral("# H\rhidden\n\n") },
        { "a line feed typed after a folded row whose last hidden row ends in a carriage return",
            QStringLiteral("# H\r\nhidden\r# I\n"), QStringLiteral("# H"), { 5, 0 }, QStringLiteral("\n"), { 12, 0 },
            QStringLiteral("# H\r\nhidden\r\n# I\n") },
        { "deleting up to a line feed after a folded row whose hidden rows end in a carriage return",
            QStringLiteral("# H\r\nhidden\r# x\n"), QStringLiteral("# H"), { 5, 3 }, QString(), { 12, 3 },
            QStringLiteral("# H\r\nhidden\r\n") },
        // Opening the row brings back a folded row of its own, which now hides the carriage
        // return: it opens too.
        { "a line feed typed after a folded row whose nested fold ends in a carriage return",
            QStringLiteral("# H\n- a\n\t- b\r# I\n"), QStringLiteral("# H"), { 4, 0 }, QStringLiteral("\n"), { 13, 0 },
            QStringLiteral("# H\n- a\n\t- b\r\n# I\n"), QStringLiteral("- a") },
        // The pasted text ends its line: the folded row stays its own row and keeps its hidden
        // rows, though the deletion alone would have joined it to the row above.
        { "pasting a line over the end of the line before the folded row", kNote, QStringLiteral("# H"), { 3, 3 },
            QStringLiteral("X\n"), { 3, 3 }, QStringLiteral("intX\n# H\nhidden\n# I\n") },
        { "pasting a carriage return over the end of the line before the folded row", kNote, QStringLiteral("# H"),
            { 3, 3 }, QStringLiteral("\r"), { 3, 3 }, QStringLiteral("int\r# H\nhidden\n# I\n") },
        { "text typed inside a folded row's \"\\r\\n\"", QStringLiteral("# H\r\nhidden\n# I\n"), QStringLiteral("# H"),
            { 4, 0 }, QStringLiteral("x"), { 4, 0 }, QStringLiteral("# H\rx\nhidden\n# I\n") },
    };
    for (const GuardCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(c.note);
        if (!c.nestedFoldedLine.isEmpty())
            editor.core().fold(editor.indexOf(c.nestedFoldedLine));
        editor.core().fold(editor.indexOf(c.foldedLine));
        editor.mutator.undoManager().removeAllActions();
        const QString shown = editor.text();
        const QSet<QUuid> folded = editor.core().foldedRowIDs();
        const QString body = editor.core().savableState(std::nullopt).body;
        const QHRange selection = c.range;
        editor.mutator.setSelectedRange(selection);

        const QHRange edited = QHGuardedEdit::apply(editor.mutator, c.range, c.replacement);
        EXPECT_EQ(edited, c.expectedRange);
        EXPECT_EQ(editor.core().savableState(std::nullopt).body, c.textAfter);
        EXPECT_EQ(editor.difference(), QString());

        editor.undo();
        EXPECT_EQ(editor.text(), shown);
        EXPECT_EQ(editor.core().foldedRowIDs(), folded);
        EXPECT_EQ(editor.core().savableState(std::nullopt).body, body);
        EXPECT_EQ(editor.mutator.selectedRange(), selection);
        EXPECT_EQ(editor.difference(), QString());
        editor.redo();
        EXPECT_EQ(editor.core().savableState(std::nullopt).body, c.textAfter);
    }
}

TEST(EditGuards, ASelectionOverAFoldedRowOpensItOnlyAfterHalfASecond)
{
    Editor editor(kNote);
    double now = 1000;
    editor.core().setUptimeClock([&now] { return now; });
    editor.core().fold(editor.indexOf(QStringLiteral("# H")));
    editor.mutator.undoManager().removeAllActions();
    const QHRange overRow { 4, 6 };

    now += 0.4;
    editor.core().unfoldIfNeeded(overRow);
    EXPECT_EQ(editor.text(), QStringLiteral("intro\n# H\n# I\n"));
    now += 0.2;
    editor.core().unfoldIfNeeded({ 4, 0 });
    EXPECT_EQ(editor.text(), QStringLiteral("intro\n# H\n# I\n"));
    editor.core().unfoldIfNeeded(overRow);
    EXPECT_EQ(editor.text(), kNote);
    // The opening alone is a step, undone as the fold it was.
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("intro\n# H\n# I\n"));
}

// A selection from one folded row's line into the next opens both; it still holds what was
// selected, the first row's hidden rows now among it, so that cutting it takes no hidden text.
TEST(EditGuards, ASelectionThatOpensFoldsKeepsWhatItHeld)
{
    Editor editor(QStringLiteral("intro\n# H\nbody\n# I\nmore\n# J\n"));
    double now = 1000;
    editor.core().setUptimeClock([&now] { return now; });
    editor.core().fold(editor.indexOf(QStringLiteral("# I")));
    editor.core().fold(editor.indexOf(QStringLiteral("# H")));
    ASSERT_EQ(editor.text(), QStringLiteral("intro\n# H\n# I\n# J\n"));
    now += 1;
    editor.mutator.setSelectedRange({ 8, 4 });
    editor.core().unfoldIfNeeded({ 8, 4 });
    ASSERT_EQ(editor.text(), QStringLiteral("intro\n# H\nbody\n# I\nmore\n# J\n"));
    const QHRange selection = editor.mutator.selectedRange();
    EXPECT_EQ(editor.text().mid(selection.location, selection.length), QStringLiteral("H\nbody\n# "));
    // The deletion a cut makes, in the host's order of calls.
    editor.core().unfoldRowJoined(selection, QString());
    const QHRange deleted = editor.core().unfoldFoldsForDeletion(selection);
    editor.mutator.edit(deleted, QString());
    EXPECT_EQ(editor.text(), QStringLiteral("intro\n# I\nmore\n# J\n"));
    EXPECT_EQ(editor.difference(), QString());
}

TEST(EditGuards, WhileUndoIsSuppressedRowsStillOpenWithoutAStep)
{
    Editor editor(kNote);
    editor.core().fold(editor.indexOf(QStringLiteral("# H")));
    editor.mutator.undoManager().removeAllActions();
    editor.core().setSuppressUndoRegistration(true);
    EXPECT_TRUE(editor.core().unfoldFoldsOverlapping({ 7, 1 }));
    editor.core().setSuppressUndoRegistration(false);
    EXPECT_EQ(editor.text(), kNote);
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
    EXPECT_FALSE(editor.core().unfoldFoldsOverlapping({ 7, 1 }));
}

TEST(EditGuards, TheRowVariantsOpenOnlyTheRowsTheyName)
{
    // Overlap: a row that only touches the range's end or start stays folded.
    Editor touching(kNote);
    touching.core().fold(touching.indexOf(QStringLiteral("# H")));
    EXPECT_TRUE(touching.core().unfoldRowsOverlapping({ 0, 6 }).isEmpty());
    EXPECT_TRUE(touching.core().unfoldRowsOverlapping({ 10, 2 }).isEmpty());
    EXPECT_TRUE(touching.core().unfoldRowsStartingAt(7).isEmpty());
    // Replacing within the row's text leaves it; reaching its line break opens it.
    EXPECT_TRUE(touching.core().unfoldRowsCoveredByReplacementOf({ 7, 2 }).isEmpty());
    EXPECT_EQ(touching.core().unfoldRowsCoveredByReplacementOf({ 7, 3 }), QList<QHRange>({ { 10, 7 } }));
    EXPECT_EQ(touching.text(), kNote);

    Editor starting(kNote);
    starting.core().fold(starting.indexOf(QStringLiteral("# H")));
    EXPECT_EQ(starting.core().unfoldRowsStartingAt(6), QList<QHRange>({ { 10, 7 } }));
    EXPECT_EQ(starting.difference(), QString());

    // Deleting the line break after a line that ends in a line break joins nothing.
    Editor blank(QStringLiteral("intro\n\n# H\nhidden\n# I\n"));
    blank.core().fold(blank.indexOf(QStringLiteral("# H")));
    EXPECT_FALSE(blank.core().unfoldRowJoined({ 6, 1 }, QString()));
    EXPECT_TRUE(blank.core().unfoldRowJoined({ 5, 2 }, QStringLiteral("x")));
}

TEST(EditGuards, ADeletionOpensNestedFoldsItReaches)
{
    Editor editor(QStringLiteral("# H\n- a\n\t- b\n- c\n# I\n"));
    editor.core().fold(editor.indexOf(QStringLiteral("- a")));
    editor.core().fold(editor.indexOf(QStringLiteral("# H")));
    ASSERT_EQ(editor.text(), QStringLiteral("# H\n# I\n"));
    const QHRange edited = QHGuardedEdit::apply(editor.mutator, { 0, 4 }, QString(), QStringLiteral("Delete"));
    EXPECT_EQ(edited, (QHRange { 0, 17 }));
    EXPECT_EQ(editor.text(), QStringLiteral("# I\n"));
    EXPECT_TRUE(editor.core().foldedSections().isEmpty());
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n# I\n"));
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, QStringLiteral("# H\n- a\n\t- b\n- c\n# I\n"));
}

TEST(EditGuards, AWidenedReplacementIsOneTypingStepWithTheCaretAfterIt)
{
    Editor editor(kNote);
    editor.core().fold(editor.indexOf(QStringLiteral("# H")));
    editor.mutator.undoManager().removeAllActions();
    editor.core().replaceText({ 0, 5 }, QStringLiteral("start"));
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Typing"));
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 5, 0 }));
}

// Undoing an edit before a row opened by a guard can hand that row's identity to the line above
// it: undoing the guarded edit then folds the row at its place, not the line with its identity.
TEST(EditGuards, UndoFoldsTheOpenedRowAgainWhenAnotherLineTookItsIdentity)
{
    Editor editor(QStringLiteral("\n|\n #\nx\n"));
    editor.core().fold(1);
    ASSERT_EQ(editor.text(), QStringLiteral("\n|\nx\n"));
    QHGuardedEdit::apply(editor.mutator, { 1, 1 }, QString());
    EXPECT_EQ(editor.text(), QStringLiteral("\n\n #\nx\n"));
    editor.mutator.edit({ 0, 1 }, QString(), QStringLiteral("Delete"));
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("\n\n #\nx\n"));
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("\n|\nx\n"));
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, QStringLiteral("\n|\n #\nx\n"));
    EXPECT_EQ(QHEditScript::foldProblems(editor.core()), QString());
    EXPECT_EQ(editor.difference(), QString());
}

// A fold at the end of a note without a final line break adds one. Deleting the folded row's own
// line break opens it and takes its hidden rows too; undoing that deletion brings the hidden rows
// back with new identities, and undoing the fold must still take the added line break away.
TEST(EditGuards, UndoingAFoldAfterAnUndoneGuardedDeletionTakesItsLineBreakAway)
{
    const QString note = QStringLiteral("- [ ] task\n\n\t- [x] done\n\t");
    Editor editor(note);
    editor.mutator.undoManager().removeAllActions();
    editor.core().fold(0);
    ASSERT_EQ(editor.text(), QStringLiteral("- [ ] task\n"));
    QHGuardedEdit::apply(editor.mutator, { 10, 1 }, QString(), QStringLiteral("Delete"));
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, QStringLiteral("- [ ] task"));
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] task\n"));
    editor.undo();
    EXPECT_EQ(editor.text(), note);
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, note);
    EXPECT_EQ(editor.difference(), QString());
}

// The same with a code block after a line typed above it: undoing the deletion hands the folded
// fence the identity of the closing fence, the line the fold gave its line break, so that the row
// with that identity is not the last one any more. Undoing the fold must take the line break away
// all the same: the note comes back without it.
TEST(EditGuards, UndoingAFoldTakesItsLineBreakAwayWhenAnotherRowHasTheIdentityOfTheLineItEnded)
{
    const QString note = QStringLiteral("```\ncode\n```");
    Editor editor(note);
    editor.mutator.undoManager().removeAllActions();
    editor.core().fold(0);
    ASSERT_EQ(editor.text(), QStringLiteral("```\n"));
    editor.insertAt(0, QStringLiteral("\n"));
    QHGuardedEdit::apply(editor.mutator, { 4, 1 }, QString(), QStringLiteral("Delete"));
    editor.undo();
    editor.undo();
    ASSERT_EQ(editor.text(), QStringLiteral("```\n"));
    editor.undo();
    EXPECT_EQ(editor.text(), note);
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, note);
    EXPECT_EQ(QHEditScript::foldProblems(editor.core()), QString());
    EXPECT_EQ(editor.difference(), QString());
}

// Two headings with the same line, both folded. The second is deleted with its rows; then the
// first loses its "#", which opens it, and undoing that hands the first the identity of the
// deleted one, whose line it has again. Undoing the deletion must fold both again where they
// stand, though the identities have traded places.
TEST(EditGuards, UndoFoldsRowsAgainAtTheirPlacesWhenTheirIdentitiesTradedPlaces)
{
    Editor editor(QStringLiteral("x\n# H\na\n# H\nb\n"));
    editor.core().foldAllRows();
    editor.mutator.undoManager().removeAllActions();
    ASSERT_EQ(editor.text(), QStringLiteral("x\n# H\n# H\n"));
    QHGuardedEdit::apply(editor.mutator, { 6, 4 }, QString(), QStringLiteral("Delete"));
    ASSERT_EQ(editor.core().savableState(std::nullopt).body, QStringLiteral("x\n# H\na\n"));
    QHGuardedEdit::apply(editor.mutator, { 2, 1 }, QString());
    ASSERT_EQ(editor.core().savableState(std::nullopt).body, QStringLiteral("x\n H\na\n"));
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("x\n# H\n# H\n"));
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, QStringLiteral("x\n# H\na\n# H\nb\n"));
    EXPECT_EQ(QHEditScript::foldProblems(editor.core()), QString());
    EXPECT_EQ(editor.difference(), QString());
}

} // namespace
