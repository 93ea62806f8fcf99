// Switching the active collection while the application runs. Everything runs on the main thread;
// the one wait is the close of the open documents, which resumes the switch through a
// ContinuationBox. A switch asked for while one runs is refused, and a document that would not
// close stops the switch before anything changed.

#include "AppDelegate.h"

#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHConfigWatcher.h"
#include "QHCore/Collections/QHDeviceVersionNoteWriter.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHBacklinkManager.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHCore/Sync/QHConflictManager.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <cstdio>

// Moves the running application from one collection to another in three stages. switchCollection
// turns away requests that come at a bad time and has the open documents closed; continueSwitch
// then replaces the engine, the active collection, the caches and the index store, and hands the
// slow reading to the pool; finishSwitch reports, posts the notifications and takes the progress
// sheet down. SwitchedIndex carries what the pool read back to the main thread.
// isSwitchingCollection spans all three stages, so a new way out of any of them has to clear it
// and call `done`.
struct AppDelegate::SwitchedIndex {
    bool rebuilt = false;
    qint64 count = 0;
    // The first rows' titles and ids.
    QList<std::pair<QString, QUuid>> sample;
    // The newest regular note's file.
    std::optional<QString> newestNote;
};

namespace {

// One line of the switch's trace on standard output.
void printLine(const QString &line)
{
    // Flushed after every line, so the trace is complete up to the last step even if the process
    // ends abruptly or the output goes to a buffered pipe.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The first eight hex digits in upper case: {3f2a91bc-...} becomes 3F2A91BC. With the braces left
// on, the opening one would take the place of a digit.
QString idPrefix(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

// Null both when no window access is registered and when no main window is open, so callers test
// one result for the two cases.
QWidget *firstMainWindow()
{
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    const QList<QWidget *> windows = access ? access->mainWindows() : QList<QWidget *>();
    return windows.isEmpty() ? nullptr : windows.first();
}

// The open notes' links belong to the collection they came from.
void clearBacklinkCache() { QHBacklinkManager::shared().clearAll(); }

// continueSwitch calls this after the new collection has been made active, so that whatever fills
// these caches again works from the new collection.
void dropOldCollectionCaches()
{
    if (const std::shared_ptr<QHTagIconSource> icons = QHTagIconSource::registered())
        icons->invalidateCache();
    if (const std::shared_ptr<QHProjectRegistry> projects = QHProjectRegistry::registered())
        projects->invalidateCache();
    QHProjectTerms::shared().invalidateCache();
    QHPropertySchemaSource::registered()->invalidateCache();
    QHConflictManager::shared().clearAll();
    clearBacklinkCache();
}

// The rebuild for the switch: true when it ended without an error.
bool rebuildFor(AppDelegate &delegate, QHSyncEngine &engine)
{
    try {
        delegate.rebuildCache(engine);
        return true;
    } catch (...) {
        // The kind of error does not matter to the caller: after the first attempt false leads to
        // the folder engine, after that one it keeps the rebuild flag set.
        return false;
    }
}

// The newest regular note is looked for only for a main window to open it in.
bool showsNotes()
{
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    QWidget *window = firstMainWindow();
    return access && window && access->splitView(window);
}

// Runs on the pool, with contexts of its own from the shared container. The two lookups have
// separate handlers, so a failed search for the newest note does not cost the count and the
// sample.
void readNewIndex(AppDelegate::SwitchedIndex &index, bool newestNote)
{
    try {
        const auto context = QHModelContainer::shared().newContext();
        index.count = context->fetchCount<QHNote>();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.fetchLimit = 5;
        for (const std::shared_ptr<QHNote> &note : context->fetch(descriptor))
            index.sample.append({ note->title(), note->id() });
    } catch (...) {
        // The count may already be in when the fetch fails; both are reset so that the report does
        // not show a half-read index.
        index.count = 0;
        index.sample.clear();
    }
    if (!newestNote)
        return;
    try {
        const auto context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.sortBy = { QHSortDescriptor { QStringLiteral("sortModifiedDate"), false } };
        // Only the first twenty rows in this order are looked at. If each of them is a daily,
        // trashed or archived note or has no file, newestNote stays empty and no note is opened.
        descriptor.fetchLimit = 20;
        for (const std::shared_ptr<QHNote> &row : context->fetch(descriptor)) {
            const std::optional<QString> url = row->fileURL();
            if (url && AppDelegate::isOpenableAfterSwitch(*row)) {
                index.newestNote = url;
                break;
            }
        }
    } catch (...) {
        index.newestNote.reset();
    }
}

void reportNewIndex(const AppDelegate::SwitchedIndex &index)
{
    printLine(QStringLiteral("  [SWITCH] Notes in new cache after sync: %1").arg(index.count));
    for (const auto &[title, id] : index.sample)
        printLine(QStringLiteral("    - %1 (id: %2)").arg(title, idPrefix(id)));
    // Five is the fetch limit of the sample in readNewIndex, and the two must change together:
    // with 12 notes, five are listed and this line says 7 more.
    if (index.count > 5)
        printLine(QStringLiteral("    ... and %1 more").arg(index.count - 5));
}

void openNewestNote(const std::optional<QString> &url)
{
    // Asked again here because the windows may have changed while the pool was working. A true
    // answer also guarantees the registered access and the window that the next line uses without
    // a test.
    if (url && showsNotes())
        QHMainWindowAccess::registered()->openNote(firstMainWindow(), *url);
}

} // namespace

// Gives up one share of the engine on the pool, so that a slow teardown does not hold the main
// thread. Callers move their pointer in; a copy they kept would keep the engine alive.
void AppDelegate::releaseSyncEngine(std::shared_ptr<QHSyncEngine> engine)
{
    if (!engine)
        return;
    qhOffMain(
        this, [engine = std::move(engine)]() mutable { engine.reset(); }, [] {});
}

// A note without a status passes, one with the status "archived" does not, and a daily or trashed
// note is turned down whatever its status.
bool AppDelegate::isOpenableAfterSwitch(const QHNote &note)
{
    const std::optional<QString> status = note.status();
    return !note.dailyDate() && !note.isTrashed() && (!status || *status != QStringLiteral("archived"));
}

// Leaves out the editorOnly kind, which switchCollection closes itself just before calling this.
void AppDelegate::closeAuxiliaryWindows()
{
    for (const QHCollectionWindows::Kind kind :
        { QHCollectionWindows::Kind::database, QHCollectionWindows::Kind::taskBoard,
            QHCollectionWindows::Kind::whiteboard, QHCollectionWindows::Kind::panel })
        QHCollectionWindows::closeAll(kind);
}

void AppDelegate::showCollectionSwitchProgress(const QString &name, QWidget *window)
{
    // A sheet that is already up stays as it is. Without a window no sheet is made, and
    // finishSwitch copes with there being none.
    if (!window || collectionSwitchProgressWindow)
        return;
    auto *sheet = new QDialog(window, Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(320, 80);
    auto *layout = new QHBoxLayout(sheet);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(12);
    auto *indicator = new QProgressBar(sheet);
    // An equal minimum and maximum of zero makes the bar a busy indicator, since the length of the
    // work is not known.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(24, 24);
    auto *label = new QLabel(QStringLiteral("Opening ") + name + QChar(0x2026), sheet);
    QFont font = label->font();
    font.setPointSize(13);
    label->setFont(font);
    layout->addWidget(indicator, 0, Qt::AlignVCenter);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    // show returns at once, where exec would hold the switch here until the sheet was closed.
    sheet->show();
    collectionSwitchProgressWindow = sheet;
}

// `done` may be empty. It is called after a refusal, a stopped close and a finished switch alike
// and does not say which, so a caller that needs to know must look at the active collection.
void AppDelegate::switchCollection(const QHCollectionRecord &target, Done done)
{
    if (isSwitchingCollection) {
        qCWarning(launchLog()).noquote()
            << QStringLiteral("collection switch to %1 refused: a switch is under way").arg(target.name);
        if (done)
            done();
        return;
    }
    if (QHPropertyWriteQueue::shared().isBusy()) {
        // A run keeps its collection to its end; the switch waits for the user to try again.
        qCWarning(launchLog()).noquote()
            << QStringLiteral("collection switch to %1 refused: notes are still being changed").arg(target.name);
        QHAlert alert;
        alert.messageText = QHPropertyRewriteRun::switchRefusal();
        alert.style = QHAlert::Style::warning;
        alert.runModal();
        if (done)
            done();
        return;
    }
    // Set before the documents are asked to close, because that wait can let the user ask for
    // another switch.
    isSwitchingCollection = true;
    if (startupTask) {
        startupTask->cancel();
        startupTask.reset();
    }
    dumpSwitchDiagnostics(QStringLiteral("BEFORE SWITCH"), target.name);
    QPointer<QWidget> mainWindow = firstMainWindow();

    // Everything up to the documents' close happens only once every document agreed to close.
    auto noteListPrepared = std::make_shared<bool>(false);
    // May run after this function has returned, so it reports through the shared noteListPrepared,
    // which the continuation reads later, and holds the window by a QPointer that turns null if
    // the window goes away.
    auto beforeClosing = [this, mainWindow, noteListPrepared] {
        QHCollectionWindows::closeAll(QHCollectionWindows::Kind::editorOnly);
        closeAuxiliaryWindows();
        const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
        if (access && mainWindow && access->splitView(mainWindow)) {
            access->prepareNoteListForSwitch(mainWindow);
            *noteListPrepared = true;
        }
        if (access)
            for (QWidget *window : access->mainWindows())
                if (access->splitView(window))
                    access->showEmptyEditor(window, QStringLiteral("Start typing to create a note"));
        // continueSwitch takes its main window from this member.
        mainWindowController = mainWindow;
        if (access && mainWindow)
            access->detachFromDocuments(mainWindow);
    };
    auto box = std::make_shared<ContinuationBox>();
    box->continuation = [self = QPointer<AppDelegate>(this), target, noteListPrepared, done](bool allClosed) {
        if (!self)
            return;
        if (!allClosed) {
            printLine(QStringLiteral("  [SWITCH] A document did not close: switch to %1 stopped").arg(target.name));
            // Left set, this flag would make every later switch be refused.
            self->isSwitchingCollection = false;
            if (done)
                done();
            return;
        }
        self->continueSwitch(target, *noteListPrepared, done);
    };
    QHDocumentController *controller = QHDocumentController::shared();
    // With no controller there is nothing to wait for, and the same two steps run here directly in
    // the same order.
    if (!controller) {
        beforeClosing();
        box->resume(true);
        return;
    }
    controller->closeAllDocuments(beforeClosing, [box](bool allClosed) { box->resume(allClosed); });
}

void AppDelegate::continueSwitch(const QHCollectionRecord &target, bool noteListPrepared, Done done)
{
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    QPointer<QWidget> mainWindow = mainWindowController;
    if (mainWindow) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
    showCollectionSwitchProgress(target.name, mainWindow);

    // The old engine reports nothing more once stopped; it is let go of on the pool.
    std::shared_ptr<QHSyncEngine> previous = std::exchange(syncEngine, nullptr);
    // The old engine stops watching before access to its folder ends below. From here until the
    // new engine is in place syncEngine is null.
    if (previous)
        previous->stopMonitoring();
    QHCollectionStore &collections = QHCollectionStore::shared();
    collections.stopAccessingCurrentCollection();
    collections.setActive(target.id);
    collections.startAccessingCollection(target);
    QHDocument::forgetDefaultNotesFolder();
    dropOldCollectionCaches();
    if (access)
        if (QWidget *window = firstMainWindow(); window && access->splitView(window))
            access->resetForCollectionSwitch(window);

    QHModelContainer &container = QHModelContainer::shared();
    // The container must point at the new store before the pool jobs start, as readNewIndex takes
    // its contexts from it. The result chooses between a full rebuild and a refresh.
    const bool needsRebuild = container.switchToCollection(target.id);
    printLine(QStringLiteral("  [SWITCH] Index store: ") + QHCollectionStore::cacheStoreURL(target.id));
    printLine(QStringLiteral("  [SWITCH] needsRebuild: ")
        + (needsRebuild ? QStringLiteral("true") : QStringLiteral("false")));
    printLine(QStringLiteral("  [SWITCH] Collection path: ") + target.path);

    std::shared_ptr<QHSyncEngine> engine;
    // A failure does not stop the switch: syncEngine stays null, nothing is monitored, and an
    // index that needs a rebuild gets it from a folder engine.
    try {
        engine = makeSyncEngine(target);
    } catch (...) {
        engine.reset();
    }
    if (engine) {
        syncEngine = engine;
        propagateSyncEngine(engine);
    }
    releaseSyncEngine(std::move(previous));
    removeAbandonedTemporaries(engine ? engine->containerRootURL() : target.path);
    // The engine's first gathering and the index's rebuild or refresh read every note file: they
    // run on the pool, one after the other, while the main thread keeps the busy sheet drawn. The
    // built-in queries are written and the new index read for the report there too.
    const auto finish = [this, target, access, mainWindow, noteListPrepared, done](const SwitchedIndex &index) {
        // Back on the main thread. A mere refresh leaves `rebuilt` false, so the flag is cleared
        // only after a rebuild that ended without an error.
        if (index.rebuilt)
            QHModelContainer::shared().clearRebuildFlag();
        finishSwitch(target, index, access, mainWindow, noteListPrepared, done);
    };
    const auto index = [this, engine, target, needsRebuild, finish] {
        // showsNotes asks about windows, so it is evaluated in the capture list, on the main
        // thread, and only its answer goes to the pool.
        qhOffMain(
            this,
            [this, engine, target, needsRebuild, newestNote = showsNotes()] {
                bool needsFallback = false;
                bool rebuilt = false;
                if (engine) {
                    if (needsRebuild) {
                        rebuilt = rebuildFor(*this, *engine);
                        needsFallback = !rebuilt;
                    } else {
                        try {
                            // An error here is passed over and the index stays in use as it
                            // stands, because no rebuild was called for.
                            refreshIndexFromFiles(*engine, std::nullopt);
                        } catch (...) {
                        }
                    }
                } else {
                    needsFallback = needsRebuild;
                }
                if (needsFallback) {
                    // A folder engine for this rebuild alone. A failed rebuild leaves the flag set,
                    // so that the empty index is rebuilt at the next chance.
                    QHSyncEngine folderEngine(target.path);
                    rebuilt = rebuildFor(*this, folderEngine);
                }
                QHQueryStore::shared().installDefaultQueries(false, true);
                SwitchedIndex switched;
                switched.rebuilt = rebuilt;
                readNewIndex(switched, newestNote);
                return switched;
            },
            finish);
    };
    if (!engine)
        return index();
    qhOffMain(
        this,
        [engine] {
            // The wait blocks its thread until the first gathering is over, which is why it is not
            // done on the main thread.
            engine->startMonitoring();
            engine->waitForInitialGather();
        },
        [this, engine, index] {
            // Runs on the main thread after the gathering, so the index job does not start on a
            // half-gathered collection.
            observeSyncChanges(engine);
            index();
        });
}

void AppDelegate::finishSwitch(const QHCollectionRecord &target, const SwitchedIndex &index,
    const std::shared_ptr<QHMainWindowAccess> &access, const QPointer<QWidget> &mainWindow, bool noteListPrepared,
    Done done)
{
    reportNewIndex(index);
    recordNoteCount();
    QHConfigWatcher::shared().start(QHCollectionPath::activeDocumentsDirectory());
    QHNotificationCenter::defaultCenter().post(qhCacheRebuilt);
    QHDeviceVersionNoteWriter::shared().appSettled();
    QHNotificationCenter::defaultCenter().post(qhCollectionDidSwitch);
    QHPropertyRewriteRun::recoverInterruptedRuns(mainWindow);
    openNewestNote(index.newestNote);
    dumpSwitchDiagnostics(QStringLiteral("AFTER SWITCH"), target.name);
    // The sheet stays up until the newest note is open. Emptying the member lets
    // showCollectionSwitchProgress put up a sheet for the next switch.
    if (QPointer<QWidget> sheet = std::exchange(collectionSwitchProgressWindow, nullptr)) {
        sheet->hide();
        sheet->deleteLater();
    }
    // The counterpart of prepareNoteListForSwitch, called only if that ran and its window still
    // exists.
    if (access && noteListPrepared && mainWindow)
        access->finishNoteListSwitch(mainWindow);
    // Cleared before `done`, so that `done` may itself start another switch.
    isSwitchingCollection = false;
    if (done)
        done();
}
