// Hoisting a heading's section and leaving it again: which rows can be hoisted, the caret, the
// folds kept aside, the line break an unhoist adds and its undo, undo steps that have gone stale,
// the hoisted heading deleted; and revealing rows hidden in folds and outside the hoist.

#include "QHDocumentModelTestSupport.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// Rows by index: 0 intro, 1 # A, 2 a1, 3 ## B, 4 b1, 5 # C, 6 c1. The section of # A is rows 1 to
// 4: the deeper ## B belongs to it, and # C at the same level ends it.
const QString kNote = QStringLiteral("intro\n# A\na1\n## B\nb1\n# C\nc1\n");

TEST(Hoisting, WhichRowsCanBeHoisted)
{
    Editor whole(QStringLiteral("# Only\ntext\n"));
    EXPECT_FALSE(whole.core().isMeaningfullyHoistable(0));
    Editor editor(QStringLiteral("- item\n\t# indented\n# A\ntext\n# B\n"));
    // Row 0 is no heading, row 1 is one only behind a tab, and row 9 lies past the end and must
    // answer false rather than fail. # A at the margin, with rows outside its section, passes.
    EXPECT_FALSE(editor.core().isMeaningfullyHoistable(0));
    EXPECT_FALSE(editor.core().isMeaningfullyHoistable(1));
    EXPECT_TRUE(editor.core().isMeaningfullyHoistable(2));
    EXPECT_FALSE(editor.core().isMeaningfullyHoistable(9));
    Editor nested(kNote);
    ASSERT_TRUE(nested.core().hoist(1));
    // Once hoisted, any heading at the margin is.
    EXPECT_TRUE(nested.core().isMeaningfullyHoistable(0));
}

TEST(Hoisting, AMiddleHeadingShowsItsSectionAndPutsTheCaretOnItsSecondRow)
{
    Editor editor(kNote);
    int posted = 0;
    // The callback runs on the posting thread, so the count can be read right after the calls
    // without an event loop.
    const auto observer = QHNotificationCenter::defaultCenter().addObserver(qhHoistChanged, nullptr,
        QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &notification) {
            EXPECT_EQ(notification.object, &editor.core());
            ++posted;
        });
    ASSERT_TRUE(editor.core().hoist(1));
    EXPECT_EQ(editor.text(), QStringLiteral("# A\na1\n## B\nb1\n"));
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 4, 0 }));
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Hoist"));
    EXPECT_EQ(editor.difference(), QString());
    // A save made while hoisted has to carry the text above and below the section too.
    EXPECT_EQ(editor.core().savableState(std::nullopt).body, kNote);
    editor.core().unhoist();
    EXPECT_EQ(editor.text(), kNote);
    // Back in the whole note the caret goes to the heading at 6, after intro and its line break,
    // and not to a1 at 10, although it stood on a1 while hoisted.
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 6, 0 }));
    EXPECT_EQ(editor.difference(), QString());
    EXPECT_EQ(posted, 2);
    QHNotificationCenter::defaultCenter().removeObserver(observer);
    // A section that ends the note leaves nothing below.
    ASSERT_TRUE(editor.core().hoist(5));
    EXPECT_EQ(editor.core().hoistStack().last().suffixCharCount, 0);
    // The heading alone puts the caret at the end.
    Editor alone(QStringLiteral("x\n# A\n# B\n"));
    alone.core().hoist(1);
    EXPECT_EQ(alone.mutator.selectedRange(), (QHRange { 4, 0 }));
}

TEST(Hoisting, FoldsOutsideWaitInTheLevelAndFoldsInsideStay)
{
    Editor editor(QStringLiteral("# A\na1\n# B\n- b\n\t- b1\n# C\nc1\n"));
    // Folding takes rows out of the list and shifts those below, so each index is looked up just
    // before its use.
    editor.core().fold(editor.indexOf(QStringLiteral("# C")));
    editor.core().fold(editor.indexOf(QStringLiteral("# A")));
    editor.core().fold(editor.indexOf(QStringLiteral("- b")));
    ASSERT_TRUE(editor.core().hoist(editor.indexOf(QStringLiteral("# B"))));
    // Only the fold of - b lies inside the section of # B; those of # A and # C wait in the level
    // until unhoisting puts them back, 1 + 2 = 3.
    EXPECT_EQ(editor.core().foldedSections().size(), 1);
    EXPECT_EQ(editor.core().hoistStack().last().stashedFoldedSections.size(), 2);
    editor.core().unhoist();
    EXPECT_EQ(editor.core().foldedSections().size(), 3);
    EXPECT_EQ(editor.text(), QStringLiteral("# A\n# B\n- b\n# C\n"));
    EXPECT_EQ(editor.difference(), QString());
}

TEST(Hoisting, TheLineBreakAddedBeforeTheTextBelowIsTakenBackByUndo)
{
    Editor editor(kNote);
    editor.core().hoist(1);
    // With its last line break gone, the section would run into the text below as b1# C, so
    // unhoisting has to put a break between them.
    editor.replace(QStringLiteral("b1\n"), QStringLiteral("b1"));
    editor.core().unhoist();
    EXPECT_EQ(editor.text(), kNote);
    // One undo takes back the unhoist and the break it added, but not the earlier replacement: the
    // section still ends in b1 without a break.
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("# A\na1\n## B\nb1"));
    EXPECT_EQ(editor.core().hoistStack().size(), 1);
    editor.redo();
    EXPECT_EQ(editor.text(), kNote);
}

// The rows around the section come back classified as they left; an edit inside the section
// reaches them as far as it changes them, and undoing the unhoist and redoing it does too.
TEST(Hoisting, RowsComingBackMeetWhatTheSectionBecame)
{
    struct Case {
        const char *name;
        QString note;
        QString heading;
        QString what;
        QString with;
        QString after;
    };
    // Fences pair in order, so one put into the section reaches past it. In the second case the
    // new fence pairs with the one that used to open the block: a1 and # B become code, b1 comes
    // out as plain text and the last fence has no partner.
    const QList<Case> cases {
        { "a fence pairs with one below", QStringLiteral("intro\n# A\na1\n# B\nb1\n```\nend\n"), QStringLiteral("# A"),
            QStringLiteral("a1\n"), QStringLiteral("```\na1\n"),
            QStringLiteral("intro\n# A\n```\na1\n# B\nb1\n```\nend\n") },
        { "a block below turns inside out", QStringLiteral("intro\n# A\na1\n# B\n```\nb1\n```\nend\n"),
            QStringLiteral("# A"), QStringLiteral("a1\n"), QStringLiteral("```\na1\n"),
            QStringLiteral("intro\n# A\n```\na1\n# B\n```\nb1\n```\nend\n") },
        { "a comment closes below", QStringLiteral("intro\n# A\na1\n# B\n-->\nb1\n"), QStringLiteral("# A"),
            QStringLiteral("a1\n"), QStringLiteral("<!--\na1\n"),
            QStringLiteral("intro\n# A\n<!--\na1\n# B\n-->\nb1\n") },
        { "the row above gains a child", QStringLiteral("- item\n# A\na1\n# B\n"), QStringLiteral("# A"),
            QStringLiteral("# A"), QStringLiteral("\tA"), QStringLiteral("- item\n\tA\na1\n# B\n") },
        { "the fence closing the section goes", QStringLiteral("intro\n# A\n```\na1\n```\n# B\nb1\n```\n"),
            QStringLiteral("# A"), QStringLiteral("a1\n```\n"), QStringLiteral("a1\n"),
            QStringLiteral("intro\n# A\n```\na1\n# B\nb1\n```\n") },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Editor editor(test.note);
        ASSERT_TRUE(editor.core().hoist(editor.indexOf(test.heading)));
        editor.replace(test.what, test.with);
        editor.core().unhoist();
        EXPECT_EQ(editor.text(), test.after);
        EXPECT_EQ(editor.difference(), QString());
        editor.undo();
        EXPECT_EQ(editor.difference(), QString());
        editor.redo();
        EXPECT_EQ(editor.difference(), QString());
        EXPECT_FALSE(editor.core().isHoisted());
    }
}

TEST(Hoisting, NestedLevelsLeaveInOneUndoStep)
{
    Editor editor(QStringLiteral("x\n# A\n## B\n### C\nc\n## D\n# E\n"));
    // Indices count within the current hoist: row 1 is first # A, then ## B, then ### C, since
    // each level starts with its own heading at row 0.
    editor.core().hoist(1);
    editor.core().hoist(1);
    editor.core().hoist(1);
    ASSERT_EQ(editor.core().hoistStack().size(), 3);
    EXPECT_EQ(editor.text(), QStringLiteral("### C\nc\n"));
    editor.core().unhoistAll();
    EXPECT_EQ(editor.core().hoistStack().size(), 0);
    EXPECT_EQ(editor.text(), QStringLiteral("x\n# A\n## B\n### C\nc\n## D\n# E\n"));
    editor.undo();
    EXPECT_EQ(editor.core().hoistStack().size(), 3);
    EXPECT_EQ(editor.text(), QStringLiteral("### C\nc\n"));
}

TEST(Hoisting, AStaleHoistUndoChangesNothing)
{
    Editor editor(kNote);
    editor.core().hoist(1);
    QHTest::LoggedLines log;
    // The step expects 2 levels while there is 1. Going on would take off a level that is not its
    // own, so the mismatch is logged and the stack left alone.
    editor.core().undoHoist(2, std::nullopt);
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("com.quillhive.FoldIntegrity: hoist undo skipped — stack depth 1, expected 2")));
    EXPECT_EQ(editor.core().hoistStack().size(), 1);
}

TEST(Hoisting, DeletingTheHoistedHeadingInAUserEditUnhoistsInTheSameStep)
{
    Editor editor(kNote);
    editor.core().hoist(1);
    QHUndoManager &undo = editor.mutator.undoManager();
    // The outer group ties the deletion and the unhoist together, so the single undo below brings
    // back both the heading and the level.
    undo.beginUndoGrouping(QStringLiteral("Delete"));
    editor.mutator.edit({ 0, 4 }, QString(), QStringLiteral("Delete"));
    editor.core().unhoistIfRootDeleted(true);
    undo.endUndoGrouping();
    EXPECT_FALSE(editor.core().isHoisted());
    EXPECT_EQ(editor.text(), QStringLiteral("intro\na1\n## B\nb1\n# C\nc1\n"));
    EXPECT_TRUE(editor.core().lastUnhoistKeptSelection());
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("# A\na1\n## B\nb1\n"));
    ASSERT_TRUE(editor.core().isHoisted());
    // The level knows its heading by id, so undo has to restore the row with the id it had.
    EXPECT_EQ(editor.rows().at(0).id, editor.core().hoistedRootID());
}

TEST(Hoisting, DeletingTheHoistedHeadingOutsideAnEditIsUndoneWithTheDeletion)
{
    Editor editor(kNote);
    editor.core().hoist(1);
    EXPECT_FALSE(editor.core().caretDeleteRemovesHoistRoot({ 0, 1 }));
    editor.mutator.edit({ 0, 4 }, QString(), QStringLiteral("Delete"));
    // No outer undo group is open here. The step named Unhoist still has to take the deletion back
    // with it: undoing the unhoist alone would show a section that starts with a1.
    editor.core().unhoistIfRootDeleted(false);
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Unhoist"));
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("# A\na1\n## B\nb1\n"));
    EXPECT_TRUE(editor.core().isHoisted());
}

TEST(Reveal, ARowTwoFoldsDeepInsideAHoistShowsInOneStep)
{
    Editor editor(QStringLiteral("# A\n- a\n\t- deep\n\t\t- deeper\n# B\nb\n"));
    // The id is taken while the row is still listed. The folds below remove it from the list, the
    // inner one first so that the outer one closes over it.
    const QUuid target = editor.idOf(QStringLiteral("\t\t- deeper"));
    editor.core().fold(editor.indexOf(QStringLiteral("\t- deep")));
    editor.core().fold(editor.indexOf(QStringLiteral("- a")));
    editor.core().hoist(editor.indexOf(QStringLiteral("# B")));
    const QString hoisted = editor.text();
    EXPECT_TRUE(editor.core().containsRow(target));
    EXPECT_FALSE(editor.core().containsRowInScope(target));
    // Revealing has to leave the hoist and open both folds in one undo group, as the undo below
    // returns straight to the hoisted text.
    const std::optional<qsizetype> index = editor.core().revealRow(target);
    ASSERT_TRUE(index);
    EXPECT_EQ(editor.rows().at(*index).id, target);
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Show Row"));
    EXPECT_EQ(editor.difference(), QString());
    editor.undo();
    EXPECT_EQ(editor.text(), hoisted);
    EXPECT_TRUE(editor.core().isHoisted());
    // Nothing to reveal: no undo group.
    editor.mutator.undoManager().removeAllActions();
    // An unknown id gives no index, and a row already showing gives its own. The undo stack was
    // emptied first, since steps left by the earlier calls would keep canUndo true.
    EXPECT_FALSE(editor.core().revealRow(QUuid::createUuid()));
    EXPECT_EQ(editor.core().revealRow(editor.rows().at(0).id), 0);
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(Reveal, SearchMatchesInsideFoldsAndOutsideTheHoist)
{
    Editor editor(QStringLiteral("# A\nhidden word\n# B\nshown\n"));
    editor.core().fold(0);
    editor.core().hoist(editor.indexOf(QStringLiteral("# B")));
    const auto find = [](const QString &needle) {
        return [needle](const QString &text) {
            const qsizetype at = text.indexOf(needle);
            return at < 0 ? QHNotFoundRange : QHRange { at, needle.size() };
        };
    };
    const std::optional<QHDocumentCore::SearchMatch> inFold
        = editor.core().firstSearchMatch(find(QStringLiteral("word")));
    ASSERT_TRUE(inFold);
    // Offsets count from the start of the row: hidden and a space are 7 characters. In the whole
    // note the word would be at 11.
    EXPECT_EQ(inFold->offset, 7);
    EXPECT_EQ(inFold->length, 4);
    EXPECT_TRUE(editor.core().containsRow(inFold->rowID));
    const std::optional<QHDocumentCore::SearchMatch> atStart
        = editor.core().firstSearchMatch(find(QStringLiteral("shown")));
    ASSERT_TRUE(atStart);
    EXPECT_EQ(atStart->offset, 0);
    EXPECT_FALSE(editor.core().firstSearchMatch(find(QStringLiteral("absent"))));
}

TEST(Reveal, SectionsOpenWithTheirNestedFoldsAndOwnersAreFound)
{
    Editor editor(QStringLiteral("# A\n- a\n\t- b\n# B\n"));
    editor.core().fold(1);
    editor.core().fold(0);
    // Folded rows are no longer in the row list, so the id is read from the section of # A, which
    // holds - a at 0 and - b at 1.
    const QUuid b = editor.core().foldedSections().first().paragraphs().at(1).id;
    EXPECT_EQ(editor.core().isParagraphIdFolded(b), std::make_optional(std::pair<bool, qsizetype> { true, 0 }));
    EXPECT_FALSE(editor.core().paragraphsForUnfold(1));
    const std::optional<QList<Paragraph>> shown = editor.core().paragraphsForUnfold(0);
    ASSERT_TRUE(shown);
    // Opening # A gives back - a alone; - b stays hidden, held as the one row of the last section.
    EXPECT_EQ(shown->size(), 1);
    EXPECT_EQ(editor.core().foldedSections().size(), 2);
    EXPECT_EQ(editor.core().foldedSections().last().paragraphs().size(), 1);
}

} // namespace
