// Links and files handed to the application: from its own command line, from a later copy, from
// the editor and from answered task notifications. A link is routed to the note, task, daily note
// or new note it names; links that come while the launch runs are parked until it has finished.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/NoteFiles/NotePresentation.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentWindowOpeners.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/Launch/QHLinkRouter.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// Shared wording for links whose note can't be found by ID, by title or by the router; openNote
// has its own text, which speaks only of the current collection.
const QString kNotInAnyCollection = QStringLiteral(
    "The linked note isn't in any collection on this computer. It may not have synced yet, or it was deleted.");

// The first main window, when it shows the split view.
QHDocumentWindowController *mainWindow()
{
    const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
    // Only the first window is examined, so a null result doesn't mean that no main window exists:
    // the first may not have its split view yet. Callers that get a window can use rootSplitView()
    // without another check.
    if (windows.isEmpty() || !windows.first()->rootSplitView())
        return nullptr;
    return windows.first();
}

void activate()
{
    // Does nothing when there is no usable main window, so callers may run it before a window is
    // up.
    if (QHDocumentWindowController *window = mainWindow())
        AppDelegate::bringToFront(window);
}

bool hasOpenDocuments()
{
    const QHDocumentController *controller = QHDocumentController::shared();
    // A missing controller counts as no open documents.
    return controller && !controller->documents().isEmpty();
}

std::shared_ptr<QHNote> firstNote(const QHPredicate &predicate, std::optional<qint64> limit = std::nullopt)
{
    // A failed read of the index comes back as nullptr, the same as no match, so callers can't
    // tell the two apart. No sort order is set: if several rows match, whichever the fetch lists
    // first is taken. Without a limit the fetch returns every match.
    try {
        const auto context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = predicate;
        descriptor.fetchLimit = limit;
        const QList<std::shared_ptr<QHNote>> rows = context->fetch(descriptor);
        return rows.isEmpty() ? nullptr : rows.first();
    } catch (const QHModelError &) {
        return nullptr;
    }
}

// The request to show a note, for whichever main window is active on the next turn.
void postOpenNoteRequest(const QUuid &noteID, const NotePresentation &presentation)
{
    // The zero timer posts only after control returns to the event loop, so a window raised by the
    // caller is in front by then. The ID and presentation are captured by value because the
    // caller's references are gone when the lambda runs.
    QTimer::singleShot(0, qApp, [noteID, presentation] {
        QHNotificationCenter::defaultCenter().post(qhOpenNoteRequested, nullptr,
            { { QStringLiteral("noteID"), noteID },
                { QStringLiteral("presentation"), QVariant::fromValue(QHPresentationValue { presentation }) },
                { QStringLiteral("editMode"), true } });
    });
}

// "Note Not Found" for a link whose note no collection holds, then a window on screen.
void reportNotInAnyCollection(AppDelegate *delegate)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("Note Not Found");
    alert.informativeText = kNotInAnyCollection;
    // runModal holds the call until the alert is dismissed, so the window is brought up only
    // afterwards.
    alert.runModal();
    delegate->ensureWindowAfterDeepLink();
}

// Runs the work in the main window; without one, brings a window up and tries once more on the
// next turn, then gives up.
void inMainWindowOrRetry(
    AppDelegate *delegate, const QString &stage, const std::function<void(QHDocumentWindowController *)> &work)
{
    if (QHDocumentWindowController *window = mainWindow()) {
        work(window);
        return;
    }
    pipeError(stage + QStringLiteral(" \u2014 no main window \u2192 recover then retry"));
    delegate->ensureWindowAfterDeepLink();
    // The work is copied into the lambda, since the reference would dangle by the next turn. With
    // the delegate as context, the timer is dropped if the delegate is destroyed. The second
    // attempt has no fallback: if there is still no usable window, the link is dropped without a
    // message.
    QTimer::singleShot(0, delegate, [work] {
        if (QHDocumentWindowController *window = mainWindow())
            work(window);
    });
}

} // namespace

// Handles all files before the first link. Unsuitable entries are skipped one by one, so a bad
// path or address doesn't stop the rest.
void AppDelegate::openURLs(const QStringList &urls, const QStringList &files)
{
    QHDocumentController *controller = QHDocumentController::shared();
    for (const QString &file : files) {
        // Only a local regular file opens; a folder, a device or a missing path does nothing.
        const QFileInfo info(file);
        // A name that is not UTF-8 came as a string with replacement characters, which names no
        // file: it is refused in so many words, and never opened as a new note in its place.
        if (file.contains(QChar::ReplacementCharacter) && !info.exists()) {
            // Deferred so that the modal alert doesn't hold up the remaining files and links. The
            // name is copied because info ends with this pass of the loop.
            QTimer::singleShot(0, this, [name = info.fileName()] {
                QHAlert alert;
                alert.messageText = QStringLiteral("The file \u201C%1\u201D couldn\u2019t be opened.").arg(name);
                alert.informativeText = QStringLiteral("Its name is not valid UTF-8. Rename it to open it.");
                alert.style = QHAlert::Style::warning;
                alert.runModal();
            });
            continue;
        }
        // A board of the active collection or a sample opens in its own window; other boards are
        // left alone.
        if (info.suffix().compare(QLatin1String("canvas"), Qt::CaseInsensitive) == 0) {
            QHWhiteboardWindowController::openFile(info.absoluteFilePath());
            continue;
        }
        // A relative path is dropped rather than resolved against the working directory, which
        // need not be the one the sender meant.
        if (!info.isAbsolute() || !info.isFile() || !controller)
            continue;
        controller->openDocument(
            info.absoluteFilePath(), true, [](QHBaseDocument *document, bool, const std::shared_ptr<const QHError> &) {
                // The cast gives null for a missing document or one of another type, so the main
                // window comes forward only after a QHDocument has opened. The error is not
                // reported here.
                if (qobject_cast<QHDocument *>(document))
                    activate();
            });
    }
    for (const QString &text : urls) {
        // The scheme is compared as written: a parsed address would have lowered it.
        const QUrl url(text);
        // The comparison is case-sensitive: "quillhive:x" passes, while "Quillhive:x" is skipped.
        if (!text.startsWith(u"quillhive:") || !url.isValid())
            continue;
        // Must be set before routing, because openNote reads it both to decide whether to park the
        // link and whether to show its not-found alert. It is also set for links that arrive long
        // after launch.
        launchedViaDeepLink = true;
        route(url);
    }
}

// Hands the router a table of callbacks: the router picks the action, and this class does the work
// and supplies the collections, the open-document state and the confirmation.
void AppDelegate::route(const QUrl &deepLink)
{
    const QPointer<AppDelegate> self(this);
    QHLinkRouter::Actions actions;
    actions.openLinkedNote
        = [this](const QUuid &noteID, const std::optional<QUuid> &taskID, const std::optional<QUuid> &collectionID) {
              openLinkedNote(noteID, taskID, collectionID);
          };
    // The QPointer turns null when the delegate is destroyed, so a late call does nothing.
    actions.openNoteByTitle = [self](const QString &title) {
        if (self)
            self->openNoteByTitle(title);
    };
    actions.createNote = [this] { createNoteFromLink(); };
    actions.openDailyNote = [this] { openDailyNoteLink(); };
    actions.showNotFound = [this] { reportNotInAnyCollection(this); };
    actions.activeCollectionID = [] { return QHCollectionStore::shared().activeCollectionID(); };
    actions.collections = [] { return QHCollectionStore::shared().collections(); };
    actions.hasOpenDocuments = [] { return hasOpenDocuments(); };
    actions.confirmSwitch = [](const QString &message, const QString &informative) {
        QHAlert alert;
        alert.messageText = message;
        alert.informativeText = informative;
        alert.buttons = { QStringLiteral("Switch Collection"), QStringLiteral("Cancel") };
        // Result 0 stands for the first button, Switch Collection; any other result is taken as a
        // refusal.
        return alert.runModal() == 0;
    };
    actions.switchCollection = [self](const QHCollectionRecord &target, std::function<void()> then) {
        if (self)
            self->switchCollection(target, std::move(then));
    };
    QHLinkRouter::route(deepLink, actions);
}

// Counts matching rows in the given collection, or in the container's default context when no ID
// is passed. An index that can't be read gives false, so openLinkedNote then treats the note as
// absent from it.
bool AppDelegate::noteIsIndexed(const QUuid &noteID, const std::optional<QUuid> &collectionID)
{
    try {
        QHModelContainer &container = QHModelContainer::shared();
        const auto context = collectionID ? container.newContext(*collectionID) : container.newContext();
        return context->fetchCount<QHNote>(QHPredicate::equal(QStringLiteral("id"), noteID)) > 0;
    } catch (const QHModelError &) {
        return false;
    }
}

void AppDelegate::openLinkedNote(
    const QUuid &noteID, const std::optional<QUuid> &taskID, const std::optional<QUuid> &collectionID)
{
    // The current index is asked first, even when the link names a collection, so a note found
    // here opens without any switch.
    if (noteIsIndexed(noteID, std::nullopt)) {
        // Open documents are tested before readiness, so a link that arrives during launch with a
        // document already open is attached at once instead of parked.
        if (hasOpenDocuments()) {
            attachNoteToMainWindow(noteID, taskID);
        } else if (isReadyForDeepLinks) {
            if (taskID)
                openTaskLink(noteID, *taskID);
            else
                openNote(noteID, true);
        } else {
            // Both fields are written together: a plain note link stores an empty task ID and so
            // clears one left by an earlier link. There is one slot, so the latest link replaces
            // the one before.
            pendingDeepLinkNoteID = noteID;
            pendingDeepLinkTaskID = taskID;
        }
        return;
    }
    // While the first build of the index is still reading the notes, a note it has not reached
    // yet is not missing: the link waits for the build and is looked up again when it ends.
    if (indexBuildInProgress) {
        // The waiter runs the whole method again from the top, with its own copies of the IDs. If
        // indexBuildInProgress were still true at that moment, the link would only queue again.
        indexBuildWaiters.append(
            [this, noteID, taskID, collectionID] { openLinkedNote(noteID, taskID, collectionID); });
        return;
    }

    QHCollectionStore &store = QHCollectionStore::shared();
    // The callback looks the note up in one collection at a time; a collection whose index fails
    // to read counts as not holding it.
    const std::optional<QHCollectionRecord> target = QHLinkRouter::collectionHolding(collectionID, store.collections(),
        store.activeCollectionID(), [noteID](const QUuid &collection) { return noteIsIndexed(noteID, collection); });
    if (!target) {
        reportNotInAnyCollection(this);
        return;
    }
    // The question is asked only when documents are open; with none, the switch goes ahead
    // unasked. Any answer but the first button abandons the link.
    if (hasOpenDocuments()) {
        const QString kind = taskID ? QStringLiteral("task") : QStringLiteral("note");
        QHAlert alert;
        alert.messageText = QHLinkRouter::switchMessage(kind);
        alert.informativeText = QHLinkRouter::switchInformativeText(kind, target->name);
        alert.buttons = { QStringLiteral("Switch Collection"), QStringLiteral("Cancel") };
        if (alert.runModal() != 0)
            return;
    }
    // The attach is passed as the continuation of the switch because the note belongs to the
    // target collection and was not found in the current index.
    switchCollection(*target, [self = QPointer<AppDelegate>(this), noteID, taskID] {
        if (self)
            self->attachNoteToMainWindow(noteID, taskID);
    });
}

// Windows that already show the note are tried first, then parking, then the index lookup. A note
// already on screen is therefore brought forward even while the launch is still running.
void AppDelegate::openNote(const QUuid &id, bool viaDeepLink)
{
    // A stand-alone window that shows the note already takes the link.
    if (const std::shared_ptr<QHEditorOnlyWindowOpener> opener = QHEditorOnlyWindowOpener::registered()) {
        if (QWidget *shown = opener->windowForNote(id)) {
            bringToFront(shown);
            return;
        }
    }
    QHDocumentWindowController *window = mainWindow();
    if (window) {
        const QHDocument *shown = window->rootSplitView()->attachedDocument();
        if (shown && shown->noteID == id) {
            AppDelegate::bringToFront(window);
            if (QHEditorPane *editor = window->rootSplitView()->editorVC())
                editor->focusText();
            return;
        }
    }
    // replayParkedLinks passes viaDeepLink as false, so a replayed note gets past this test
    // instead of being parked a second time.
    if (viaDeepLink && launchedViaDeepLink && !isReadyForDeepLinks) {
        pendingDeepLinkNoteID = id;
        return;
    }
    const std::shared_ptr<QHNote> row = firstNote(QHPredicate::equal(QStringLiteral("id"), id));
    const std::optional<QString> url = row ? row->fileURL() : std::nullopt;
    // A row without a file URL is treated like a missing row. The alert appears only once a link
    // has come in, but a window is ensured either way.
    if (!url) {
        if (launchedViaDeepLink) {
            QHAlert alert;
            alert.messageText = QStringLiteral("Note Not Found");
            alert.informativeText = QStringLiteral("The note you tried to open couldn\u2019t be found in this "
                                                   "collection. It may have been deleted or belong to a different "
                                                   "collection.");
            alert.buttons = { QStringLiteral("OK") };
            alert.runModal();
        }
        ensureWindowAfterDeepLink();
        return;
    }
    if (window) {
        pipeLog(QStringLiteral("deep-link: attach into existing window"), QFileInfo(*url).fileName());
        AppDelegate::bringToFront(window);
        // The existing window loads the note by ID; the URL served only to prove that the note has
        // a file and to name it in the log.
        window->rootSplitView()->openNoteWithID(id, false, NotePresentation::restoreLastPosition());
        activate();
        return;
    }
    if (QHDocumentController *controller = QHDocumentController::shared())
        controller->openDocument(*url, true, deepLinkOpenCompletion());
}

void AppDelegate::openTaskLink(const QUuid &noteID, const QUuid &taskID)
{
    // Tests for any main window, not for mainWindow(): one without a split view also goes this
    // way, and attachNoteToMainWindow then falls back to posting a request.
    if (!QHDocumentWindowController::mainWindows().isEmpty()) {
        pipeLog(QStringLiteral("deep-link: attach task into existing window"), noteID.toString(QUuid::WithoutBraces));
        attachNoteToMainWindow(noteID, taskID);
        return;
    }
    const std::shared_ptr<QHNote> row = firstNote(QHPredicate::equal(QStringLiteral("id"), noteID), 1);
    const std::optional<QString> url = row ? row->fileURL() : std::nullopt;
    QHDocumentController *controller = QHDocumentController::shared();
    // Unlike openNote, a missing note shows no alert here and only a window is ensured.
    if (!url || !controller) {
        ensureWindowAfterDeepLink();
        return;
    }
    // With no main window, the note's file is opened first and the task is shown from the
    // completion, once there is a document to attach to. A document that comes with an error
    // counts as a failed open.
    controller->openDocument(*url, true,
        [self = QPointer<AppDelegate>(this), noteID, taskID](
            QHBaseDocument *document, bool, const std::shared_ptr<const QHError> &error) {
            if (!self)
                return;
            activate();
            if (!document || error)
                self->ensureWindowAfterDeepLink();
            else
                self->attachNoteToMainWindow(noteID, taskID);
        });
}

void AppDelegate::attachNoteToMainWindow(const QUuid &noteID, const std::optional<QUuid> &taskID)
{
    if (const std::shared_ptr<QHEditorOnlyWindowOpener> opener = QHEditorOnlyWindowOpener::registered()) {
        if (QWidget *shown = opener->windowForNote(noteID)) {
            bringToFront(shown);
            // Raising the stand-alone window is enough for a plain note, but the task still has to
            // be shown, so a request carrying it is posted.
            if (taskID)
                postOpenNoteRequest(noteID, NotePresentation::task(*taskID));
            return;
        }
    }
    const NotePresentation presentation
        = taskID ? NotePresentation::task(*taskID) : NotePresentation::restoreLastPosition();
    activate();
    if (QHDocumentWindowController *window = mainWindow()) {
        pipeLog(QStringLiteral("deep-link: direct attach into main window"), noteID.toString(QUuid::WithoutBraces));
        AppDelegate::bringToFront(window);
        window->rootSplitView()->openNoteWithID(noteID, true, presentation);
        return;
    }
    // Reached when the first main window is missing or has no split view. If no window of the
    // application is active, the first main window is raised, so that the request posted below,
    // which goes out on the next turn, can find an active one.
    if (!QApplication::activeWindow()) {
        const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
        if (!windows.isEmpty())
            AppDelegate::bringToFront(windows.first());
    }
    postOpenNoteRequest(noteID, presentation);
}

void AppDelegate::openDailyNoteLink()
{
    if (!isReadyForDeepLinks) {
        // A flag, not a queue: several daily links during launch open the note once.
        pendingDeepLinkDaily = true;
        return;
    }
    activate();
    inMainWindowOrRetry(this, QStringLiteral("deep-link daily"), [](QHDocumentWindowController *window) {
        pipeLog(QStringLiteral("deep-link: daily note"));
        AppDelegate::bringToFront(window);
        // The time is taken here, not when the timer fires: a link handled at 23:59:59 still opens
        // that day's note if the timer runs after midnight. The split view is the timer's context,
        // so its destruction cancels the call.
        QTimer::singleShot(0, window->rootSplitView(),
            [split = QPointer<QHRootSplitViewController>(window->rootSplitView()), now = QDateTime::currentDateTime()] {
                if (split)
                    split->openDailyNote(now);
            });
    });
}

void AppDelegate::createNoteFromLink()
{
    if (!isReadyForDeepLinks) {
        // As a flag it holds a single request: two new-note links during launch create one note.
        pendingDeepLinkNewNote = true;
        return;
    }
    activate();
    inMainWindowOrRetry(this, QStringLiteral("deep-link new"), [](QHDocumentWindowController *window) {
        pipeLog(QStringLiteral("deep-link: new note"));
        AppDelegate::bringToFront(window);
        window->rootSplitView()->newNote();
    });
}

void AppDelegate::openNoteByTitle(const QString &title)
{
    // The title is a bound value compared for equality, never a pattern; its key finds the rows
    // through the title key index.
    const std::shared_ptr<QHNote> row
        = firstNote(QHNote::titled(QHNote::titleKeyOf(title), QHNote::TitleMatch::exact)
            && QHPredicate::equal(QStringLiteral("title"), title));
    if (row) {
        openNote(row->id(), true);
        return;
    }
    reportNotInAnyCollection(this);
}

void AppDelegate::replayParkedLinks()
{
    // The parked state is copied and cleared before the replay, because the daily and new-note
    // handlers park again when isReadyForDeepLinks is still false. Clearing afterwards would wipe
    // what they had just stored.
    QHLinkRouter::Parked parked { pendingDeepLinkNoteID, pendingDeepLinkTaskID, pendingDeepLinkDaily,
        pendingDeepLinkNewNote };
    pendingDeepLinkNoteID.reset();
    pendingDeepLinkTaskID.reset();
    pendingDeepLinkDaily = false;
    pendingDeepLinkNewNote = false;
    // The handlers are matched by position: note, task, daily note, new note.
    QHLinkRouter::replay(parked,
        { [this](const QUuid &noteID) { openNote(noteID, false); },
            [this](const QUuid &noteID, const QUuid &taskID) { openTaskLink(noteID, taskID); },
            [this] { openDailyNoteLink(); }, [this] { createNoteFromLink(); } });
}
