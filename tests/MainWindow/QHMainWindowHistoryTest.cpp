// The main window's history of shown notes over scripts of visits: pending and committed visits,
// the forward part cut by a new visit, notes removed from it, positions and digests of the entries
// left, and the return markers of notes opened from the task lists and the task board.

#include "Quillhive/MainWindow/QHMainWindowHistory.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using History = QHMainWindowHistory;

QUuid note(int number)
{
    return QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(number, 12, 10, QLatin1Char('0')));
}

// A visit: the note's number and whether it was opened to work in.
struct Visit {
    int number;
    bool focus;
};

void visit(History &history, const Visit &step)
{
    history.recordNavigation(note(step.number), QStringLiteral("/notes/%1.md").arg(step.number), false, step.focus);
}

QList<int> stackNumbers(const History &history)
{
    QList<int> numbers;
    for (const History::NavigationEntry &entry : history.navigationStack())
        numbers.append(entry.noteID.toString(QUuid::WithoutBraces).right(12).toInt());
    return numbers;
}

} // namespace

TEST(QHMainWindowHistory, VisitScriptsLeaveTheirEntries)
{
    struct Case {
        const char *name;
        QList<Visit> visits;
        QList<int> stack;
        qsizetype index;
        std::optional<int> pending;
        bool back;
        bool forward;
    };
    const QList<Case> cases {
        { "nothing shown", {}, {}, -1, std::nullopt, false, false },
        { "one focused visit", { { 1, true } }, { 1 }, 0, std::nullopt, false, false },
        { "browsing ten notes leaves one pending visit",
            { { 1, true }, { 2, false }, { 3, false }, { 4, false }, { 5, false }, { 6, false }, { 7, false },
                { 8, false }, { 9, false }, { 10, false }, { 11, false } },
            { 1 }, 0, 11, true, false },
        { "the current note again records nothing", { { 1, true }, { 2, true }, { 2, true }, { 2, false } },
            { 1, 2 }, 1, std::nullopt, true, false },
        { "a focused visit commits the pending one first", { { 1, true }, { 2, false }, { 3, true } }, { 1, 2, 3 },
            2, std::nullopt, true, false },
        { "the pending note opened with focus is committed once", { { 1, true }, { 2, false }, { 2, true } },
            { 1, 2 }, 1, std::nullopt, true, false },
        { "a pending visit alone cannot go back", { { 1, false } }, {}, -1, 1, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        History history;
        for (const Visit &step : c.visits)
            visit(history, step);
        EXPECT_EQ(stackNumbers(history), c.stack);
        EXPECT_EQ(history.navigationIndex(), c.index);
        EXPECT_EQ(history.pendingEntry().has_value(), c.pending.has_value());
        if (c.pending && history.pendingEntry()) {
            EXPECT_EQ(history.pendingEntry()->noteID, note(*c.pending));
        }
        EXPECT_EQ(history.canNavigateBack(false), c.back);
        EXPECT_EQ(history.canNavigateForward(false), c.forward);
    }
}

TEST(QHMainWindowHistory, BackDropsAPendingVisitAndAFocusedOpenCutsTheForwardPart)
{
    History history;
    for (int number : { 1, 2, 3 })
        visit(history, { number, true });
    visit(history, { 4, false });

    // Back with a pending visit shows the current entry again and leaves no trace of the visit.
    std::optional<History::NavigationEntry> shown = history.stepBack();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->noteID, note(3));
    EXPECT_FALSE(history.pendingEntry());
    EXPECT_FALSE(history.canNavigateForward(false));

    shown = history.stepBack();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->noteID, note(2));
    EXPECT_TRUE(history.canNavigateForward(false));
    // While Back shows the entry, nothing is recorded.
    history.setNavigating(true);
    visit(history, { 2, true });
    history.setNavigating(false);
    EXPECT_EQ(stackNumbers(history), (QList<int> { 1, 2, 3 }));

    visit(history, { 5, true });
    EXPECT_EQ(stackNumbers(history), (QList<int> { 1, 2, 5 }));
    EXPECT_EQ(history.navigationIndex(), 2);
    EXPECT_FALSE(history.canNavigateForward(false));
    EXPECT_FALSE(history.stepForward());
}

TEST(QHMainWindowHistory, RemovingANoteReanchorsTheIndexAndTheMarkers)
{
    struct Case {
        const char *name;
        QList<int> visits;
        int backSteps;
        int removed;
        QList<int> stack;
        qsizetype index;
    };
    const QList<Case> cases {
        { "the current note survives: its last entry", { 1, 2, 1, 3, 1, 2 }, 1, 2, { 1, 1, 3, 1 }, 3 },
        { "the current note found three times is removed: the last entry", { 1, 2, 1, 3, 1 }, 0, 1, { 2, 3 }, 1 },
        { "everything removed", { 4, 4 }, 0, 4, {}, -1 },
        { "a note not in the history changes nothing", { 1, 2 }, 1, 9, { 1, 2 }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        History history;
        for (int number : c.visits)
            visit(history, { number, true });
        for (int i = 0; i < c.backSteps; ++i)
            history.stepBack();
        history.removeNavigationEntries(note(c.removed));
        EXPECT_EQ(stackNumbers(history), c.stack);
        EXPECT_EQ(history.navigationIndex(), c.index);
    }

    // A marker moves with its note's last entry and goes with it.
    History history;
    for (int number : { 1, 2, 3 })
        visit(history, { number, true });
    history.noteOpenedFromTasks(note(3));
    ASSERT_EQ(history.openedFromTasks(), (History::ReturnMarker { 2, note(3) }));
    history.removeNavigationEntries(note(1));
    EXPECT_EQ(history.openedFromTasks(), (History::ReturnMarker { 1, note(3) }));
    EXPECT_TRUE(history.canNavigateBack(false));
    history.removeNavigationEntries(note(3));
    EXPECT_FALSE(history.openedFromTasks());
}

TEST(QHMainWindowHistory, TheEntryLeftKeepsThePositionAndAnOutsideFileItsDigest)
{
    QTemporaryDir folder;
    const QString outside = folder.filePath(QStringLiteral("Outside.md"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("outside text\n");
    file.close();

    QHEditorPosition position { 12, 3, 0, 240, true };
    History history([&] { return std::optional(position); });
    history.recordNavigation(note(1), outside, true, true);
    visit(history, { 2, false });
    // Nothing is written onto the committed entry while a visit is pending.
    history.captureOutgoingPosition();
    EXPECT_FALSE(history.navigationStack().at(0).snapshot);

    history.commitPendingNavigation();
    history.stepBack();
    // The note left keeps its position but has no digest.
    ASSERT_TRUE(history.navigationStack().at(1).snapshot);
    EXPECT_FALSE(history.navigationStack().at(1).contentDigest);

    position = { 40, 0, 0, 90, false };
    history.stepForward();
    const History::NavigationEntry file0 = history.navigationStack().at(0);
    ASSERT_TRUE(file0.snapshot);
    EXPECT_EQ(file0.snapshot->cursorLocation, 40);
    EXPECT_EQ(file0.snapshot->scrollY, 90);
    EXPECT_FALSE(file0.snapshot->isEditMode);
    ASSERT_TRUE(file0.contentDigest);

    // The old position is used again only while the file is unchanged.
    const std::optional<NotePresentation> unchanged = History::presentation(file0);
    ASSERT_TRUE(unchanged);
    const auto *restore = std::get_if<NotePresentation::RestoreLastPosition>(&unchanged->value());
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->position, file0.snapshot);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("edited elsewhere\n");
    file.close();
    EXPECT_FALSE(History::presentation(file0));
}

TEST(QHMainWindowHistory, ReturnMarkersWaitForTheirNotesEntry)
{
    History history;
    visit(history, { 1, true });
    // Opened from the task lists before its entry exists: the marker waits for it.
    history.noteOpenedFromTasks(note(2));
    EXPECT_EQ(history.awaitingVisitFromTasks(), note(2));
    EXPECT_FALSE(history.openedFromTasks());
    visit(history, { 2, true });
    EXPECT_EQ(history.openedFromTasks(), (History::ReturnMarker { 1, note(2) }));
    EXPECT_FALSE(history.awaitingVisitFromTasks());
    // In the task lists, Forward goes back to that note.
    EXPECT_TRUE(history.canNavigateForward(true));
    EXPECT_TRUE(history.canNavigateBack(true));

    // A pending visit of the note opened from the board is committed and marked at once; the
    // task lists' marker at the same place goes.
    History board;
    visit(board, { 1, true });
    board.noteOpenedFromTasks(note(1));
    visit(board, { 3, false });
    board.noteOpenedFromBoardWindow(note(3));
    EXPECT_EQ(board.openedFromBoardWindow(), (History::ReturnMarker { 1, note(3) }));
    EXPECT_TRUE(board.returnMarkerIsCurrent(board.openedFromBoardWindow()));
    EXPECT_EQ(board.openedFromTasks(), (History::ReturnMarker { 0, note(1) }));
    EXPECT_FALSE(board.returnMarkerIsCurrent(board.openedFromTasks()));
    // A push at or before a marker's place clears it.
    board.stepBack();
    visit(board, { 4, true });
    EXPECT_FALSE(board.openedFromBoardWindow());
}
