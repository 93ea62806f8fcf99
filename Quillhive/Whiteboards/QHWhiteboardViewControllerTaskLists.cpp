// Task-list cards in the board view: the task-list button, what the cards list with their holds,
// and the requests of their rows that the application answers.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QBoxLayout>
#include <QPointer>
#include <QToolButton>

// Returns a reference to one function shared by all board views, so assigning to the result
// installs the opener. It is empty until then, and whoever calls it must test it first.
std::function<void(const QHTaskListItem &, QWidget *)> &QHWhiteboardViewController::taskOpener()
{
    static std::function<void(const QHTaskListItem &, QWidget *)> opener;
    return opener;
}

std::function<void(QHTaskLists::Tab, const std::optional<QString> &)> &QHWhiteboardViewController::tasksViewOpener()
{
    static std::function<void(QHTaskLists::Tab, const std::optional<QString> &)> opener;
    return opener;
}

void QHWhiteboardViewController::connectTaskLists(QWidget *bar)
{
    const QPointer<QHWhiteboardViewController> self(this);
    // Set before the early return below, so sample boards report failed writes too. If the view
    // has gone by then, the report is still shown, just without a parent window.
    m_controller.taskActions().onFailure = [self](const QHNoteWriteReport &report) {
        if (const auto &show = QHDocumentServices::shared().showReport)
            show(report, self ? self->window() : nullptr);
    };
    // Sample boards list no tasks, so they offer no card that would.
    if (!m_session.taskListSource())
        return;
    m_taskListButton = new QToolButton(bar);
    m_taskListButton->setObjectName(QStringLiteral("taskListButton"));
    m_taskListButton->setAutoRaise(true);
    m_taskListButton->setIcon(QHSymbolImage::icon(QStringLiteral("checklist")));
    // Without a theme symbol the button would be blank, so it falls back to a word.
    if (m_taskListButton->icon().isNull())
        m_taskListButton->setText(QStringLiteral("Tasks"));
    m_taskListButton->setToolTip(QStringLiteral("Add a task list: Today, or any list in the Tasks view"));
    connect(m_taskListButton, &QToolButton::clicked, this, [this] { addTaskListClicked(); });
    // The cast is unchecked: the bar must have been given a box layout before this runs.
    static_cast<QBoxLayout *>(bar->layout())->addWidget(m_taskListButton);
}

// A new card starts on Today with no project, at the centre of the visible canvas converted to
// board coordinates.
void QHWhiteboardViewController::addTaskListClicked()
{
    m_controller.addTaskList(QHTaskLists::Tab::today, std::nullopt, toBoard(canvasCentre()));
}

// Asks the controller for the shown form of each list it has content for. A list for which it
// answers nothing is left out, so a missing key means there is nothing to show.
QHash<QString, QHWhiteboardTaskListContent> QHWhiteboardViewController::shownTaskLists() const
{
    QHash<QString, QHWhiteboardTaskListContent> shown;
    for (auto it = m_controller.taskListContent().cbegin(); it != m_controller.taskListContent().cend(); ++it) {
        if (std::optional<QHWhiteboardTaskListContent> content = m_controller.shownTaskList(it.key()))
            shown.insert(it.key(), std::move(*content));
    }
    return shown;
}

// Returns a copy, so the result stays usable after the hash has changed; an unknown id gives
// nullopt.
std::optional<QHWhiteboardTaskListContent> QHWhiteboardViewController::taskListOf(
    const QHash<QString, QHWhiteboardTaskListContent> &lists, const QString &id)
{
    const auto found = lists.constFind(id);
    return found == lists.cend() ? std::nullopt : std::optional(*found);
}

// Does nothing until the application has installed an opener.
void QHWhiteboardViewController::whiteboardOpenTask(QHWhiteboardController &, const QHTaskListItem &task)
{
    if (taskOpener())
        taskOpener()(task, window());
}

void QHWhiteboardViewController::whiteboardShowTasksView(
    QHWhiteboardController &, QHTaskLists::Tab tab, const std::optional<QString> &project)
{
    if (tasksViewOpener())
        tasksViewOpener()(tab, project);
}
