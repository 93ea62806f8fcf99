// The detail pane's row menus and their commands: opening a note or a task in the main window or
// a window of its own, the task popover, comments, and the project taken off one note or task.

#include "QHProjectDetailPaneViewController.h"

#include "QHProjectAlerts.h"
#include "QHProjectDetailPaneRows.h"
#include "QHProjectRewriter.h"

#include "QHCore/NoteFiles/NotePresentation.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/DocList/QHDocListCommands.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/TaskBoard/QHCalendarTaskEditViewController.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTimer>

using namespace QHProjectReferences;

namespace {

// The first main window, brought to the front; none when there is none.
QWidget *bringMainWindowForward()
{
    // With several main windows open, the first match in the order Qt lists the top-level windows
    // is the one taken.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *main = qobject_cast<QHDocumentWindowController *>(top)) {
            // A hidden or closed main window still counts as a match, so it has to be shown before
            // it can be raised and made active.
            main->show();
            main->raise();
            main->activateWindow();
            return main;
        }
    }
    return nullptr;
}

// On the next turn, the request that the main window shows the note.
void postOpenRequest(QWidget *main, const QUuid &noteID, const NotePresentation &presentation, bool editMode)
{
    // The window is held weakly, because it may be destroyed before the next turn. In that case
    // the request still goes out, only without its "window" entry. Using qApp as the context keeps
    // the timer independent of the pane.
    QTimer::singleShot(0, qApp, [main = QPointer(main), noteID, presentation, editMode] {
        QVariantMap info { { QStringLiteral("noteID"), noteID },
            { QStringLiteral("presentation"), QVariant::fromValue(QHPresentationValue { presentation }) },
            { QStringLiteral("editMode"), editMode } };
        // The project manager may still be the active window: the request names the one meant.
        if (main)
            info.insert(QStringLiteral("window"), QVariant::fromValue(static_cast<QObject *>(main.data())));
        QHNotificationCenter::defaultCenter().post(qhOpenNoteRequested, nullptr, info);
    });
}

// The title shared by the alerts of reportCommandFailure.
const QString kModifyMessage = QStringLiteral("Couldn't Modify Note");

// A note's own window, through the note commands the application put in place.
bool canOpenInNewWindow()
{
    // openInNewWindow must be set for the command to exist, while canOpenInNewWindow is an
    // optional extra test. If that test isn't set, the answer is yes.
    const QHDocListCommands::NoteServices &services = QHDocListCommands::noteServices();
    return services.openInNewWindow && (!services.canOpenInNewWindow || services.canOpenInNewWindow());
}

void openInNewWindow(const QUuid &noteID)
{
    // Asked again here, because the menu's enabled state dates from when the menu was built and
    // the answer can change before the action runs.
    if (canOpenInNewWindow())
        QHDocListCommands::noteServices().openInNewWindow(noteID);
}

} // namespace

void QHProjectDetailPaneViewController::openNoteInMainWindow(const QUuid &noteID)
{
    // The window comes forward at once and the request follows a turn later. A note opens where it
    // was last left and not in edit mode, unlike a task.
    postOpenRequest(bringMainWindowForward(), noteID, NotePresentation::restoreLastPosition(), false);
}

void QHProjectDetailPaneViewController::openTaskInMainWindow(
    const QUuid &noteID, const QUuid &taskID, qint64 paragraphIndex)
{
    // The presentation carries both the task's id and its paragraph index, and the note opens in
    // edit mode.
    postOpenRequest(bringMainWindowForward(), noteID, NotePresentation::task(taskID, paragraphIndex), true);
}

void QHProjectDetailPaneViewController::rowClicked(int row)
{
    // Only note rows act here. Clicks on tasks and comments are dealt with in
    // Delegate::editorEvent, which passes note rows on to this method.
    if (row < 0 || row >= m_items.size())
        return;
    if (const auto *note = std::get_if<NoteRef>(&m_items[row]))
        openNoteInMainWindow(note->id);
}

QMenu *QHProjectDetailPaneViewController::rowMenu(int row)
{
    // The pane is the menu's parent, so the menu lives as long as the pane unless the caller
    // deletes it sooner.
    auto *menu = new QMenu(this);
    // A stale row, or a pane without a project, gives an empty menu and not a null pointer. A
    // draft comment's row comes out empty as well.
    if (row < 0 || row >= m_items.size() || !m_row)
        return menu;
    const QString name = m_row->name;
    QPointer<QHProjectDetailPaneViewController> self = this;
    // Copied out of the list, as are the values the actions capture: m_items may be rebuilt
    // between building the menu and choosing from it, so a reference into it could dangle.
    const Item item = m_items[row];
    if (const auto *found = std::get_if<NoteRef>(&item)) {
        const NoteRef note = *found;
        menu->addAction(QStringLiteral("Open Note"), this, [self, note] {
            if (self)
                self->openNoteInMainWindow(note.id);
        });
        QAction *window = menu->addAction(QStringLiteral("Open in New Window"), this, [note] { openInNewWindow(note.id); });
        window->setEnabled(canOpenInNewWindow());
        // A note can be listed for its tasks alone. It then has no body tag to strip and gets just
        // the two commands for opening it.
        if (note.hasBodyTag) {
            menu->addSeparator();
            menu->addAction(QStringLiteral("Remove #projects/") + name + QStringLiteral(" from This Note"), this,
                [self, note] {
                    if (self)
                        self->removeTagFromNote(note);
                });
        }
    } else if (const auto *found = std::get_if<TaskRef>(&item)) {
        const TaskRef task = *found;
        // The row serves only to place the popover. The task itself travels as a copy, so a row
        // that has moved can't switch the edit to another task.
        menu->addAction(QStringLiteral("Edit Task…"), this, [self, task, row] {
            if (self)
                self->editTask(task, row);
        });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Open Note at Task"), this, [self, task] {
            if (self)
                self->openTaskInMainWindow(task.noteID, task.id, task.paragraphIndex);
        });
        QAction *window = menu->addAction(
            QStringLiteral("Open Note in New Window"), this, [task] { openInNewWindow(task.noteID); });
        window->setEnabled(canOpenInNewWindow());
        menu->addSeparator();
        QAction *add = menu->addAction(QStringLiteral("Add Comment"), this, [self, task] {
            if (self)
                self->beginDraftComment(task);
        });
        // Adding a comment and clearing the project both write to the note's file, so both are
        // disabled while the task has no file.
        add->setEnabled(task.noteURL.has_value());
        menu->addSeparator();
        QAction *clear = menu->addAction(
            QStringLiteral("Clear project:") + name + QStringLiteral(" from This Task"), this, [self, task] {
                if (self)
                    self->clearProjectFromTask(task);
            });
        clear->setEnabled(task.noteURL.has_value());
    } else if (const auto *found = std::get_if<CommentRef>(&item)) {
        // Committing an empty text is how commitComment deletes. A draft isn't in the file yet, so
        // it has nothing to delete.
        const CommentRef comment = *found;
        if (!comment.isDraft)
            menu->addAction(QStringLiteral("Delete Comment"), this, [self, comment] {
                if (self)
                    self->commitComment(comment, QString());
            });
    }
    return menu;
}

void QHProjectDetailPaneViewController::editTask(const TaskRef &task, int row)
{
    if (!m_row)
        return;
    // visualRect answers in the viewport's coordinates, so anchor and view belong together. When
    // the row is gone or scrolled out of sight, both switch to the list itself, and the popover
    // points at the list as a whole.
    QRect anchor = row >= 0 && row < m_items.size() ? m_rows->visualRect(m_model->index(row)) : QRect();
    QWidget *view = m_rows->viewport();
    if (!anchor.isValid() || !view->rect().intersects(anchor)) {
        anchor = m_rows->rect();
        view = m_rows;
    }
    auto *editor = new QHCalendarTaskEditViewController(card(task));
    QPointer<QHProjectDetailPaneViewController> self = this;
    // The editor may call this after the pane has gone, hence the weak pointer.
    editor->onOpenNote = [self](const TaskCard &card) {
        if (self)
            self->openTaskInMainWindow(card.noteID, card.taskID, card.paragraphIndex);
    };
    editor->reportWindow = window();
    auto *popover = new QHPopover(view);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(editor);
    editor->hostPopover = popover;
    // deleteLater lets the closed signal finish before the popover is destroyed.
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    popover->showRelativeTo(anchor, view, Qt::BottomEdge);
}

void QHProjectDetailPaneViewController::reportCommandFailure(
    const QHProjectFileRewrite::Result &result, const QString &kind)
{
    // At most one message appears, for the first cause that applies: a file not downloaded, then a
    // refusal, then a skipped file. A result with none of these stays silent. The kind goes into
    // the last message, so "task" gives "The task's note file couldn't be modified…".
    if (const auto notHere = QHProjectRewriter::describeNotDownloaded(result.notDownloaded, result.notDownloadedWait)) {
        QHProjectAlerts::showMessage(this, kModifyMessage, *notHere);
        return;
    }
    if (result.refusal) {
        QHProjectAlerts::showMessage(this, kModifyMessage, *result.refusal);
        return;
    }
    if (!result.skippedFiles.isEmpty())
        QHProjectAlerts::showMessage(this, kModifyMessage,
            QStringLiteral("The ") + kind
                + QStringLiteral("'s note file couldn't be modified right now (it may be mid-save). Try again in a "
                                 "moment."));
}

void QHProjectDetailPaneViewController::stripFromFile(const QString &file,
    const QHProjectTextRewrite::StripScope &scope, const QString &kind, std::function<void()> changeGroups)
{
    // Callers check m_row first, since its name is read here without a test. changeGroups runs
    // only while the pane is alive and after a file was really modified, so the callers' functions
    // use self without checking it.
    QPointer<QHProjectDetailPaneViewController> self = this;
    QHProjectRewriter::stripInFile(m_row->name, file, scope, window(),
        [self, kind, changeGroups = std::move(changeGroups)](const QHProjectFileRewrite::Result &result) {
            if (!self)
                return;
            // Unlike the edits of statuses and texts, nothing on the pane changes until the file
            // has. A failure therefore has nothing to put back.
            if (result.filesModified < 1) {
                self->reportCommandFailure(result, kind);
                return;
            }
            // The groups change first, so that the refresh shows the new state and listeners hear
            // of it last.
            changeGroups();
            self->refreshAfterEdit();
            if (self->onReferencesChanged)
                self->onReferencesChanged();
        });
}

void QHProjectDetailPaneViewController::removeTagFromNote(const NoteRef &note)
{
    if (!note.fileURL || !m_row)
        return;
    QPointer<QHProjectDetailPaneViewController> self = this;
    stripFromFile(*note.fileURL, QHProjectTextRewrite::StripScope::bodyTags(), QStringLiteral("note"), [self, id = note.id] {
        // The group is looked up by the note's id, because indexes taken before the rewrite may no
        // longer fit when its answer arrives.
        for (qsizetype i = 0; i < self->m_groups.size(); ++i) {
            if (self->m_groups[i].note.id != id)
                continue;
            // A note with tasks still belongs to the project and only loses its tag mark. One
            // without tasks has no reason left to be listed. Removing inside the loop works
            // because the break follows at once.
            if (self->m_groups[i].tasks.isEmpty())
                self->m_groups.removeAt(i);
            else
                self->m_groups[i].note.hasBodyTag = false;
            break;
        }
    });
}

void QHProjectDetailPaneViewController::clearProjectFromTask(const TaskRef &task)
{
    if (!task.noteURL || !m_row)
        return;
    QPointer<QHProjectDetailPaneViewController> self = this;
    stripFromFile(*task.noteURL, QHProjectTextRewrite::StripScope::taskMeta(task.paragraphIndex),
        QStringLiteral("task"), [self, id = task.id] {
            // The task may have left the pane while the rewrite ran. The file is then changed and
            // the groups stay as they are.
            if (const auto place = self->locateTask(id)) {
                NoteGroup &group = self->m_groups[place->first];
                group.tasks.removeAt(place->second);
                group.note.taskCount = int(group.tasks.size());
                // With one task and no body tag, the count falls from 1 to 0 and the note goes
                // too. With a body tag it stays, with a count of 0. The group reference is dead
                // after removeAt, so this has to be the last step.
                if (group.tasks.isEmpty() && !group.note.hasBodyTag)
                    self->m_groups.removeAt(place->first);
            }
        });
}
