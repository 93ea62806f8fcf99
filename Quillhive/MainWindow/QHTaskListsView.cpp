/*
 * Holds the callbacks through which the main window makes or shows the task screens, so that it
 * needs no knowledge of the classes behind them. Each callback sits in its own function-local
 * static, which starts empty and is shared by a set, a can and a make or show function. Setting
 * one replaces the one before. While none is set, the make functions return null and the show
 * functions do nothing, so callers that need to know beforehand ask the can function.
 */
#include "QHTaskListsView.h"

namespace {

QHTaskListsView::Maker &taskListsMaker()
{
    // Built on the first call, so a maker can be registered at any point of the start. The
    // reference returned lets the setter and the callers work on the same object.
    static QHTaskListsView::Maker maker;
    return maker;
}

QHTaskWindows::NewTaskSheetMaker &newTaskSheetMaker()
{
    static QHTaskWindows::NewTaskSheetMaker maker;
    return maker;
}

std::function<void()> &taskBoardShower()
{
    static std::function<void()> show;
    return show;
}

QHTaskWindows::BindSheetMaker &bindSheetMaker()
{
    static QHTaskWindows::BindSheetMaker maker;
    return maker;
}

QHTaskWindows::TaskMovePanel &taskMovePanel()
{
    static QHTaskWindows::TaskMovePanel show;
    return show;
}

QHTaskWindows::TaskEditor &taskEditor()
{
    static QHTaskWindows::TaskEditor show;
    return show;
}

} // namespace

void QHTaskListsView::setMaker(Maker maker)
{
    // Passing an empty maker takes the registration back: canMake() is false again.
    taskListsMaker() = std::move(maker);
}

QHTaskListsView *QHTaskListsView::make()
{
    // The test comes first because calling an empty std::function throws. The other functions
    // below follow the same pattern.
    return taskListsMaker() ? taskListsMaker()() : nullptr;
}

bool QHTaskListsView::canMake()
{
    return bool(taskListsMaker());
}

void QHTaskWindows::setNewTaskSheetMaker(NewTaskSheetMaker maker)
{
    newTaskSheetMaker() = std::move(maker);
}

QWidget *QHTaskWindows::makeNewTaskSheet(bool scheduledToday)
{
    return newTaskSheetMaker() ? newTaskSheetMaker()(scheduledToday) : nullptr;
}

bool QHTaskWindows::canMakeNewTaskSheet()
{
    return bool(newTaskSheetMaker());
}

void QHTaskWindows::setShowTaskBoard(std::function<void()> show)
{
    taskBoardShower() = std::move(show);
}

void QHTaskWindows::showTaskBoard()
{
    if (taskBoardShower())
        taskBoardShower()();
}

bool QHTaskWindows::canShowTaskBoard()
{
    return bool(taskBoardShower());
}

void QHTaskWindows::setBindSheetMaker(BindSheetMaker maker)
{
    bindSheetMaker() = std::move(maker);
}

QWidget *QHTaskWindows::makeBindSheet(const std::optional<QString> &initialTag)
{
    return bindSheetMaker() ? bindSheetMaker()(initialTag) : nullptr;
}

bool QHTaskWindows::canMakeBindSheet()
{
    return bool(bindSheetMaker());
}

void QHTaskWindows::setShowTaskMovePanel(TaskMovePanel show)
{
    taskMovePanel() = std::move(show);
}

void QHTaskWindows::showTaskMovePanel(const QHTaskListItem &item, QWidget *window, QHUndoManager *undoManager)
{
    if (taskMovePanel())
        taskMovePanel()(item, window, undoManager);
}

bool QHTaskWindows::canShowTaskMovePanel()
{
    return bool(taskMovePanel());
}

void QHTaskWindows::setShowTaskEditor(TaskEditor show)
{
    taskEditor() = std::move(show);
}

void QHTaskWindows::showTaskEditor(
    const QHTaskListItem &item, const QRect &rect, QWidget *view, std::function<void()> openNote)
{
    // openNote is handed on to the editor; with none registered it is dropped without being
    // called.
    if (taskEditor())
        taskEditor()(item, rect, view, std::move(openNote));
}

bool QHTaskWindows::canShowTaskEditor()
{
    return bool(taskEditor());
}
