#pragma once
// What the main window needs of the task lists, the task board and the sheets it shows for tasks
// and manuscripts. The application registers their makers at start; until then the window's task
// lists entry does not enter task mode and the commands that need them are disabled.
// Main thread only.

#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/TaskLists/QHTaskLists.h"

#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QHUndoManager;

class QHTaskListsViewDelegate {
public:
    virtual ~QHTaskListsViewDelegate() = default;
    // A task chosen in the task lists is opened in its note, at its line.
    virtual void openTaskNote(const QHTaskListItem &item) = 0;
};

// The task lists laid over the note list and the editor in task mode.
class QHTaskListsView : public QWidget {
    Q_OBJECT

public:
    using Tab = QHTaskLists::Tab;
    // What the window keeps while task mode is closed.
    struct State {
        Tab tab = Tab::inbox;
        // The vertical scroll offset of the list.
        double scrollY = 0;
        std::optional<QUuid> selectedTaskID;
        friend bool operator==(const State &, const State &) = default;
    };

    using QWidget::QWidget;

    QHTaskListsViewDelegate *delegate = nullptr;

    virtual State currentState() const = 0;
    // Shows the tab, selects the task row and scrolls as the state says.
    virtual void restore(const State &state) = 0;
    // The list takes the keyboard focus; its first row is selected when none is.
    virtual void focusList() = 0;
    virtual Tab currentTab() const = 0;
    // The task pane beside the list.
    virtual bool isTaskPaneShown() const = 0;
    virtual void setTaskPaneShown(bool shown) = 0;
    virtual void applyTaskPaneShown() = 0;
    virtual void showSelectionInPane() = 0;
    // The task pane's edit in progress is written.
    virtual void commitDraft() = 0;
    // Status changes held back for their animation are applied.
    virtual void finishHeldStatusChanges() = 0;

    using Maker = std::function<QHTaskListsView *()>;
    static void setMaker(Maker maker);
    static QHTaskListsView *make();
    static bool canMake();
};

// The other task and manuscript windows the main window opens.
namespace QHTaskWindows {
// The New Task sheet, its scheduled date today or none.
using NewTaskSheetMaker = std::function<QWidget *(bool scheduledToday)>;
void setNewTaskSheetMaker(NewTaskSheetMaker maker);
QWidget *makeNewTaskSheet(bool scheduledToday);
bool canMakeNewTaskSheet();
// Brings the task board window to the front.
void setShowTaskBoard(std::function<void()> show);
void showTaskBoard();
bool canShowTaskBoard();
// The Bind Manuscript sheet, the tag chosen at first or none.
using BindSheetMaker = std::function<QWidget *(const std::optional<QString> &initialTag)>;
void setBindSheetMaker(BindSheetMaker maker);
QWidget *makeBindSheet(const std::optional<QString> &initialTag);
bool canMakeBindSheet();
// The move panel of a task, shown on the window; it moves the task to the note the user picks, its
// undo on the undo manager when one is given.
using TaskMovePanel = std::function<void(const QHTaskListItem &item, QWidget *window, QHUndoManager *undoManager)>;
void setShowTaskMovePanel(TaskMovePanel show);
void showTaskMovePanel(const QHTaskListItem &item, QWidget *window, QHUndoManager *undoManager = nullptr);
bool canShowTaskMovePanel();
// The task editor of a task in a popover beside a rectangle of a view (in its coordinates); its
// failures are reported on the view's window and "Open Note at Task" calls openNote.
using TaskEditor
    = std::function<void(const QHTaskListItem &item, const QRect &rect, QWidget *view, std::function<void()> openNote)>;
void setShowTaskEditor(TaskEditor show);
void showTaskEditor(const QHTaskListItem &item, const QRect &rect, QWidget *view, std::function<void()> openNote);
bool canShowTaskEditor();
} // namespace QHTaskWindows
