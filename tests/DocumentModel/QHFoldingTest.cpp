// Folding rows out of the text and back: which rows a fold hides, the line break a fold adds at the
// end of a note, nested folds flattened and re-created, undo and redo, the error lines, the
// passes over the whole note in one storage batch, and the cache upkeep around them.

#include "QHDocumentModelTestSupport.h"

#include "QHCore/DocumentModel/QHFoldIntegrityLog.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

struct FoldCase {
    const char *name;
    QString text;
    QString row;
    QString shown;
};

TEST(Folding, EachKindOfRowHidesItsOwnRows)
{
    const QList<FoldCase> cases {
        { "list item with blank lines", QStringLiteral("- a\n\t- b\n\n\n- c\n"), QStringLiteral("- a"),
            QStringLiteral("- a\n- c\n") },
        { "closed fence", QStringLiteral("```\ncode\n```\nafter\n"), QStringLiteral("```"),
            QStringLiteral("```\nafter\n") },
        { "table header", QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n| c |\n|---|\n"),
            QStringLiteral("| a | b |"), QStringLiteral("| a | b |\n\n| c |\n|---|\n") },
        { "heading over a deeper heading", QStringLiteral("## A\ntext\n### B\n## C\n"), QStringLiteral("## A"),
            QStringLiteral("## A\n## C\n") },
        { "comment", QStringLiteral("<!--\nhidden\n-->\nafter\n"), QStringLiteral("<!--"),
            QStringLiteral("<!--\nafter\n") },
    };
    for (const FoldCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(c.text);
        const QString saved = editor.core().savableState(std::nullopt).body;
        EXPECT_GT(editor.core().fold(editor.indexOf(c.row)), 0);
        EXPECT_EQ(editor.text(), c.shown);
        EXPECT_EQ(editor.difference(), QString());
        EXPECT_EQ(editor.core().savableState(std::nullopt).body, saved);
        editor.core().unfold(editor.indexOf(c.row));
        EXPECT_EQ(editor.text(), c.text);
        EXPECT_EQ(editor.difference(), QString());
    }
}

// A folded comment opener has its closing line in its section: the rows after it are read as
// they are, not as a comment running on to the next comment's closing line.
TEST(Folding, AFoldedCommentLeavesTheRowsAfterItOutOfTheComment)
{
    Editor editor(QStringLiteral("<!--\nhidden\n-->\n# After\ntask\n<!--\nb\n-->\nend\n"));
    ASSERT_EQ(editor.core().fold(0), 2);
    const QList<Paragraph> rows = editor.core().paragraphs().toList();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[1].type, ParagraphType::heading(1));
    EXPECT_FALSE(rows[1].inComment);
    EXPECT_TRUE(rows[1].hasChildren);
    EXPECT_EQ(rows[3].type, ParagraphType::htmlCommentOpen());
    EXPECT_TRUE(rows[3].hasChildren);
    EXPECT_TRUE(rows[4].inComment);
    EXPECT_FALSE(rows[6].inComment);
    EXPECT_EQ(editor.difference(), QString());
    editor.core().unfold(0);
    EXPECT_EQ(editor.text(), QStringLiteral("<!--\nhidden\n-->\n# After\ntask\n<!--\nb\n-->\nend\n"));
    EXPECT_TRUE(editor.core().paragraphs().at(1).inComment);
    EXPECT_EQ(editor.difference(), QString());
}

TEST(Folding, RowsThatHideNothingStayAsTheyAre)
{
    Editor editor(QStringLiteral("# A\n# B\nplain\nlast\n"));
    EXPECT_EQ(editor.core().fold(0), 0); // a heading followed by one of its rank
    EXPECT_EQ(editor.core().fold(2), 0); // no children
    EXPECT_EQ(editor.core().fold(3), 0); // the last row
    EXPECT_EQ(editor.text(), QStringLiteral("# A\n# B\nplain\nlast\n"));
    EXPECT_TRUE(editor.core().foldedSections().isEmpty());
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
    // A fence without a closing fence opens no code block: no row lies under it.
    Editor fence(QStringLiteral("text\n```\ncode\nmore\n"));
    EXPECT_EQ(fence.core().fold(1), 0);
    EXPECT_EQ(fence.text(), QStringLiteral("text\n```\ncode\nmore\n"));
    EXPECT_TRUE(fence.core().foldedSections().isEmpty());
}

TEST(Folding, AFoldAtTheEndOfANoteWithoutALineBreakEndsItsLastRow)
{
    Editor editor(QStringLiteral("# H\nbody"));
    ASSERT_EQ(editor.core().fold(0), 1);
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n"));
    EXPECT_EQ(editor.core().foldedSections().first().characters, 5);
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, QStringLiteral("# H\nbody\n"));
    editor.core().unfold(0);
    EXPECT_EQ(editor.text(), QStringLiteral("# H\nbody\n"));
    // A last row that ends with another line terminator is left as it is.
    Editor carriage(QStringLiteral("# H\nbody\r"));
    carriage.core().fold(0);
    carriage.core().unfold(0);
    EXPECT_EQ(carriage.text(), QStringLiteral("# H\nbody\r"));
}

TEST(Folding, NestedFoldsAreFlattenedAndComeBackFolded)
{
    Editor editor(QStringLiteral("# H\n- a\n\t- b\n\t\t- c\n- d\n# I\n"));
    editor.core().fold(editor.indexOf(QStringLiteral("- a")));
    editor.core().fold(0);
    ASSERT_EQ(editor.core().foldedSections().size(), 1);
    EXPECT_EQ(editor.core().foldedSections().first().paragraphs().size(), 4);
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n# I\n"));
    editor.core().unfold(0);
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n- a\n- d\n# I\n"));
    EXPECT_TRUE(editor.rows().at(1).childrenAreFolded);
    EXPECT_TRUE(editor.core().childrenFolded(1));
    EXPECT_EQ(editor.difference(), QString());
    editor.core().unfold(1);
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n- a\n\t- b\n\t\t- c\n- d\n# I\n"));
}

// Two rows with one id, both folded, the second hiding nothing: opening their section opens that
// second row and keeps the first one's fold, and opening it completely gives the rows back in
// their order.
TEST(Folding, OpeningASectionWithARepeatedIDKeepsTheRowsInOrder)
{
    Editor editor(QStringLiteral("## A\na1\n## B\n## C\n"));
    QList<Paragraph> rows = editor.rows().toList();
    rows[0].childrenAreFolded = true;
    rows[2].childrenAreFolded = true;
    rows[2].id = rows[0].id;
    const auto textsOf = [](const QList<Paragraph> &list) {
        QStringList texts;
        for (const Paragraph &row : list)
            texts.append(row.text.value_or(QString()).trimmed() + (row.childrenAreFolded ? "+" : ""));
        return texts;
    };

    const OpenCore::OpenedSection level = OpenCore::openSection(rows, {});
    EXPECT_EQ(textsOf(level.rows), (QStringList { "## A+", "## B", "## C" }));
    ASSERT_EQ(level.sections.size(), 1);
    EXPECT_EQ(textsOf(level.sections.first().paragraphs()), QStringList { "a1" });

    const OpenCore::OpenedSection all = OpenCore::openSectionCompletely(rows);
    EXPECT_EQ(textsOf(all.rows), (QStringList { "## A", "a1", "## B", "## C" }));
    EXPECT_TRUE(all.sections.isEmpty());
}

// A nested folded row whose line ends in a bare carriage return, last in its parent's fold, with a
// line feed typed after the parent since: folded again, its line would meet the line feed as one
// "\r\n". It comes back open instead, by one unfold or by a pass.
TEST(Folding, ANestedFoldThatWouldMeetALineFeedComesBackOpen)
{
    for (const bool pass : { false, true }) {
        SCOPED_TRACE(pass ? "unfold pass" : "unfold");
        Editor editor(QStringLiteral("# H\n- a\r\t- b\n# I\n"));
        ASSERT_EQ(editor.core().fold(editor.indexOf(QStringLiteral("- a"))), 1);
        ASSERT_EQ(editor.core().fold(0), 1);
        editor.insertAt(4, QStringLiteral("\n"));
        ASSERT_EQ(editor.text(), QStringLiteral("# H\n\n# I\n"));
        if (pass)
            editor.core().unfoldAllRowsOnce();
        else
            editor.core().unfold(0);
        EXPECT_EQ(editor.text(), QStringLiteral("# H\n- a\r\t- b\n\n# I\n"));
        EXPECT_TRUE(editor.core().foldedSections().isEmpty());
        EXPECT_EQ(QHEditScript::foldProblems(editor.core()), QString());
        EXPECT_EQ(editor.difference(), QString());
    }
}

TEST(Folding, UndoAndRedoFollowEachOtherAndTheCaretGoesToTheRow)
{
    Editor editor(QStringLiteral("intro\n# H\nbody\n# I\n"));
    const QHRange selected { 1, 0 };
    editor.mutator.setSelectedRange(selected);
    editor.core().fold(1);
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Fold"));
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 6, 0 }));
    for (int round = 0; round < 2; ++round) {
        editor.undo();
        EXPECT_EQ(editor.text(), QStringLiteral("intro\n# H\nbody\n# I\n"));
        EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 6, 0 }));
        editor.redo();
        EXPECT_EQ(editor.text(), QStringLiteral("intro\n# H\n# I\n"));
    }
    // The editor's hook runs the replay.
    QList<bool> replays;
    editor.core().setFoldReplayHook([&](const QHFoldReplay &replay, const std::function<void()> &work) {
        replays.append(replay.isFolding);
        work();
    });
    editor.undo();
    editor.redo();
    EXPECT_EQ(replays, (QList<bool> { false, true }));
    // With registration suppressed, nothing goes on the stack.
    editor.mutator.undoManager().removeAllActions();
    editor.core().setSuppressUndoRegistration(true);
    editor.core().unfold(1);
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(Folding, UndoStepsOfACoreThatIsGoneDoNothing)
{
    Editor editor(QStringLiteral("# H\nbody\n# I\n"));
    editor.core().fold(0);
    editor.mutator.setCore(std::make_unique<QHDocumentCore>());
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("# H\n# I\n"));
}

TEST(Folding, UnfoldReportsWhatItCannotOpen)
{
    Editor editor(QStringLiteral("a\nb\nc\nd\ne\n"));
    QHTest::LoggedLines log;
    editor.core().unfold(5);
    editor.core().unfold(1);
    EXPECT_EQ(log.lines(),
        (QStringList {
            QStringLiteral("com.quillhive.FoldIntegrity: unfold(to:) out-of-bounds — to=5 paragraphs.count=5"),
            QStringLiteral("com.quillhive.FoldIntegrity: unfold(to:) no FoldedSection — paragraph[1] (id %1) has "
                           "childrenAreFolded=false but no matching foldedSection")
                .arg(editor.rows().at(1).id.toString(QUuid::WithoutBraces).toUpper()) }));
    EXPECT_EQ(editor.text(), QStringLiteral("a\nb\nc\nd\ne\n"));
}

TEST(Folding, ReturningRowsWithoutStyledTextInsertTheirPlainText)
{
    Editor editor(QStringLiteral("# H\nbody\nmore\n# I\n"));
    editor.core().fold(0);
    editor.core().modifyFoldedSections([](QList<FoldedSection> &sections) {
        sections.first().updateParagraphs([](QList<Paragraph> &rows) { rows.first().attrText = nullptr; });
    });
    editor.core().unfold(0);
    EXPECT_EQ(editor.text(), QStringLiteral("# H\nbody\nmore\n# I\n"));
    EXPECT_EQ(editor.lines(), (QStringList { "# H", "body", "more", "# I" }));
}

// A fence line ending in a bare carriage return, with a blank line after its block: hiding the
// block would bring the blank line's line feed right after the carriage return, one "\r\n" in
// the text. The fence stays open, alone or in a fold of everything.
TEST(Folding, AFoldThatWouldJoinACarriageReturnToALineFeedIsRefused)
{
    const QString note = QStringLiteral("```\rcode\r\n```\r\n\nend\n");
    for (const bool all : { false, true }) {
        SCOPED_TRACE(all ? "fold all" : "fold");
        Editor editor(note);
        if (all)
            editor.core().foldAllRows();
        else
            EXPECT_EQ(editor.core().fold(0), 0);
        EXPECT_EQ(editor.text(), note);
        EXPECT_FALSE(editor.rows().at(0).childrenAreFolded);
        EXPECT_EQ(editor.difference(), QString());
    }
}

// An undo folds rows again by the counts it recorded; an undone edit can since have handed a
// recorded row's identity to a blank line, which must not fold (its section would outlive it).
TEST(Folding, ARefoldByCountLeavesABlankLineOpen)
{
    const QString note = QStringLiteral("x>\n\n```\n>code\n```\n");
    Editor editor(note);
    const QUuid blank = editor.rows().at(1).id;
    editor.core().refoldRows({ blank }, { { blank, 2 } }, true);
    EXPECT_EQ(editor.text(), note);
    EXPECT_FALSE(editor.rows().at(1).childrenAreFolded);
    EXPECT_EQ(QHEditScript::foldProblems(editor.core()), QString());
    EXPECT_EQ(editor.difference(), QString());
}

// Undoing a deletion hands its line back the identity of a line with the same text that an
// undone paste took away: redoing them leaves the folded heading with a new identity and its old
// one on another line. Redoing the fold folds the heading at its place, not that line.
TEST(Folding, RedoFoldsTheRowAtItsPlaceWhenAnotherLineTookItsIdentity)
{
    Editor editor(QStringLiteral("*\n# Heading\n\tbody\n"));
    editor.replace(QStringLiteral(" Heading\n\tbody\n"), QString(), QStringLiteral("Delete"));
    editor.insertAt(0, QStringLiteral("# Heading\n\tbody\n"));
    ASSERT_EQ(editor.text(), QStringLiteral("# Heading\n\tbody\n*\n#"));
    ASSERT_EQ(editor.core().fold(0), 3);
    const QString folded = editor.text();
    const QString body = editor.core().savableState(std::nullopt).body;
    for (int step = 0; step < 3; ++step)
        editor.undo();
    ASSERT_EQ(editor.text(), QStringLiteral("*\n# Heading\n\tbody\n"));
    for (int step = 0; step < 3; ++step)
        editor.redo();
    EXPECT_EQ(editor.text(), folded);
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, body);
    EXPECT_TRUE(editor.rows().at(0).childrenAreFolded);
    EXPECT_EQ(QHEditScript::foldProblems(editor.core()), QString());
    EXPECT_EQ(editor.difference(), QString());
}

TEST(Folding, FoldAllAndUnfoldAllAreOneStorageBatchEach)
{
    const QString text = QHTest::readFixture(QStringLiteral("DocumentModel/outline.md"));
    Editor editor(text);
    const int rounds = editor.mutator.characterEditRounds();
    editor.core().foldAllRows();
    EXPECT_EQ(editor.mutator.characterEditRounds(), rounds + 1);
    EXPECT_EQ(editor.difference(), QString());
    EXPECT_EQ(QHEditScript::foldProblems(editor.core()), QString());
    int passes = 0;
    while (editor.rows().foldedRowCount() > 0 && passes < 100) {
        editor.core().unfoldAllRowsOnce();
        ++passes;
    }
    EXPECT_EQ(editor.mutator.characterEditRounds(), rounds + 1 + passes);
    EXPECT_EQ(editor.difference(), QString());

    // The commands: Unfold All opens every level in one batch.
    editor.core().foldAll();
    EXPECT_EQ(editor.mutator.characterEditRounds(), rounds + 2 + passes);
    ASSERT_GT(passes, 1) << "the outline nests folds";
    editor.core().unfoldAll();
    EXPECT_EQ(editor.mutator.characterEditRounds(), rounds + 3 + passes);
    EXPECT_EQ(editor.rows().foldedRowCount(), 0);
    EXPECT_EQ(editor.text(), text);
    EXPECT_EQ(editor.difference(), QString());
}

// A section opened whole puts back the styled text its rows left; once its rows change while
// folded (rendered again, or edited), the rows' own text comes back instead.
TEST(Folding, ASectionOpenedWholeGivesBackTheTextItsRowsHold)
{
    const QString sub = QStringLiteral("## Sub\nmore\nmore\nmore\nmore\nmore\nmore\n");
    const QString note = QStringLiteral("# H\nbody\n") + sub + QStringLiteral("# I\n");
    const QHRange body { 4, 5 };
    const QVariantMap italic { { QStringLiteral("italic"), true } };
    const QVariantMap bold { { QStringLiteral("bold"), true } };
    QList<FoldedSection> held;
    struct Case {
        const char *name;
        std::function<void(Editor &)> whileFolded;
        QString text;
        QVariantMap bodyAttributes;
        QVariantMap afterBody;
    };
    const QList<Case> cases {
        { "unchanged", [](Editor &) {}, note, italic, {} },
        // The copy keeps its own text: the opening must not use it up.
        { "held in a copy", [&](Editor &editor) { held = editor.core().foldedSections(); }, note, italic, {} },
        { "rendered again",
            [&](Editor &editor) {
                editor.core().refreshStashedAttrText([&](const Paragraph &row) {
                    return std::make_shared<const QHAttributedString>(row.text.value_or(QString()), bold);
                });
            },
            note, bold, bold },
        { "edited",
            [&](Editor &editor) {
                editor.core().modifyFoldedSections([&](QList<FoldedSection> &sections) {
                    sections.first().updateParagraphs([&](QList<Paragraph> &rows) {
                        rows.first().text = QStringLiteral("BODY\n");
                        rows.first().attrText = std::make_shared<const QHAttributedString>(*rows.first().text, italic);
                    });
                });
            },
            QStringLiteral("# H\nBODY\n") + sub + QStringLiteral("# I\n"), italic, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(note);
        editor.mutator.setAttributes(italic, body);
        editor.core().foldAllRows();
        ASSERT_EQ(editor.core().foldedSections().size(), 1);
        EXPECT_TRUE(editor.core().foldedSections().first().keptText());
        c.whileFolded(editor);
        editor.core().unfoldAll();
        EXPECT_EQ(editor.text(), c.text);
        EXPECT_EQ(editor.mutator.attributes(body.location), c.bodyAttributes);
        EXPECT_EQ(editor.mutator.attributes(body.end()), c.afterBody);
        EXPECT_EQ(editor.difference(), QString());
        if (!held.isEmpty()) {
            ASSERT_TRUE(held.first().keptText());
            EXPECT_EQ(held.first().keptText()->string(), note.mid(body.location, note.size() - 8));
            EXPECT_EQ(held.first().keptText()->attributes(0), italic);
            held.clear();
        }
    }
}

TEST(Folding, EveryFixtureNoteFoldsAndUnfoldsToItsOwnBytes)
{
    const QStringList notes = { QStringLiteral("DocumentModel/outline.md"),
        QStringLiteral("DocumentModel/line-ends.md"), QStringLiteral("Lexer/mixed-dialect.md") };
    for (const QString &name : notes) {
        SCOPED_TRACE(name.toStdString());
        const QString text = QHTest::readFixture(name);
        Editor editor(text);
        editor.core().foldAllRows();
        const QString body = editor.core().savableState(std::nullopt).body;
        const bool endsItsLine = !text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r');
        EXPECT_TRUE(body == text || (!endsItsLine && body == text + u'\n'));
        for (int pass = 0; pass < 100 && editor.rows().foldedRowCount() > 0; ++pass)
            editor.core().unfoldAllRowsOnce();
        EXPECT_EQ(editor.text(), body);
        EXPECT_EQ(editor.difference(), QString());
    }
}

TEST(Folding, BatchFoldOfHeadingsLeavesDeeperOnesOpenInside)
{
    Editor editor(QStringLiteral("## A\ntext\n### B\nmore\n## C\nend\n"));
    editor.core().foldHeadings(2);
    EXPECT_EQ(editor.text(), QStringLiteral("## A\n## C\n"));
    editor.core().unfoldHeadings(2);
    EXPECT_EQ(editor.text(), QStringLiteral("## A\ntext\n### B\nmore\n## C\nend\n"));
    EXPECT_FALSE(editor.rows().at(editor.indexOf(QStringLiteral("### B"))).childrenAreFolded);
    // From a level: the deeper headings fold first and come back folded.
    editor.core().foldHeadingsFromLevel(2);
    EXPECT_EQ(editor.text(), QStringLiteral("## A\n## C\n"));
    editor.core().unfoldRows(QSet<QUuid> { editor.idOf(QStringLiteral("## A")) });
    EXPECT_EQ(editor.text(), QStringLiteral("## A\ntext\n### B\n## C\n"));
    EXPECT_TRUE(editor.rows().at(editor.indexOf(QStringLiteral("### B"))).childrenAreFolded);
}

TEST(Folding, UnfoldPassListsTheLaterRowFirst)
{
    Editor editor(QStringLiteral("# A\na\n# B\nb\n"));
    editor.core().foldAllRows();
    const QList<QHRange> ranges = editor.core().unfoldAllRowsOnce();
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_GT(ranges[0].location, ranges[1].location);
    EXPECT_EQ(editor.text(), QStringLiteral("# A\na\n# B\nb\n"));
    // Nothing folded: nothing happens, and the flag is left alone.
    const int rounds = editor.mutator.characterEditRounds();
    EXPECT_TRUE(editor.core().unfoldAllRowsOnce().isEmpty());
    EXPECT_EQ(editor.mutator.characterEditRounds(), rounds);
}

TEST(Folding, SectionsAreFoundInsideFolds)
{
    Editor editor(QStringLiteral("- [ ] one\n# A\n- [x] two\n# B\nCafé\nplain\n"));
    editor.core().fold(editor.indexOf(QStringLiteral("# B")));
    editor.core().fold(editor.indexOf(QStringLiteral("# A")));
    const QList<QUuid> tasks = editor.core().orderedTaskUUIDs();
    EXPECT_EQ(tasks.size(), 2);
    EXPECT_EQ(editor.core().searchFoldedSections(QStringLiteral("Cafe\u0301"), QUuid()), 0);
    EXPECT_EQ(editor.core().searchFoldedSections(QStringLiteral("two"), QUuid()), 1);
    EXPECT_FALSE(editor.core().searchFoldedSections(QStringLiteral("PLAIN"), QUuid()));
    EXPECT_FALSE(editor.core().searchFoldedSections(QString(), QUuid()));
    EXPECT_FALSE(editor.core().searchFoldedSections(QStringLiteral("one"), QUuid()));
    EXPECT_FALSE(editor.core().childrenFolded(editor.rows().size()));
}

TEST(Folding, RemovingRowsThatCannotAllBeFoundRebuildsTheCache)
{
    Editor editor(QStringLiteral("a\n- b\n\t- c\nd\ne\n"));
    editor.core().fold(1);
    const QList<FoldedSection> sections = editor.core().foldedSections();
    Paragraph first = editor.rows().at(0);
    Paragraph lost = editor.rows().at(2);
    lost.range = { 400, 2 };
    editor.core().setJustDroppedParagraph(true);
    editor.core().setDeletedParagraphs({ first, lost });
    editor.mutator.storage().deleteCharacters({ 0, 6 });
    EXPECT_EQ(editor.text(), QStringLiteral("d\ne\n"));
    EXPECT_EQ(editor.difference(), QString());
    EXPECT_EQ(editor.core().foldedSections().size(), sections.size());
    EXPECT_TRUE(editor.core().deletedParagraphs().isEmpty());
}

} // namespace
