// Moving rows: up and down, under another row and by drag and drop. Every move that happens is
// undone (exact old text, list numbers and selection, the replay hook run once) and redone.

#include "QHDocumentModelTestSupport.h"

#include "QHCore/DocumentModel/QHDocumentCoreRowMoves.h"

#include "bench/corpus/QHCorpusGenerator.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace QHDocumentModelTest;
using Outcome = QHRowMoveOutcome;

// The tests compare refusals with their full text, so a changed wording in the core shows up here
// as a failed outcome, not only a changed text or selection.
const QString kSectionMessage = QStringLiteral("To move a section, start the selection on its heading.");

QString tabs(int n)
{
    return QString(n, u'\t');
}

// A selection at the first occurrence of at, length characters long; a caret stands after the
// leading tabs, where a move puts it back.
QHRange selectionAt(Editor &editor, const QString &at, qsizetype length = 0)
{
    // Only the first match counts, so a fixture that holds the text twice needs a longer at to
    // reach the second place. The check below is an EXPECT because an ASSERT can return only from
    // a void function.
    const qsizetype location = editor.text().indexOf(at);
    EXPECT_GE(location, 0) << at.toStdString();
    if (length > 0)
        return { location, length };
    // The tabs are counted in at, not in the note. In "- a\n\t- b\n" the text "\t- b" is found at
    // 4 and holds one tab, so the caret stands at 5; "- b" is found at 5 and gives the same caret
    // without skipping anything.
    qsizetype tabs = 0;
    while (tabs < at.size() && at.at(tabs) == u'\t')
        ++tabs;
    return { location + tabs, 0 };
}

// Counts the replay hook's calls; it runs the work once, as the editor's does. The hook it
// replaced comes back when it goes, so no later undo calls into a counter that is gone.
struct ReplayCounter {
    // The old hook is read in the initialiser list, before the body installs the new one; read any
    // later, it would be this counter itself and the destructor would put back a dangling one.
    explicit ReplayCounter(Editor &editor)
        : editor(editor)
        , previous(editor.core().rowMoveReplayHook())
    {
        // The lambda holds this, so the object must stay at its address while the hook is
        // installed. That is why copying is deleted below.
        editor.core().setRowMoveReplayHook([this](const QHRowMoveReplay &replay, const std::function<void()> &work) {
            ++calls;
            last = replay;
            // The replay is inside work, so a hook that did not call it would leave the undo or
            // redo without effect and the text checks after it would fail.
            work();
        });
    }
    ~ReplayCounter() { editor.core().setRowMoveReplayHook(previous); }
    ReplayCounter(const ReplayCounter &) = delete;
    ReplayCounter &operator=(const ReplayCounter &) = delete;
    Editor &editor;
    QHDocumentCore::RowMoveReplayHook previous;
    int calls = 0;
    QHRowMoveReplay last;
};

// After a move that happened: the cache is sound, one undo gives back the exact text and
// selection with the hook run once, and redo gives the moved text again.
void expectUndoAndRedo(
    Editor &editor, const QString &before, QHRange selectionBefore, const QString &after, const QString &actionName)
{
    // Being an ASSERT, this leaves only the helper when it fails; the calling test goes on with
    // its next line.
    ASSERT_EQ(editor.difference(), QString());
    ReplayCounter counter(editor);
    // Taken before the undo, while the move still stands, because redo has to bring back this very
    // selection and not the one from before the move.
    const QHRange selectionAfter = editor.mutator.selectedRange();
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), actionName);
    editor.undo();
    EXPECT_EQ(editor.text(), before);
    EXPECT_EQ(editor.mutator.selectedRange(), selectionBefore);
    EXPECT_EQ(editor.difference(), QString());
    // The count runs on through both replays: one call after the undo, two after the redo. A
    // replay that entered the hook twice, or went around it, would break one of the two checks.
    EXPECT_EQ(counter.calls, 1);
    editor.redo();
    EXPECT_EQ(editor.text(), after);
    EXPECT_EQ(editor.mutator.selectedRange(), selectionAfter);
    EXPECT_EQ(editor.difference(), QString());
    EXPECT_EQ(counter.calls, 2);
    // The redo must have used up the only step undone. The helper leaves the note in its moved
    // state, so a caller that wants to look at the state before the move, such as hidden rows, has
    // to undo once more itself.
    EXPECT_FALSE(editor.mutator.undoManager().canRedo());
}

// One row of the table for a single step up or down. The caret line is given with its new tabs,
// since the runner works out from them where the caret must stand.
struct UpDownCase {
    const char *name;
    QString fixture;
    QString at;
    qsizetype length;
    QHRowMoveDirection direction;
    // Empty when the move is unchanged.
    QString expected;
    // The line the caret stands on afterwards (for a caret selection).
    QString caretLine;
};

TEST(RowMoves, UpAndDownTable)
{
    using D = QHRowMoveDirection;
    // This line belongs to the block of "- b" in the case that uses it. Moving "- b" up would put
    // it under "- a" one tab deeper and this line at tab 23, past the limit of 22, so the whole
    // move is given up and not just this line's shift.
    const QString deep = tabs(22) + QStringLiteral("- deep\n");
    // Cases stand in contrast to show which row decides. Going down over "- b", the item "- a"
    // enters it as first child when "- b" has children, but only trades places when it has none. A
    // plain paragraph jumps the item with all its children and gets no tab. Sections trade places
    // with a sibling and stop at the edge of their parent section.
    const QList<UpDownCase> cases {
        { "paragraph jumps an item and its children", QStringLiteral("para\n- item\n\t- child\n\n\t- child2\nend\n"),
            QStringLiteral("para"), 0, D::down, QStringLiteral("- item\n\t- child\n\n\t- child2\npara\nend\n"),
            QStringLiteral("para") },
        { "paragraph moved up lands above the item", QStringLiteral("- item\n\t- child\npara\n"),
            QStringLiteral("para"), 0, D::up, QStringLiteral("para\n- item\n\t- child\n"), QStringLiteral("para") },
        { "paragraph passes only a blank line above it", QStringLiteral("a\n\npara\n"), QStringLiteral("para"), 0,
            D::up, QStringLiteral("a\npara\n\n"), QStringLiteral("para") },
        { "item becomes a sibling's first child", QStringLiteral("- a\n- b\n\t- b1\n"), QStringLiteral("- a"), 0,
            D::down, QStringLiteral("- b\n\t- a\n\t- b1\n"), QStringLiteral("\t- a") },
        { "item passes a sibling without children", QStringLiteral("- a\n- b\n- c\n"), QStringLiteral("- a"), 0,
            D::down, QStringLiteral("- b\n- a\n- c\n"), QStringLiteral("- a") },
        { "item with children moves up into the item above", QStringLiteral("- a\n\t- a1\n- b\n\t- b1\n"),
            QStringLiteral("- b"), 0, D::up, QStringLiteral("- a\n\t- b\n\t\t- b1\n\t- a1\n"),
            QStringLiteral("\t- b") },
        { "last indented item outdented in place", QStringLiteral("- a\n\t- b\n"), QStringLiteral("\t- b"), 0, D::down,
            QStringLiteral("- a\n- b\n"), QStringLiteral("- b") },
        { "last item at depth 0", QStringLiteral("- a\n- b\n"), QStringLiteral("- b"), 0, D::down, QString(),
            QString() },
        { "first row up", QStringLiteral("- a\n- b\n"), QStringLiteral("- a"), 0, D::up, QString(), QString() },
        { "item passes a heading down", QStringLiteral("\t- a\n# H\nx\n"), QStringLiteral("\t- a"), 0, D::down,
            QStringLiteral("# H\n- a\nx\n"), QStringLiteral("- a") },
        { "item passes a heading up", QStringLiteral("- p\n\t- q\n# H\n- a\n"), QStringLiteral("- a"), 0, D::up,
            QStringLiteral("- p\n\t- q\n\t- a\n# H\n"), QStringLiteral("\t- a") },
        { "deepest line at 22 cannot become a child", QStringLiteral("- a\n\t- a1\n- b\n") + deep,
            QStringLiteral("- b"), 0, D::up, QString(), QString() },
        { "sibling sections swap", QStringLiteral("# A\n## B\nb\n### B1\n## C\nc\n# D\n"), QStringLiteral("## B"), 0,
            D::down, QStringLiteral("# A\n## C\nc\n## B\nb\n### B1\n# D\n"), QStringLiteral("## B") },
        { "section swaps up", QStringLiteral("# A\n## B\nb\n## C\nc\n# D\n"), QStringLiteral("## C"), 0, D::up,
            QStringLiteral("# A\n## C\nc\n## B\nb\n# D\n"), QStringLiteral("## C") },
        { "H2 before an H1 stays", QStringLiteral("# A\n## B\nb\n# D\n"), QStringLiteral("## B"), 0, D::down, QString(),
            QString() },
        { "first H2 under its H1 stays", QStringLiteral("# A\n## B\nb\n"), QStringLiteral("## B"), 0, D::up, QString(),
            QString() },
        { "code block moves whole", QStringLiteral("para\n```\ncode\n```\nend\n"), QStringLiteral("para"), 0, D::down,
            QStringLiteral("```\ncode\n```\npara\nend\n"), QStringLiteral("para") },
        { "no final newline stays so", QStringLiteral("a\nb\nc"), QStringLiteral("c"), 0, D::up,
            QStringLiteral("a\nc\nb"), QStringLiteral("c") },
        { "moved to the end of a note without a final newline", QStringLiteral("a\nb"), QStringLiteral("a"), 0, D::down,
            QStringLiteral("b\na"), QStringLiteral("a") },
        { "a blank line never ends a note without a final newline", QStringLiteral("a\n\nb"), QStringLiteral("b"), 0,
            D::up, QString(), QString() },
        { "caret on the empty last line", QStringLiteral("a\nb\n"), QStringLiteral("b\n"), 2, D::up, QString(),
            QString() },
    };
    for (const UpDownCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(c.fixture);
        QHRange selection = selectionAt(editor, c.at, 0);
        // The place after the last line break holds no text to search for, so this case sets its
        // caret by hand: in "a\nb\n" that is position 4, on the empty last line.
        if (QString(c.name) == QStringLiteral("caret on the empty last line"))
            selection = { editor.text().size(), 0 };
        // The editor's own selection must be the one given to the move, because the undo check
        // later compares the editor's selection with it.
        editor.mutator.setSelectedRange(selection);
        const Outcome outcome = editor.core().moveRows(selection, c.direction, QHRowMoveRule::note);
        if (c.expected.isEmpty()) {
            // Unchanged is a different answer from refused, which carries a message. It must also
            // leave no undo step, or the user's next undo would seem to do nothing.
            EXPECT_EQ(outcome, Outcome::unchanged());
            EXPECT_EQ(editor.text(), c.fixture);
            EXPECT_FALSE(editor.mutator.undoManager().canUndo());
            continue;
        }
        ASSERT_EQ(outcome, Outcome::moved());
        EXPECT_EQ(editor.text(), c.expected);
        // The line break is part of the search so that a line which merely begins with the same
        // text does not match. At the end of a note without a final break nothing is found, and
        // the last occurrence is taken: in "b\na" the line "a" starts at 2.
        const qsizetype line = editor.text().indexOf(c.caretLine + u'\n');
        const qsizetype lineStart = line >= 0 ? line : editor.text().lastIndexOf(c.caretLine);
        // Counts the tabs by taking them out: "\t- a" has 4 characters and 3 without its tab, so
        // 1. In "- p\n\t- q\n\t- a\n# H\n" that line starts at 9, and the caret must be at 10, in
        // front of the dash.
        const qsizetype lineTabs = c.caretLine.size() - QString(c.caretLine).remove(u'\t').size();
        EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { lineStart + lineTabs, 0 }));
        expectUndoAndRedo(editor, c.fixture, selection, c.expected, QStringLiteral("Move"));
    }
}

TEST(RowMoves, SectionRefusalsLeaveTheText)
{
    const QString note = QStringLiteral("# A\n## B\nb\n## C\n# D\n");
    Editor editor(note);
    // The sections start at 4 and 16, so the length below is 13 and takes in exactly one character
    // of "# D". Touching a heading of a higher level is enough for the refusal; the selection need
    // not cover it.
    const qsizetype b = editor.text().indexOf(QStringLiteral("## B"));
    const qsizetype d = editor.text().indexOf(QStringLiteral("# D"));
    // From an H2 into an H1, and from a body line into a heading.
    EXPECT_EQ(editor.core().moveRows({ b, d - b + 1 }, QHRowMoveDirection::down, QHRowMoveRule::note),
        Outcome::refused(kSectionMessage));
    // The body line starts at 9, and four characters from there reach two characters into "## C".
    // The selection starts below a heading and ends in another section, which cannot move as a
    // whole.
    const qsizetype body = editor.text().indexOf(QStringLiteral("b\n"));
    EXPECT_EQ(editor.core().moveRows({ body, 4 }, QHRowMoveDirection::up, QHRowMoveRule::note),
        Outcome::refused(kSectionMessage));
    EXPECT_EQ(editor.text(), note);
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(RowMoves, UndoPutsBackWrongListNumbersAndRedoRenumbers)
{
    // The 5 is wrong on purpose. The move numbers the list anew as 1, 2, 3, and undo must bring
    // back the 5 itself, which it could not do by counting again. Redo must then arrive at the
    // counted numbers once more.
    const QString note = QStringLiteral("1. a\n5. b\n3. c\ntext\n");
    Editor editor(note);
    const QHRange caret = selectionAt(editor, QStringLiteral("1. a"));
    editor.mutator.setSelectedRange(caret);
    ASSERT_EQ(editor.core().moveRows(caret, QHRowMoveDirection::down, QHRowMoveRule::note), Outcome::moved());
    EXPECT_EQ(editor.text(), QStringLiteral("1. b\n2. a\n3. c\ntext\n"));
    expectUndoAndRedo(editor, note, caret, QStringLiteral("1. b\n2. a\n3. c\ntext\n"), QStringLiteral("Move"));
}

TEST(RowMoves, AFoldedRowShiftedTakesItsHiddenChildrenAlong)
{
    const QString note = QStringLiteral("- a\n\t- x\n- b\n\t- b1\n\t\t- b2\n");
    Editor editor(note);
    // Folding takes the two lines below "- b" out of the visible text, so the editor's text and
    // the full note differ from here on, and both have to be checked after the move.
    editor.core().fold(editor.indexOf(QStringLiteral("- b")));
    const QString folded = editor.text();
    ASSERT_EQ(folded, QStringLiteral("- a\n\t- x\n- b\n"));
    const QHRange caret = selectionAt(editor, QStringLiteral("- b"));
    editor.mutator.setSelectedRange(caret);
    // A folded item is one unit: its hidden children do not extend the block.
    ASSERT_EQ(editor.core().moveRows(caret, QHRowMoveDirection::up, QHRowMoveRule::note), Outcome::moved());
    // The item above has a child, so "- b" goes in as its first child with one more tab, ahead of
    // "- x".
    EXPECT_EQ(editor.text(), QStringLiteral("- a\n\t- b\n\t- x\n"));
    EXPECT_TRUE(editor.rows().at(editor.indexOf(QStringLiteral("\t- b"))).childrenAreFolded);
    // The visible text cannot show whether the hidden rows were shifted too. Each must gain the
    // same single tab as its parent: b1 goes from one to two, b2 from two to three. Left behind,
    // they would no longer be below "- b" when it is unfolded.
    EXPECT_EQ(editor.core().fullDocumentText(), QStringLiteral("- a\n\t- b\n\t\t- b1\n\t\t\t- b2\n\t- x\n"));
    expectUndoAndRedo(editor, folded, caret, QStringLiteral("- a\n\t- b\n\t- x\n"), QStringLiteral("Move"));
    EXPECT_EQ(editor.core().fullDocumentText(), QStringLiteral("- a\n\t- b\n\t\t- b1\n\t\t\t- b2\n\t- x\n"));
    // The helper ended with a redo, and it compares only visible text. This extra undo checks the
    // hidden rows against the whole note and that the row is still folded.
    editor.undo();
    EXPECT_EQ(editor.core().fullDocumentText(), note);
    EXPECT_TRUE(editor.rows().at(editor.indexOf(QStringLiteral("- b"))).childrenAreFolded);
}

TEST(RowMoves, UndoReachesNumbersInFoldsAndTheNoteEndsAsBefore)
{
    // The folded item ends the note after the move, which gives the note a final line break, and
    // its hidden child is renumbered while it is open.
    const QString note = QStringLiteral("- a\n\t\t1. b\n\t\t\t2. b2\n# C");
    Editor editor(note);
    editor.core().fold(1);
    // Empties the undo stack after folding, so that the steps counted from here on are the move's
    // own.
    editor.mutator.undoManager().removeAllActions();
    const QString folded = editor.text();
    const QHRange caret = selectionAt(editor, QStringLiteral("1. b"));
    editor.mutator.setSelectedRange(caret);
    ASSERT_EQ(editor.core().moveRows(caret, QHRowMoveDirection::down, QHRowMoveRule::note), Outcome::moved());
    // Passing the heading brings "1. b" from two tabs to none, and its hidden child loses the same
    // two, from three to one. As the first numbered row at its depth the child also turns from 2
    // to 1. The last check of the test wants all of it back: the tabs, the 2 and the missing final
    // line break.
    EXPECT_EQ(editor.core().fullDocumentText(), QStringLiteral("- a\n# C\n1. b\n\t1. b2\n"));
    const QString moved = editor.text();
    expectUndoAndRedo(editor, folded, caret, moved, QStringLiteral("Move"));
    editor.undo();
    EXPECT_EQ(editor.core().fullDocumentText(), note);
}

TEST(RowMoves, WhileHoistedTheFirstRowStays)
{
    Editor editor(QStringLiteral("x\n# H\n- a\n- b\n# I\n"));
    // Hoisting row 1 leaves only that heading and its section in the text: "# H", "- a" and "- b".
    // The rows outside must not take part in a move.
    ASSERT_TRUE(editor.core().hoist(1));
    const QHRange caret = selectionAt(editor, QStringLiteral("- a"));
    // One step up would put "- a" above the heading that is hoisted. The first visible row has to
    // stay first, so the move does nothing, although the same step without the hoist would be a
    // plain pass over a heading.
    EXPECT_EQ(editor.core().moveRows(caret, QHRowMoveDirection::up, QHRowMoveRule::note), Outcome::unchanged());
    const QHRange root = selectionAt(editor, QStringLiteral("# H"));
    EXPECT_EQ(editor.core().moveRows(root, QHRowMoveDirection::down, QHRowMoveRule::note), Outcome::unchanged());
    // Row numbers count the visible rows, so 0 is the hoisted heading. It gives no drag at all, in
    // line with its not moving down just above.
    EXPECT_FALSE(editor.core().rowDrag(0, QHRowMoveRule::note));
    // Moves among the rows below the hoisted heading still work; only the heading's own place is
    // fixed.
    ASSERT_EQ(
        editor.core().moveRows(selectionAt(editor, QStringLiteral("- b")), QHRowMoveDirection::up, QHRowMoveRule::note),
        Outcome::moved());
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n- b\n- a\n"));
}

TEST(RowMoves, BikeOutlineSteps)
{
    const QString note = QStringLiteral("# A\n- x\n- y\n\t- y1\n");
    Editor editor(note);
    const QHRange caret = selectionAt(editor, QStringLiteral("- x"));
    editor.mutator.setSelectedRange(caret);
    // Planning must not touch the note. The real move further down starts from the same caret and
    // text, so a plan that had already moved something would put its result one step too far.
    const QHRowMovePlanResult plan
        = editor.core().planRowMove(caret, QHRowMoveDirection::down, QHRowMoveRule::bikeOutline);
    ASSERT_EQ(plan.kind, QHRowMovePlanResult::Kind::plan);
    EXPECT_TRUE(plan.plan.shiftsBlankLines);
    // y has a child: x becomes y's first child, one tab deeper.
    ASSERT_EQ(editor.core().moveRows(caret, QHRowMoveDirection::down, QHRowMoveRule::bikeOutline), Outcome::moved());
    EXPECT_EQ(editor.text(), QStringLiteral("# A\n- y\n\t- x\n\t- y1\n"));
    expectUndoAndRedo(editor, note, caret, QStringLiteral("# A\n- y\n\t- x\n\t- y1\n"), QStringLiteral("Move"));
    // At the end with depth above the outline's root, a row is outdented in place.
    Editor end(QStringLiteral("- a\n\t- b\n"));
    // Depth 1 with nothing left below to pass: the item loses its tab and keeps its place, the
    // same result that the table above expects under the note's rule.
    ASSERT_EQ(end.core().moveRows(
                  selectionAt(end, QStringLiteral("\t- b")), QHRowMoveDirection::down, QHRowMoveRule::bikeOutline),
        Outcome::moved());
    EXPECT_EQ(end.text(), QStringLiteral("- a\n- b\n"));
}

TEST(RowUnits, UnitsDepthsAndSelections)
{
    Editor editor(QStringLiteral("# H\n```\na\nb\n```\n| x |\n|---|\n\n<!--\nc\n-->\n- i\n"));
    // A unit is the smallest piece that a move takes as a whole, given by its first and last row,
    // both included. The fence with its two code lines is rows 1 to 4, the table 5 and 6, the
    // comment 8 to 10. The final line break adds no unit of its own.
    const QList<QHRowUnit> units = QHDocumentCore::rowUnits(editor.rows());
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (const QHRowUnit &unit : units)
        spans.append({ unit.start, unit.end });
    const QList<std::pair<qsizetype, qsizetype>> expected { { 0, 0 }, { 1, 4 }, { 5, 6 }, { 7, 7 }, { 8, 10 },
        { 11, 11 } };
    EXPECT_EQ(spans, expected);
    EXPECT_EQ(units.at(0).kind, QHRowUnit::Kind::heading(1));
    EXPECT_EQ(units.at(3).kind, QHRowUnit::Kind::blank());
    EXPECT_EQ(units.at(5).kind, QHRowUnit::Kind::line(0, true));

    // A line with tab 3 right under a heading is one level below it; the next one level deeper.
    const QList<int> depths = QHDocumentCore::bikeDepths(
        { { true, 1, 0 }, { false, 0, 3 }, { false, 0, 3 }, { true, 2, 0 }, { true, 1, 0 } });
    // Headings go by their level and not by the lines before them: after a line at depth 2, the
    // level-2 heading comes back to 1 and the level-1 heading to 0.
    EXPECT_EQ(depths, (QList<int> { 0, 1, 2, 1, 0 }));

    // An unfolded line takes its deeper lines but not the blank line after the last of them.
    Editor lines(QStringLiteral("- a\n\t- b\n\n\t- c\n\nd\n"));
    const QList<QHRowUnit> lineUnits = QHDocumentCore::rowUnits(lines.rows());
    const QHSelectedRowUnits selected
        = lines.core().selectedRowUnits(selectionAt(lines, QStringLiteral("- a")), QHRowMoveRule::note, lineUnits);
    ASSERT_EQ(selected.kind, QHSelectedRowUnits::Kind::rows);
    // Rows 0 to 5 are "- a", "\t- b", a blank, "\t- c", a blank and "d". The block ends with row
    // 3: the blank row 2 is taken because a deeper line follows it, and the blank row 4 stays
    // behind.
    EXPECT_EQ(lineUnits.at(selected.last).start, lines.indexOf(QStringLiteral("\t- c")));
}

TEST(RowMoves, BikeOutlineCheckRefusesAHeadingUnderALine)
{
    Editor editor(QStringLiteral("# A\n- x\n# B\n"));
    // Each pair below is a row's index and the depth it would get, listed in the new order; the
    // list in front names the rows being moved. Only the layout is checked, the note itself is not
    // changed.
    const QList<QHRowUnit> units = QHDocumentCore::rowUnits(editor.rows());
    const QList<QHBikeRow> rows = QHDocumentCore::bikeRows(units, editor.rows());
    // B under x, and x two levels below A.
    EXPECT_FALSE(editor.core().bikeOutlineShifts(rows, { 2 }, { { 0, 0 }, { 1, 1 }, { 2, 2 } }));
    EXPECT_FALSE(editor.core().bikeOutlineShifts(rows, { 1 }, { { 0, 0 }, { 1, 2 }, { 2, 0 } }));
    // The valid layout puts B one level below A and x one below B. B therefore turns from level 1
    // to level 2, which is the shift of one heading level and no tabs that is checked at the end.
    const auto shifts = editor.core().bikeOutlineShifts(rows, { 2 }, { { 0, 0 }, { 2, 1 }, { 1, 2 } });
    ASSERT_TRUE(shifts);
    EXPECT_EQ(shifts->value(2), (QHRowShift { 1, 0 }));
}

TEST(MoveTo, TargetsQueriesAndTitles)
{
    Editor editor(QStringLiteral("# Alpha\n- word one\nWORD two\n- [ ] \n1. Word three\n## Beta\n"));
    // A caret on the empty last line belongs to no row that could move, so nothing is left out of
    // the targets because of the selection.
    const QHRange nowhere { editor.text().size(), 0 };
    QStringList titles;
    // Without a query only the headings are offered, with their marks taken off.
    for (const QHMoveTarget &target : editor.core().moveToTargets(nowhere, QHRowMoveRule::note, QString()))
        titles.append(target.title);
    EXPECT_EQ(titles, (QStringList { QStringLiteral("Alpha"), QStringLiteral("Beta") }));
    titles.clear();
    QList<int> depths;
    for (const QHMoveTarget &target :
        editor.core().moveToTargets(nowhere, QHRowMoveRule::note, QStringLiteral("  - word ")))
        titles.append(target.title), depths.append(target.depth);
    // The query is matched without its outer spaces and its list marker and in any letter case, so
    // "  - word " also finds "WORD two" and "1. Word three". The empty task has no title to match.
    // All three rows have depth 1 because they stand below the heading Alpha.
    EXPECT_EQ(
        titles, (QStringList { QStringLiteral("word one"), QStringLiteral("WORD two"), QStringLiteral("Word three") }));
    EXPECT_EQ(depths, (QList<int> { 1, 1, 1 }));
    // The rows of the selection (a heading's section) are no targets.
    const QList<QHMoveTarget> fromAlpha
        = editor.core().moveToTargets(selectionAt(editor, QStringLiteral("# Alpha")), QHRowMoveRule::note, true);
    // Beta is a level-2 heading, so it lies inside Alpha's section. The section is then the whole
    // note, and no row is left to move to.
    EXPECT_TRUE(fromAlpha.isEmpty());
    // A title loses the list marker, a checkbox that follows it and the spaces around the text;
    // both forms of a number, with a dot and with a bracket, count as markers.
    EXPECT_EQ(qhMoveTargetTitle(QStringLiteral("- [x] done ")), QStringLiteral("done"));
    EXPECT_EQ(qhMoveTargetTitle(QStringLiteral("  2) second")), QStringLiteral("second"));
}

// The target is the full text of a row, from which the runner gets the row's id. An empty expected
// text means that the note must stay as it is, whether the outcome is unchanged or refused.
struct MoveToCase {
    const char *name;
    QString fixture;
    QString at;
    QString target;
    QHMoveToMode mode;
    Outcome outcome;
    QString expected;
};

TEST(MoveTo, MovesAndRefusals)
{
    using M = QHMoveToMode;
    // The moved rows land right below the target, and their top row sets the shift for the rest.
    // Lines at tabs 2 and 3 come to 0 and 1 under a heading. A level-3 section moved below "# A"
    // becomes level 2 and goes after A's own text, before its first subheading. Below "## T", "#
    // S" would become level 3 and shift its level-6 heading to 8, so that move is refused.
    const QList<MoveToCase> cases {
        { "lines land at depth 0 under the heading", QStringLiteral("# H\nbody\n# I\n\t\t- a\n\t\t\t- b\n"),
            QStringLiteral("\t\t- a"), QStringLiteral("# H"), M::move, Outcome::moved(),
            QStringLiteral("# H\n- a\n\t- b\nbody\n# I\n") },
        { "a level-3 section becomes level 2", QStringLiteral("# A\na text\n## A2\n# B\n### C\nc\n"),
            QStringLiteral("### C"), QStringLiteral("# A"), M::move, Outcome::moved(),
            QStringLiteral("# A\na text\n## C\nc\n## A2\n# B\n") },
        { "rows become a line's first children", QStringLiteral("- p\n\t- q\n- r\n"), QStringLiteral("- r"),
            QStringLiteral("- p"), M::move, Outcome::moved(), QStringLiteral("- p\n\t- r\n\t- q\n") },
        { "already right below", QStringLiteral("# H\n- a\n"), QStringLiteral("- a"), QStringLiteral("# H"), M::move,
            Outcome::unchanged(), QString() },
        { "inside themselves", QStringLiteral("# A\n## B\n"), QStringLiteral("# A"), QStringLiteral("## B"), M::move,
            Outcome::refused(QStringLiteral("Rows can't move inside themselves.")), QString() },
        { "heading under a line", QStringLiteral("- x\n# A\na\n"), QStringLiteral("# A"), QStringLiteral("- x"),
            M::move, Outcome::refused(QStringLiteral("A heading can't go under a line.")), QString() },
        { "deeper than six", QStringLiteral("## T\n# S\n###### six\n"), QStringLiteral("# S"), QStringLiteral("## T"),
            M::move, Outcome::refused(QStringLiteral("Headings can't go deeper than ######.")), QString() },
        { "section start", QStringLiteral("# T\n## S\n# U\n"), QStringLiteral("## S\n# U"), QStringLiteral("# T"),
            M::move, Outcome::refused(kSectionMessage), QString() },
    };
    for (const MoveToCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(c.fixture);
        // Only a text that spans rows is selected in full; the others give a caret. "## S\n# U"
        // makes a selection of 8 characters that starts in a level-2 section and ends in a level-1
        // heading.
        const QHRange selection = selectionAt(editor, c.at, c.at.contains(u'\n') ? c.at.size() : 0);
        editor.mutator.setSelectedRange(selection);
        const Outcome outcome = editor.core().moveRows(selection, editor.idOf(c.target), QHRowMoveRule::note, c.mode);
        EXPECT_EQ(outcome, c.outcome);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(editor.text(), c.fixture);
            EXPECT_FALSE(editor.mutator.undoManager().canUndo());
            continue;
        }
        EXPECT_EQ(editor.text(), c.expected);
        expectUndoAndRedo(editor, c.fixture, selection, c.expected, QStringLiteral("Move To"));
    }
}

TEST(MoveTo, SendLeavesTheCaretAtTheEndOfTheRowBefore)
{
    Editor editor(QStringLiteral("# H\nx\n# I\ny"));
    const QHRange caret = selectionAt(editor, QStringLiteral("y"));
    ASSERT_EQ(
        editor.core().moveRows(caret, editor.idOf(QStringLiteral("# H")), QHRowMoveRule::note, QHMoveToMode::send),
        Outcome::moved());
    // The moved row came from the end without a line break. It must get one in its new place, and
    // "# I", now last, must lose its own, so that the note still ends without one.
    EXPECT_EQ(editor.text(), QStringLiteral("# H\ny\nx\n# I"));
    // Sending does not follow the row to its new place. The caret stays where the work was, at the
    // end of "# I", which stood before the row; here that is also the end of the text, at 11.
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { editor.text().size(), 0 }));
}

TEST(MoveTo, ATargetTwoFoldsDeepIsShownAndOneUndoFoldsItAgain)
{
    const QString note = QStringLiteral("# A\n## B\n### C\nc\n# D\n- x\n");
    Editor editor(note);
    // The inner fold has to come first: once "# A" is folded, "## B" is no longer among the
    // visible rows and could not be looked up.
    editor.core().fold(editor.indexOf(QStringLiteral("## B")));
    editor.core().fold(editor.indexOf(QStringLiteral("# A")));
    const QString folded = editor.text();
    ASSERT_EQ(folded, QStringLiteral("# A\n# D\n- x\n"));
    // The target is hidden under both folds, so its id comes from the list of all rows, in which
    // "### C" is the third.
    const QUuid c = editor.core().virtualFullParagraphs().at(2).id;
    const QHRange caret = selectionAt(editor, QStringLiteral("- x"));
    editor.mutator.setSelectedRange(caret);
    const int undoSteps = editor.mutator.undoManager().canUndo() ? 1 : 0;
    ASSERT_EQ(editor.core().moveRows(caret, c, QHRowMoveRule::note, QHMoveToMode::move), Outcome::moved());
    const QString moved = QStringLiteral("# A\n## B\n### C\n- x\nc\n# D\n");
    // Both folds above the target had to open for the move, and the row stands directly below "###
    // C", ahead of its text.
    EXPECT_EQ(editor.text(), moved);
    expectUndoAndRedo(editor, folded, caret, moved, QStringLiteral("Move To"));
    // One undo has to take back the move and the two unfolds together. The full text shows the row
    // in its old place, and the visible text shows that both headings are folded again.
    editor.undo();
    EXPECT_EQ(editor.core().fullDocumentText(), note);
    EXPECT_EQ(editor.text(), folded);
    Q_UNUSED(undoSteps)
}

TEST(MoveTo, AnUnchangedMoveFoldsTheShownTargetAgainAndLeavesNoStep)
{
    // The folded target sits at tab 21: the rows would go deeper than tab 22.
    Editor editor(tabs(21) + QStringLiteral("- t\n") + tabs(22) + QStringLiteral("- hidden\n- m\n\t- m1\n"));
    editor.core().fold(0);
    // Folding may have left a step of its own. With the stack emptied, the check at the end can
    // only find a step that the move left behind.
    editor.mutator.undoManager().removeAllActions();
    const QString folded = editor.text();
    ASSERT_FALSE(folded.contains(QStringLiteral("hidden")));
    // Under the target at tab 21, "- m" would come to 22, which is allowed, but its child to 23,
    // which is not. The depth of the deepest row decides, not that of the row at the caret.
    EXPECT_EQ(editor.core().moveRows(selectionAt(editor, QStringLiteral("- m")), editor.rows().at(0).id,
                  QHRowMoveRule::note, QHMoveToMode::move),
        Outcome::unchanged());
    EXPECT_EQ(editor.text(), folded);
    EXPECT_TRUE(editor.rows().at(0).childrenAreFolded);
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
    EXPECT_EQ(editor.difference(), QString());
}

TEST(MoveTo, BikeOutlineRefusesAHeadingUnderALine)
{
    Editor editor(QStringLiteral("# A\n- x\n# B\n"));
    // Under the note's rule the same kind of move is refused with a sentence about headings and
    // lines; a Bike outline has its own message, so the rule given to the move also decides what
    // the user reads.
    EXPECT_EQ(editor.core().moveRows(selectionAt(editor, QStringLiteral("# B")), editor.idOf(QStringLiteral("- x")),
                  QHRowMoveRule::bikeOutline, QHMoveToMode::move),
        Outcome::refused(QStringLiteral("These rows can't go there in a Bike outline.")));
    EXPECT_EQ(editor.text(), QStringLiteral("# A\n- x\n# B\n"));
}

TEST(RowDrag, DragCountsFoldedLinesAndSnapsToRowStarts)
{
    Editor editor(QStringLiteral("- a\n\t- b\n\t\t- c\n\t\t- d\n- e\n"));
    editor.core().fold(editor.indexOf(QStringLiteral("\t- b")));
    editor.core().fold(editor.indexOf(QStringLiteral("- a")));
    ASSERT_EQ(editor.text(), QStringLiteral("- a\n- e\n"));
    const std::optional<QHRowDrag> drag = editor.core().rowDrag(0, QHRowMoveRule::note);
    ASSERT_TRUE(drag);
    // The count covers what the drag really carries: the one visible row "- a" and the three
    // hidden below it, two of them under a second fold. The range, by contrast, is in visible text
    // and ends at 4.
    EXPECT_EQ(drag->lineCount, 4);
    EXPECT_EQ(drag->range, (QHRange { 0, 4 }));
    // A row can be dropped at the start of each visible row and at the end of the text, 8.
    EXPECT_EQ(drag->dropPoints, (QList<qsizetype> { 0, 4, 8 }));
    // The empty last line gives no drag.
    EXPECT_FALSE(editor.core().rowDrag(2, QHRowMoveRule::note));

    const std::optional<QHRowDrag> e = editor.core().rowDrag(1, QHRowMoveRule::note);
    ASSERT_TRUE(e);
    // Halfway between 0 and 4 snaps to 4, inside the dragged row: nothing. Before it: 0.
    EXPECT_EQ(editor.core().rowDropLocation(2, *e), std::nullopt);
    EXPECT_EQ(editor.core().rowDropLocation(1, *e), std::optional<qsizetype>(0));
    EXPECT_EQ(editor.core().rowDropLocation(-3, *e), std::optional<qsizetype>(0));
    // The same place snaps to 4 for the other row too. That is the end of the dragged "- a", where
    // it would stay as it is, so there is again no place. For this drag 6 lies halfway between 4
    // and 8 and goes to the later one.
    EXPECT_EQ(editor.core().rowDropLocation(2, *drag), std::nullopt);
    EXPECT_EQ(editor.core().rowDropLocation(7, *drag), std::optional<qsizetype>(8));
    EXPECT_EQ(editor.core().rowDropLocation(6, *drag), std::optional<qsizetype>(8));
}

TEST(RowDrag, DropAtTheEndRenumbersAndOneUndoRestores)
{
    const QString note = QStringLiteral("1. a\n2. b\n3. c\n");
    Editor editor(note);
    const QHRange caret { 1, 0 };
    editor.mutator.setSelectedRange(caret);
    const std::optional<QHRowDrag> drag = editor.core().rowDrag(0, QHRowMoveRule::note);
    ASSERT_TRUE(drag);
    // Position 2 lies within the dragged row itself, which spans 0 to 5, so there is nothing to do
    // and the drag can be used again for the real drop.
    EXPECT_EQ(editor.core().dropRows(*drag, 2, QHRowMoveRule::note), Outcome::unchanged());
    ASSERT_EQ(editor.core().dropRows(*drag, editor.text().size(), QHRowMoveRule::note), Outcome::moved());
    const QString moved = QStringLiteral("1. b\n2. c\n3. a\n");
    EXPECT_EQ(editor.text(), moved);
    // After a drop the caret stands at the start of the dropped row, not at its old offset of 1:
    // two rows of 5 characters come before it, so 10. Undo likewise goes to the start of the
    // dragged row, which is why the helper gets 0 and not the caret set above.
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 10, 0 }));
    expectUndoAndRedo(editor, note, QHRange { 0, 0 }, moved, QStringLiteral("Move"));
}

TEST(RowDrag, ADropAfterTheTextChangedLengthIsUnchanged)
{
    Editor editor(QStringLiteral("- a\n- b\n"));
    const std::optional<QHRowDrag> drag = editor.core().rowDrag(0, QHRowMoveRule::note);
    ASSERT_TRUE(drag);
    // The drag still holds the range and drop points of the old text of 8 characters. After one
    // more character they no longer fit, and using them could cut a row in the wrong place, so the
    // drop must do nothing.
    editor.insertAt(editor.text().size() - 1, QStringLiteral("!"));
    EXPECT_EQ(editor.core().dropRows(*drag, editor.text().size(), QHRowMoveRule::note), Outcome::unchanged());
    EXPECT_EQ(editor.text(), QStringLiteral("- a\n- b!\n"));
}

// The ids of every row of the note, folded ones included.
QList<QUuid> allIDs(Editor &editor)
{
    QList<QUuid> ids;
    for (const Paragraph &row : editor.core().virtualFullParagraphs())
        ids.append(row.id);
    // Sorting makes the list independent of the rows' order, so a move that only reorders rows
    // gives an equal list. It also brings equal ids next to each other, as the search for
    // duplicates in applyStep needs.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// One step of a random run, as numbers that the note at that moment turns into an action: the
// row, the caret's offset in it and the selection's length, a Bike outline or a note, and what
// the action picks (a direction, a target, a drop place, a level). A step that does not fit the
// note any more does nothing, so that a failing run can be cut down step by step.
struct MoveStep {
    // The kinds are printed as plain numbers when a failing run is cut down, so a new kind put in
    // the middle changes the meaning of numbers printed before. The enum is unscoped so that the
    // scripts can write S::foldAll.
    enum Kind {
        moveUp,
        moveDown,
        moveTo,
        sendTo,
        drop,
        undo,
        redo,
        typing,
        toggleFold,
        foldCompletely,
        unfoldCompletely,
        foldAll,
        unfoldAll,
        foldToLevel,
    };
    // A script may leave out trailing fields. With the defaults a step acts on the first row, with
    // a caret at its start, under the note's rule and with the first pick.
    Kind kind = moveUp;
    qsizetype row = 0;
    qsizetype offset = 0;
    qsizetype length = 0;
    bool bike = false;
    // The target's or the level's index, or the drop's place.
    qsizetype pick = 0;
};

// Random steps; with withFolds the fold commands mix in.
MoveStep randomStep(std::mt19937_64 &random, bool withFolds)
{
    // The remainder is taken by hand because the standard fixes the numbers of the engine but not
    // those of its distributions. A seed thus gives the same steps with every standard library.
    const auto draw = [&](quint64 bound) { return qsizetype(random() % bound); };
    MoveStep step;
    step.row = draw(1000);
    step.offset = draw(1000);
    // One step in four draws a selection of up to 39 characters; the rest use a caret. An extra
    // draw happens only in that case, so changing this line changes all steps that follow for the
    // same seed.
    step.length = draw(4) == 0 ? draw(40) : 0;
    step.bike = draw(4) == 0;
    step.pick = draw(100000);
    // Without folds only 0 to 7 can come up: three in eight for a step up or down, two for undo or
    // redo, and one each for a move to a target, a drop and typing. With folds the bound of 11
    // adds 8, 9 and 10, the last of which falls to the default case.
    switch (draw(withFolds ? 11 : 8)) {
    case 0:
    case 1:
    case 2:
        step.kind = draw(2) ? MoveStep::moveUp : MoveStep::moveDown;
        break;
    case 3:
        step.kind = draw(2) ? MoveStep::moveTo : MoveStep::sendTo;
        break;
    case 4:
        step.kind = MoveStep::drop;
        break;
    case 5:
    case 6:
        step.kind = draw(3) == 0 ? MoveStep::redo : MoveStep::undo;
        break;
    case 7:
        step.kind = MoveStep::typing;
        break;
    case 8:
        step.kind = MoveStep::toggleFold;
        break;
    case 9:
        step.kind = draw(2) ? MoveStep::foldCompletely : MoveStep::unfoldCompletely;
        break;
    default:
        step.kind = std::array { MoveStep::foldAll, MoveStep::unfoldAll, MoveStep::foldToLevel }[draw(3)];
        break;
    }
    return step;
}

// Makes the step and checks after it; answers the first problem, or none.
QString applyStep(Editor &editor, const MoveStep &step)
{
    const qsizetype count = editor.rows().size();
    if (count == 0)
        return {};
    // Steps are drawn before the note's state is known, so the row is brought into range here.
    // With 9 visible rows, row 403 means row 7. The same step can therefore hit another row once a
    // step or line before it is removed.
    const qsizetype index = step.row % count;
    const QHRange row = editor.rows().rangeAt(index);
    // The length of a row includes its line break. For "abc\n" the offset is taken modulo 4, from
    // 0 to 3, and the caret can reach the place before the break but not the next row. An empty
    // row gives modulo 1, so never a division by zero.
    const QHRange caret { row.location + step.offset % (std::max<qsizetype>(row.length - 1, 0) + 1), 0 };
    const QHRange selection = step.length > 0
        ? QHRange { caret.location, std::min(step.length, editor.text().size() - caret.location) }
        : caret;
    const QHRowMoveRule rule = step.bike ? QHRowMoveRule::bikeOutline : QHRowMoveRule::note;
    // The state before the step is kept in three forms, since each can break alone: the ids of all
    // rows, the whole note with hidden rows, and the visible text.
    const QList<QUuid> idsBefore = allIDs(editor);
    const QString fullBefore = editor.core().fullDocumentText().value_or(QString());
    const QString textBefore = editor.text();
    QHUndoManager &undo = editor.mutator.undoManager();
    // Steps that are no moves keep this value, so the undo and redo check at the end is skipped
    // for them.
    Outcome outcome = Outcome::unchanged();
    // Says that the step may neither add nor drop rows. It stays true for the fold commands, which
    // must keep the hidden rows' ids; undo, redo and typing clear it.
    bool moves = true;
    QString what;
    switch (step.kind) {
    case MoveStep::moveUp:
    case MoveStep::moveDown:
        outcome = editor.core().moveRows(
            selection, step.kind == MoveStep::moveUp ? QHRowMoveDirection::up : QHRowMoveDirection::down, rule);
        what = QStringLiteral("move %1 of row %2").arg(step.kind == MoveStep::moveUp ? "up" : "down").arg(index);
        break;
    case MoveStep::moveTo:
    case MoveStep::sendTo: {
        const QList<QHMoveTarget> targets = editor.core().moveToTargets(selection, rule, step.pick % 2 == 0);
        if (targets.isEmpty())
            return {};
        const QHMoveTarget target = targets.at(step.pick % targets.size());
        outcome = editor.core().moveRows(
            selection, target.id, rule, step.kind == MoveStep::moveTo ? QHMoveToMode::move : QHMoveToMode::send);
        what = QStringLiteral("move of row %1 to %2").arg(index).arg(target.title);
        break;
    }
    case MoveStep::drop: {
        const std::optional<QHRowDrag> drag = editor.core().rowDrag(index, rule);
        if (!drag)
            return {};
        // The text's length itself is a valid place, the one after the last row, hence the one
        // added to the bound.
        const qsizetype at = step.pick % (editor.text().size() + 1);
        outcome = editor.core().dropRows(*drag, at, rule);
        what = QStringLiteral("drop of row %1 at %2").arg(index).arg(at);
        break;
    }
    case MoveStep::undo:
    case MoveStep::redo:
        // A redo with nothing to redo turns into an undo, so that the step is not wasted; with
        // neither possible it does nothing.
        if (step.kind == MoveStep::redo && undo.canRedo())
            editor.redo();
        else if (undo.canUndo())
            editor.undo();
        else
            return {};
        moves = false;
        what = QStringLiteral("undo");
        break;
    case MoveStep::typing:
        // The character goes in after the first one of the row, so the row needs one besides its
        // line break. It can land between a tab and a list marker and change what kind of row this
        // is, which is wanted here. No row is added by it.
        if (editor.rows().at(index).childrenAreFolded || row.length < 2)
            return {};
        editor.insertAt(row.location + 1, QStringLiteral("x"));
        moves = false;
        what = QStringLiteral("typing");
        break;
    case MoveStep::toggleFold:
        editor.core().toggleFold(caret);
        what = QStringLiteral("toggle fold of row %1").arg(index);
        break;
    case MoveStep::foldCompletely:
        editor.core().foldRowCompletely(caret);
        what = QStringLiteral("fold completely row %1").arg(index);
        break;
    case MoveStep::unfoldCompletely:
        editor.core().unfoldRowCompletely(caret);
        what = QStringLiteral("unfold completely row %1").arg(index);
        break;
    case MoveStep::foldAll:
        editor.core().foldAll();
        what = QStringLiteral("fold all");
        break;
    case MoveStep::unfoldAll:
        editor.core().unfoldAll();
        what = QStringLiteral("unfold all");
        break;
    case MoveStep::foldToLevel:
        // The pick gives a level from 1 to 6, as headings have.
        editor.core().foldToLevel(int(step.pick % 6) + 1);
        what = QStringLiteral("fold to level %1").arg(step.pick % 6 + 1);
        break;
    }
    const QString where = what + QStringLiteral(": ");
    // These checks follow every step that did something, so a problem is reported at the step that
    // caused it and not at some later one that stumbles over it.
    if (const QString difference = editor.difference(); !difference.isEmpty())
        return where + difference;
    if (const QString folds = QHEditScript::foldProblems(editor.core()); !folds.isEmpty())
        return where + folds;
    const QList<QUuid> ids = allIDs(editor);
    if (std::adjacent_find(ids.cbegin(), ids.cend()) != ids.cend())
        return where + QStringLiteral("an id twice");
    // Moves and folds may reorder or hide rows but must give each its old id, since folds and move
    // targets are found by id.
    if (moves && ids != idsBefore)
        return where + QStringLiteral("the rows' ids changed");
    // A move must be a single step: one undo has to give back everything, the numbers and hidden
    // rows included, and one redo has to give the moved state. The run then goes on from that
    // state, as if the check had not been made.
    if (outcome == Outcome::moved()) {
        // The move undoes and redoes on its own, byte for byte.
        const QString fullAfter = editor.core().fullDocumentText().value_or(QString());
        const QString textAfter = editor.text();
        editor.undo();
        if (editor.core().fullDocumentText().value_or(QString()) != fullBefore || editor.text() != textBefore)
            return where + QStringLiteral("undo gave:\n") + editor.text() + QStringLiteral("\ninstead of:\n")
                + textBefore + QStringLiteral("\nwhole note:\n") + editor.core().fullDocumentText().value_or(QString())
                + QStringLiteral("\ninstead of:\n") + fullBefore;
        editor.redo();
        if (editor.core().fullDocumentText().value_or(QString()) != fullAfter || editor.text() != textAfter)
            return where + QStringLiteral("redo gave:\n") + editor.text() + QStringLiteral("\ninstead of:\n")
                + textAfter;
        if (const QString difference = editor.difference(); !difference.isEmpty())
            return where + QStringLiteral("after undo and redo: ") + difference;
    }
    return {};
}

// Makes the steps on the note, then undoes everything; answers the first problem.
QString runMoveSteps(const QString &original, const QList<MoveStep> &steps)
{
    Editor editor(original);
    // Stops at the first problem, as the steps after it would run on a state already known to be
    // wrong.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (const QString problem = applyStep(editor, steps[i]); !problem.isEmpty())
            return QStringLiteral("step %1 (").arg(i) + problem;
    }
    // The number of undo steps is not known here, as some script steps do nothing, so the loop
    // asks the manager. The limit of 10000 keeps a stack that never empties from hanging the test;
    // the comparison with the original below then reports it.
    for (int guard = 0; guard < 10000 && editor.mutator.undoManager().canUndo(); ++guard)
        editor.undo();
    if (const QString difference = editor.difference(); !difference.isEmpty())
        return QStringLiteral("after undoing: ") + difference;
    // Compares the whole note, not the visible text, because folds may have hidden rows and a loss
    // among them would not show otherwise. Returning an empty string means the run passed.
    if (editor.core().fullDocumentText().value_or(QString()) != original)
        return QStringLiteral("undoing everything gave:\n") + editor.core().fullDocumentText().value_or(QString());
    return {};
}

QList<MoveStep> randomSteps(quint64 seed, int steps, bool withFolds)
{
    // All steps are drawn from one engine before the run begins, without looking at the note. A
    // list of steps can therefore be replayed, cut down and printed with no need for the seed.
    std::mt19937_64 random(seed);
    QList<MoveStep> all;
    for (int i = 0; i < steps; ++i)
        all.append(randomStep(random, withFolds));
    return all;
}

// Random moves, drops, undos and redos mixed with typing, and with withFolds also with the fold
// commands; answers the first problem.
QString runMoves(const QString &original, quint64 seed, int steps, bool withFolds = false)
{
    return runMoveSteps(original, randomSteps(seed, steps, withFolds));
}

// Cuts a failing run down: drops steps and lines of the note while it still fails, then makes
// the numbers of each step smaller.
std::pair<QString, QList<MoveStep>> shrinkRun(QString note, QList<MoveStep> steps)
{
    // Any problem counts as failing, so the cut-down run may end with another message than the one
    // it started from.
    const auto fails = [](const QString &text, const QList<MoveStep> &script) {
        return !runMoveSteps(text, script).isEmpty();
    };
    // Starts over after each round that changed something, since a line that is gone can make
    // steps needless and the other way round. Each accepted change removes something or makes a
    // number smaller, so the rounds come to an end.
    for (bool progress = true; progress;) {
        progress = false;
        // Tries large pieces first to save runs: for 120 steps pieces of 60, 30, 15, 7, 3 and 1.
        // Halving 1 gives 0, which ends the loop.
        for (qsizetype chunk = std::max<qsizetype>(steps.size() / 2, 1); chunk >= 1; chunk /= 2) {
            for (qsizetype at = 0; at + chunk <= steps.size();) {
                QList<MoveStep> fewer = steps;
                fewer.remove(at, chunk);
                // After a removal the position stays, because the next piece has moved up to it.
                // Only when the piece proves to be needed does the position go past it.
                if (fails(note, fewer)) {
                    steps = fewer;
                    progress = true;
                } else {
                    at += chunk;
                }
            }
        }
        // Splitting keeps an empty last entry for a final line break, so joining gives back the
        // same text, and the break can be dropped like any other line.
        QStringList lines = note.split(u'\n');
        for (qsizetype chunk = std::max<qsizetype>(lines.size() / 2, 1); chunk >= 1; chunk /= 2) {
            for (qsizetype at = 0; at + chunk <= lines.size();) {
                QStringList fewer = lines;
                fewer.remove(at, chunk);
                if (fails(fewer.join(u'\n'), steps)) {
                    lines = fewer;
                    progress = true;
                } else {
                    at += chunk;
                }
            }
        }
        note = lines.join(u'\n');
        for (MoveStep &step : steps) {
            for (qsizetype *value : { &step.row, &step.offset, &step.length, &step.pick }) {
                // The values to try are worked out once from the number as it was: 403 gives 0, 1,
                // 2, 201 and 402. The first that still fails is kept, and the next round starts
                // from it. Values not below the old one are skipped, so a number never grows.
                for (const qsizetype smaller : { qsizetype(0), qsizetype(1), qsizetype(2), *value / 2, *value - 1 }) {
                    if (smaller >= *value || smaller < 0)
                        continue;
                    // The step is a reference into the list, so writing the new value changes the
                    // very steps that the trial run gets. The old value has to be put back when
                    // the run passes with the smaller one.
                    const qsizetype old = *value;
                    *value = smaller;
                    if (fails(note, steps)) {
                        progress = true;
                        break;
                    }
                    *value = old;
                }
            }
            // Tried in one direction only, from the outline to the note's rule. Trying both would
            // let the rounds go on for ever.
            if (step.bike) {
                step.bike = false;
                if (fails(note, steps))
                    progress = true;
                else
                    step.bike = true;
            }
        }
    }
    return { note, steps };
}

QString printed(const QString &note, const QList<MoveStep> &steps)
{
    // Line breaks, tabs and carriage returns are written as escapes, which makes them visible and
    // lets the note be pasted into a string literal.
    QString out = QStringLiteral("note: \"") + QString(note).replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t")).replace(u'\r', QStringLiteral("\\r"))
        + QStringLiteral("\"\n");
    // The fields come out in the order in which MoveStep declares them, so that a printed row can
    // serve as the initialiser of a step in a script, with the number standing for the kind.
    for (const MoveStep &step : steps)
        out += QStringLiteral("  { %1, %2, %3, %4, %5, %6 },\n")
                   .arg(int(step.kind))
                   .arg(step.row)
                   .arg(step.offset)
                   .arg(step.length)
                   .arg(step.bike)
                   .arg(step.pick);
    out += QStringLiteral("  -> ") + runMoveSteps(note, steps) + u'\n';
    return out;
}

// Searches the seed range QH_PROPERTY_SEEDS names for failing runs and prints each cut down.
TEST(RowMovesProperty, DISABLED_ShrinkFailingRuns)
{
    // The second note packs the hard cases into a few lines: numbered lists at two depths, a
    // fence, items and a last line without a break. Short notes like it also make the cut-down
    // runs easy to read.
    QList<QString> notes { QHTest::readFixture(QStringLiteral("DocumentModel/outline.md")),
        QStringLiteral("# A\n1. a\n2. b\n\t1. b1\n\t2. b2\n3. c\n\n## B\n```\ncode\n```\n- x\n\t- y\n# C\ntext") };
    for (int i = 0; i < 3; ++i) {
        QString note = QHCorpus::generateNote(20241218, i).text;
        // Takes off the front matter. The search starts at 3, the line break after the opening
        // dashes, so that an empty block closes as well. In "---\nt: x\n---\n# A" the closing line
        // is found at 8, and the five characters of the match are skipped, which leaves "# A".
        if (note.startsWith(QStringLiteral("---\n")))
            note = note.mid(note.indexOf(QStringLiteral("\n---\n"), 3) + 5);
        notes.append(note);
    }
    for (qsizetype n = 0; n < notes.size(); ++n) {
        for (const quint64 seed : propertySeeds(7000, 4)) {
            const QList<MoveStep> steps = randomSteps(seed, 120, true);
            if (runMoveSteps(notes[n], steps).isEmpty())
                continue;
            const auto [note, fewer] = shrinkRun(notes[n], steps);
            // Only prints; a failing run does not fail this test, so that all seeds and notes are
            // gone through.
            std::printf("note %d seed %llu\n%s\n", int(n), (unsigned long long)seed, qPrintable(printed(note, fewer)));
            // Cutting down can take long, so each result is written out at once and is not lost if
            // the search is stopped.
            std::fflush(stdout);
        }
    }
}


// Runs cut down from failing random runs: each must undo to the note's exact bytes.
TEST(RowMovesProperty, ScriptsOfMovesAndFoldsUndoToTheFirstBytes)
{
    using S = MoveStep;
    // A step reads as kind, row, offset, length, Bike outline and pick. { S::sendTo, 1, 0, 0,
    // false, 1 } sends the second visible row, with a caret at its start, to the target at index
    // 1, wrapped round if there are fewer.
    struct Script {
        const char *name;
        QString note;
        QList<MoveStep> steps;
    };
    const QList<Script> scripts {
        { "fold all in a note without a final line break", QStringLiteral("# C\ntext"), { { S::foldAll } } },
        { "fold completely the last rows", QStringLiteral("# A\n\t- y"), { { S::foldCompletely } } },
        { "an empty line a move left hidden gets no tab back when the move is undone",
            QStringLiteral("```\n\t> quote\n\t```swift\n\t\tlet x = 1\n\n## Table\n"),
            { { S::toggleFold, 2 }, { S::moveUp, 1 }, { S::moveUp, 2 } } },
        { "fold to a level", QStringLiteral("# C\ntext"), { { S::foldToLevel } } },
        { "a folded row comes to stand last", QStringLiteral("# A\n\t- y\n# C"),
            { { S::toggleFold }, { S::moveUp, 1 }, { S::unfoldAll } } },
        { "a row typed under a nested fold stays shown when Move To (send) folds again",
            QStringLiteral("# A\n## B\n\t- y\n# C"),
            { { S::foldAll }, { S::typing, 1 }, { S::sendTo, 1, 0, 0, false, 1 } } },
        { "a blank line that came along keeps its tabs on undo", QStringLiteral("- S\n\t- N\n\t\t- C\n\t\t\t- B\n\n___\n"),
            { { S::foldCompletely, 2 }, { S::moveDown, 1, 0, 0, true } } },
        { "a row unfolded and folded again hides the rows it hid",
            QStringLiteral("\n## Code\n```swift"), { { S::foldAll }, { S::drop, 1 }, { S::toggleFold } } },
        { "a folded row inside a fold opens with the rows it hid",
            QStringLiteral("# Project plan\n\n## Tasks\nlet x = 1"),
            { { S::foldCompletely }, { S::toggleFold }, { S::moveDown, 1 }, { S::toggleFold } } },
        { "a folded fence that cannot fold again once indented goes back whole and folds again",
            QStringLiteral("# A\n1. a\n2. b\n## B\n```\ncode\n```\n\t- y\n# C"),
            { { S::moveUp, 1 }, { S::foldAll }, { S::sendTo, 2, 0, 0, false, 1 }, { S::sendTo, 403 } } },
        { "a heading moved under a fence left open takes its level back", QStringLiteral("# A\n```\n```\n# B\n```cpp"),
            { { S::moveDown, 0, 0, 0, true } } },
        { "a folded fence that hides fewer rows once indented hides them all again once back",
            QStringLiteral("# A\n1. b\n```cpp\n    code\n```\n[^4]: c"),
            { { S::toggleFold, 2 }, { S::sendTo, 2, 0, 0, false, 2 } } },
        { "a row carried under a folded row that did not change itself gets its tabs back",
            QStringLiteral("# A\n    b\n\t\t\t- c\n"), { { S::toggleFold, 1 }, { S::sendTo, 1 } } },
        { "a target folded anew hides all its rows again, whatever an older fold kept for it",
            QStringLiteral("# Project plan\n## Tasks\n- [ ] write the outline due:2024-03-01\n\t- [x] gather "
                           "sources\n- [ ] review priority:high\nlet x = 1\n\n## Table\n\n> A quote\n1. first\n2. "
                           "second\n\t1. nested\n---\nLast line without a break"),
            { { S::drop, 99 }, { S::sendTo, 249 }, { S::foldAll }, { S::moveTo, 0, 0, 0, false, 1 },
                { S::foldCompletely, 2 }, { S::moveTo, 0, 0, 0, false, 1 } } },
        { "a code line that reads as a heading once its tabs go gets its tabs back",
            QStringLiteral("# A\n\t\t```\n\t\t# h\n\t\t```\n"), { { S::moveTo, 2 } } },
        { "a folded fence that comes to close another fence folds again on undo all the same",
            QStringLiteral("```\n\t\t2. b\n```cpp\n```"), { { S::foldAll }, { S::moveUp, 1 }, { S::moveTo } } },
        { "undoing Unfold All folds a fence again that the rules no longer fold",
            QStringLiteral("```\n\n```cpp\n```"), { { S::foldAll }, { S::moveDown }, { S::unfoldAll } } },
    };
    for (const Script &script : scripts) {
        SCOPED_TRACE(script.name);
        // The name of a case tells what once failed, but the check is the same for all: the run
        // itself and the full undo after it must report no problem.
        EXPECT_EQ(runMoveSteps(script.note, script.steps), QString());
    }
    // Runs on longer notes whose fences pair up anew as rows move.
    const QString fences = QHTest::readFixture(QStringLiteral("DocumentModel/moved-fences.md"));
    const QString fewerFences = QHTest::readFixture(QStringLiteral("DocumentModel/moved-fences-short.md"));
    const QString typedThenUnfolded = QHTest::readFixture(QStringLiteral("DocumentModel/typed-then-unfolded.md"));
    const QList<Script> longerScripts {
        { "a folded row inside a code block that moves whole folds again on undo", fences,
            { { S::foldCompletely, 34 }, { S::moveUp, 35, 0, 0, true }, { S::moveDown, 129, 0, 28 }, { S::sendTo, 402 },
                { S::moveDown }, { S::moveTo, 3, 0, 0, false, 2 } } },
        { "a fence folded by its count inside a heading's fold still has children once out",
            fewerFences,
            { { S::drop, 1 }, { S::foldCompletely, 1 }, { S::sendTo }, { S::moveTo, 232 }, { S::foldAll },
                { S::foldToLevel }, { S::undo }, { S::toggleFold } } },
        { "an unfold undone after a fence above was typed into folds the rows that came out again",
            typedThenUnfolded,
            { { S::drop, 493, 0, 0, false, 45534 }, { S::foldCompletely, 214 }, { S::foldCompletely, 484 },
                { S::moveTo, 854 }, { S::moveUp, 529 }, { S::moveDown, 499, 0, 2 }, { S::foldCompletely, 886 },
                { S::typing, 975 }, { S::typing, 763 }, { S::toggleFold, 677 } } },
    };
    for (const Script &script : longerScripts) {
        SCOPED_TRACE(script.name);
        EXPECT_EQ(runMoveSteps(script.note, script.steps), QString());
    }
}

TEST(RowMovesProperty, RandomMovesDropsAndUndoMixedWithTyping)
{
    QList<QString> notes { QHTest::readFixture(QStringLiteral("DocumentModel/outline.md")),
        QStringLiteral("# A\n1. a\n2. b\n\t1. b1\n\t2. b2\n3. c\n\n## B\n```\ncode\n```\n- x\n\t- y\n# C\ntext") };
    for (int i = 0; i < 3; ++i) {
        QString note = QHCorpus::generateNote(20241218, i).text;
        if (note.startsWith(QStringLiteral("---\n")))
            note = note.mid(note.indexOf(QStringLiteral("\n---\n"), 3) + 5);
        notes.append(note);
    }
    // Each note starts 4 higher, at 3000, 3004 and so on up to 3016 for the fifth, so that the
    // notes do not all get the same steps.
    quint64 first = 3000;
    for (const QString &note : notes) {
        for (const quint64 seed : propertySeeds(first, 4)) {
            SCOPED_TRACE(seed);
            // Leaves out the fold commands, so a failure here points to moving, dropping or
            // undoing itself and not to folding.
            EXPECT_EQ(runMoves(note, seed, 120), QString());
        }
        first += 4;
    }
}

TEST(RowMovesProperty, RandomMovesDropsAndUndoMixedWithTypingAndFolds)
{
    QList<QString> notes { QHTest::readFixture(QStringLiteral("DocumentModel/outline.md")),
        QStringLiteral("# A\n1. a\n2. b\n\t1. b1\n\t2. b2\n3. c\n\n## B\n```\ncode\n```\n- x\n\t- y\n# C\ntext") };
    for (int i = 0; i < 3; ++i) {
        QString note = QHCorpus::generateNote(20241218, i).text;
        if (note.startsWith(QStringLiteral("---\n")))
            note = note.mid(note.indexOf(QStringLiteral("\n---\n"), 3) + 5);
        notes.append(note);
    }
    // The start is well away from that of the test without folds. Even the same seed would give
    // other steps here, since the kind is drawn from 11 numbers and not 8.
    quint64 first = 7000;
    for (const QString &note : notes) {
        for (const quint64 seed : propertySeeds(first, 4)) {
            SCOPED_TRACE(seed);
            EXPECT_EQ(runMoves(note, seed, 120, true), QString());
        }
        first += 4;
    }
}

} // namespace
