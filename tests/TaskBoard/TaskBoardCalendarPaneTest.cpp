// The calendar pane beside the board, offscreen: the calendar button opens it at the remembered
// width within its limits and closes it keeping a width worth keeping, and the calendar offers a
// drop only for the board's open cards.

#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/TaskBoard/QHTaskBoardViewController.h"
#include "Quillhive/TaskViews/QHTaskCalendarView.h"
#include "tests/TaskViews/QHIndexedNote.h"

#include <QMimeData>
#include <QSplitter>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Shows a task board on an indexed note with one open and one done task, then opens and closes its
// calendar pane and reads back the splitter sizes and the stored defaults. The pane's width and
// open state live in the standard user defaults, which outlast a board, so tests set them before
// opening the pane and TearDown removes them. Each test starts with show, which returns only when
// the cards are built; steps made with the button then need slid before the final width can be
// read.
class TaskBoardCalendarPane : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The board goes first, then pending writes and pool threads finish, and the keys are
        // removed last, so a value stored while the board closes does not reach the next test.
        board.reset();
        QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
        QThreadPool::globalInstance()->waitForDone();
        defaults().removeObject(QHTaskBoardViewController::calendarWidthKey);
        defaults().removeObject(QHTaskBoardViewController::calendarOpenKey);
    }
    static QHUserDefaults &defaults() { return QHUserDefaults::standard(); }
    QHTaskBoardViewController &show(int width)
    {
        board = std::make_unique<QHTaskBoardViewController>();
        // Connected before the board is shown, so its first refresh is counted.
        QObject::connect(board.get(), &QHTaskBoardViewController::refreshApplied, [this] { ++applied; });
        board->resize(width, 700);
        board->show();
        // Cards are built in chunks, so an applied refresh alone does not mean that all of them
        // are there.
        EXPECT_TRUE(QHEventWait::until([&] { return applied > 0 && !board->isChunkedBuildInProgress(); }, 10000));
        return *board;
    }
    // Index 0 is the board and 1 the pane; value gives 0 when there is no second size.
    int paneWidth() const { return board->splitView()->sizes().value(1); }
    bool slid() const
    {
        // Waits for the length of the slide plus a margin of 150 ms. It checks nothing itself; the
        // lines after each call do.
        QHEventWait::wait(QHTaskBoardViewController::calendarSlideMilliseconds + 150);
        return true;
    }

    QHIndexedNote note { QStringLiteral("Chores"),
        QStringLiteral("# Chores\n- [ ] Sweep the yard\n- [x] Wash the car\n") };
    std::unique_ptr<QHTaskBoardViewController> board;
    int applied = 0;
};

} // namespace

TEST_F(TaskBoardCalendarPane, ItOpensAtTheRememberedWidthWithinItsLimits)
{
    struct Case {
        const char *name;
        std::optional<double> stored;
        int window;
        int pane;
    };
    // A stored 150 is raised to the least width, 520 is used as it is, and no stored value gives
    // the default.
    const Case cases[] = {
        { "nothing stored", std::nullopt, 1400, QHTaskBoardViewController::defaultCalendarWidth },
        { "too narrow to keep", 150, 1400, QHTaskBoardViewController::minCalendarWidth },
        { "a width of its own", 520, 1400, 520 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            defaults().setDouble(QHTaskBoardViewController::calendarWidthKey, *c.stored);
        else
            defaults().removeObject(QHTaskBoardViewController::calendarWidthKey);
        QHTaskBoardViewController &shown = show(c.window);
        shown.openCalendarPane(false);
        ASSERT_TRUE(shown.calendarOverlay());
        EXPECT_EQ(paneWidth(), c.pane);
        EXPECT_TRUE(defaults().boolForKey(QHTaskBoardViewController::calendarOpenKey));
        // Destroyed here so that the next case starts with a new board and its own stored width.
        board.reset();
    }
    // A window too narrow for the pane's width: the board keeps its least width, the pane the rest.
    defaults().setDouble(QHTaskBoardViewController::calendarWidthKey, 2000);
    QHTaskBoardViewController &narrow = show(1400);
    narrow.openCalendarPane(false);
    EXPECT_EQ(narrow.splitView()->sizes().value(0), QHTaskBoardViewController::minBoardWidth);
    EXPECT_EQ(paneWidth(),
        narrow.splitView()->width() - QHTaskBoardViewController::minBoardWidth - narrow.splitView()->handleWidth());
}

TEST_F(TaskBoardCalendarPane, TheButtonOpensAndClosesItKeepingOnlyAWidthWorthKeeping)
{
    QHTaskBoardViewController &shown = show(1400);
    QToolButton *button = shown.calendarButton();
    ASSERT_TRUE(button->isEnabled());
    button->click();
    ASSERT_TRUE(slid());
    ASSERT_TRUE(shown.calendarOverlay());
    EXPECT_EQ(paneWidth(), QHTaskBoardViewController::defaultCalendarWidth) << "slid to its width";
    EXPECT_EQ(button->toolTip(), QStringLiteral("Hide task calendar"));
    EXPECT_EQ(shown.calendarOverlay()->tasks().size(), 2) << "the board's shown cards";
    const QHTaskCalendarView *calendar = shown.calendarOverlay();
    const std::optional<QDate> top = calendar->visibleWeekStart();
    // The two checks below together mean that today lies in the top week: a week starting on the
    // 10th passes from the 10th to the 16th and fails on the 17th.
    ASSERT_TRUE(top);
    EXPECT_LE(*top, calendar->today()) << "it opens on this week";
    EXPECT_GT(top->addDays(7), calendar->today()) << "it opens on this week";
    EXPECT_FALSE(shown.splitView()->isAncestorOf(button)) << "the strip spans the window above the pane";

    // Dragged wider by hand, then closed: the width is kept, the open state at once.
    const int total = shown.splitView()->width() - shown.splitView()->handleWidth();
    shown.splitView()->setSizes({ total - 450, 450 });
    button->click();
    // Read before the slide ends: the closed state and the width of 450 are stored on the click,
    // while the calendar itself is still there.
    EXPECT_FALSE(defaults().boolForKey(QHTaskBoardViewController::calendarOpenKey));
    EXPECT_EQ(defaults().doubleForKey(QHTaskBoardViewController::calendarWidthKey), 450);
    EXPECT_TRUE(shown.calendarOverlay()) << "until the pane has slid out";
    ASSERT_TRUE(slid());
    EXPECT_FALSE(shown.calendarOverlay());
    EXPECT_EQ(paneWidth(), 0);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Show task calendar"));

    // A pane closed at 250 points leaves the kept width alone.
    button->click();
    ASSERT_TRUE(slid());
    EXPECT_EQ(paneWidth(), 450);
    // Narrower than what is worth keeping, so closing must leave the stored 450 in place.
    shown.splitView()->setSizes({ total - 250, 250 });
    button->click();
    ASSERT_TRUE(slid());
    EXPECT_EQ(defaults().doubleForKey(QHTaskBoardViewController::calendarWidthKey), 450);
}

TEST_F(TaskBoardCalendarPane, OnlyTheBoardsOpenCardsMayBeDroppedOnTheCalendar)
{
    QHTaskBoardViewController &shown = show(1400);
    shown.openCalendarPane(false);
    QHTaskCalendarView *calendar = shown.calendarOverlay();
    ASSERT_TRUE(calendar);
    // Builds drag data with a single card id, so the calendar must find out from the id whether
    // the card is open. The returned pointer lives to the end of the full expression, long enough
    // for the call it is passed to.
    auto dragOf = [](const QUuid &id) {
        auto *data = new QMimeData;
        data->setData(TaskCardDrag::mimeType, TaskCardDrag::encode({ id }));
        return std::unique_ptr<QMimeData>(data);
    };
    EXPECT_TRUE(calendar->canAcceptDrop(dragOf(note.item(QStringLiteral("Sweep the yard")).id).get()));
    EXPECT_FALSE(calendar->canAcceptDrop(dragOf(note.item(QStringLiteral("Wash the car")).id).get()));
    EXPECT_FALSE(calendar->canAcceptDrop(dragOf(QUuid::createUuid()).get())) << "not on the board";
}
