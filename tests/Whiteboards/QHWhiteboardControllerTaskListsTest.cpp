// The controller's side of task-list cards: what a click on a row's circle, words and menu
// button, and on a card's foot, asks for; the hold counting down on its timer; the cards
// announced to the source; and "Add Task List" and "Change Task List" as steps.

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Whiteboards/QHWhiteboardTaskLists.h"
#include "QHPlatform/QHUndoManager.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHFakeTaskClock.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

namespace {

// Puts one task-list card on a board, feeds it three tasks and checks which requests reach the
// delegate when its parts are clicked. The fixture plays both the task source and the board view:
// deliver() builds the card's content from the tasks and lays it out, and the layout's targets
// then give the points to click. Time comes from a fake clock shared by the content and the hold,
// so a hold can be stopped halfway. After a change to the tasks or the list's settings, deliver()
// must run again before new rows can be clicked.
QUuid idOf(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Writes the different requests into one list, so a test checks their order as well as their
// content. The anchor is the rectangle of the last request that carried one; opening a task or the
// tasks view leaves it alone.
struct Requests : QHWhiteboardControllerDelegate {
    QStringList calls;
    std::optional<QRectF> anchor;
    void whiteboardDocumentDidChange(QHWhiteboardController &) override { calls.append(QStringLiteral("save")); }
    void whiteboardShowTaskMenu(QHWhiteboardController &, const QHTaskListItem &task, const QRectF &from) override
    {
        calls.append(QStringLiteral("menu ") + task.text);
        anchor = from;
    }
    void whiteboardOpenTask(QHWhiteboardController &, const QHTaskListItem &task) override
    {
        calls.append(QStringLiteral("open ") + task.text);
    }
    void whiteboardEditTask(QHWhiteboardController &, const QHTaskListItem &task, const QRectF &from) override
    {
        calls.append(QStringLiteral("edit ") + task.text);
        anchor = from;
    }
    void whiteboardShowOutline(QHWhiteboardController &, const QString &node, const QRectF &from) override
    {
        calls.append(QStringLiteral("card menu ") + node);
        anchor = from;
    }
    void whiteboardShowTasksView(
        QHWhiteboardController &, QHTaskLists::Tab tab, const std::optional<QString> &project) override
    {
        // A missing project is written as "-", so it cannot be mistaken for an empty name.
        calls.append(
            QStringLiteral("tasks ") + QHTaskLists::rawValue(tab) + u' ' + project.value_or(QStringLiteral("-")));
    }
};

class QHWhiteboardControllerTaskListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The time is set before deliver() runs, because the sections and the content are both
        // worked out from it.
        clock.now = *calendar.moment(QDate(2025, 3, 15), QTime(10, 0));
        controller.delegate = &requests;
        controller.setViewSize(QSizeF(1000, 800));
        controller.setView(1, QPointF(0, 0), true);
        QHCanvasTaskList list;
        list.tab = QStringLiteral("today");
        list.project = QStringLiteral("Garden");
        // One less than the number of tasks made below, so the card lays out two rows and "Task 3"
        // has none.
        list.limit = 2;
        QHCanvasDocument document;
        card = document.addTaskList(list, QPointF(400, 300));
        controller.replaceDocument(document, false);

        const QDateTime today = calendar.startOfDay(QDate(2025, 3, 15));
        for (int n = 1; n <= 3; ++n) {
            QHTaskListItem item;
            item.id = idOf(n);
            item.noteID = idOf(100);
            item.noteTitle = QStringLiteral("Garden");
            item.text = QStringLiteral("Task %1").arg(n);
            item.project = QStringLiteral("Garden");
            item.due = today;
            item.paragraphIndex = n;
            items.append(item);
        }
        deliver();
    }
    void deliver()
    {
        // The settings are read back from the controller, so the document must already be in
        // place.
        const QHCanvasTaskList list = controller.taskLists().value(card);
        const QList<QHTaskLists::Section> sections
            = QHTaskLists::sections(QHTaskLists::Tab::today, items, clock.now, calendar);
        controller.setTaskListContent(
            { { card, QHWhiteboardTaskListContent::make(list, sections, {}, clock.now, calendar) } });
        layOut();
    }
    // The board view's pass, in place.
    void layOut()
    {
        QHash<QString, QHCanvasCardLayout> layouts;
        for (const QHCanvasNode &node : controller.document().nodes) {
            QHCanvasCardInputs inputs;
            // Takes the list as the controller shows it, with a held status worked in, and not the
            // content as it was delivered.
            inputs.taskList = controller.shownTaskList(node.id);
            layouts.insert(node.id, QHCanvasCardRenderer::layout(node, inputs));
        }
        controller.setLayouts(layouts);
    }
    QPointF viewPoint(const QRectF &cardRect) const
    {
        const QHCanvasNode *node = controller.document().node(card);
        const QHCanvasCardLayout &layout = controller.layouts()[card];
        // Row and foot rectangles are in card coordinates. The scroll offset is taken off only if
        // the layout has a body frame; otherwise nothing is scrolled and the shift is 0.
        const double scroll = layout.bodyFrame ? -layout.scrollOffset : 0;
        return controller.toView(cardRect.center() + QPointF(node->x, node->y + scroll));
    }
    const QHCanvasCardLayout::TaskRowTarget &row(int index) const
    {
        return controller.layouts()[card].taskRows.at(index);
    }
    // Press and release at the same point with no move between them, which is what separates a
    // click from the drag tested further down.
    void click(const QPointF &point)
    {
        controller.pointerDown(point, {}, 1);
        controller.pointerUp(point);
    }

    // Members are built in the order they are declared, so the time zone is in force before
    // QHCalendar::current() runs on the next line.
    QHScopedTimeZone zone { "Europe/Berlin" };
    QHCalendar calendar = QHCalendar::current();
    QHTest::FakeTaskClock clock;
    Requests requests;
    // The hold asks for the time at the moment it needs it, so moving the clock on changes the
    // progress of a hold that is already running. The clock and the delegate are declared earlier
    // and therefore outlive the controller.
    QHWhiteboardController controller { QHTaskStatusHold::Services {
        [this] { return clock.now; }, [this] { return clock.make(); } } };
    QString card;
    QList<QHTaskListItem> items;
};

} // namespace

TEST_F(QHWhiteboardControllerTaskListsTest, ClicksOnARowAndTheCardsFootAskForWhatTheyShow)
{
    // The row lookups below index into this list, so a wrong count has to stop the test here.
    ASSERT_EQ(controller.layouts()[card].taskRows.size(), 2);
    click(viewPoint(row(1).menu));
    // The click lands in the middle of the row, on its words, clear of the circle and the menu
    // button.
    click(viewPoint(row(0).row.adjusted(60, 0, -60, 0)));
    ASSERT_TRUE(controller.layouts()[card].showAllTarget);
    click(viewPoint(*controller.layouts()[card].showAllTarget));
    EXPECT_EQ(requests.calls, QStringList({ "menu Task 2", "edit Task 1", "tasks today Garden" }));
    // The editor is anchored at the row as the view shows it.
    EXPECT_EQ(requests.anchor, controller.taskRowRect(idOf(1), card));

    // On a read-only board every part of a row opens the task.
    requests.calls.clear();
    controller.isReadOnly = true;
    click(viewPoint(row(0).circle));
    click(viewPoint(row(1).menu));
    EXPECT_EQ(requests.calls, QStringList({ "open Task 1", "open Task 2" }));
    // The circle was clicked too, but on a read-only board that must not start a status change.
    EXPECT_TRUE(controller.taskActions().hold().isEmpty());
}

TEST_F(QHWhiteboardControllerTaskListsTest, ACircleClickHoldsTheNextStatusWhileTheRingCountsDown)
{
    click(viewPoint(row(0).circle));
    EXPECT_EQ(controller.taskActions().hold().status(idOf(1)), 1);
    EXPECT_TRUE(controller.isHoldTimerRunning());
    clock.advance(1500);
    // Nothing has been delivered since the click: the controller itself lays the held status and
    // its progress over the content it has.
    const std::optional<QHWhiteboardTaskListContent> shown = controller.shownTaskList(card);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->rows().at(0).statusRaw, 1);
    // Progress of 0.5 at 1500 means that a full hold takes 3000.
    EXPECT_NEAR(*shown->rows().at(0).holdProgress, 0.5, 0.01);
    EXPECT_EQ(shown->rows().at(1).holdProgress, std::nullopt);
    // The timer redraws the board while the hold runs.
    int redraws = 0;
    struct Counting : Requests {
        int *count = nullptr;
        void whiteboardStateDidChange(QHWhiteboardController &) override { ++*count; }
    } counting;
    counting.count = &redraws;
    controller.delegate = &counting;
    // This wait runs on real time while the fake clock stands still. Two redraws show that the
    // timer repeats and does not fire just once.
    EXPECT_TRUE(QHEventWait::until([&] { return redraws >= 2; }, 2000));

    // A drag that starts on the circle moves the card instead.
    const QPointF start = viewPoint(row(1).circle);
    controller.pointerDown(start, {}, 1);
    controller.pointerMoved(start + QPointF(20, 0));
    controller.pointerUp(start + QPointF(20, 0));
    EXPECT_EQ(controller.taskActions().hold().status(idOf(2)), std::nullopt);

    // Once the write has begun nothing counts down: the timer stops.
    controller.taskActions().finishAll();
    EXPECT_FALSE(controller.isHoldTimerRunning());
    // The counting delegate is local to this test and is destroyed before the fixture's
    // controller, so the pointer must go back to the longer-lived one.
    controller.delegate = &requests;
}

TEST_F(QHWhiteboardControllerTaskListsTest, CardsAreAnnouncedWhenTheyOrTheirSettingsChange)
{
    QHUndoManager undo;
    undo.setGroupsByEvent(false);
    controller.undoManager = &undo;
    int announced = 0;
    // Set after SetUp(), so the card's first appearance is not counted.
    controller.onTaskListsChanged = [&] { ++announced; };

    // A move leaves the cards as they were.
    QHCanvasDocument moved = controller.document();
    moved.nodes.first().x += 50;
    controller.replaceDocument(moved, false);
    EXPECT_EQ(announced, 0);

    // The limit is 2 already. A change that leaves the settings equal must neither announce the
    // cards nor leave a step.
    controller.changeTaskList(card, [](QHCanvasTaskList &list) { list.limit = 2; });
    EXPECT_EQ(announced, 0);
    EXPECT_FALSE(undo.canUndo());
    controller.changeTaskList(card, [](QHCanvasTaskList &list) { list.limit = 0; });
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Change Task List"));
    EXPECT_EQ(controller.taskLists().value(card).limit, 0);

    const std::optional<QString> added = controller.addTaskList(QHTaskLists::Tab::inbox, std::nullopt, QPointF(0, 0));
    ASSERT_TRUE(added);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(controller.selectedNodes(), QSet<QString> { *added });
    // The given point becomes the centre of the new card: half of 340 by 440 is 170 by 220, which
    // puts the corner at (-170, -220).
    EXPECT_EQ(controller.document().node(*added)->frame(), QRectF(-170, -220, 340, 440));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Task List"));
    undo.undo();
    // Undoing the addition changes the set of cards again, so it is announced like the addition
    // was.
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(controller.taskLists().size(), 1);

    controller.isReadOnly = true;
    EXPECT_EQ(controller.addTaskList(QHTaskLists::Tab::today, std::nullopt, QPointF(0, 0)), std::nullopt);
    // Read-only is cleared first, so that the next refusal can come only from the board being a
    // scratch one.
    controller.isReadOnly = false;
    controller.isScratch = true;
    EXPECT_EQ(controller.addTaskList(QHTaskLists::Tab::today, std::nullopt, QPointF(0, 0)), std::nullopt);
}

TEST_F(QHWhiteboardControllerTaskListsTest, ASecondaryClickShowsARowsMenuOrTheCardsWhereItWas)
{
    using Target = QHWhiteboardController::ContextMenuTarget;
    const QPointF onRow = viewPoint(row(0).row.adjusted(60, 0, -60, 0));
    const QHCanvasNode *node = controller.document().node(card);
    const QPointF onHeader = controller.toView(QPointF(node->x + 60, node->y + 8));
    EXPECT_EQ(controller.contextMenuTarget(onRow), Target::task);
    EXPECT_EQ(controller.contextMenuTarget(onHeader), Target::taskList);

    EXPECT_TRUE(controller.showContextMenu(onRow));
    EXPECT_EQ(requests.calls, QStringList { "menu Task 1" });
    // A secondary click anchors the menu at the pointer with a 1 by 1 rectangle, not at the row.
    EXPECT_EQ(requests.anchor, QRectF(onRow, QSizeF(1, 1)));
    // A row's menu leaves the selection as it was, while the card's own menu below selects the
    // card.
    EXPECT_TRUE(controller.selectedNodes().isEmpty());

    EXPECT_TRUE(controller.showContextMenu(onHeader));
    EXPECT_EQ(requests.calls.last(), QStringLiteral("card menu ") + card);
    EXPECT_EQ(controller.selectedNodes(), QSet<QString> { card });

    // A row whose task the card no longer lists has no menu; a read-only board none at all.
    controller.setTaskListContent(
        { { card, QHWhiteboardTaskListContent::loading(controller.taskLists().value(card)) } });
    EXPECT_EQ(controller.contextMenuTarget(onRow), std::nullopt);
    controller.isReadOnly = true;
    EXPECT_EQ(controller.contextMenuTarget(onHeader), std::nullopt);
}
