// The board view's menus that are not the canvas's own: the frames pull-down of the zoom bar, a
// task-list card's menu and a task row's menu, and the task editor beside a row.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHCore/Whiteboards/QHWhiteboardTaskLists.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/TaskBoard/QHCalendarTaskEditViewController.h"
#include "Quillhive/TaskViews/QHClosureMenuItem.h"
#include "Quillhive/TaskViews/QHTaskDeletionPrompt.h"
#include "Quillhive/TaskViews/QHTaskRowMenu.h"
#include "Quillhive/Whiteboards/QHTaskEditDoubleClick.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"

#include <QMenu>
#include <QPushButton>

void QHWhiteboardViewController::connectMenus()
{
    connect(m_framesButton, &QPushButton::clicked, this, [this] { showFramesMenu(); });
}

// The card menu and the row menu both end here. The point is in the canvas's own coordinates, and
// only the exec() path maps it to the screen; a presenter, when one is set, takes over completely
// and gets the unmapped point. Both callers keep their menu on the stack, so a presenter must be
// done with it when it returns.
void QHWhiteboardViewController::popUpMenu(QMenu &menu, const QPoint &canvasPoint)
{
    if (canvasMenuPresenter) {
        canvasMenuPresenter(menu, canvasPoint);
        return;
    }
    menu.exec(m_canvas->mapToGlobal(canvasPoint));
}

// ---- Frames ----

void QHWhiteboardViewController::fillFramesMenu(QMenu &menu)
{
    // Built anew at each opening, so renamed, new and deleted frames show at once.
    menu.clear();
    // The list gives both the order of the items and their ids. An empty one leaves a single
    // disabled line, so the button still opens something.
    const QList<std::pair<QString, QString>> frames = m_controller.framesInReadingOrder();
    if (frames.isEmpty()) {
        menu.addAction(QStringLiteral("No frames on this board"))->setEnabled(false);
        return;
    }
    for (const auto &[id, name] : frames) {
        QAction *item = menu.addAction(name);
        // The id travels in the item's data, so choosing a frame does not depend on frame names
        // being unique.
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, item] {
            if (item->data().typeId() == QMetaType::QString)
                m_controller.showFrame(item->data().toString());
        });
    }
}

void QHWhiteboardViewController::showFramesMenu()
{
    // The menu lives on this call's stack, so presentMenu must have finished with it before it
    // returns.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("framesMenu"));
    fillFramesMenu(menu);
    presentMenu(menu, m_framesButton);
}

// ---- Task-list cards ----

void QHWhiteboardViewController::showTaskListMenu(const QString &id, const QRectF &anchor)
{
    // A copy, not a reference: the iterator below points into it and stays valid even if the
    // controller's lists change while the menu is being built or shown.
    const QHash<QString, QHCanvasTaskList> lists = m_controller.taskLists();
    const auto list = lists.constFind(id);
    if (m_controller.isReadOnly || list == lists.cend())
        return;
    // The menu runs an event loop in which the view can go away, so each closure asks this pointer
    // before it touches the controller.
    const QPointer<QHWhiteboardViewController> self(this);
    // Each choice changes that one setting of the card as it is when chosen.
    const auto item
        = [self, id](QMenu &menu, const QString &title, bool ticked, std::function<void(QHCanvasTaskList &)> change) {
              auto *action = new QHClosureMenuItem(
                  title,
                  [self, id, change] {
                      if (self)
                          self->m_controller.changeTaskList(id, change);
                  },
                  &menu);
              action->setCheckable(true);
              action->setChecked(ticked);
              menu.addAction(action);
          };

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("taskListMenu"));
    for (const QString &tab : QHCanvasTaskList::tabs())
        item(menu, QHCanvasTaskList::tabTitle(tab), list->tab == tab,
            [tab](QHCanvasTaskList &changed) { changed.tab = tab; });
    menu.addSeparator();

    QMenu *projects = menu.addMenu(QHProjectDisplay::termTitle());
    projects->setObjectName(QStringLiteral("projectMenu"));
    // An absent project stands for all tasks: the item is ticked when the card has none, and
    // choosing it clears the one that was set.
    item(*projects, QStringLiteral("All Tasks"), !list->project,
        [](QHCanvasTaskList &changed) { changed.project.reset(); });
    const QStringList choices = QHWhiteboardTaskLists::projectChoices();
    if (!choices.isEmpty())
        projects->addSeparator();
    for (const QString &name : choices) {
        // Case does not count here: a card that stores "garden" ticks the choice "Garden".
        // Choosing the item then stores the spelling of the choice.
        const bool ticked = list->project && list->project->compare(name, Qt::CaseInsensitive) == 0;
        item(*projects, name, ticked, [name](QHCanvasTaskList &changed) { changed.project = name; });
    }

    QMenu *limits = menu.addMenu(QStringLiteral("Show Up To"));
    limits->setObjectName(QStringLiteral("limitMenu"));
    // A card without a limit counts as having the default one, so that item is ticked. A stored
    // limit that is not among the choices ticks none of them.
    const qint64 current = list->limit.value_or(QHWhiteboardTaskLists::defaultLimit);
    for (const qint64 limit : QHWhiteboardTaskLists::limitChoices) {
        item(*limits, QHWhiteboardTaskLists::limitLabel(limit), current == limit, [limit](QHCanvasTaskList &changed) {
            // The default is stored as no limit at all.
            changed.limit = limit == QHWhiteboardTaskLists::defaultLimit ? std::nullopt : std::optional(limit);
        });
    }
    menu.addSeparator();
    // The controller selected the card before it asked for this menu.
    menu.addAction(new QHClosureMenuItem(
        QStringLiteral("Remove from Board"),
        [self] {
            if (self)
                self->m_controller.deleteSelection();
        },
        &menu));
    // The menu opens 4 units under the card's control: an anchor with left 40 and bottom 120 gives
    // the point (40, 124).
    popUpMenu(menu, QPointF(anchor.left(), anchor.bottom() + 4).toPoint());
}

// ---- Task rows ----

void QHWhiteboardViewController::whiteboardShowTaskMenu(
    QHWhiteboardController &, const QHTaskListItem &task, const QRectF &anchor)
{
    showTaskMenu(task, anchor);
}

// A row's own request opens the editor at once and at the right edge; the row menu's edit action
// comes through the event queue instead and asks for the bottom edge.
void QHWhiteboardViewController::whiteboardEditTask(
    QHWhiteboardController &, const QHTaskListItem &task, const QRectF &anchor)
{
    editTask(task, Qt::RightEdge, anchor);
}

// Fills in one closure for each choice and lets QHTaskRowMenu build the items. Every closure holds
// its own copy of the task as it was when the menu opened, and a guarded pointer to the view,
// because the choice may arrive after the view has gone.
void QHWhiteboardViewController::showTaskMenu(const QHTaskListItem &task, const QRectF &anchor)
{
    const QPointer<QHWhiteboardViewController> self(this);
    QHTaskRowMenu::Actions actions;
    actions.openInNote = [self, task] {
        if (self)
            self->whiteboardOpenTask(self->m_controller, task);
    };
    actions.editTask = [self, task, anchor] {
        // After the menu has closed, so that its closing does not reach the new popover.
        if (self)
            QMetaObject::invokeMethod(
                self, [self, task, anchor] { self->editTask(task, Qt::BottomEdge, anchor); }, Qt::QueuedConnection);
    };
    // Left unset when no move panel can be shown; the other actions are set in every case.
    if (QHTaskWindows::canShowTaskMovePanel())
        actions.moveToNote = [self, task] {
            if (self)
                self->moveTask(task);
        };
    actions.schedule = [self, task](const std::optional<QDateTime> &day) {
        if (self)
            self->m_controller.taskActions().schedule(task, day);
    };
    actions.setDue = [self, task](const std::optional<QDateTime> &day) {
        if (self)
            self->m_controller.taskActions().setDue(task, day);
    };
    actions.setPriority = [self, task](int priority) {
        if (self)
            self->m_controller.taskActions().setPriority(task, priority);
    };
    actions.setStatus = [self, task](int status) {
        if (self)
            self->m_controller.taskActions().setStatus(task, status);
    };
    // Deleting is the one change here that asks first; schedule, due date, priority and status go
    // straight to the controller's task actions.
    actions.deleteTask = [self, task] {
        if (self)
            self->confirmDeleteTask(task);
    };
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("taskRowMenu"));
    QHTaskRowMenu::menu(&menu, task, false, actions);
    popUpMenu(menu, QPointF(anchor.left(), anchor.bottom() + 2).toPoint());
}

void QHWhiteboardViewController::moveTask(const QHTaskListItem &task)
{
    if (!window())
        return;
    // The moved line is the one the card shows.
    m_controller.taskActions().finishAll();
    // The panel is handed the board's undo manager, the same one the board's own steps use.
    QHTaskWindows::showTaskMovePanel(task, window(), m_controller.undoManager);
}

// Only two answers change anything: deleteTask removes the task, and skip keeps it but sets its
// status to 3. Any other answer leaves the task as it was.
void QHWhiteboardViewController::confirmDeleteTask(const QHTaskListItem &task)
{
    const QPointer<QHWhiteboardViewController> self(this);
    QHTaskDeletionPrompt::ask(task, window(), [self, task](QHTaskDeletionPrompt::Choice choice) {
        if (!self)
            return;
        if (choice == QHTaskDeletionPrompt::Choice::deleteTask)
            self->m_controller.taskActions().deleteTask(task);
        else if (choice == QHTaskDeletionPrompt::Choice::skip)
            self->m_controller.taskActions().setStatus(task, 3);
    });
}

// ---- The task editor ----

void QHWhiteboardViewController::editTask(const QHTaskListItem &task, Qt::Edge edge, const QRectF &anchor)
{
    // The note file holds the status the row shows before the editor reads the task.
    m_controller.taskActions().hold().finish(task.id);
    const QPointer<QHWhiteboardViewController> self(this);
    // Rounded outwards to whole pixels, so the row is covered entirely: a left of 10.4 and a right
    // of 110.6 become 10 and 111.
    const QRect rect = anchor.toAlignedRect();
    // One for every editor of this board: it points at the row of the last one shown.
    if (!m_taskEditDoubleClick)
        m_taskEditDoubleClick = std::make_shared<QHTaskEditDoubleClick>();
    // Set before the popover is presented, so a double click on the new popover is judged against
    // this row and not the previous one.
    m_taskEditDoubleClick->setAnchor(m_canvas, rect);
    QHPopover *popover = QHCalendarTaskEditViewController::present(task, rect, m_canvas, edge, [self, task] {
        if (self)
            self->whiteboardOpenTask(self->m_controller, task);
    });
    // The popover holds the shared object weakly and so does not keep it alive past the view. Once
    // it is gone the answer is true, and a double click closes the popover.
    popover->shouldCloseOnDoubleClick
        = [doubleClick = std::weak_ptr(m_taskEditDoubleClick)](const QMouseEvent &event, const QWidget *receiver) {
              const auto shared = doubleClick.lock();
              return !shared || shared->popoverShouldClose(event, receiver);
          };
    m_taskEditPopover = popover;
}
