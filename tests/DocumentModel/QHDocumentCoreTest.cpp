// The document core as a whole: its one edit primitive with undo, the single entry through which
// edits of the storage reach the cache, and the small values it hands out.

#include "QHDocumentModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// A range that is empty, or that runs past the end as 4 + 5 does in six characters, gives an empty
// text instead of a clipped one. The selection is recorded all the same.
TEST(DocumentCore, UndoSnapshotsOfEmptyAndOutlyingRanges)
{
    Editor editor(QStringLiteral("abcdef"));
    editor.mutator.setSelectedRange({ 2, 1 });
    for (const QHRange range : { QHRange { 1, 0 }, QHRange { 4, 5 } }) {
        const QHDocumentCore::UndoSnapshot snapshot = editor.core().undoSnapshot(range);
        EXPECT_EQ(snapshot.text.length(), 0);
        EXPECT_EQ(snapshot.selection, (QHRange { 2, 1 }));
    }
    EXPECT_EQ(editor.core().undoSnapshot({ 1, 3 }).text.string(), QStringLiteral("bcd"));
}

// Three characters become four, so undo has to take out the range of the new text: removing just
// three would leave the Z behind. The caret differs before and after the edit, 13 and 14, to show
// that undo and redo each bring back their own.
TEST(DocumentCore, AReplacementIsUndoneOverTheNewTextAndRedone)
{
    Editor editor(QStringLiteral("0123456789abc and more"));
    editor.mutator.setSelectedRange({ 13, 0 });
    editor.core().replaceTextRegisteringUndo({ 10, 3 }, QStringLiteral("WXYZ"));
    editor.mutator.setSelectedRange({ 14, 0 });
    EXPECT_EQ(editor.text(), QStringLiteral("0123456789WXYZ and more"));
    EXPECT_EQ(editor.difference(), QString());
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("0123456789abc and more"));
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 13, 0 }));
    editor.redo();
    EXPECT_EQ(editor.text(), QStringLiteral("0123456789WXYZ and more"));
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 14, 0 }));
    EXPECT_EQ(editor.difference(), QString());
}

TEST(DocumentCore, SuppressedReplacementsRegisterNoUndo)
{
    Editor editor(QStringLiteral("text"));
    editor.core().setSuppressUndoRegistration(true);
    editor.core().replaceTextRegisteringUndo({ 0, 4 }, QStringLiteral("other"));
    EXPECT_EQ(editor.text(), QStringLiteral("other"));
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());

    // A replacement made by a step that is being undone is not registered a second time.
    editor.core().setSuppressUndoRegistration(false);
    // The action is run by the undo below, so its replacement happens while the undo manager is
    // undoing. The text does change, but the undo stack stays empty afterwards.
    editor.mutator.registerUndoAction([&] { editor.core().replaceTextRegisteringUndo({ 0, 0 }, QStringLiteral(">")); });
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral(">other"));
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(DocumentCore, AttributeChangesLeaveTheCacheAlone)
{
    Editor editor(QStringLiteral("# a\nb\n"));
    const QUuid first = editor.rows().at(0).id;
    editor.mutator.addAttributes({ { QStringLiteral("bold"), true } }, { 0, 3 });
    EXPECT_EQ(editor.rows().at(0).id, first);
    // The first argument says whether characters changed; with false the core returns before
    // touching any row.
    EXPECT_EQ(editor.core().processEditing(false, { 0, 3 }, 0), QHDocumentCore::EditHandling::ignored);
}

TEST(DocumentCore, EditsReachTheCacheTheWayTheirShapeAsks)
{
    Editor editor(QStringLiteral("one\ntwo\n"));
    // Recorded through a core that reports how it handled each edit.
    struct Recorder : OpenCore {
        QList<EditHandling> handled;
        // Hands the edit on unchanged and notes the result, so the core behaves as it would
        // without the recorder.
        EditHandling processEditing(bool characters, QHRange range, qsizetype change, bool keep) override
        {
            handled.append(OpenCore::processEditing(characters, range, change, keep));
            return handled.last();
        }
    };
    auto recorder = std::make_unique<Recorder>();
    // The plain pointer is taken before ownership moves to the mutator, which keeps the core alive
    // for the rest of the test.
    Recorder *core = recorder.get();
    editor.mutator.setCore(std::move(recorder));
    // Order matters, since each edit works on the text the last one left: a change inside a line,
    // all text swapped for other text, all text removed, then text put into an empty note.
    editor.mutator.edit({ 3, 0 }, QStringLiteral("!"));
    editor.mutator.edit({ 0, editor.text().size() }, QStringLiteral("a\nb\nc"), QStringLiteral("Paste"));
    editor.mutator.edit({ 0, editor.text().size() }, QString(), QStringLiteral("Delete"));
    editor.mutator.edit({ 0, 0 }, QStringLiteral("x"));
    using H = QHDocumentCore::EditHandling;
    EXPECT_EQ(core->handled, (QList<H> { H::reconciled, H::wholeTextReplaced, H::emptied, H::filled }));
    EXPECT_EQ(editor.lines(), QStringList { "x" });
}

TEST(DocumentCore, AWholeReplacementKeepsIdentitiesOnlyWhenAsked)
{
    for (const bool keep : { false, true }) {
        Editor editor(QStringLiteral("first\nsecond\n"));
        const QUuid second = editor.idOf(QStringLiteral("second"));
        // Without its delegate the storage does not report the replacement, so the core hears of
        // it once, through the direct call below with the flag under test.
        editor.mutator.storage().setDelegate(nullptr);
        editor.mutator.storage().replaceCharacters({ 0, 13 }, QStringLiteral("changed\nsecond\n"));
        // The range is that of the new text, 15 long, and the change is 15 - 13 = 2.
        editor.core().handleStorageEdit(true, { 0, 15 }, 2, keep);
        EXPECT_EQ(editor.rows().at(1).id == second, keep);
    }
}

TEST(DocumentCore, ACacheNeverBuiltIsBuiltOnTheFirstEdit)
{
    QHHeadlessTextMutator mutator(QStringLiteral("# a\nb"));
    auto fresh = std::make_unique<OpenCore>();
    OpenCore *core = fresh.get();
    mutator.setCore(std::move(fresh));
    // Puts the cache back to its unbuilt state, whatever setCore did, so the insertion has no rows
    // to reconcile with and must lead to a full build.
    core->clearCaches(true);
    EXPECT_FALSE(core->cacheValid());
    mutator.edit({ 5, 0 }, QStringLiteral("c"));
    EXPECT_TRUE(core->cacheValid());
    EXPECT_EQ(QHEditScript::differenceFromFreshBuild(*core), QString());
}

TEST(DocumentCore, ValuesHandedOut)
{
    // Five done out of a total of three cannot be, so the total is raised to 5 and nothing is left
    // as not started.
    const TaskSummary raised = TaskSummary::fromTotal(3, 5, 0);
    EXPECT_EQ(raised.total, 5);
    EXPECT_EQ(raised.notStarted, 0);
    EXPECT_EQ(raised.done, 5);
    // One task of each status: two of the four count as complete. The bike style leaves one of
    // those two out of both numbers, giving 1 of 3.
    const TaskSummary each = TaskSummary::byStatus(1, 1, 1, 1, 0);
    EXPECT_EQ(each.total, 4);
    EXPECT_EQ(each.complete, 2);
    EXPECT_EQ(each.bikeStyle().total, 3);
    EXPECT_EQ(each.bikeStyle().complete, 1);

    // Raw values end at 3, so 4 has no status and gives nullopt instead of a cast to an unnamed
    // value.
    EXPECT_EQ(QHTaskStatus::fromRawValue(4), std::nullopt);
    EXPECT_EQ(QHTaskStatus::fromRawValue(1), TaskStatus::inProgress);
    EXPECT_EQ(QHTaskStatus::allCases(),
        (QList<TaskStatus> {
            TaskStatus::notStarted, TaskStatus::inProgress, TaskStatus::done, TaskStatus::cancelled }));
    EXPECT_LT(TaskStatus::notStarted, TaskStatus::cancelled);
    QStringList labels;
    for (TaskStatus status : QHTaskStatus::allCases())
        labels.append(QHTaskStatus::label(status));
    EXPECT_EQ(labels, QStringList({ "Not Started", "In Progress", "Done", "Cancelled" }));

    QHDocumentCore core;
    EXPECT_EQ(core.capabilities(), QHEditorCapabilities::all());
    EXPECT_FALSE(core.isHoisted());
    EXPECT_EQ(core.hoistedRootID(), std::nullopt);
    const QUuid root = QUuid::createUuid();
    // The last entry of the stack is the innermost hoist, and its root is the one reported.
    core.setHoistStack({ HoistState(QUuid::createUuid()), HoistState(root) });
    EXPECT_EQ(core.hoistedRootID(), root);
    EXPECT_TRUE(core.loadOutline().isEmpty());
}

} // namespace
