// Following links from the editor: [[title]] links by the state their check found, and the
// application's own quillhive:// links. The editor opens nothing itself: it asks the window.

#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHNoteRequests.h"

#include "QHCore/Collections/QHNoIndexRegion.h"
#include "QHCore/Index/QHBacklinkTarget.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Turns a followed link into a notification or router call that others answer. followBacklink()
// switches on the state stored in the link: a verified link posts its note ID at once, a missing
// note may lead to a create request, several candidates lead to a menu, and an unchecked link is
// looked up here and, unless exactly one note matches, sent through the same switch again with a
// definite state. Deep links are first checked against the index by ID, and those that can't be
// opened that way go to one router shared by all editors.
constexpr int candidatesMenuLimit = 10;

// The static lives inside the function, so it is built on first use and doesn't depend on the
// order in which globals are set up. It stays empty until setDeepLinkRouter() is called, so
// callers test it before use.
QHEditorViewController::DeepLinkRouter &registeredDeepLinkRouter()
{
    static QHEditorViewController::DeepLinkRouter router;
    return router;
}

void showNoteNotFound()
{
    QHAlert alert;
    alert.messageText = QStringLiteral("Note Not Found");
    alert.informativeText = QStringLiteral(
        "The linked note isn't in any collection on this computer. It may not have synced yet, or it was deleted.");
    alert.runModal();
}

void postCreateRequest(const QString &title)
{
    QHNotificationCenter::defaultCenter().post(
        qhCreateAndOpenNoteRequested, nullptr, { { QStringLiteral("title"), title } });
}

// The notes out of the trash a link title names; none when the index cannot be read.
std::optional<QHLinkTitleMatches> candidateNotes(const QString &title, bool withOtherPrefixed)
{
    // A failed read gives no value, while a successful search without matches gives empty lists.
    // The difference matters to followBacklink(): on failure it does nothing, but empty lists can
    // end in an offer to create the note.
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        return QHTitleIndex::linkMatches(title, *context, withOtherPrefixed);
    } catch (const QHError &) {
        return std::nullopt;
    }
}

} // namespace

void QHEditorViewController::postOpenNoteRequest(const QUuid &noteID, const NotePresentation &presentation)
{
    // The presentation is wrapped in QHPresentationValue so that it can travel in a QVariant.
    QHNotificationCenter::defaultCenter().post(qhOpenNoteRequested, nullptr,
        { { QStringLiteral("noteID"), QVariant(noteID) },
            { QStringLiteral("presentation"), QVariant::fromValue(QHPresentationValue { presentation }) },
            { QStringLiteral("editMode"), true } });
}

// Works from the state recorded in the link and looks in the index only for the states
// multipleTargets and unknown. The view is just the parent of the candidates menu; when it is null
// the editor takes its place.
void QHEditorViewController::followBacklink(const QHBlTarget &target, QWidget *view)
{
    // A link without a target names a heading of this note ("[[#Goals]]").
    if (target.targetNoteTitle.trimmed().isEmpty() && !target.targetNoteID) {
        if (!target.heading.isEmpty())
            revealAnchor(NotePresentation::heading(target.heading));
        else
            showNoteNotFound();
        return;
    }
    const NotePresentation landing
        = target.heading.isEmpty() ? NotePresentation::top() : NotePresentation::heading(target.heading);
    using Kind = QHBacklinkState::Kind;
    switch (target.state.kind) {
    case Kind::verified:
        postOpenNoteRequest(target.state.noteID, landing);
        return;
    case Kind::noTarget: {
        // A link that stands only in the generated blocks of the note leads nowhere to make.
        if (currentDocument() && QHNoIndexRegion::isOnlyGenerated(target.targetNoteTitle, m_textView->string()))
            return;
        if (target.targetNoteTitle.trimmed().isEmpty()) {
            showNoteNotFound();
            return;
        }
        // With this setting on, the request goes out without asking the user.
        if (QHEditorSettings::shared().autoCreateBacklinkNotes()) {
            postCreateRequest(target.targetNoteTitle);
            return;
        }
        if (!window())
            return;
        QHAlert alert;
        alert.messageText = QStringLiteral("Create Note?");
        alert.informativeText = QStringLiteral("No note named \u201C%1\u201D exists. Would you like to create it?")
                                    .arg(target.targetNoteTitle);
        alert.buttons = { QStringLiteral("Create"), QStringLiteral("Cancel") };
        // The result is the position in the buttons list, so 0 stands for "Create".
        if (alert.runModal() == 0) {
            const QString title = target.targetNoteTitle;
            // The request is posted from the event loop after this call has returned. It holds its
            // own copy of the title, since the target is only a reference, and uses the
            // application as context, so it goes out even if this editor has been closed by then.
            QTimer::singleShot(0, qApp, [title] { postCreateRequest(title); });
        }
        return;
    }
    case Kind::multipleTargets: {
        const std::optional<QHLinkTitleMatches> matches = candidateNotes(target.targetNoteTitle, true);
        if (!matches)
            return;
        // The order decides the menu: exact titles first, then matches with an extension, then
        // those with another prefix. When the list is cut, the last group loses entries first.
        const QList<std::shared_ptr<QHNote>> notes = matches->exact + matches->withExtension + matches->otherPrefixed;
        if (notes.isEmpty())
            return;
        auto *menu = new QMenu(view ? view : this);
        // popup() returns while the menu is still open, so the menu has to delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("linkCandidatesMenu"));
        // With 14 matches the menu lists the first 10; with 3 it lists them all.
        for (qsizetype i = 0; i < std::min<qsizetype>(notes.size(), candidatesMenuLimit); ++i) {
            const QUuid id = notes[i]->id();
            // Qt menus read an ampersand as a shortcut mark, hence the escaped title.
            QAction *item = menu->addAction(QHMenuText::escaped(notes[i]->title()));
            item->setData(QVariant(id));
            // The ID and landing place are captured by value because the item is triggered after
            // this function has returned.
            connect(item, &QAction::triggered, this, [self = QPointer<QHEditorViewController>(this), id, landing] {
                if (self)
                    self->openNoteFromMenu(id, landing);
            });
        }
        menu->popup(QCursor::pos());
        return;
    }
    case Kind::trashed: {
        if (!window())
            return;
        QHAlert alert;
        alert.messageText = QStringLiteral("Note in Trash");
        alert.informativeText = QStringLiteral("\u201C%1\u201D is in the trash.").arg(target.targetNoteTitle);
        alert.buttons = { QStringLiteral("OK") };
        alert.runModal();
        return;
    }
    case Kind::unknown: {
        // Unlike the multipleTargets case, this lookup leaves out notes with another prefix. One
        // match opens at once, none becomes noTarget, and two or more become multipleTargets,
        // which then searches again with the wider rule.
        const std::optional<QHLinkTitleMatches> matches = candidateNotes(target.targetNoteTitle, false);
        if (!matches)
            return;
        const QList<std::shared_ptr<QHNote>> notes = matches->exact + matches->withExtension;
        if (notes.size() == 1) {
            postOpenNoteRequest(notes.first()->id(), landing);
            return;
        }
        QHBlTarget resolved;
        resolved.backlinkID = target.backlinkID;
        resolved.sourceParagraphID = target.sourceParagraphID;
        resolved.targetNoteTitle = target.targetNoteTitle;
        resolved.heading = target.heading;
        resolved.state = notes.isEmpty() ? QHBacklinkState::noTarget() : QHBacklinkState::multipleTargets();
        // The call goes only one level deeper, because the state set above is noTarget or
        // multipleTargets and never unknown.
        followBacklink(resolved, view);
        return;
    }
    }
}

void QHEditorViewController::openLinkTarget(const QHBlTarget &target)
{
    followBacklink(target, m_textView);
}

void QHEditorViewController::openNoteTarget(const QHDeepLinkTarget &target, const QUrl &url)
{
    openDeepLink(target, url);
}

void QHEditorViewController::openNoteFromMenu(const QUuid &noteID, const NotePresentation &presentation)
{
    // A null ID is dropped here instead of being posted as a request.
    if (!noteID.isNull())
        postOpenNoteRequest(noteID, presentation);
}

// Replaces the router for the whole process, not just for one editor.
void QHEditorViewController::setDeepLinkRouter(DeepLinkRouter router)
{
    registeredDeepLinkRouter() = std::move(router);
}

// One row is enough to prove that the note exists, hence the limit of 1. An index that can't be
// read counts as "not there", which makes openDeepLink() fall back to the router.
bool QHEditorViewController::noteExists(const QUuid &id)
{
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
        descriptor.fetchLimit = 1;
        return !context->fetch(descriptor).isEmpty();
    } catch (const QHError &) {
        return false;
    }
}

void QHEditorViewController::openDeepLink(const QHDeepLinkTarget &target, const QUrl &url)
{
    // This is a copy, so the call below keeps a valid router even if the router registers another
    // one while it runs.
    const DeepLinkRouter router = registeredDeepLinkRouter();
    using Kind = QHDeepLinkTarget::Kind;
    switch (target.kind) {
    case Kind::note:
        if (noteExists(target.id)) {
            postOpenNoteRequest(target.id, NotePresentation::top());
            return;
        }
        break;
    case Kind::task:
        // A task link is tested by the note that holds the task; the task's own ID only sets where
        // the note opens.
        if (noteExists(target.noteID)) {
            postOpenNoteRequest(target.noteID, NotePresentation::task(target.id));
            return;
        }
        break;
    case Kind::title:
        break;
    case Kind::unreadable:
        // Without a registered router an unreadable link is ignored silently.
        if (router)
            showNoteNotFound();
        return;
    }
    // Reached by title links, and by note and task links whose note the index doesn't have. They
    // get the whole URL, not the parsed target.
    if (router)
        router(url);
}
