// Task mode of the main window: the task lists laid over the note list and the editor, the
// inspector closed meanwhile, the commands that do not apply disabled, and the opening of a
// task's note.

#include "QHRootSplitViewController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"

#include <QEvent>
#include <QSplitterHandle>

const QString QHRootSplitViewController::tasksViewShowsTaskPaneKey = QStringLiteral("QHTasksViewShowsTaskPane");

namespace {

QHMainToolbar *toolbarOf(QWidget *view)
{
    auto *window = qobject_cast<QHDocumentWindowController *>(view->window());
    return window ? window->editorToolbar() : nullptr;
}

// Keeps the task lists over their panes while the split view lays out, and the divider under
// them from being dragged. That divider stays in the split view's layout (the split view shows
// its dividers again on every layout); the task lists cover it.
class QHTaskModeFilter : public QObject {
public:
    explicit QHTaskModeFilter(QHRootSplitViewController *root) : QObject(root), m_root(root) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_root->handle(QHRootSplitViewController::editorPane)) {
            // The split view or the panes under the task lists moved or changed size.
            if (event->type() == QEvent::Resize || event->type() == QEvent::Move
                || event->type() == QEvent::LayoutRequest)
                m_root->layoutTasksView();
            return false;
        }
        if (!m_root->isShowingTasks())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }

private:
    QHRootSplitViewController *m_root;
};

} // namespace

const QStringList &QHRootSplitViewController::taskModeBlockedActions()
{
    static const QStringList actions = [] {
        QStringList list { QStringLiteral("toggleNoteProperties:"), QStringLiteral("toggleDocListPane:"),
            QStringLiteral("toggleBrowseMode:"), QStringLiteral("changeSortOrder:"), QStringLiteral("foldAll:"),
            QStringLiteral("unfoldAll:") };
        for (int level = 1; level <= 6; ++level)
            list << QStringLiteral("foldAllLevel%1:").arg(level) << QStringLiteral("unfoldAllLevel%1:").arg(level);
        return list;
    }();
    return actions;
}

void QHRootSplitViewController::installTaskMode()
{
    auto *filter = new QHTaskModeFilter(this);
    installEventFilter(filter);
    widget(middlePane)->installEventFilter(filter);
    widget(editorPane)->installEventFilter(filter);
    // The divider between the note list and the editor lies under the task lists.
    if (QSplitterHandle *divider = handle(editorPane))
        divider->installEventFilter(filter);
    connect(this, &QSplitter::splitterMoved, this, [this] { layoutTasksView(); });

    // In task mode the blocked commands and the font sizes are answered here, always disabled.
    m_taskModeBlocker = new QObject(this);
    QHCommandRouter::Handlers blocked;
    const QHCommandRouter::Handler disabled { [](QAction *) {}, [](QAction *) { return false; } };
    for (const QString &action : taskModeBlockedActions())
        blocked.insert(action, disabled);
    blocked.insert(QStringLiteral("increaseFontSize:"), disabled);
    blocked.insert(QStringLiteral("decreaseFontSize:"), disabled);
    QHCommandRouter::registerHandlers(m_taskModeBlocker, blocked);
    QHCommandRouter::addSupplementalTargets(this, [this](QWidget *commandWindow) -> QList<QObject *> {
        if (commandWindow != window())
            return {};
        if (isShowingTasks())
            return { m_tasksVC.data(), m_taskModeBlocker };
        // The editor's commands work wherever the focus is in the window.
        if (QObject *editor = editorViewController())
            return { this, editor };
        return {};
    });
}

bool QHRootSplitViewController::isShowingTasks() const
{
    return m_tasksVC && !m_tasksVC->isHidden();
}

void QHRootSplitViewController::showTasks(const std::optional<QHTaskListsView::State> &state)
{
    // The view lies over the split view beside it: a child of the split view would become a pane.
    if (!parentWidget())
        return;
    if (!m_tasksVC) {
        m_tasksVC = QHTaskListsView::make();
        if (!m_tasksVC)
            return;
        m_tasksVC->delegate = this;
        m_tasksVC->setObjectName(QStringLiteral("taskListsView"));
        m_tasksVC->setParent(parentWidget());
    }
    if (m_tasksVC->isHidden()) {
        m_tasksVC->show();
        m_tasksVC->raise();
    }
    hideInspectorForTasks();
    setEditorCovered(true);
    layoutTasksView();
    if (state)
        m_tasksVC->restore(*state);
    m_tasksVC->focusList();
    m_container->selectTasksRow();
}

void QHRootSplitViewController::hideTasks()
{
    if (!isShowingTasks())
        return;
    m_tasksReturnState = m_tasksVC->currentState();
    m_tasksVC->commitDraft();
    m_tasksVC->finishHeldStatusChanges();
    m_tasksVC->hide();
    restoreInspectorAfterTasks();
    setEditorCovered(false);
}

void QHRootSplitViewController::hideInspectorForTasks()
{
    if (m_inspectorShownBeforeTasks || count() <= inspectorPane)
        return;
    m_inspectorShownBeforeTasks = !isPaneCollapsed(inspectorPane);
    if (*m_inspectorShownBeforeTasks)
        setPaneCollapsed(inspectorPane, true);
    if (QHMainToolbar *toolbar = toolbarOf(this))
        toolbar->setInspectorShown(m_tasksVC->isTaskPaneShown());
}

void QHRootSplitViewController::restoreInspectorAfterTasks()
{
    if (!m_inspectorShownBeforeTasks)
        return;
    const bool shown = *std::exchange(m_inspectorShownBeforeTasks, std::nullopt);
    if (shown && count() > inspectorPane) {
        setPaneCollapsed(inspectorPane, false);
        m_inspector->refreshCurrentTab();
    }
    if (QHMainToolbar *toolbar = toolbarOf(this))
        toolbar->setInspectorShown(shown);
}

void QHRootSplitViewController::setEditorCovered(bool covered)
{
    if (QHEditorTextView *view = m_editor->textView()) {
        view->setCovered(covered);
        if (covered)
            view->cancelHoverPreview();
    }
    if (QHMainToolbar *toolbar = toolbarOf(this))
        toolbar->setShowingTasks(covered);
}

void QHRootSplitViewController::layoutTasksView()
{
    if (!isShowingTasks() || count() < 3)
        return;
    const QRect editor = widget(editorPane)->geometry();
    const int left = isPaneCollapsed(middlePane) ? editor.left() : widget(middlePane)->geometry().left();
    const int width = std::max(editor.right() + 1 - left, 0);
    m_tasksVC->setGeometry(QRect(mapTo(parentWidget(), QPoint(left, 0)), QSize(width, height())));
    m_tasksVC->raise();
}

void QHRootSplitViewController::toggleInspectorPane()
{
    if (!isShowingTasks()) {
        toggleInspector();
        return;
    }
    m_tasksVC->commitDraft();
    const bool shown = !m_tasksVC->isTaskPaneShown();
    m_tasksVC->setTaskPaneShown(shown);
    QHUserDefaults::standard().setBool(tasksViewShowsTaskPaneKey, shown);
    m_tasksVC->applyTaskPaneShown();
    m_tasksVC->showSelectionInPane();
    if (QHMainToolbar *toolbar = toolbarOf(this))
        toolbar->setInspectorShown(shown);
}

bool QHRootSplitViewController::canMakeNewTask() const
{
    return QHTaskWindows::canMakeNewTaskSheet();
}

void QHRootSplitViewController::newTask()
{
    if (m_newTaskSheet)
        return;
    const bool scheduledToday = isShowingTasks() && m_tasksVC->currentTab() == QHTaskListsView::Tab::today;
    QWidget *sheet = QHTaskWindows::makeNewTaskSheet(scheduledToday);
    if (!sheet)
        return;
    m_newTaskSheet = sheet;
    showSheet(sheet, QStringLiteral("New Task"), sheet->sizeHint().expandedTo({ 420, 240 }));
}

void QHRootSplitViewController::openTaskNote(const QHTaskListItem &item)
{
    if (QHMainWindowHistory *history = mainHistory())
        history->noteOpenedFromTasks(item.noteID);
    hideTasks();
    openNoteWithID(item.noteID, true, NotePresentation::task(item.id, item.paragraphIndex));
}
