// The main window following notes that change state without it: trashed, archived or deleted by
// another device or program, or restored from the trash banner. Edits typed into a note that is
// trashed meanwhile go into its trashed file; those of a deleted note are kept as a version.

#include "QHRootSplitViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/NoteFiles/QHNoteRowFill.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHNavigationHistory.h"

#include <QFileInfo>
#include <QTimer>

namespace {

const QString noteRemotelyTrashed = QStringLiteral("com.quillhive.noteRemotelyTrashed");
const QString noteRemotelyArchived = QStringLiteral("com.quillhive.noteRemotelyArchived");
const QString noteRestoredFromBanner = QStringLiteral("qhNoteRestoredFromBanner");

// The "noteID" of the user info, given as a UUID or as its text.
std::optional<QUuid> notifiedNoteID(const QHNotification &notification)
{
    const QVariant value = notification.userInfo.value(QStringLiteral("noteID"));
    QUuid id;
    if (value.metaType() == QMetaType::fromType<QUuid>())
        id = value.toUuid();
    else if (value.metaType() == QMetaType::fromType<QString>())
        id = QUuid::fromString(value.toString());
    if (id.isNull())
        return std::nullopt;
    return id;
}

// The note's id, its entries gone from the history.
std::optional<QUuid> forgetNotifiedNote(const QHNotification &notification, QHNavigationHistory *history)
{
    const std::optional<QUuid> id = notifiedNoteID(notification);
    if (id && history)
        history->removeNavigationEntries(*id);
    return id;
}

// Where the note's file lies in the trash now: where the document followed it, else where the
// index saw it; none when neither is a file in a trash folder.
std::optional<QString> trashedFile(const QHDocument &document, const QUuid &noteID)
{
    const auto usable = [](const std::optional<QString> &path) {
        return path && QHNoteRowFill::isTrashedPath(*path) && QFileInfo(*path).isFile();
    };
    if (usable(document.fileURL()))
        return document.fileURL();
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        const auto rows = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), noteID), {}, {} });
        if (!rows.isEmpty() && usable(rows.first()->fileURL()))
            return QHPath::standardized(*rows.first()->fileURL());
    } catch (const QHError &) {
    }
    return std::nullopt;
}

} // namespace

void QHRootSplitViewController::observeRemoteChanges()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    using Delivery = QHNotificationCenter::Delivery;
    center.addObserver(noteRemotelyTrashed, this, Delivery::mainThread,
        [this](const QHNotification &notification) { handleNoteRemotelyTrashed(notification); });
    center.addObserver(noteRemotelyArchived, this, Delivery::mainThread,
        [this](const QHNotification &notification) { handleNoteRemotelyArchived(notification); });
    center.addObserver(QHDocument::noteRemotelyDeletedNotification, this, Delivery::mainThread,
        [this](const QHNotification &notification) { handleNoteRemotelyDeleted(notification); });
    center.addObserver(noteRestoredFromBanner, this, Delivery::mainThread,
        [this](const QHNotification &notification) { handleNoteRestoredFromBanner(notification); });
}

void QHRootSplitViewController::closeShownNote()
{
    showEmptyStatePrompt();
    m_docList->requestAutoSelectFirst();
    m_docList->reload(false);
}

void QHRootSplitViewController::handleNoteRemotelyTrashed(const QHNotification &notification)
{
    const std::optional<QUuid> id = forgetNotifiedNote(notification, m_history.get());
    if (!id || editorNoteID() != id)
        return;
    // Edits not yet saved are written into the file at its place in the trash before it closes;
    // when that place is unknown they are kept as a version of the file.
    QHDocument *document = m_editor->document();
    if (document->hasUnsavedEdits()) {
        if (const std::optional<QString> trashed = trashedFile(*document, *id)) {
            document->followIntoTrash(*trashed);
            closeShownNote();
            return;
        }
        document->keepUnsavedEditsAsVersion();
    }
    m_skipAutosaveOnNextDetach = true;
    closeShownNote();
}

void QHRootSplitViewController::handleNoteRemotelyArchived(const QHNotification &notification)
{
    const std::optional<QUuid> id = forgetNotifiedNote(notification, m_history.get());
    if (!id || editorNoteID() != id)
        return;
    // The note stays open, read only under the archive banner.
    if (QHEditorViewController *editor = editorViewController())
        editor->setShowingArchived(true, *id);
    else
        m_editor->setEditable(false);
}

void QHRootSplitViewController::handleNoteRemotelyDeleted(const QHNotification &notification)
{
    const std::optional<QUuid> id = notifiedNoteID(notification);
    if (!id)
        return;
    // The history keeps deleted notes.
    if (editorNoteID() == id) {
        // The file is gone: unsaved edits go to the version store and nothing is saved, so that
        // no autosave brings the file back.
        m_editor->document()->keepUnsavedEditsAsVersion();
        m_skipAutosaveOnNextDetach = true;
    } else if (trashedNotePageNoteID() != id) {
        return;
    }
    closeShownNote();
}

void QHRootSplitViewController::handleNoteRestoredFromBanner(const QHNotification &notification)
{
    const std::optional<QUuid> id = notifiedNoteID(notification);
    if (!id)
        return;
    const QVariant fromTrashPage = notification.userInfo.value(QStringLiteral("fromTrashPage"));
    if (fromTrashPage.metaType() == QMetaType::fromType<bool>() && fromTrashPage.toBool()) {
        // The trash list no longer holds the note: its first remaining row is chosen.
        m_docList->requestAutoSelectFirst();
        m_docList->reload(false);
        return;
    }
    m_container->selectAllNotes();
    const auto markRestored = [self = QPointer<QHRootSplitViewController>(this), id = *id] {
        if (!self)
            return;
        self->m_docList->setActiveNoteID(id);
        self->m_docList->refreshActiveNoteMarks();
        self->m_docList->selectNoteOrDeselect(id, true);
        if (self->m_docListContainer->isGalleryLoaded())
            self->m_docListContainer->galleryVC()->selectNote(id);
    };
    // After the sidebar's choice has been handled, and again once the list of all notes has
    // loaded, so that its choice of a first row does not win over the restored note.
    QTimer::singleShot(0, this, [self = QPointer<QHRootSplitViewController>(this), markRestored] {
        if (!self)
            return;
        markRestored();
        self->m_docList->reload(false, [markRestored](qsizetype) { markRestored(); });
    });
}
