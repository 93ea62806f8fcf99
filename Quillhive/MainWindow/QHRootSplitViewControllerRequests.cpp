// The main window's roads for notes named by their index rows: notes still to be downloaded,
// notes of the trash, the requests other parts of the application post, the clickable messages of
// empty lists and the calls into the history of shown notes.

#include "QHRootSplitViewController.h"

#include "Quillhive/Editor/QHNoteRequests.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHExternalLinkOpener.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHNavigationHistory.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {

// Gives null when the pane is not a QHEditorControllerPane, for instance another pane handed to
// the constructor. Callers must check: the download preview and the trash page then do nothing at
// all, while the empty editor only leaves out dismissing the trash page.
QHEditorViewController *editorController(QHEditorPane *pane)
{
    auto *controllerPane = qobject_cast<QHEditorControllerPane *>(pane);
    return controllerPane ? controllerPane->editorVC() : nullptr;
}

// Looks the note up in a fresh context and takes the first match. A QHError from the fetch gives
// the same null as no match, so callers cannot tell a failing index from a missing row.
std::shared_ptr<QHNote> fetchNote(const QString &field, const QVariant &value)
{
    try {
        auto context = QHModelContainer::shared().newContext();
        const auto found = context->fetch<QHNote>({ QHPredicate::equal(field, value), {}, {} });
        return found.isEmpty() ? nullptr : found.first();
    } catch (const QHError &) {
        return nullptr;
    }
}

} // namespace

void QHRootSplitViewController::openNoteWithID(
    const QUuid &noteID, bool takeFocus, const std::optional<NotePresentation> &presentation)
{
    const std::shared_ptr<QHNote> note = fetchNote(QStringLiteral("id"), noteID);
    if (!note) {
        // No note will be shown to end a history move in progress, so the move is ended here.
        // Otherwise the history would still count as navigating when the next note is opened.
        if (m_history)
            m_history->setNavigating(false);
        return;
    }
    openDocumentForNote(*note, takeFocus, presentation);
}

void QHRootSplitViewController::openDocumentForNote(
    const QHNote &note, bool takeFocus, const std::optional<NotePresentation> &presentation)
{
    const std::optional<QString> file = note.fileURL();
    if (!file) {
        if (m_history)
            m_history->setNavigating(false);
        return;
    }
    // Checked before opening, because a file that has not arrived goes to the preview with the
    // index's text instead of to openFile.
    if (m_fileAvailability.isAwaitingDownload(*file)) {
        openDataless(*file, note.text(), takeFocus);
        return;
    }
    // Either condition is enough for read-only: a note whose own flags are clear still opens
    // read-only while the window is viewing the archive, and an archived note does so whatever the
    // list shows.
    openFile(*file, takeFocus, m_isViewingArchived || note.isTrashedOrArchived(), presentation);
}

void QHRootSplitViewController::openDataless(const QString &fileURL, const QString &cachedText, bool takeFocus)
{
    QHEditorViewController *editor = editorController(m_editor);
    if (!editor)
        return;
    m_fileAvailability.startDownloading(fileURL);
    // Showing the preview counts as a newer open, so a file open still under way is overtaken and
    // should not replace the preview when it finishes.
    ++m_openGeneration;
    // The shown document is let go before the preview takes its place, so its edits go through the
    // usual autosave on detach.
    detachDocument();
    editor->showDatalessPreview(fileURL, cachedText);
    emit m_editor->shownNoteChanged();
    if (m_history)
        m_history->setNavigating(false);
    m_docList->setNoteIsLoading(false);
    pipeLog(QStringLiteral("rootSplit.openDataless"), QFileInfo(fileURL).fileName());

    // One poll at a time; it ends once the file is here or the preview went.
    delete m_datalessPoll;
    m_datalessPoll = new QTimer(this);
    // The interval bounds how late an arrival is noticed. A file that lands 1.2 seconds after the
    // start is found by the third tick, at about 1.5 seconds.
    m_datalessPoll->setInterval(datalessPollMilliseconds);
    connect(m_datalessPoll, &QTimer::timeout, this,
        [this, poll = QPointer<QTimer>(m_datalessPoll), editor = QPointer<QHEditorViewController>(editor), fileURL,
            takeFocus] {
            // The file path identifies the preview this timer belongs to. If the editor is gone,
            // or shows no preview or one for another file, the timer ends without opening
            // anything, so a late download does not pull the user away from what is shown now.
            const bool previewShown = editor && editor->datalessPreviewFileURL() == fileURL;
            const bool arrived = previewShown && !m_fileAvailability.isAwaitingDownload(fileURL);
            if (!previewShown || arrived) {
                // The member is cleared only while it still points to this timer. Left set, it
                // would dangle once the timer is deleted, and the next preview would delete it a
                // second time.
                if (poll == m_datalessPoll)
                    m_datalessPoll = nullptr;
                // Deletion waits for the event loop because this code runs inside the timer's own
                // timeout signal.
                if (poll)
                    poll->deleteLater();
            }
            if (arrived) {
                editor->removeDatalessPreview();
                openFile(fileURL, takeFocus, false);
            }
        });
    m_datalessPoll->start();
}

void QHRootSplitViewController::showTrashedNote(const QHNote &note)
{
    QHEditorViewController *editor = editorController(m_editor);
    if (!editor)
        return;
    // The position in the outgoing note has to be captured before the empty state below replaces
    // it. During a Back or Forward move the capture is left out.
    if (m_history && !m_history->isNavigating())
        m_history->captureOutgoingPosition();
    // Clears the editor first; the page, its id and the list's marking are then set on top of that
    // empty state, so this call must stay ahead of them.
    showEmptyStatePrompt();
    editor->showTrashedNotePage(note.id(), note.text());
    m_trashedPageNoteID = note.id();
    m_docList->setActiveNoteID(note.id());
    m_docList->selectNoteOrDeselect(note.id(), true);
    if (m_history)
        m_history->setNavigating(false);
    m_docList->setNoteIsLoading(false);
}

// The stored id outlives its page, since dismissing the page does not reset it. The editor is
// therefore asked first whether a page is showing, and the id counts only then.
std::optional<QUuid> QHRootSplitViewController::trashedNotePageNoteID() const
{
    const QHEditorViewController *editor = editorController(m_editor);
    if (!editor || !editor->trashedNotePage())
        return std::nullopt;
    return m_trashedPageNoteID;
}

void QHRootSplitViewController::openExternalFile(
    const QString &fileURL, const std::optional<NotePresentation> &presentation)
{
    QHDocumentController *controller = QHDocumentController::shared();
    // A history move that shows nothing ends here; one that shows the file ends once it is shown.
    const bool navigating = m_history && m_history->isNavigating();
    if (m_history)
        m_history->setNavigating(false);
    if (fileURL.isEmpty() || !controller)
        return;
    const QString name = QFileInfo(fileURL).fileName();
    // Refused before the controller is asked for anything, so the editor keeps its present content
    // when the alert closes.
    if (QHCollectionStore::shared().isURLInsideAnyCollection(fileURL)) {
        QHAlert alert;
        alert.style = QHAlert::Style::warning;
        alert.messageText = QStringLiteral("That file is inside a Quillhive collection");
        alert.informativeText = QStringLiteral("\u201C") + name
            + QStringLiteral("\u201D lives in one of your collections, so it's already a Quillhive note. Open it from "
                             "the note list instead \u2014 editing it as an external file would skip its front matter "
                             "and cache.");
        alert.runModal();
        return;
    }
    static const QStringList outlineExtensions
        = { QStringLiteral("bike"), QStringLiteral("html"), QStringLiteral("biked"), QStringLiteral("htmld") };
    // Only the last suffix counts, in any case: "Plan.BIKE" gives "bike" and stays an outline,
    // while "Draft.v2.md" gives "md" and sets the flag. The flag is static and meant for the next
    // open, so it is set directly before the call.
    if (!outlineExtensions.contains(QFileInfo(fileURL).suffix().toLower()))
        QHDocument::openNextAsPlainExternal = true;
    controller->openDocument(fileURL, false,
        [self = QPointer<QHRootSplitViewController>(this), fileURL, presentation, navigating](
            QHBaseDocument *opened, bool, const std::shared_ptr<const QHError> &error) {
            // Cleared before the check that the window still exists, and on failure too, so that
            // the plain reading does not carry over to a later, unrelated open.
            QHDocument::openNextAsPlainExternal = false;
            if (!self)
                return;
            // Puts back the state saved at the start before the document is attached, so attaching
            // it during a Back or Forward move is still seen as part of that move.
            if (self->m_history)
                self->m_history->setNavigating(navigating);
            if (auto *document = qobject_cast<QHDocument *>(opened))
                self->attachDocument(
                    document, std::exchange(self->m_editFocusOnNextExternalOpen, false), presentation);
            else if (error)
                self->showOpenError(fileURL, error->errorDescription());
        });
}

void QHRootSplitViewController::showEmptyEditorWithAction(const QString &message, std::function<void()> onClick)
{
    // Marks opens still under way as overtaken, so that a late result does not cover the message.
    ++m_openGeneration;
    detachDocument();
    // The trash page is dismissed separately, as it is not a document and detaching does not
    // remove it.
    if (QHEditorViewController *editor = editorController(m_editor))
        editor->dismissTrashedNotePage();
    if (onClick)
        m_editor->showClickableEmptyState(message, std::move(onClick));
    else
        m_editor->showEmptyState(message);
    // A splitter without a parent window is its own window, and then the title is left alone.
    if (QWidget *top = window(); top != this)
        top->setWindowTitle(QStringLiteral("Quillhive"));
    m_inspector->refreshCurrentTab();
}

void QHRootSplitViewController::observeNotifications()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    using Delivery = QHNotificationCenter::Delivery;
    // Only the frontmost main window answers a request to show a note.
    center.addObserver(
        qhOpenNoteRequested, this, Delivery::mainThread, [this](const QHNotification &notification) {
            if (!window() || !qhRequestIsFor(notification.userInfo, window(), window()->isActiveWindow()))
                return;
            const QVariant id = notification.userInfo.value(QStringLiteral("noteID"));
            // The id may come as a QUuid or as text. Malformed text parses to a null id, which is
            // ignored below just like a missing entry.
            QUuid noteID = id.metaType() == QMetaType::fromType<QUuid>() ? id.toUuid() : QUuid();
            if (noteID.isNull() && id.metaType() == QMetaType::fromType<QString>())
                noteID = QUuid::fromString(id.toString());
            if (noteID.isNull())
                return;
            const QVariant editMode = notification.userInfo.value(QStringLiteral("editMode"));
            // The editor takes the keyboard unless the request holds a real boolean false; a
            // missing value or one of another type counts as true.
            const bool takeFocus = editMode.metaType() == QMetaType::fromType<bool>() ? editMode.toBool() : true;
            const std::optional<NotePresentation> presentation
                = notification.userInfo.value(QStringLiteral("presentation")).value<QHPresentationValue>().presentation;
            openNoteWithID(noteID, takeFocus, presentation);
        });
    center.addObserver(QHExternalFileListViewController::openExternalFileRequestedNotification(), this,
        Delivery::mainThread, [this](const QHNotification &notification) {
            if (!QHExternalFoldersStore::isFeatureEnabled() || !window()
                || !qhRequestIsFor(notification.userInfo, window(), window()->isActiveWindow()))
                return;
            const QVariant url = notification.userInfo.value(QStringLiteral("url"));
            const std::optional<NotePresentation> presentation = QHExternalLinkOpener::bikeRowPresentation(notification.userInfo);
            if (url.metaType() == QMetaType::fromType<QString>())
                openExternalFile(url.toString(), presentation);
            else if (url.metaType() == QMetaType::fromType<QUrl>() && url.toUrl().isLocalFile())
                openExternalFile(url.toUrl().toLocalFile(), presentation);
        });
    center.addObserver(QHExternalFoldersStore::featureEnabledChangedNotification(), this, Delivery::mainThread,
        [this](const QHNotification &) {
            // With the feature switched off, a middle pane still listing external files goes back
            // to all notes through the sidebar. In other modes the selection stays.
            if (!QHExternalFoldersStore::isFeatureEnabled()
                && m_docListContainer->currentMode() == QHDocListContainerViewController::Mode::externalFiles)
                m_container->selectAllNotes();
        });
    center.addObserver(QHDocument::noteIDChangedNotification, this, Delivery::mainThread,
        [this](const QHNotification &notification) {
            QHDocument *document = attachedDocument();
            // Other documents post this too, so only a change of the attached one, with an id
            // present, moves the list's active note and selection.
            if (!document || notification.object != document || !document->noteID)
                return;
            m_docList->setActiveNoteID(*document->noteID);
            m_docList->selectNoteOrDeselect(*document->noteID, false);
        });
    observeRemoteChanges();
}
