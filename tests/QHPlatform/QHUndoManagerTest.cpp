#include "QHPlatform/QHUndoManager.h"

#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// A value whose every change registers the change back, as a model's setter does: undoing one
// change therefore registers the redo, and redoing it the next undo.
struct Value {
    explicit Value(QHUndoManager &undo)
        : undo(undo)
    {
    }
    void set(int newValue)
    {
        const int old = value;
        value = newValue;
        undo.registerUndo(this, [this, old] { set(old); });
    }
    QHUndoManager &undo;
    int value = 0;
};

// Ends the current event-loop turn as far as the undo manager is concerned.
void endTurn()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace

TEST(QHUndoManager, OnlyTheOutermostGroupNamesTheAction)
{
    QHUndoManager undo;
    Value value(undo);
    undo.beginUndoGrouping("Fold");
    undo.beginUndoGrouping("Unfold");
    value.set(1);
    undo.endUndoGrouping();
    value.set(2);
    undo.endUndoGrouping();
    endTurn();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoActionName(), "Fold");
    undo.undo();
    EXPECT_EQ(value.value, 0) << "nested groups are one entry";
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoActionName(), "Fold") << "the redo keeps the name";

    // Two groups one after the other in one turn: both are outermost, the later name stands.
    undo.beginUndoGrouping("Fold");
    value.set(3);
    undo.endUndoGrouping();
    undo.beginUndoGrouping("Hoist");
    value.set(4);
    undo.endUndoGrouping();
    endTurn();
    EXPECT_EQ(undo.undoActionName(), "Hoist");
    undo.setActionName("Show Row");
    EXPECT_EQ(undo.undoActionName(), "Show Row") << "setActionName renames the last entry";
    undo.undo();
    EXPECT_EQ(value.value, 0) << "both groups were one entry";
}

TEST(QHUndoManager, AStepRegisteredWhileUndoingIsTheRedo)
{
    QHUndoManager undo;
    undo.setGroupsByEvent(false);
    Value value(undo);
    bool sawUndoing = false;
    value.set(1);
    value.set(2);
    undo.registerUndo(&value, [&] { sawUndoing = undo.isUndoing() && !undo.isRedoing(); });
    undo.undo();
    EXPECT_TRUE(sawUndoing);
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.canRedo()) << "a step that registers nothing leaves no redo";
    undo.undo();
    EXPECT_EQ(value.value, 1);
    ASSERT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(value.value, 2);
    undo.undo();
    undo.undo();
    EXPECT_EQ(value.value, 0);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    undo.redo();
    EXPECT_EQ(value.value, 2);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

TEST(QHUndoManager, ANewStepClearsRedo)
{
    QHUndoManager undo;
    undo.setGroupsByEvent(false);
    Value value(undo);
    value.set(1);
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    undo.disableUndoRegistration();
    value.set(7);
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.canRedo()) << "a change left unregistered clears nothing";
    value.set(5);
    EXPECT_FALSE(undo.canRedo());
}

TEST(QHUndoManager, StepsOfOneEventLoopTurnAreOneEntry)
{
    QHUndoManager undo;
    Value value(undo);
    value.set(1);
    value.set(2);
    EXPECT_EQ(undo.groupingLevel(), 1);
    EXPECT_TRUE(undo.canUndo()) << "the open group counts";
    endTurn();
    EXPECT_EQ(undo.groupingLevel(), 0);
    value.set(3);
    undo.undo(); // closes the turn's group first
    EXPECT_EQ(value.value, 2);
    undo.undo();
    EXPECT_EQ(value.value, 0);

    // A caller's group still open at the end of the turn keeps the turn's group open.
    undo.beginUndoGrouping();
    value.set(4);
    endTurn();
    EXPECT_EQ(undo.groupingLevel(), 2);
    undo.undo();
    EXPECT_EQ(value.value, 4) << "no undo with nested groups open";
    undo.endUndoGrouping();
    endTurn();
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST(QHUndoManager, RemovingActionsOfOneTarget)
{
    QHUndoManager undo;
    undo.setGroupsByEvent(false);
    Value first(undo);
    Value second(undo);
    first.set(1);
    undo.beginUndoGrouping();
    first.set(2);
    second.set(2);
    undo.endUndoGrouping();
    second.set(3);
    undo.removeAllActions(&second);
    undo.undo();
    EXPECT_EQ(first.value, 1) << "the shared entry lost the other target's step";
    EXPECT_EQ(second.value, 3);
    undo.undo();
    EXPECT_EQ(first.value, 0);
    EXPECT_FALSE(undo.canUndo()) << "entries left empty are gone";
    undo.removeAllActions();
    EXPECT_FALSE(undo.canRedo());
}

TEST(QHUndoManager, LevelsKeepTheNewestEntries)
{
    QHUndoManager undo;
    undo.setGroupsByEvent(false);
    undo.setLevelsOfUndo(2);
    Value value(undo);
    for (int i = 1; i <= 5; ++i)
        value.set(i);
    undo.undo();
    undo.undo();
    EXPECT_EQ(value.value, 3);
    EXPECT_FALSE(undo.canUndo());
}

TEST(QHUndoManager, TellsWhenWhatTheCommandsShowMayHaveChanged)
{
    QHUndoManager undo;
    undo.setGroupsByEvent(false);
    Value value(undo);
    int changes = 0;
    QObject::connect(&undo, &QHUndoManager::changed, [&] { ++changes; });
    value.set(1);
    EXPECT_GT(changes, 0);
    for (const auto &command : { std::function<void()>([&] { undo.undo(); }),
             std::function<void()>([&] { undo.redo(); }), std::function<void()>([&] { undo.removeAllActions(); }) }) {
        changes = 0;
        command();
        EXPECT_GT(changes, 0);
    }
}

// What a document counts its changes by: one "closed" per entry made (nested groups and the
// turn's group are one), one "undone" or "redone" per entry replayed, nothing for a group left
// empty or an undo with nothing to undo.
TEST(QHUndoManager, TellsWhenAnEntryIsMadeUndoneOrRedone)
{
    QHUndoManager undo;
    Value value(undo);
    QStringList seen;
    QObject::connect(&undo, &QHUndoManager::didCloseUndoGroup, [&] { seen.append("closed"); });
    QObject::connect(&undo, &QHUndoManager::didUndoChange, [&] { seen.append("undone"); });
    QObject::connect(&undo, &QHUndoManager::didRedoChange, [&] { seen.append("redone"); });

    undo.beginUndoGrouping("Fold");
    undo.beginUndoGrouping();
    value.set(1);
    undo.endUndoGrouping();
    value.set(2);
    undo.endUndoGrouping();
    EXPECT_TRUE(seen.isEmpty()) << "the turn's group is still open";
    endTurn();
    EXPECT_EQ(seen, QStringList { "closed" });

    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    endTurn();
    undo.undo();
    undo.redo();
    undo.undo();
    undo.undo();
    EXPECT_EQ(seen, (QStringList { "closed", "undone", "redone", "undone" }));
}
