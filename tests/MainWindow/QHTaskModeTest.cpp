// Task mode of a real main window against a stand-in task lists view: the view laid over the note
// list and the editor, the inspector closed meanwhile and reopened, the commands that do not apply
// disabled, find and undo sent to the task lists, and a task's note opened with Back returning.

#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "QHPlatform/QHUserDefaults.h"
#include "tests/MainWindow/QHMainWindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QSplitterHandle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Root = QHRootSplitViewController;

// The task lists registered for the test, and forgotten after it.
struct TaskLists {
    TaskLists()
    {
        QHTaskListsView::setMaker([this] {
            view = new QHTestTaskListsView;
            return view;
        });
    }
    ~TaskLists() { QHTaskListsView::setMaker({}); }
    QHTestTaskListsView *view = nullptr;
};

} // namespace

TEST(QHTaskMode, WithoutRegisteredTaskListsTheWindowStaysInItsNotes)
{
    QHMainWindowFixture window;
    window.root().containerDidSelectTasks();
    EXPECT_FALSE(window.root().isShowingTasks());
    EXPECT_FALSE(window.enabled(QStringLiteral("newTask:")));
}

TEST(QHTaskMode, TheTaskListsCoverTheListAndEditorAndTheInspectorComesBack)
{
    TaskLists lists;
    QHMainWindowFixture window;
    Root &root = window.root();
    root.setPaneCollapsed(Root::inspectorPane, false);
    ASSERT_FALSE(root.isPaneCollapsed(Root::inspectorPane));

    root.containerDidSelectTasks();
    ASSERT_TRUE(root.isShowingTasks());
    ASSERT_NE(lists.view, nullptr);
    EXPECT_TRUE(root.isPaneCollapsed(Root::inspectorPane));
    EXPECT_TRUE(window.textView().isCovered());
    QHEventWait::wait(20);
    // Over the middle pane and the editor, never the sidebar.
    const QRect covered(root.mapFromGlobal(lists.view->mapToGlobal(QPoint(0, 0))), lists.view->size());
    const QWidget *middle = root.widget(Root::middlePane);
    const QWidget *editor = root.widget(Root::editorPane);
    EXPECT_EQ(covered.left(), middle->geometry().left());
    EXPECT_EQ(covered.right(), editor->geometry().right());
    EXPECT_LE(root.widget(Root::sidebarPane)->geometry().right(), covered.left());
    EXPECT_EQ(covered.height(), root.height());

    // A second entry (a whiteboard asking for a tab) keeps the inspector state of the first.
    const QHTaskListsView::State upcoming { QHTaskListsView::Tab::upcoming, 40, std::nullopt };
    root.showTasks(upcoming);
    EXPECT_EQ(lists.view->state, upcoming);

    // The sidebar's divider still moves and the task lists follow it.
    QList<int> sizes = root.sizes();
    sizes[Root::sidebarPane] += 40;
    sizes[Root::editorPane] -= 40;
    root.setSizes(sizes);
    QHEventWait::wait(20);
    EXPECT_EQ(root.mapFromGlobal(lists.view->mapToGlobal(QPoint(0, 0))).x(), middle->geometry().left());

    root.hideTasks();
    EXPECT_FALSE(root.isShowingTasks());
    EXPECT_FALSE(root.isPaneCollapsed(Root::inspectorPane));
    EXPECT_FALSE(window.textView().isCovered());
    EXPECT_EQ(lists.view->drafts, 1);
    EXPECT_EQ(lists.view->finishes, 1);
    EXPECT_EQ(root.tasksReturnState(), upcoming);

    // Closed before, closed after.
    root.setPaneCollapsed(Root::inspectorPane, true);
    root.showTasks();
    root.hideTasks();
    EXPECT_TRUE(root.isPaneCollapsed(Root::inspectorPane));
    // Leaving twice does nothing more.
    root.hideTasks();
    EXPECT_EQ(lists.view->drafts, 2);
}

TEST(QHTaskMode, CommandsThatDoNotApplyAreDisabledAndFindAndUndoGoToTheTaskLists)
{
    TaskLists lists;
    QHMainWindowFixture window;
    const QUuid a = window.writeNote(QStringLiteral("A.md"), QStringLiteral("# A\n## B\ntext\n"));
    ASSERT_TRUE(window.open(a, true));
    QStringList blocked = Root::taskModeBlockedActions();
    ASSERT_EQ(blocked.size(), 18);
    blocked << QStringLiteral("increaseFontSize:") << QStringLiteral("decreaseFontSize:");
    EXPECT_TRUE(window.enabled(QStringLiteral("foldAll:")));

    window.root().containerDidSelectTasks();
    ASSERT_TRUE(window.root().isShowingTasks());
    for (const QString &action : blocked) {
        SCOPED_TRACE(action.toStdString());
        EXPECT_FALSE(window.enabled(action));
    }
    // Also with the keyboard in the sidebar.
    window.root().containerVC()->focusOutline();
    for (const QString &action : blocked)
        EXPECT_FALSE(window.enabled(action)) << action.toStdString();
    EXPECT_TRUE(window.send(QStringLiteral("undo:")));
    EXPECT_TRUE(window.send(QStringLiteral("performTextFinderAction:")));
    EXPECT_EQ(lists.view->undos, 1);
    EXPECT_EQ(lists.view->finds, 1);

    // The inspector command shows the task pane instead, and the choice is kept.
    EXPECT_TRUE(window.send(QStringLiteral("toggleInspectorPane:")));
    EXPECT_TRUE(lists.view->taskPaneShown);
    EXPECT_TRUE(QHUserDefaults::standard().boolForKey(Root::tasksViewShowsTaskPaneKey));
    EXPECT_TRUE(window.root().isPaneCollapsed(Root::inspectorPane));

    window.root().hideTasks();
    EXPECT_TRUE(window.enabled(QStringLiteral("foldAll:")));
}

TEST(QHTaskMode, TheDividerUnderTheTaskListsTakesNoDrags)
{
    TaskLists lists;
    QHMainWindowFixture window;
    Root &root = window.root();
    root.containerDidSelectTasks();
    QHEventWait::wait(20);
    QSplitterHandle *divider = root.handle(Root::editorPane);
    const QList<int> before = root.sizes();
    const QPoint start = divider->rect().center();
    QTest::mousePress(divider, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(60, 0)), divider->mapToGlobal(QPointF(start + QPoint(60, 0))),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(divider, &move);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, start + QPoint(60, 0));
    EXPECT_EQ(root.sizes(), before);
    // Out of task mode the same drag moves it.
    root.hideTasks();
    QTest::mousePress(divider, Qt::LeftButton, {}, start);
    QApplication::sendEvent(divider, &move);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, start + QPoint(60, 0));
    EXPECT_NE(root.sizes(), before);
}

TEST(QHTaskMode, ATaskOpenedFromTheTaskListsLetsBackReturnThere)
{
    TaskLists lists;
    QHMainWindowFixture window;
    const QUuid a = window.writeNote(QStringLiteral("A.md"), QStringLiteral("# A\n"));
    const QUuid b = window.writeNote(QStringLiteral("B.md"), QStringLiteral("# B\n- [ ] call\n"));
    ASSERT_TRUE(window.open(a, true));
    window.root().containerDidSelectTasks();
    lists.view->state = { QHTaskListsView::Tab::projects, 12, QUuid::createUuid() };

    QHTaskListItem call;
    call.id = QUuid::createUuid();
    call.noteID = b;
    call.text = QStringLiteral("call");
    call.paragraphIndex = 1;
    window.root().openTaskNote(call);
    EXPECT_FALSE(window.root().isShowingTasks());
    ASSERT_TRUE(window.shows(b));
    const QHMainWindowHistory &history = *window.root().mainHistory();
    ASSERT_TRUE(history.openedFromTasks());
    EXPECT_EQ(history.openedFromTasks()->noteID, b);

    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    ASSERT_TRUE(window.root().isShowingTasks());
    EXPECT_EQ(lists.view->state.tab, QHTaskListsView::Tab::projects);
    EXPECT_GE(lists.view->restores, 1);
    // Forward from the task lists goes back to the note; Back again to the task lists.
    EXPECT_TRUE(window.enabled(QStringLiteral("navigateForward:")));
    ASSERT_TRUE(window.send(QStringLiteral("navigateForward:")));
    EXPECT_FALSE(window.root().isShowingTasks());
    EXPECT_EQ(window.root().editorNoteID(), b);
    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    EXPECT_TRUE(window.root().isShowingTasks());

    // Back in the task lists entered from the sidebar leaves them for the notes.
    ASSERT_TRUE(window.send(QStringLiteral("navigateBack:")));
    EXPECT_FALSE(window.root().isShowingTasks());
}

TEST(QHTaskMode, NewTaskStartsTodayOnlyOnTheTodayTab)
{
    TaskLists lists;
    QList<bool> asked;
    QHTaskWindows::setNewTaskSheetMaker([&](bool today) {
        asked.append(today);
        return new QWidget;
    });
    QHMainWindowFixture window;
    window.root().newTask();
    QHEventWait::wait(20);
    // A sheet already shown is not shown twice.
    window.root().newTask();
    for (QWidget *sheet : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(sheet))
            sheet->close();
    QHEventWait::wait(20);
    window.root().containerDidSelectTasks();
    ASSERT_NE(lists.view, nullptr);
    lists.view->state.tab = QHTaskListsView::Tab::today;
    window.root().newTask();
    QHTaskWindows::setNewTaskSheetMaker({});
    EXPECT_EQ(asked, (QList<bool> { false, true }));
}
