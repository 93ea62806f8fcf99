// The stand-alone editor window following links: the note or outside file it shows is replaced in
// place, each switch is recorded in the window's own history with the caret and scroll place of
// the entry left, and a link to a title no note has makes that note.

#include "Quillhive/EditorWindow/QHEditorOnlyWindowController.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Editor/QHExternalLinkOpener.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QScrollBar>
#include <QTimer>

namespace {

// A missing row and a store that cannot be read both give null, so callers cannot tell them apart.
// showNote lets null pass; the open-note request ignores it.
std::shared_ptr<QHNote> fetchNote(const QUuid &id)
{
    try {
        const auto context = QHModelContainer::shared().newContext();
        const QList<std::shared_ptr<QHNote>> rows
            = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
        return rows.isEmpty() ? nullptr : rows.first();
    } catch (const QHError &) {
        return nullptr;
    }
}

// Cases that move the selection in a note already shown; the others leave it where it is.
bool movesSelection(const NotePresentation &presentation)
{
    return !std::holds_alternative<NotePresentation::RestoreLastPosition>(presentation.value())
        && !std::holds_alternative<NotePresentation::Top>(presentation.value());
}

// The folder new notes go to: the main window's, else the active collection's, else the default.
QString newNotesFolder()
{
    for (QHDocumentWindowController *window : QHDocumentWindowController::mainWindows()) {
        if (window->rootSplitView())
            return window->rootSplitView()->newNotesFolder();
    }
    if (const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection())
        return active->path;
    return QHDocument::defaultNotesFolder();
}

// Takes only a value that already holds a QUuid. A string is not converted, so an identifier
// posted as text counts as none.
std::optional<QUuid> uuidIn(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QUuid>())
        return value.toUuid();
    return std::nullopt;
}

struct LinkedNote {
    QUuid id;
    QString path;
};

// The note a link's title names: the first note out of the trash whose title is the link's in
// any case, or the link's followed by "."; else a new note made for it. The file is made first,
// never over another file and never outside the folder; only a written file gets its index row.
// None when the file could not be made (the user is told).
std::optional<LinkedNote> findOrCreateNote(const QString &title)
{
    try {
        const auto context = QHModelContainer::shared().newContext();
        // A match without a file has nothing to open, so it falls through and a new note is made.
        if (const std::shared_ptr<QHNote> match = QHTitleIndex::firstLinkMatch(title, *context);
            match && match->fileURL())
            return LinkedNote { match->id(), *match->fileURL() };
    } catch (const QHError &) {
        // A store that cannot be read finds no note: a new one is made.
    }
    // The id is chosen here so that the file made and the LinkedNote returned carry the same one,
    // with no lookup afterwards.
    const QUuid id = QUuid::createUuid();
    QString path;
    try {
        path = QHRootSplitViewController::createNoteForLinkTitle(title, newNotesFolder(), id);
    } catch (const QHError &error) {
        QHAlert alert;
        alert.style = QHAlert::Style::warning;
        alert.messageText = QStringLiteral("The note couldn't be created");
        alert.informativeText = error.errorDescription();
        alert.runModal();
        return std::nullopt;
    }
    // Reached only when a note was made; a title that matched has returned above.
    QHNotificationCenter::defaultCenter().post(QHDocument::tagsChangedNotification);
    return LinkedNote { id, path };
}

} // namespace

// ---- History ----

void QHEditorOnlyWindowController::recordNavigation(const Target &target)
{
    // goToEntry has already moved the index to an existing entry. Recording that switch would cut
    // off the entries after it.
    if (m_isNavigating)
        return;
    // Showing the current entry's target again adds nothing. This also covers an outside file
    // whose opening finishes after goToEntry has cleared its flag, while the index still points at
    // it.
    if (m_navigationIndex >= 0 && m_navigationIndex < m_navigationStack.size()
        && m_navigationStack.at(m_navigationIndex).target == target)
        return;
    // A new target after going back drops the entries ahead: with four entries and index 1, the
    // list shrinks to two and the new entry becomes index 2.
    if (m_navigationIndex < m_navigationStack.size() - 1)
        m_navigationStack.resize(m_navigationIndex + 1);
    // The place stays empty until saveCurrentPosition fills it when the entry is left.
    m_navigationStack.append({ target, std::nullopt });
    m_navigationIndex = int(m_navigationStack.size()) - 1;
    validateToolbarItems();
}

// Writes the selection and scroll values into the entry at the current index. It must therefore
// run while the editor still shows that entry, before the index moves or another document is
// attached.
void QHEditorOnlyWindowController::saveCurrentPosition()
{
    if (m_navigationIndex < 0 || m_navigationIndex >= m_navigationStack.size() || !m_editor)
        return;
    const QHEditorTextView *view = m_editor->textView();
    if (!view)
        return;
    QHEditorPosition position;
    position.cursorLocation = view->selectedRange().location;
    position.cursorLength = view->selectedRange().length;
    position.scrollX = view->horizontalScrollBar()->value();
    position.scrollY = view->verticalScrollBar()->value();
    // Not read from the view: history entries store false here, and goToEntry asks for edit mode
    // itself when it shows a note.
    position.isEditMode = false;
    m_navigationStack[m_navigationIndex].position = position;
}

// While the document is hoisted, Back only unhoists it and leaves the index alone. The history
// moves once no hoist is left.
void QHEditorOnlyWindowController::navigateBack()
{
    macOSDocumentModel *model = m_editor ? m_editor->documentModel().get() : nullptr;
    if (model && model->core() && model->core()->isHoisted()) {
        model->core()->unhoist();
        validateToolbarItems();
        return;
    }
    if (m_navigationIndex > 0)
        goToEntry(m_navigationIndex - 1);
}

void QHEditorOnlyWindowController::navigateForward()
{
    if (m_navigationIndex < m_navigationStack.size() - 1)
        goToEntry(m_navigationIndex + 1);
}

// The position moves before the switch is tried: a switch that shows nothing still moves it.
void QHEditorOnlyWindowController::goToEntry(int index)
{
    // Saved under the old index first; after the move it would overwrite the place stored in the
    // entry being opened.
    saveCurrentPosition();
    // While this is set, showNote and showExternal skip their own save, which would now hit the
    // new index, and recordNavigation adds nothing.
    m_isNavigating = true;
    m_navigationIndex = index;
    const NavigationEntry entry = m_navigationStack.at(m_navigationIndex);
    const NotePresentation presentation = NotePresentation::restoreLastPosition(entry.position);
    if (entry.target.kind == WindowKey::Kind::external)
        showExternal(entry.target.fileURL, presentation);
    else
        showNote(entry.target.noteID, entry.target.fileURL, presentation, true);
    m_isNavigating = false;
    validateToolbarItems();
}

// ---- Switching ----

void QHEditorOnlyWindowController::showNote(
    const QUuid &id, const QString &fileURL, const NotePresentation &presentation, bool editMode)
{
    // Only a row known to be in the trash stops the switch. A note with no row is let through, and
    // noteDocument decides.
    if (const std::shared_ptr<QHNote> row = fetchNote(id); row && row->isTrashed()) {
        QApplication::beep();
        return;
    }
    // A note open in another stand-alone window is brought forward there, and this window keeps
    // what it shows.
    if (QHEditorOnlyWindowController *other = windowFor(WindowKey::note(id)); other && other != this) {
        bringToFront(other->mainWindow());
        return;
    }
    QHDocument *shown = shownDocument();
    // Key, document and editor must all agree before the note counts as shown; otherwise it is
    // attached again.
    if (m_key == WindowKey::note(id) && shown && m_editor && m_editor->currentDocument() == shown) {
        if (movesSelection(presentation))
            m_editor->applyPresentation(presentation);
        if (editMode && m_editor->textView())
            m_editor->textView()->setFocus();
        return;
    }
    // Placed after the early returns and before the document changes, so the index still names the
    // entry being left.
    if (!m_isNavigating)
        saveCurrentPosition();
    QHDocument *document = noteDocument(id, fileURL);
    if (!document)
        return;
    attach(document, WindowKey::note(id), Target::note(id, fileURL), presentation, editMode);
}

void QHEditorOnlyWindowController::showExternal(const QString &path, const NotePresentation &presentation)
{
    // Standardized first, so that different spellings of one path lead to the same window key and
    // history target.
    const QString url = QHPath::standardized(path);
    const WindowKey key = WindowKey::external(url);
    if (QHEditorOnlyWindowController *other = windowFor(key); other && other != this) {
        bringToFront(other->mainWindow());
        return;
    }
    QHDocument *shown = shownDocument();
    if (m_key == key && shown && m_editor && m_editor->currentDocument() == shown) {
        if (movesSelection(presentation))
            m_editor->applyPresentation(presentation);
        return;
    }
    if (QHCollectionStore::shared().isURLInsideAnyCollection(url)) {
        refuseCollectionFile(url);
        return;
    }
    if (!m_isNavigating)
        saveCurrentPosition();
    QHDocumentController *controller = QHDocumentController::shared();
    if (!controller)
        return;
    // The flag is shared by all documents, so it is set just before the open and cleared at the
    // start of the callback, even when the window has gone by then.
    if (!QHBikeContainers::ofPath(url))
        QHDocument::openNextAsPlainExternal = true;
    const QPointer<QHEditorOnlyWindowController> self(this);
    controller->openDocument(url, false,
        [self, url, key, presentation](QHBaseDocument *opened, bool, const std::shared_ptr<const QHError> &error) {
            QHDocument::openNextAsPlainExternal = false;
            if (!self)
                return;
            // The window key and the history change only in attach, so a failed open leaves both
            // as they were.
            if (auto *document = qobject_cast<QHDocument *>(opened))
                self->attach(document, key, Target::external(url), presentation, false);
            else if (error)
                showOpenError(*error);
        });
}

void QHEditorOnlyWindowController::attach(QHDocument *document, const WindowKey &key, const Target &target,
    const NotePresentation &presentation, bool editMode)
{
    if (!document)
        return;
    // Read before the new document gets this controller, so that the one being replaced can still
    // be found and left.
    QHDocument *previous = shownDocument();
    if (previous && previous != document)
        leaveDocument(previous);
    registerUnder(key);
    // Attaching a document this window already controls must not add the controller twice.
    if (!document->windowControllers().contains(this))
        document->addWindowController(this);
    m_editor->attachDocument(document, presentation, editMode);
    connectInspector(*document);
    m_inspector->refreshCurrentTab();
    updateTitle();
    recordNavigation(target);
    // Needed besides the call in recordNavigation, which returns early while navigating or for an
    // unchanged target.
    validateToolbarItems();
}

// ---- Link requests ----

void QHEditorOnlyWindowController::observeRequests()
{
    // Requests are posted to all observers, so each handler first checks whether its own window is
    // meant.
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    const auto delivery = QHNotificationCenter::Delivery::mainThread;
    center.addObserver(qhOpenNoteRequested, this, delivery, [this](const QHNotification &notification) {
        const std::optional<QUuid> id = uuidIn(notification.userInfo.value(QStringLiteral("noteID")));
        if (!qhRequestIsFor(notification.userInfo, window(), isKeyWindow()) || !id)
            return;
        // A missing value, or one that is not a bool, means edit mode.
        const QVariant editValue = notification.userInfo.value(QStringLiteral("editMode"));
        const bool editMode = editValue.metaType() == QMetaType::fromType<bool>() ? editValue.toBool() : true;
        const NotePresentation presentation = notification.userInfo.value(QStringLiteral("presentation"))
                                                  .value<QHPresentationValue>()
                                                  .presentation.value_or(NotePresentation::restoreLastPosition());
        const std::shared_ptr<QHNote> row = fetchNote(*id);
        if (row && row->fileURL())
            showNote(*id, *row->fileURL(), presentation, editMode);
    });
    center.addObserver(
        QStringLiteral("qhOpenExternalFileRequested"), this, delivery, [this](const QHNotification &notification) {
            if (!QHExternalFoldersStore::isFeatureEnabled()
                || !qhRequestIsFor(notification.userInfo, window(), isKeyWindow()))
                return;
            // A path string and a local file URL are both accepted; any other URL is ignored.
            const QVariant url = notification.userInfo.value(QStringLiteral("url"));
            const NotePresentation presentation
                = QHExternalLinkOpener::bikeRowPresentation(notification.userInfo).value_or(NotePresentation::top());
            if (url.metaType() == QMetaType::fromType<QString>())
                showExternal(url.toString(), presentation);
            else if (url.metaType() == QMetaType::fromType<QUrl>() && url.toUrl().isLocalFile())
                showExternal(url.toUrl().toLocalFile(), presentation);
        });
    center.addObserver(qhCreateAndOpenNoteRequested, this, delivery, [this](const QHNotification &notification) {
        const QVariant title = notification.userInfo.value(QStringLiteral("title"));
        // Only the key window answers, so one request does not make the note once per open window.
        if (!isKeyWindow() || title.metaType() != QMetaType::fromType<QString>())
            return;
        createAndOpenNote(title.toString());
    });
}

void QHEditorOnlyWindowController::createAndOpenNote(const QString &title)
{
    if (title.trimmed().isEmpty())
        return;
    // Lower-cased because link titles match in any case: "Plan" and "plan" are one request.
    const QString requestKey = title.toLower();
    if (m_titlesBeingCreated.contains(requestKey))
        return;
    m_titlesBeingCreated.insert(requestKey);
    // The note is made even when the window closes meanwhile; only the showing needs the window.
    QTimer::singleShot(0, qApp, [self = QPointer<QHEditorOnlyWindowController>(this), title, requestKey] {
        const std::optional<LinkedNote> note = findOrCreateNote(title);
        if (!self)
            return;
        if (note)
            self->showNote(note->id, note->path, NotePresentation::top(), true);
        // Removed even when no note was made, so that the title can be tried again.
        self->m_titlesBeingCreated.remove(requestKey);
    });
}
