// Back and Forward in a real main window: notes shown again at their old place, visits made only
// by browsing leaving no entry, a hoist left before the history is walked, and the history moves
// through the menu commands' validation.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "tests/MainWindow/QHMainWindowFixture.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

QString longBody(const QString &title)
{
    QString body = QStringLiteral("# ") + title + QLatin1Char('\n');
    for (int i = 0; i < 200; ++i)
        body += QStringLiteral("Line %1 of %2\n").arg(i).arg(title);
    return body;
}

} // namespace

// The history holds A and B after the two opens with true. Back and Forward then walk those two
// entries, and C is opened twice with false: first as a visit that leaves nothing behind, then as
// one that is turned into a third entry.
TEST(QHBackForward, BackAndForwardShowNotesWhereTheyWereLeft)
{
    QHMainWindowFixture window;
    const QUuid a = window.writeNote(QStringLiteral("A.md"), longBody(QStringLiteral("A")));
    const QUuid b = window.writeNote(QStringLiteral("B.md"), longBody(QStringLiteral("B")));
    const QUuid c = window.writeNote(QStringLiteral("C.md"), longBody(QStringLiteral("C")));
    // Three notes exist by now, but writing a note is not a visit, so there is nothing to go back
    // to.
    EXPECT_FALSE(window.enabled(QStringLiteral("navigateBack:")));

    ASSERT_TRUE(window.open(a, true));
    window.textView().setSelectedRange({ 120, 4 });
    window.textView().verticalScrollBar()->setValue(300);
    // A scroll bar clamps what it is given to its range, so the value is read back and that one is
    // compared later, not the 300 asked for.
    const int scrollA = window.textView().verticalScrollBar()->value();
    // At 0 the later comparison would also pass for a note that was simply loaded at its top.
    ASSERT_GT(scrollA, 0);
    ASSERT_TRUE(window.open(b, true));
    window.textView().setSelectedRange({ 60, 0 });
    EXPECT_TRUE(window.enabled(QStringLiteral("navigateBack:")));
    EXPECT_FALSE(window.enabled(QStringLiteral("navigateForward:")));

    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    ASSERT_TRUE(window.shows(a));
    // The place may come back only after the note itself is shown, so selection and scroll
    // position are polled together. The two checks below repeat the condition so that a failure
    // prints the actual values.
    EXPECT_TRUE(QHEventWait::until([&] {
        return window.textView().selectedRange() == QHRange { 120, 4 }
            && window.textView().verticalScrollBar()->value() == scrollA;
    }, 5000));
    EXPECT_EQ(window.textView().selectedRange(), (QHRange { 120, 4 }));
    EXPECT_EQ(window.textView().verticalScrollBar()->value(), scrollA);
    EXPECT_TRUE(window.enabled(QStringLiteral("navigateForward:")));
    // The flag marks a move in progress. It has to be down again once A is shown.
    EXPECT_FALSE(window.root().navigationHistory()->isNavigating());

    ASSERT_TRUE(window.send(QStringLiteral("navigateForward:")));
    ASSERT_TRUE(window.shows(b));
    // B was left through Back and not by opening another note, so its cursor at 60 shows that a
    // history move also keeps the place of the note it leaves.
    EXPECT_TRUE(QHEventWait::until([&] { return window.textView().selectedRange() == QHRange { 60, 0 }; }, 5000));
    // Walking back and forward moves between the entries A and B and adds none.
    EXPECT_EQ(window.root().mainHistory()->navigationStack().size(), 2);

    // C browsed to in the list and never touched: Back shows B again and C leaves no entry.
    ASSERT_TRUE(window.open(c, false));
    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    ASSERT_TRUE(window.shows(b));
    EXPECT_EQ(window.root().mainHistory()->navigationStack().size(), 2);
    // B is the last entry again. Had the visit to C been recorded, it would now lie ahead and
    // Forward would be enabled.
    EXPECT_FALSE(window.enabled(QStringLiteral("navigateForward:")));

    // Browsed to again, then clicked into: the visit becomes an entry.
    ASSERT_TRUE(window.open(c, false));
    // The notification stands in for a click in the editor. It is what turns the visit to C from
    // browsing into an entry, taking the stack from 2 to 3.
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.editorEngaged"));
    EXPECT_TRUE(QHEventWait::until([&] { return window.root().mainHistory()->navigationStack().size() == 3; }, 5000));
    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    ASSERT_TRUE(window.shows(b));
    // Unlike after the first visit, C is now an entry ahead of B, so Forward has somewhere to go.
    EXPECT_TRUE(window.enabled(QStringLiteral("navigateForward:")));
}

TEST(QHBackForward, BackLeavesAHoistBeforeWalkingTheHistory)
{
    QHMainWindowFixture window;
    const QUuid a = window.writeNote(QStringLiteral("A.md"), QStringLiteral("# A\ntext\n"));
    const QUuid b = window.writeNote(
        QStringLiteral("B.md"), QStringLiteral("# B\nintro\n## Part\nmore\n## Other\nrest\n"));
    // Two entries are needed: with A behind B, Back could either leave the hoist or move to A, and
    // the test can tell which of them it did.
    ASSERT_TRUE(window.open(a, true));
    ASSERT_TRUE(window.open(b, true));
    QHDocumentCore *core = window.editor().documentModel()->core();
    const QString text = window.textView().string();
    // The hoist takes a paragraph index, so the text position of "## Part" is first turned into
    // its row. The result is optional and is checked before it is dereferenced.
    const std::optional<qsizetype> row = core->findParagraphIndex({ text.indexOf(QStringLiteral("## Part")), 0 });
    ASSERT_TRUE(row);
    ASSERT_TRUE(core->hoist(*row));
    ASSERT_TRUE(core->isHoisted());
    EXPECT_TRUE(window.enabled(QStringLiteral("navigateBack:")));
    EXPECT_FALSE(window.enabled(QStringLiteral("navigateForward:")));

    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    EXPECT_FALSE(core->isHoisted());
    EXPECT_EQ(window.root().editorNoteID(), b);
    EXPECT_FALSE(window.enabled(QStringLiteral("navigateForward:")));
    // Index 1 is still B, with A at 0. Leaving the hoist used up the whole command, so the history
    // did not move and Forward stayed disabled.
    EXPECT_EQ(window.root().mainHistory()->navigationIndex(), 1);
}

TEST(QHBackForward, AHistoryEntryWhoseNoteIsGoneShowsNothingAndRecordsAgain)
{
    QHMainWindowFixture window;
    const QUuid a = window.writeNote(QStringLiteral("A.md"), QStringLiteral("# A\n"));
    const QUuid b = window.writeNote(QStringLiteral("B.md"), QStringLiteral("# B\n"));
    ASSERT_TRUE(window.open(a, true));
    ASSERT_TRUE(window.open(b, true));
    // A's row is taken out of the store while the history still has an entry for it, which leaves
    // Back with a target that can't be found.
    auto context = window.collection.context();
    for (const auto &row : context->fetch<QHNote>({}))
        if (row->id() == a)
            context->remove(row);
    context->save();

    window.root().navigateBack();
    // The editor is expected to stay as it is, so there is no condition to poll for. A fixed wait
    // gives a wrong late change time to appear.
    QHEventWait::wait(50);
    EXPECT_EQ(window.root().editorNoteID(), b);
    // The failed move does not leave the history deaf to later visits.
    EXPECT_FALSE(window.root().navigationHistory()->isNavigating());
}

TEST(QHBackForward, BackBringsTheTaskBoardBackForANoteOpenedFromIt)
{
    int boardShown = 0;
    // A counter takes the place of the real task board, so the test sees how often Back asks for
    // it without any board window being opened.
    QHTaskWindows::setShowTaskBoard([&] { ++boardShown; });
    QHMainWindowFixture window;
    const QUuid a = window.writeNote(QStringLiteral("A.md"), QStringLiteral("# A\n"));
    const QUuid b = window.writeNote(QStringLiteral("B.md"), QStringLiteral("# B\n"));
    ASSERT_TRUE(window.open(a, true));
    // The board opened B, shown first without the focus: its visit is committed and marked.
    ASSERT_TRUE(window.open(b, false));
    window.root().noteOpenedFromBoardWindow(b);
    EXPECT_TRUE(window.enabled(QStringLiteral("navigateBack:")));
    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    EXPECT_EQ(boardShown, 1);
    // A lies behind B in the history, yet Back went to the board and left B in the editor.
    EXPECT_EQ(window.root().editorNoteID(), b);
    // The marker stays: Back goes to the board again.
    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    // The handler refers to a local variable of this test, so an empty one takes its place before
    // that variable goes.
    QHTaskWindows::setShowTaskBoard({});
    EXPECT_EQ(boardShown, 2);
}
