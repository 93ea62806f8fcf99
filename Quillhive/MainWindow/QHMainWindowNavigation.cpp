// Back and Forward in the main window: leaving the task lists or a hoist, returning to the task
// lists or the task board a note was opened from, and walking the history of shown notes.

#include "QHRootSplitViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"

#include <QScrollBar>

namespace {

const QString editorEngagedNotification = QStringLiteral("com.quillhive.editorEngaged");

} // namespace

// Creates the history, so until this has run mainHistory returns null and Back and Forward have no
// history to walk.
void QHRootSplitViewController::installNavigation()
{
    // The history keeps this lambda and may outlive the editor pane; the QPointer then turns null
    // and no position is reported.
    const QPointer<QHEditorPane> editor = m_editor;
    m_history = std::make_shared<QHMainWindowHistory>([editor]() -> std::optional<QHEditorPosition> {
        QHEditorTextView *view = editor ? editor->textView() : nullptr;
        if (!view)
            return std::nullopt;
        const QHRange selection = view->selectedRange();
        return QHEditorPosition { selection.location, selection.length, double(view->horizontalScrollBar()->value()),
            double(view->verticalScrollBar()->value()), false };
    });
    // Engaging with the editor turns a visit that was only browsed to into a committed entry.
    QHNotificationCenter::defaultCenter().addObserver(editorEngagedNotification, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { editorDidEngage(); });
}

// Null before installNavigation, or if m_history holds another kind of history, so callers check
// the result.
QHMainWindowHistory *QHRootSplitViewController::mainHistory() const
{
    return dynamic_cast<QHMainWindowHistory *>(m_history.get());
}

void QHRootSplitViewController::editorDidEngage()
{
    if (QHMainWindowHistory *history = mainHistory())
        history->commitPendingNavigation();
}

void QHRootSplitViewController::resetNavigationHistory()
{
    if (QHMainWindowHistory *history = mainHistory())
        history->reset();
}

bool QHRootSplitViewController::canNavigateBack() const
{
    const QHMainWindowHistory *history = mainHistory();
    return history && history->canNavigateBack(isShowingTasks());
}

bool QHRootSplitViewController::canNavigateForward() const
{
    const QHMainWindowHistory *history = mainHistory();
    return history && history->canNavigateForward(isShowingTasks());
}

// Undoes the topmost state first: the task lists, then a hoist, then the return to where the note
// was opened from, and last a step in the history. One call performs one of these.
void QHRootSplitViewController::navigateBack()
{
    QHMainWindowHistory *history = mainHistory();
    if (isShowingTasks()) {
        hideTasks();
        // Selects the sidebar item remembered in m_filterBeforeTasks, if there is one.
        if (m_filterBeforeTasks)
            m_container->selectItem(*m_filterBeforeTasks);
        if (window())
            m_editor->focusText();
        return;
    }
    if (editorNoteIsHoisted()) {
        // editorNoteIsHoisted has already tested every pointer in this chain. The history index
        // does not change.
        editorViewController()->documentModel()->core()->unhoist();
        return;
    }
    if (!history)
        return;
    if (history->returnMarkerIsCurrent(history->openedFromTasks())) {
        // The index stays on the note, so Forward can return to it from the task lists; its
        // position is stored here because no stepBack does it.
        history->captureOutgoingPosition();
        showTasks(m_tasksReturnState);
        return;
    }
    if (history->returnMarkerIsCurrent(history->openedFromBoardWindow())) {
        // The main window keeps showing the note, and the history is left as it is.
        QHTaskWindows::showTaskBoard();
        return;
    }
    if (const std::optional<QHMainWindowHistory::NavigationEntry> entry = history->stepBack())
        goToHistoryEntry(*entry);
}

void QHRootSplitViewController::navigateForward()
{
    QHMainWindowHistory *history = mainHistory();
    if (!history)
        return;
    if (isShowingTasks()) {
        // From the task lists, Forward leads only to the note that was opened from them and is
        // still current. It is already in the editor, so hiding the lists is enough.
        if (history->returnMarkerIsCurrent(history->openedFromTasks())) {
            hideTasks();
            if (window())
                m_editor->focusText();
        }
        return;
    }
    if (const std::optional<QHMainWindowHistory::NavigationEntry> entry = history->stepForward())
        goToHistoryEntry(*entry);
}

void QHRootSplitViewController::goToHistoryEntry(const QHMainWindowHistory::NavigationEntry &entry)
{
    // Has to be set before the entry is opened, because recordNavigation drops visits while the
    // flag is up.
    m_history->setNavigating(true);
    const std::optional<NotePresentation> presentation = QHMainWindowHistory::presentation(entry);
    if (!entry.isExternal) {
        openNoteWithID(entry.noteID, true, presentation);
        return;
    }
    // Set before the open call, as the flag is meant for the next external file.
    m_editFocusOnNextExternalOpen = true;
    openExternalFile(entry.fileURL, presentation);
}

void QHRootSplitViewController::noteOpenedFromBoardWindow(const QUuid &noteID)
{
    if (QHMainWindowHistory *history = mainHistory())
        history->noteOpenedFromBoardWindow(noteID);
}

// False when any link from editor to document core is absent.
bool QHRootSplitViewController::editorNoteIsHoisted() const
{
    QHEditorViewController *editor = editorViewController();
    QHDocumentCore *core = editor && editor->documentModel() ? editor->documentModel()->core() : nullptr;
    return core && core->isHoisted();
}
