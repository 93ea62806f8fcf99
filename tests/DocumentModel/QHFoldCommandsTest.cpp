// The user's fold commands: which rows each folds or opens, the text that shows, and the one undo
// step each makes, which gives back the folded rows and the selection exactly and redoes; the row a
// command applies to; and the folds a note stores, restored one by one or in one batch.

#include "QHDocumentModelTestSupport.h"

#include "QHCore/Lexer/QHLineSeparators.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

const QString kOutline = QStringLiteral("# A\n"
                                        "text a\n"
                                        "## A1\n"
                                        "- item\n"
                                        "\t- child\n"
                                        "\t\t- grandchild\n"
                                        "## A2\n"
                                        "body\n"
                                        "# B\n"
                                        "b text\n");

QString lineOf(const Paragraph &row)
{
    const QString text = row.text.value_or(QString());
    return text.left(QHLineSeparators::lineFrom(text, 0).contentsEnd);
}

// The lines of the folded rows, shown or hidden, in the order of the note.
QStringList foldedLines(Editor &editor)
{
    const QSet<QUuid> ids = editor.core().foldedRowIDs();
    QStringList lines;
    for (const Paragraph &row : editor.core().virtualFullParagraphs()) {
        if (ids.contains(row.id))
            lines.append(lineOf(row));
    }
    return lines;
}

QHRange caretAt(Editor &editor, const QString &line)
{
    return { editor.rows().rangeAt(editor.indexOf(line)).location + 1, 0 };
}

void foldLine(Editor &editor, const QString &line)
{
    editor.core().fold(editor.indexOf(line));
}

// Folds the list two levels deep and the heading over it: three nested levels.
void foldThreeLevels(Editor &editor)
{
    foldLine(editor, QStringLiteral("\t- child"));
    foldLine(editor, QStringLiteral("- item"));
    foldLine(editor, QStringLiteral("## A1"));
}

void foldAllHeadingsOfLevel2(Editor &editor)
{
    editor.core().foldAllHeadings(2);
}

struct CommandCase {
    const char *name;
    std::function<void(Editor &)> setUp;
    QString caretLine;
    std::function<void(QHDocumentCore &, QHRange caret)> command;
    QStringList folded;
    QString shown;
    QString undoName;
};

TEST(FoldCommands, EachCommandFoldsItsRowsAndUndoesAsOneStep)
{
    const QString outline = kOutline;
    const QList<CommandCase> cases {
        { "fold all", {}, QStringLiteral("body"), [](QHDocumentCore &core, QHRange) { core.foldAll(); },
            { "# A", "## A1", "- item", "\t- child", "## A2", "# B" }, QStringLiteral("# A\n# B\n"),
            QStringLiteral("Fold All") },
        { "fold headings of level 2", {}, QStringLiteral("body"),
            [](QHDocumentCore &core, QHRange) { core.foldAllHeadings(2); }, { "## A1", "## A2" },
            QStringLiteral("# A\ntext a\n## A1\n## A2\n# B\nb text\n"), QStringLiteral("Fold Headings") },
        { "fold to level 2 opens a folded level-1 heading first",
            [](Editor &editor) { foldLine(editor, QStringLiteral("# A")); }, QStringLiteral("# A"),
            [](QHDocumentCore &core, QHRange) { core.foldToLevel(2); }, { "## A1", "## A2" },
            QStringLiteral("# A\ntext a\n## A1\n## A2\n# B\nb text\n"), QStringLiteral("Fold to Level") },
        { "fold to level 2 opens four nested levels first, then folds by the headings that show",
            [](Editor &editor) {
                foldThreeLevels(editor);
                foldLine(editor, QStringLiteral("# A"));
            },
            QStringLiteral("# A"), [](QHDocumentCore &core, QHRange) { core.foldToLevel(2); }, { "## A1", "## A2" },
            QStringLiteral("# A\ntext a\n## A1\n## A2\n# B\nb text\n"), QStringLiteral("Fold to Level") },
        { "unfold all opens three nested levels", foldThreeLevels, QStringLiteral("# A"),
            [](QHDocumentCore &core, QHRange) { core.unfoldAll(); }, {}, outline, QStringLiteral("Unfold All") },
        { "unfold headings of level 2", foldAllHeadingsOfLevel2, QStringLiteral("# A"),
            [](QHDocumentCore &core, QHRange) { core.unfoldAllHeadings(2); }, {}, outline,
            QStringLiteral("Unfold Headings") },
        { "fold a heading completely over a partly folded subtree",
            [](Editor &editor) { foldLine(editor, QStringLiteral("\t- child")); }, QStringLiteral("## A1"),
            [](QHDocumentCore &core, QHRange caret) { EXPECT_TRUE(core.foldRowCompletely(caret)); },
            { "## A1", "- item", "\t- child" }, QStringLiteral("# A\ntext a\n## A1\n## A2\nbody\n# B\nb text\n"),
            QStringLiteral("Fold Completely") },
        { "fold completely from a child line folds its parent", {}, QStringLiteral("\t\t- grandchild"),
            [](QHDocumentCore &core, QHRange caret) { EXPECT_EQ(core.foldRowCompletely(caret), 4); }, { "\t- child" },
            QStringLiteral("# A\ntext a\n## A1\n- item\n\t- child\n## A2\nbody\n# B\nb text\n"),
            QStringLiteral("Fold Completely") },
        { "unfold a heading completely", foldThreeLevels, QStringLiteral("## A1"),
            [](QHDocumentCore &core, QHRange caret) { EXPECT_EQ(core.unfoldRowCompletely(caret), 2); }, {}, outline,
            QStringLiteral("Unfold Completely") },
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(kOutline);
        if (c.setUp)
            c.setUp(editor);
        editor.mutator.undoManager().removeAllActions();
        const QStringList foldedBefore = foldedLines(editor);
        const QString textBefore = editor.text();
        const QHRange selection { caretAt(editor, c.caretLine).location, 2 };
        editor.mutator.setSelectedRange(selection);

        c.command(editor.core(), { selection.location, 0 });
        EXPECT_EQ(foldedLines(editor), c.folded);
        EXPECT_EQ(editor.text(), c.shown);
        EXPECT_EQ(editor.difference(), QString());
        EXPECT_EQ(editor.core().savableState(std::nullopt).body, kOutline);
        EXPECT_EQ(editor.mutator.undoManager().undoActionName(), c.undoName);
        // The headless editor leaves its selection alone when the text shrinks; the fold state
        // puts it back cut at the text's end.
        QHRange selectionAfter = editor.mutator.selectedRange();
        selectionAfter.location = std::min(selectionAfter.location, editor.text().size());
        selectionAfter.length = std::min(selectionAfter.length, editor.text().size() - selectionAfter.location);

        editor.undo();
        EXPECT_EQ(foldedLines(editor), foldedBefore);
        EXPECT_EQ(editor.text(), textBefore);
        EXPECT_EQ(editor.mutator.selectedRange(), selection);
        EXPECT_EQ(editor.difference(), QString());
        EXPECT_FALSE(editor.mutator.undoManager().canUndo());

        editor.redo();
        EXPECT_EQ(foldedLines(editor), c.folded);
        EXPECT_EQ(editor.text(), c.shown);
        EXPECT_EQ(editor.mutator.selectedRange(), selectionAfter);
        editor.undo();
        EXPECT_EQ(foldedLines(editor), foldedBefore);
    }
}

// Undoing a command gives back the state it found, and redoing it the state the undo took away:
// a fold opened, a typed character or a moved caret after the command before is part of the one,
// and a moved caret after the command itself part of the other.
TEST(FoldCommands, UndoAndRedoGiveBackTheStatesTheyFound)
{
    struct FoldState {
        QStringList folded;
        QString shown;
        QHRange selection;
    };
    const auto stateOf = [](Editor &editor) {
        return FoldState { foldedLines(editor), editor.text(), editor.mutator.selectedRange() };
    };
    const auto expectState = [](Editor &editor, const FoldState &state) {
        EXPECT_EQ(foldedLines(editor), state.folded);
        EXPECT_EQ(editor.text(), state.shown);
        EXPECT_EQ(editor.mutator.selectedRange(), state.selection);
        EXPECT_EQ(editor.difference(), QString());
    };
    struct Change {
        const char *name;
        std::function<void(Editor &)> apply;
        // Whether the change is an undo step of its own.
        bool recorded;
    };
    const QList<Change> changes {
        { "nothing", [](Editor &) {}, false },
        { "a fold opened", [](Editor &editor) { editor.core().unfold(editor.indexOf(QStringLiteral("# A"))); }, true },
        { "a character typed", [](Editor &editor) { editor.insertAt(3, QStringLiteral("z")); }, true },
        { "the caret moved",
            [](Editor &editor) {
                editor.mutator.setSelectedRange({ 2, 1 });
            },
            false },
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        {
            Editor editor(kOutline);
            editor.mutator.setSelectedRange({ 0, 0 });
            editor.core().foldAll();
            change.apply(editor);
            const FoldState found = stateOf(editor);
            editor.core().unfoldAll();
            const FoldState opened = stateOf(editor);
            ASSERT_EQ(opened.folded, QStringList());
            editor.undo();
            expectState(editor, found);
            editor.redo();
            expectState(editor, opened);
            editor.undo();
            expectState(editor, found);
        }
        if (change.recorded)
            continue;
        Editor editor(kOutline);
        editor.mutator.setSelectedRange({ 0, 0 });
        const FoldState before = stateOf(editor);
        editor.core().foldAll();
        change.apply(editor);
        const FoldState changed = stateOf(editor);
        editor.undo();
        expectState(editor, before);
        editor.redo();
        expectState(editor, changed);
    }
}

TEST(FoldCommands, CommandsWithNothingToDoRecordNoStep)
{
    Editor editor(kOutline);
    editor.core().foldToLevel(0);
    editor.core().foldToLevel(7);
    editor.core().unfoldAll();
    editor.core().unfoldAllHeadings(2);
    EXPECT_EQ(editor.core().unfoldRowCompletely(caretAt(editor, QStringLiteral("## A1"))), 2);
    EXPECT_EQ(editor.text(), kOutline);
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());

    // While undoing, or with undo registration suppressed, the body runs without a step.
    editor.core().setSuppressUndoRegistration(true);
    editor.core().foldAll();
    editor.core().setSuppressUndoRegistration(false);
    EXPECT_EQ(editor.text(), QStringLiteral("# A\n# B\n"));
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(FoldCommands, FindingTheRowACommandAppliesTo)
{
    Editor editor(QStringLiteral("plain\n# H\n- a\n\t- b\n| x | y |\n|---|---|\n| 1 | 2 |\n\nlast\n"));
    QHDocumentCore &core = editor.core();
    EXPECT_EQ(core.foldableRowIndex(caretAt(editor, QStringLiteral("plain"))), std::nullopt);
    EXPECT_EQ(core.foldableRowIndex(caretAt(editor, QStringLiteral("\t- b"))), 2);
    EXPECT_EQ(core.descendantEndIndex(editor.indexOf(QStringLiteral("| x | y |"))), 6);
    EXPECT_EQ(core.descendantEndIndex(editor.indexOf(QStringLiteral("# H"))), editor.rows().size() - 1);
    EXPECT_EQ(core.descendantEndIndex(editor.indexOf(QStringLiteral("last"))), editor.indexOf(QStringLiteral("last")));
    EXPECT_EQ(core.descendantEndIndex(-1), -1);

    // The caret on a child line folds its parent; a folded row measures as itself.
    EXPECT_EQ(core.foldRow(caretAt(editor, QStringLiteral("\t- b"))), 2);
    EXPECT_EQ(core.descendantEndIndex(2), 2);
    EXPECT_EQ(core.foldableRowIndex(caretAt(editor, QStringLiteral("- a"))), 2);
    EXPECT_EQ(core.foldRow(caretAt(editor, QStringLiteral("- a"))), std::nullopt);
    EXPECT_EQ(core.foldRow(caretAt(editor, QStringLiteral("plain"))), std::nullopt);
    EXPECT_EQ(core.unfoldRow(caretAt(editor, QStringLiteral("- a"))), 2);
    EXPECT_EQ(core.unfoldRow(caretAt(editor, QStringLiteral("- a"))), std::nullopt);
}

TEST(FoldCommands, ToggleTwiceGivesTheHeadingBackWithTheCaretAtItsStart)
{
    Editor editor(kOutline);
    const QHRange caret = caretAt(editor, QStringLiteral("## A1"));
    editor.core().toggleFold(caret);
    EXPECT_EQ(editor.text(), QStringLiteral("# A\ntext a\n## A1\n## A2\nbody\n# B\nb text\n"));
    editor.core().toggleFold(caret);
    EXPECT_EQ(editor.text(), kOutline);
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { caret.location - 1, 0 }));
}

// Rows that come back over several passes are grouped with the rows around them as they stand
// now: a comment opened in a hidden row and closed by a line typed since takes in the heading
// between them, and fold to level 2 then folds by what the rows have become.
TEST(FoldCommands, OpeningNestedFoldsGroupsTheReturningRowsWithTheirNeighbours)
{
    const QString note = QStringLiteral("# A\n## A1\n<!--\nx\n# B\ny\n");
    for (const bool toLevel : { false, true }) {
        SCOPED_TRACE(toLevel ? "fold to level 2" : "unfold all");
        Editor editor(note);
        foldLine(editor, QStringLiteral("## A1"));
        foldLine(editor, QStringLiteral("# A"));
        editor.insertAt(editor.text().size(), QStringLiteral("-->\n"));
        ASSERT_EQ(editor.text(), QStringLiteral("# A\n# B\ny\n-->\n"));
        if (toLevel)
            editor.core().foldToLevel(2);
        else
            editor.core().unfoldAll();
        EXPECT_EQ(editor.difference(), QString());
        EXPECT_EQ(editor.core().savableState(std::nullopt).body, note + QStringLiteral("-->\n"));
        EXPECT_EQ(foldedLines(editor), toLevel ? QStringList({ "## A1" }) : QStringList());
        if (toLevel) {
            EXPECT_EQ(editor.text(), QStringLiteral("# A\n## A1\n"));
        } else {
            const qsizetype heading = editor.indexOf(QStringLiteral("# B"));
            ASSERT_GE(heading, 0);
            EXPECT_FALSE(editor.rows().at(heading).type.isHeading());
        }
    }
}

// A fold that comes back nested in an opened section hides as many rows as it hid when it last
// folded, not as many as an older fold of it did: "- b" took in "\t\t- z" typed under its folded
// child. Undoing a fold command and the typing after it then gives the text back exactly.
TEST(FoldCommands, ANestedFoldKeepsTheRowsItHidLast)
{
    Editor editor(QStringLiteral("# A\n- b\n\t- c\n\t\t- d\n- e\n"));
    const auto caretAt = [&](const QString &line) {
        return QHRange { editor.rows().rangeAt(editor.indexOf(line)).location, 0 };
    };
    editor.core().foldAll();
    editor.core().toggleFold(caretAt(QStringLiteral("# A")));
    editor.core().toggleFold(caretAt(QStringLiteral("- b")));
    ASSERT_EQ(editor.text(), QStringLiteral("# A\n- b\n\t- c\n- e\n"));
    editor.insertAt(editor.rows().rangeAt(editor.indexOf(QStringLiteral("- e"))).location, QStringLiteral("\t\t- z\n"));
    editor.core().foldAll();
    editor.core().toggleFold(caretAt(QStringLiteral("# A")));
    EXPECT_EQ(editor.text(), QStringLiteral("# A\n- b\n- e\n"));
    EXPECT_EQ(editor.difference(), QString());

    const QString shown = editor.text();
    editor.insertAt(editor.rows().rangeAt(editor.indexOf(QStringLiteral("- e"))).location + 1, QStringLiteral("x"));
    editor.core().foldToLevel(1);
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.text(), shown);
    EXPECT_EQ(
        editor.core().savableState(std::nullopt).body, QStringLiteral("# A\n- b\n\t- c\n\t\t- d\n\t\t- z\n- e\n"));
}

TEST(FoldCommands, SnapshotsNameNestedFoldsAndClampTheSelection)
{
    Editor editor(kOutline);
    foldThreeLevels(editor);
    EXPECT_EQ(foldedLines(editor), QStringList({ "## A1", "- item", "\t- child" }));
    const QSet<QUuid> folded = editor.core().foldedRowIDs();
    editor.core().unfoldAll();
    editor.core().restoreFoldedRows(folded, { 5, 1000 });
    EXPECT_EQ(foldedLines(editor), QStringList({ "## A1", "- item", "\t- child" }));
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 5, editor.text().size() - 5 }));
    // Opening the heading shows the list still folded.
    editor.core().unfold(editor.indexOf(QStringLiteral("## A1")));
    EXPECT_TRUE(editor.rows().at(editor.indexOf(QStringLiteral("- item"))).childrenAreFolded);
}

TEST(FoldCommands, StoredFoldsComeBackOneByOneOrInOneBatch)
{
    QString note;
    for (int i = 0; i < 10; ++i)
        note += QStringLiteral("- item %1\n\t- child %1\n").arg(i);
    QList<int> indices;
    for (int i = 0; i < 10; ++i)
        indices.append(2 * i);
    // Positions that fold nothing: repeated, negative, past the end, without children, the last row.
    const QList<int> ignored { 0, -1, 20, 21, 19, 1 };

    Editor batched(note);
    const int roundsBefore = batched.mutator.characterEditRounds();
    batched.core().restoreFoldStateBatched(indices + ignored);
    EXPECT_EQ(batched.mutator.characterEditRounds() - roundsBefore, 1);
    EXPECT_EQ(batched.core().foldedSections().size(), 10);
    EXPECT_FALSE(batched.mutator.undoManager().canUndo());

    Editor single(note);
    const int singleBefore = single.mutator.characterEditRounds();
    single.core().restoreFoldState(indices + ignored);
    EXPECT_EQ(single.mutator.characterEditRounds() - singleBefore, 10);
    EXPECT_EQ(single.text(), batched.text());

    Editor empty(note);
    empty.core().restoreFoldStateBatched({});
    empty.core().restoreFoldState({});
    EXPECT_EQ(empty.text(), note);
    EXPECT_FALSE(empty.core().foldJustOccurred());

    // A list item inside a stored heading's fold comes back folded when the heading opens.
    Editor nested(kOutline);
    nested.core().restoreFoldStateBatched({ 2, 3 });
    EXPECT_EQ(foldedLines(nested), QStringList({ "## A1", "- item" }));
    nested.core().unfold(nested.indexOf(QStringLiteral("## A1")));
    EXPECT_TRUE(nested.rows().at(nested.indexOf(QStringLiteral("- item"))).childrenAreFolded);
}

} // namespace
