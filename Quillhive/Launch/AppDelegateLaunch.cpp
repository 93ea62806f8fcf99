// The launch: the first note shown at once, then the pipeline that makes the active collection's
// sync engine, starts the index warm from its rows or cold from the note files, starts live sync
// and puts the last or newest note into the launch window. Every step runs on the main thread;
// reads, index writes and the engine's calls run on the pool and continue on the main thread.

#include "AppDelegate.h"

#include "QHIntents/QHSiriIntegration.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHConfigWatcher.h"
#include "QHCore/Collections/QHDeviceVersionNoteWriter.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/NoteFormat/QHSyncListing.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHCore/Sync/QHSyncCatchUp.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHCore/TaskNotifications/QHTaskNotificationScheduler.h"
#include "QHPlatform/QHFileTemporary.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHWindowController.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Trace/QHLaunchTrace.h"

#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Read in runLaunchPipeline to choose between a warm and a cold start, and written true in
// runColdStart once the starter note of an empty collection has been made. A missing value counts
// as an unfinished build.
const QString coldBuildCompleteKey = QStringLiteral("qhColdBuildComplete");
const QString reopenLastDocumentKey = QStringLiteral("reopenLastDocument");
const QString taskNotificationsEnabledKey = QStringLiteral("taskNotificationsEnabled");

// The provider lives in a function-local static, so it is constructed on first use and does not
// depend on the initialisation order of other files. It is returned by reference because
// setCloudListingProvider assigns through it. Until then it is an empty function, which
// makeSyncEngine tests before calling.
AppDelegate::CloudListingProvider &cloudListingProvider()
{
    static AppDelegate::CloudListingProvider provider;
    return provider;
}

QString fileName(const QString &url)
{
    return QFileInfo(url).fileName();
}

QString errorText(const std::shared_ptr<const QHError> &error)
{
    return error ? error->errorDescription() : QStringLiteral("nil");
}

// Brings the first main window to the front.
void activateApplication()
{
    // Both a missing access object and an empty window list end in the same early return, so
    // callers may use this before a main window exists.
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    const QList<QWidget *> windows = access ? access->mainWindows() : QList<QWidget *>();
    if (windows.isEmpty())
        return;
    windows.first()->raise();
    windows.first()->activateWindow();
}

// A file of a cloud container is downloaded only when its contents are current; any other file is.
bool isDownloaded(const QString &path)
{
    // Without a ubiquity service, or for an item it does not manage, the answer is true. A
    // collection in a plain folder therefore takes the direct-open branches of restoreFirstNote
    // and skips the download wait.
    const std::shared_ptr<QHUbiquity> ubiquity = QHUbiquity::shared();
    if (!ubiquity || !ubiquity->isUbiquitousItem(path))
        return true;
    return ubiquity->downloadingStatus(path) == QHDownloadingStatus::current;
}

// Looks the note up by id in a fresh context. A store that fails to answer gives the same null as
// an id with no row, so the launch targets built on this fall through to an untitled window
// instead of letting a store error stop the launch.
std::shared_ptr<QHNote> noteRow(const QUuid &id)
{
    try {
        const auto context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
        const QList<std::shared_ptr<QHNote>> rows = context->fetch(descriptor);
        return rows.isEmpty() ? nullptr : rows.first();
    } catch (const QHModelError &) {
        return nullptr;
    }
}

// Once the index is in step: what fell due while the application was closed, then the reconcile.
void reconcileTaskNotifications()
{
    QHTaskNotificationScheduler::shared().deliverMissedThenReconcile();
}

// A document counts when it is a QHDocument and has a file behind it. The untitled placeholder has
// no file URL, so it does not count, and recovery after a link can still run while a placeholder
// is on screen.
bool hasNoteDocument()
{
    QHDocumentController *controller = QHDocumentController::shared();
    if (!controller)
        return false;
    const QList<QHBaseDocument *> documents = controller->documents();
    return std::any_of(documents.cbegin(), documents.cend(),
        [](QHBaseDocument *document) { return qobject_cast<QHDocument *>(document) && document->fileURL(); });
}

// Does nothing when no document controller exists yet, so the recovery paths can call it without
// checking first.
void openUntitledPlaceholder()
{
    if (QHDocumentController *controller = QHDocumentController::shared())
        controller->openUntitledDocument(true);
}

} // namespace

// ---- The first note ----

bool AppDelegate::shouldReopenLastDocument()
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // The first question stores the default. With no stored value it writes true and returns true;
    // later calls read what is stored, so a false written by the settings is kept and not
    // overwritten here.
    if (!defaults.hasStoredValue(reopenLastDocumentKey)) {
        defaults.setBool(reopenLastDocumentKey, true);
        return true;
    }
    return defaults.boolForKey(reopenLastDocumentKey);
}

// Gives the linked note as a target when the launch came from a link, the note's id is still
// pending, its row has a file URL and that file exists. Otherwise the result is empty and
// restoreFirstNote goes on without a link target. The download state travels with the URL, because
// it decides between opening now and showing a placeholder first.
std::optional<AppDelegate::LaunchTarget> AppDelegate::deepLinkLaunchTarget() const
{
    if (!launchedViaDeepLink || !pendingDeepLinkNoteID)
        return std::nullopt;
    const std::shared_ptr<QHNote> row = noteRow(*pendingDeepLinkNoteID);
    const std::optional<QString> url = row ? row->fileURL() : std::nullopt;
    if (!url || !QFileInfo::exists(*url))
        return std::nullopt;
    return LaunchTarget { *url, isDownloaded(*url) };
}

// The last note is offered when reopening is on and the launch did not come from a link. A link
// launch whose note cannot be resolved therefore ends at the untitled placeholder rather than
// showing an unrelated note. Archived notes, notes under a .trash folder and notes whose file is
// gone are refused as well.
std::optional<AppDelegate::LaunchTarget> AppDelegate::lastNoteLaunchTarget() const
{
    if (!shouldReopenLastDocument() || launchedViaDeepLink)
        return std::nullopt;
    const std::optional<QUuid> id = QHEditorSettings::lastOpenedNoteID();
    if (!id)
        return std::nullopt;
    const std::shared_ptr<QHNote> row = noteRow(*id);
    const std::optional<QString> url = row ? row->fileURL() : std::nullopt;
    if (!url || row->status() == QStringLiteral("archived") || url->contains(QStringLiteral("/.trash/"))
        || !QFileInfo::exists(*url))
        return std::nullopt;
    return LaunchTarget { *url, isDownloaded(*url) };
}

// Puts something on screen before the sync pipeline has produced anything. It tries the linked
// note first, then the last opened one, then an untitled window. In both cases a downloaded file
// is opened directly, while one still in the cloud gets an untitled placeholder at once and is
// attached when its download ends.
void AppDelegate::restoreFirstNote()
{
    QHDocumentController *controller = QHDocumentController::shared();
    const std::optional<LaunchTarget> link = deepLinkLaunchTarget();
    if (link && pendingDeepLinkNoteID) {
        if (link->isDownloaded) {
            pipeLog(QStringLiteral("restore branch = DEEP-LINK DIRECT-OPEN (downloaded)"), fileName(link->url));
            const QString url = link->url;
            // The ids are copied before the open starts, because the completion clears the pending
            // members and still needs both values afterwards to record the note and reveal the
            // task.
            const QUuid noteID = *pendingDeepLinkNoteID;
            const std::optional<QUuid> taskID = pendingDeepLinkTaskID;
            controller->openDocument(url, true,
                [self = QPointer<AppDelegate>(this), url, noteID, taskID](
                    QHBaseDocument *document, bool, const std::shared_ptr<const QHError> &error) {
                    if (!self)
                        return;
                    if (qobject_cast<QHDocument *>(document)) {
                        pipeLog(QStringLiteral("DEEP-LINK DIRECT-OPEN completion"),
                            QStringLiteral("ok · ") + fileName(url));
                        // The pending ids are cleared here, on success. A failed open leaves them
                        // set, so the link can still be served later; until then an untitled
                        // window stands in.
                        self->pendingDeepLinkNoteID.reset();
                        self->pendingDeepLinkTaskID.reset();
                        QHEditorSettings::setLastOpenedNoteID(noteID);
                        activateApplication();
                        // A task link reveals its task in the note just opened.
                        if (taskID)
                            self->attachNoteToMainWindow(noteID, taskID);
                        return;
                    }
                    pipeError(QStringLiteral("DEEP-LINK DIRECT-OPEN completion"),
                        QStringLiteral("non-QHDocument → untitled recovery; drain retries · error=")
                            + errorText(error));
                    openUntitledPlaceholder();
                    activateApplication();
                });
            return;
        }
        pipeLog(
            QStringLiteral("restore branch = DEEP-LINK PLACEHOLDER (untitled now, fetch+attach)"), fileName(link->url));
        openUntitledPlaceholder();
        activateApplication();
        // The window has to be there before the download is awaited: attachNoteToLaunchWindow puts
        // the note into the first main window and replaces nothing but a pristine placeholder.
        requestAndAttachLaunchTarget(link->url);
        return;
    }
    // A link target excludes the last note, so one launch does not open two notes.
    const std::optional<LaunchTarget> last = link ? std::nullopt : lastNoteLaunchTarget();
    if (!last) {
        pipeLog(QStringLiteral("restore branch = NONE (untitled; autoLoad attaches later)"));
        openUntitledPlaceholder();
        activateApplication();
        return;
    }
    if (last->isDownloaded) {
        qCDebug(launchLog()).noquote() << QStringLiteral("launch: opening last note directly (") + fileName(last->url)
                + u')';
        pipeLog(QStringLiteral("restore branch = DIRECT-OPEN (downloaded)"), fileName(last->url));
        const QString url = last->url;
        controller->openDocument(
            url, true, [url](QHBaseDocument *document, bool, const std::shared_ptr<const QHError> &error) {
                if (qobject_cast<QHDocument *>(document)) {
                    pipeLog(QStringLiteral("DIRECT-OPEN completion"), QStringLiteral("ok · ") + fileName(url));
                } else {
                    pipeError(QStringLiteral("DIRECT-OPEN completion"),
                        QStringLiteral("non-QHDocument → untitled recovery · doc=")
                            + (document ? document->displayName() : QStringLiteral("nil")) + QStringLiteral(" · error=")
                            + errorText(error));
                    // A file that opens as something other than a QHDocument, or not at all, must
                    // not leave the user without a window, so the placeholder takes its place.
                    openUntitledPlaceholder();
                }
                activateApplication();
            });
        return;
    }
    qCDebug(launchLog()).noquote() << QStringLiteral("launch: last note is a placeholder — untitled now, fetching ")
            + fileName(last->url);
    pipeLog(QStringLiteral("restore branch = PLACEHOLDER (untitled now, fetch+attach)"), fileName(last->url));
    openUntitledPlaceholder();
    activateApplication();
    requestAndAttachLaunchTarget(last->url);
}

// ---- The pipeline ----

void AppDelegate::setCloudListingProvider(CloudListingProvider provider)
{
    cloudListingProvider() = std::move(provider);
}

// Having no record, or a default collection that is cloud synced, leads to the cloud engine. Other
// records get an engine on their own folder, including a default collection kept locally. Throws
// when the cloud engine is wanted but there is no provider or it returns no listing;
// runLaunchPipeline catches that and falls back to local work.
std::shared_ptr<QHSyncEngine> AppDelegate::makeSyncEngine(const std::optional<QHCollectionRecord> &record)
{
    if (!record || (record->isDefault && record->isCloudSynced)) {
        const CloudListingProvider &provider = cloudListingProvider();
        const std::shared_ptr<QHSyncListing> listing = provider ? provider() : nullptr;
        if (!listing)
            throw QHSyncError::iCloudUnavailable();
        return QHSyncEngine::makeCloudEngine(listing);
    }
    return std::make_shared<QHSyncEngine>(record->path);
}

// Removes what interrupted writes left in the collection's folder. It runs on the pool and nothing
// waits for it, so the launch goes on while the folder is scanned. An empty folder name, meaning
// the engine has no root yet, is skipped.
void AppDelegate::removeAbandonedTemporaries(const QString &collectionFolder)
{
    if (collectionFolder.isEmpty())
        return;
    qhOffMain(
        this,
        [collectionFolder] {
            for (const QString &removed : QHFileTemporary::removeAbandoned(collectionFolder))
                qCInfo(launchLog(), "Removed %s: left by a write that did not finish", qUtf8Printable(removed));
        },
        [] {});
}

// Hands the engine to the main windows in two passes. The first goes through the documents' window
// controllers and ignores windows that are not main windows or have no split view. The second
// reaches the main windows the first did not, and the comparison there keeps a window from being
// given the same engine twice.
void AppDelegate::propagateSyncEngine(const std::shared_ptr<QHSyncEngine> &engine)
{
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    if (!access)
        return;
    const QList<QWidget *> windows = access->mainWindows();
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *document : controller->documents()) {
            for (QHWindowController *windowController : document->windowControllers()) {
                QWidget *window = windowController->window();
                if (windows.contains(window) && access->splitView(window))
                    access->setSyncEngine(window, engine);
            }
        }
    }
    // Main windows that belong to no document, such as one that shows no note.
    for (QWidget *window : windows) {
        if (access->splitView(window) && access->syncEngine(window) != engine)
            access->setSyncEngine(window, engine);
    }
}

// True means that the caller needs no other window, not that the note is now shown: it is also
// returned when the launch window already holds something other than a pristine placeholder. False
// means there is no main window with a split view, and the caller must retry or open a window
// itself.
bool AppDelegate::attachNoteToLaunchWindow(const QString &url)
{
    const QString step = QStringLiteral("attachNoteToLaunchWindow");
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    const QList<QWidget *> windows = access ? access->mainWindows() : QList<QWidget *>();
    // A null access object gives an empty window list above, so access is not dereferenced in that
    // case. The order of these two steps matters.
    QWidget *splitView = windows.isEmpty() ? nullptr : access->splitView(windows.first());
    if (!splitView) {
        pipeError(step, QStringLiteral("NO launch window yet (windowless gap) → caller opens one · ") + fileName(url));
        return false;
    }
    pipeLog(
        step, QStringLiteral("window FOUND · ") + viewWindowState(splitView) + QStringLiteral(" · ") + fileName(url));
    // Once the user has typed into the placeholder or opened another note in it, replacing the
    // content would take their work off the screen. The late arrival of the launch note gives way
    // to it.
    if (!access->holdsPristinePlaceholder(windows.first())) {
        pipeLog(step, QStringLiteral("placeholder not pristine → leave as-is"));
        return true;
    }
    pipeLog(step, QStringLiteral("→ rootSplit.openNote(fileURL:)"));
    access->openNote(windows.first(), url);
    activateApplication();
    return true;
}

void AppDelegate::startLaunchPipeline()
{
    auto task = std::make_shared<QHLaunchTask>();
    // The task is stored before the timer is set, so a cancel that arrives before the pipeline's
    // first turn reaches the same object that runLaunchPipeline checks.
    startupTask = task;
    // A task of its own: it starts once launching has finished and the event loop runs.
    QTimer::singleShot(0, this, [this, task] { runLaunchPipeline(task); });
}

// Makes the engine, installs it, then picks a warm or cold start. The task is passed along by
// shared pointer and tested after the waits, because the user may switch collections while the
// pool is working. The pipeline ends in finishLaunchPipeline, also when no engine could be made
// and the local fallback ran instead.
void AppDelegate::runLaunchPipeline(const std::shared_ptr<QHLaunchTask> &task)
{
    const std::optional<QHCollectionRecord> record = QHCollectionStore::shared().activeCollection();
    std::shared_ptr<QHSyncEngine> engine;
    try {
        engine = makeSyncEngine(record);
    } catch (const QHError &) {
        if (task->isCancelled())
            return;
        runLocalOnlyFallback([this] { finishLaunchPipeline(); });
        return;
    }
    if (task->isCancelled()) {
        // This engine was not yet stored in syncEngine, so nobody else would stop it. The lambda's
        // copy of the pointer keeps it alive until the pool has done so.
        qhOffMain(
            this, [engine] { engine->stopMonitoring(); }, [] {});
        return;
    }
    // The new engine is installed and given to the windows before the old one is released, so a
    // window does not keep working with an engine that is being shut down.
    std::shared_ptr<QHSyncEngine> previous = std::exchange(syncEngine, engine);
    propagateSyncEngine(engine);
    releaseSyncEngine(std::move(previous));
    removeAbandonedTemporaries(engine->containerRootURL());

    // The repair of forked hidden folders lists the collection's folder, the built-in queries are
    // files and the rows are counted in the store: all on the pool, the choice of a warm start or
    // a cold build back on the main thread.
    qhOffMain(
        this,
        [engine] {
            if (const QString root = engine->containerRootURL(); !root.isEmpty()) {
                const QHHiddenDirReconciler::Report report = QHHiddenDirReconciler::reconcile(root, false);
                if (!report.isNoOp())
                    qInfo().noquote() << QStringLiteral(
                        "Quillhive: hidden-dir reconcile — moved=%1 dupes=%2 recovered=%3 forksRemoved=%4 errors=%5")
                                             .arg(report.movedCount())
                                             .arg(report.duplicateCount())
                                             .arg(report.recoveredCount())
                                             .arg(report.forksRemoved.size())
                                             .arg(report.errors.size());
            }
            QHQueryStore::shared().installDefaultQueries(false, false);
            qint64 rows = 0;
            try {
                rows = QHModelContainer::shared().newContext()->fetchCount<QHNote>();
            } catch (const QHModelError &) {
                // A store that cannot be counted is treated like an empty one, which leads to a
                // cold build from the note files.
                rows = 0;
            }
            const std::optional<QJsonValue> complete = QHUserDefaults::standard().object(coldBuildCompleteKey);
            // A warm start needs both signs. With the flag true and 0 rows there is nothing to
            // seed from; with 120 rows and no flag the rows may come from a build that stopped
            // halfway. Both cases go cold. A stored value that is not a boolean also counts as not
            // complete.
            return complete && complete->isBool() && complete->toBool() && rows > 0;
        },
        [this, engine, task](bool warm) {
            // A switch that cancelled the launch meanwhile has stopped the engine and set its own.
            if (task->isCancelled())
                return;
            if (warm)
                return runWarmStart(engine, task);
            runColdStart(engine, task);
        });
}

// The cold skeleton reports the note to show, or nothing for a collection without one. An empty
// collection gets a starter note, then the completion flag, then live sync, and the pipeline
// finishes after that. With a target, the note is attached and the pipeline finishes at once,
// while enrichColdIndex starts on the next turn of the event loop.
void AppDelegate::runColdStart(const std::shared_ptr<QHSyncEngine> &engine, const std::shared_ptr<QHLaunchTask> &task)
{
    buildColdSkeleton(engine, [this, engine, task](const std::optional<QString> &target) {
        if (!target) {
            endIndexBuild();
            createStarterNote(engine, [this, engine, task] {
                qhOffMain(
                    this, [] { QHUserDefaults::standard().setBool(coldBuildCompleteKey, true); },
                    [this, engine, task] {
                        // An empty list is not the same as no list: startColdMonitoring seeds the
                        // engine with the empty list, whereas nullopt would skip the seeding.
                        startColdMonitoring(
                            engine, QList<QHDocumentReference>(), task, [this] { finishLaunchPipeline(); });
                    });
            });
            return;
        }
        requestAndAttachLaunchTarget(*target);
        QTimer::singleShot(0, this, [this, engine] { enrichColdIndex(engine, true); });
        finishLaunchPipeline();
    });
}

void AppDelegate::finishLaunchPipeline()
{
    // Set before the parked links are replayed, so that what the replay reaches already sees links
    // as open. In the cold case with a target this happens while the index is still being
    // enriched, so a link may arrive before enrichment is done.
    isReadyForDeepLinks = true;
    pipeLog(QStringLiteral("launch pipeline finished"), QStringLiteral("links are opened from now on"));
    replayParkedLinks();
    // This drops the member's reference. Callbacks still under way hold their own pointer to the
    // task and can go on asking whether it was cancelled.
    startupTask.reset();
    QHDeviceVersionNoteWriter::shared().appSettled();
}

// ---- Warm start ----

void AppDelegate::runWarmStart(const std::shared_ptr<QHSyncEngine> &engine, const std::shared_ptr<QHLaunchTask> &task)
{
    // The warm start is a chain of pool steps joined on the main thread: seed the references from
    // the rows, start monitoring, wait for the first gathering, then bring the index in step and
    // choose a note. Seeding comes before monitoring so that the engine already knows the notes
    // when the first changes arrive.
    pipeLog(QStringLiteral("warm: ROW seed start"),
        QStringLiteral("refs from cache rows; evicted files = zero content reads"));
    const auto stopped = [this, engine, task] {
        if (!task->isCancelled())
            return false;
        qhOffMain(
            this, [engine] { engine->stopMonitoring(); }, [] {});
        syncEngine.reset();
        return true;
    };
    qhOffMain(
        this,
        [this, engine] {
            QList<QHDocumentReference> references = seedWarmRows(*engine);
            engine->seedReferences(references);
            return references;
        },
        [this, engine, task, stopped](QList<QHDocumentReference> references) {
            pipeLog(QStringLiteral("warm: ROW seed end"),
                QString::number(references.size()) + QStringLiteral(" refs seeded"));
            if (stopped())
                return;
            pipeLog(QStringLiteral("warm: startMonitoring"));
            qhOffMain(
                this, [engine] { engine->startMonitoring(); },
                [this, engine, task, stopped, references] {
                    if (stopped())
                        return;
                    pipeLog(QStringLiteral("warm: waitForInitialGather start"),
                        QStringLiteral("waits for the cloud listing's first gathering"));
                    qhOffMain(
                        this,
                        [engine] {
                            // This blocks its thread until the listing has gathered, which is why
                            // it runs on the pool. The default queries are installed again
                            // afterwards, with a different second argument from the call in
                            // runLaunchPipeline.
                            engine->waitForInitialGather();
                            QHQueryStore::shared().installDefaultQueries(false, true);
                        },
                        [this, engine, task, stopped, references] {
                            pipeLog(QStringLiteral("warm: waitForInitialGather end"));
                            if (stopped())
                                return;
                            QTimer::singleShot(0, this, [this, engine] { observeSyncChanges(engine); });
                            runLaunchHygiene(engine, references, [this, engine, references] {
                                // The flags are read after the index work, not at the start, so a
                                // file the user opened during those seconds still prevents the
                                // automatic note. The references seeded earlier are passed on,
                                // which spares autoLoadMostRecentNote a new discovery.
                                if (shouldReopenLastDocument() && !launchedViaDeepLink && !launchedWithFileOpen)
                                    autoLoadMostRecentNote(engine, references, [this] { finishLaunchPipeline(); });
                                else
                                    finishLaunchPipeline();
                            });
                        });
                });
        });
}

// ---- After the launch sync ----

void AppDelegate::startColdMonitoring(const std::shared_ptr<QHSyncEngine> &engine,
    const std::optional<QList<QHDocumentReference>> &references, const std::shared_ptr<QHLaunchTask> &task, Done done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    // A null task means that the caller has nothing to cancel, and the steps then run through to
    // the end.
    const auto cancelled = [task] { return task && task->isCancelled(); };
    qhOffMain(
        this,
        [engine, references] {
            if (references)
                engine->seedReferences(*references);
        },
        [this, engine, cancelled, finish] {
            if (cancelled())
                return finish();
            pipeLog(QStringLiteral("cold: startMonitoring"), QStringLiteral("live sync in the FIRST session"));
            qhOffMain(
                this, [engine] { engine->startMonitoring(); },
                [this, engine, cancelled, finish] {
                    if (cancelled())
                        return finish();
                    qhOffMain(
                        this, [engine] { engine->waitForInitialGather(); },
                        [this, engine, finish] {
                            pipeLog(QStringLiteral("cold: gather done → observeSyncChanges"));
                            // Observation is queued for the next turn of the event loop, so
                            // completeLaunchSync and the caller's continuation below run before it
                            // begins.
                            QTimer::singleShot(0, this, [this, engine] { observeSyncChanges(engine); });
                            completeLaunchSync();
                            finish();
                        });
                });
        });
}

// Brings the index in step with the files, by a full rebuild or a refresh. A failure is logged but
// does not hold up the launch: the launch sync is completed and done is called either way, so the
// pipeline cannot hang on a damaged index.
void AppDelegate::runLaunchHygiene(
    const std::shared_ptr<QHSyncEngine> &engine, const std::optional<QList<QHDocumentReference>> &references, Done done)
{
    // Asked once and captured, so the work on the pool and the clearing of the flag afterwards
    // follow the same answer even if the flag changes in between.
    const bool rebuild = QHModelContainer::shared().needsFullRebuild();
    if (rebuild)
        pipeLog(QStringLiteral("launch hygiene"), QStringLiteral("needsFullRebuild → rebuildCache"));
    qhOffMain(
        this,
        [this, engine, references, rebuild]() -> std::optional<QString> {
            try {
                if (rebuild)
                    rebuildCache(*engine);
                else
                    refreshIndexFromFiles(*engine, references);
                return std::nullopt;
            } catch (const QHError &error) {
                // The error is turned into text on the pool and returned as the result, so the
                // main-thread part can report it; an empty result means success.
                return error.errorDescription();
            } catch (const std::exception &error) {
                return QString::fromUtf8(error.what());
            }
        },
        [this, engine, rebuild, done](const std::optional<QString> &failure) {
            if (failure) {
                pipeError(QStringLiteral("launch hygiene"), *failure);
            } else {
                // Cleared after a rebuild that succeeded. After a failed one the flag stays set,
                // so the need for a rebuild is not forgotten.
                if (rebuild)
                    QHModelContainer::shared().clearRebuildFlag();
                QHNotificationCenter::defaultCenter().post(qhCacheRebuilt);
                pipeLog(QStringLiteral("launch hygiene"), QStringLiteral("reconcile done"));
            }
            completeLaunchSync();
            if (const QString root = engine->containerRootURL(); !root.isEmpty())
                checkForeignFiles(root);
            if (!quarantinedNoteNames.isEmpty())
                QTimer::singleShot(1500, this, [this] { showMetadataRecoveryNotice(); });
            if (done)
                done();
        });
}

void AppDelegate::recordNoteCount()
{
    const std::optional<QUuid> collection = QHCollectionStore::shared().activeCollectionID();
    if (!collection)
        return;
    // The collection's id is captured before the work leaves the main thread. If the user switches
    // collections meanwhile, the count is still taken from, and stored for, the collection it was
    // asked for.
    qhOffMain(
        this,
        [id = *collection] {
            qint64 count = 0;
            try {
                count = QHModelContainer::shared().newContext(id)->fetchCount<QHNote>(
                    QHPredicate::equal(QStringLiteral("isTrashed"), false));
            } catch (const QHModelError &) {
                // Returning here leaves the stored count as it was, instead of replacing it with a
                // misleading 0.
                return;
            }
            QHCollectionStore::shared().setNoteCount(id, count);
        },
        [] {});
}

// The common end of the warm and cold paths, called once the engine has gathered. It starts what
// relies on an index in step with the files: the config watcher, task notifications when they are
// enabled, the task lists, the Siri integration and the periodic checks. The finished flag is
// raised before those parts are told, so code they call back into sees it set.
void AppDelegate::completeLaunchSync()
{
    recordNoteCount();
    QHConfigWatcher::shared().start(QHCollectionPath::activeDocumentsDirectory());
    QHSyncCatchUp::shared().activity(QDateTime::currentDateTimeUtc());
    // Warm or cold, the index is in step now.
    if (QHUserDefaults::standard().boolForKey(taskNotificationsEnabledKey))
        reconcileTaskNotifications();
    launchSyncHasFinished = true;
    QHTaskListsModel::launchSyncFinished();
    QHSiriIntegration::launchSyncFinished();
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.whiteboardsChanged"));
    runPeriodicChecks(QStringLiteral("launch sync finished"));
}

// ---- The note of the launch window ----

void AppDelegate::autoLoadMostRecentNote(
    const std::shared_ptr<QHSyncEngine> &engine, const std::optional<QList<QHDocumentReference>> &given, Done done)
{
    pipeLog(QStringLiteral("autoLoadMostRecentNote"), QStringLiteral("begin"));
    const auto finish = [done] {
        if (done)
            done();
    };
    // No list and an empty list differ. Without a list the documents are discovered on the pool
    // and the method calls itself with the result, which happens once because the list is then
    // given. An empty list goes on to the choice, finds no candidate and ends in a starter note,
    // as a failed discovery does.
    if (!given) {
        qhOffMain(
            this,
            [engine]() -> std::optional<QList<QHDocumentReference>> {
                try {
                    return engine->discoverDocuments();
                } catch (const QHError &) {
                    return std::nullopt;
                }
            },
            [this, engine, finish](const std::optional<QList<QHDocumentReference>> &discovered) {
                if (!discovered)
                    return createStarterNote(engine, finish);
                autoLoadMostRecentNote(engine, *discovered, finish);
            });
        return;
    }

    // The rows' statuses are read from the store and each candidate's file is looked at: on the pool.
    qhOffMain(
        this,
        [references = *given, last = QHEditorSettings::lastOpenedNoteID()] {
            // The last opened id was read in the capture list, on the main thread; this call runs
            // on the pool and works on copies.
            return chooseLaunchNote(references, last);
        },
        [this, engine, finish](const LaunchNoteChoice &choice) { showLaunchNote(engine, choice, finish); });
}

// Prefers the last opened note, then the newest, and accepts a note when its file is at its place.
// Trashed notes are left out by path and archived ones by id, so a last opened note that has since
// been archived gives way to the newest. An empty choice means that no candidate's file could be
// found.
AppDelegate::LaunchNoteChoice AppDelegate::chooseLaunchNote(
    const QList<QHDocumentReference> &references, const std::optional<QUuid> &lastOpened)
{
    const QSet<QUuid> archived = archivedNoteIDs();
    // Positions in the list are collected and sorted instead of the references themselves, which
    // avoids copying them. They stay valid because the list is not changed here.
    QList<qsizetype> candidates;
    candidates.reserve(references.size());
    for (qsizetype i = 0; i < references.size(); ++i) {
        const QHDocumentReference &reference = references[i];
        if (!reference.fileURL.contains(QStringLiteral("/.trash/")) && !archived.contains(reference.id))
            candidates.append(i);
    }
    LaunchNoteChoice choice { candidates.size(), std::nullopt };
    if (lastOpened) {
        const auto found = std::find_if(
            candidates.cbegin(), candidates.cend(), [&](qsizetype i) { return references[i].id == *lastOpened; });
        if (found != candidates.cend() && QHFileAvailability::isAtItsPlace(references[*found].fileURL))
            choice.chosen = references[*found];
    }
    if (choice.chosen || candidates.isEmpty())
        return choice;
    // The newest, the first of equals: mostly at its place, so the others need no order.
    const auto newer = [&](qsizetype a, qsizetype b) { return isNewer(references[a], references[b]); };
    // The comparison puts newer notes first, so the minimum is the newest note. This takes one
    // pass and usually one look at a file.
    const qsizetype newest = *std::min_element(candidates.cbegin(), candidates.cend(), newer);
    if (QHFileAvailability::isAtItsPlace(references[newest].fileURL)) {
        choice.chosen = references[newest];
        return choice;
    }
    // Reached when the newest note's file is missing. Say B and C rank as equally new and A is
    // older, listed as A, B, C: the sort gives B, C, A, B is found missing again and C is chosen.
    // The stable sort keeps equals in list order, so the result does not vary between launches.
    std::stable_sort(candidates.begin(), candidates.end(), newer);
    const auto found = std::find_if(candidates.cbegin(), candidates.cend(),
        [&](qsizetype i) { return QHFileAvailability::isAtItsPlace(references[i].fileURL); });
    if (found != candidates.cend())
        choice.chosen = references[*found];
    return choice;
}

void AppDelegate::showLaunchNote(
    const std::shared_ptr<QHSyncEngine> &engine, const LaunchNoteChoice &choice, const Done &finish)
{
    const std::optional<QHDocumentReference> &chosen = choice.chosen;
    pipeLog(QStringLiteral("autoLoadMostRecentNote"), choiceLine(choice.candidates, chosen));
    // An empty choice covers a collection without candidates and one whose candidates all lack
    // their file. Both get a starter note.
    if (!chosen) {
        pipeLog(QStringLiteral("autoLoadMostRecentNote"), QStringLiteral("no notes → starter note"));
        return createStarterNote(engine, finish);
    }
    const QString url = chosen->fileURL;
    if (attachNoteToLaunchWindow(url))
        return finish();
    pipeError(QStringLiteral("autoLoadMostRecentNote"),
        QStringLiteral("no launch window yet → WAIT for applicationDidFinishLaunching's window (no duplicate open)"));
    // Forty more attempts, a tenth of a second apart, then the note gets a window of its own.
    auto attempts = std::make_shared<int>(0);
    // The function holds a shared pointer to itself so that it can set the timer again. That is a
    // cycle, and it would keep the closure alive for good if *retry were not emptied on both ways
    // out. Emptying it while it runs does no harm, because the timer was given a copy and that
    // copy is what is executing.
    auto retry = std::make_shared<std::function<void()>>();
    *retry = [this, url, attempts, retry, finish] {
        if (attachNoteToLaunchWindow(url)) {
            *retry = nullptr;
            return finish();
        }
        // The count goes up after a failed attempt. Attempts 1 to 39 set the timer again, and the
        // 40th, about 4 seconds after the first try, falls through to opening the note by itself.
        // Both ways out call finish once, and the last does not wait for the open to complete.
        if (++*attempts < 40) {
            QTimer::singleShot(100, this, *retry);
            return;
        }
        *retry = nullptr;
        pipeError(QStringLiteral("autoLoadMostRecentNote"),
            QStringLiteral("launch window never appeared after ~4s → last-resort openDocument"));
        if (QHDocumentController *controller = QHDocumentController::shared())
            controller->openDocument(url, true, launchOpenCompletion());
        finish();
    };
    QTimer::singleShot(100, this, *retry);
}

// Asks for the download and returns at once. The first check is made on the next turn of the event
// loop, so a caller such as runColdStart can complete its own steps before the note is attached.
void AppDelegate::requestAndAttachLaunchTarget(const QString &url)
{
    pipeLog(QStringLiteral("requestAndAttachLaunchTarget"), QStringLiteral("await download · ") + fileName(url));
    QHFileAvailability::startDownloading(url);
    QTimer::singleShot(0, this, [this, url] { awaitLaunchTargetDownload(url); });
}

void AppDelegate::awaitLaunchTargetDownload(const QString &url, int checksLeft)
{
    // A file outside a cloud container is current the moment it exists: it is attached at once
    // rather than after thirty seconds of checks that could never succeed.
    const std::shared_ptr<QHUbiquity> ubiquity = QHUbiquity::shared();
    // Testing for a missing service first is what allows the next line to use ubiquity without a
    // check of its own.
    const bool local = !ubiquity || !ubiquity->isUbiquitousItem(url);
    if (local || ubiquity->downloadingStatus(url) == QHDownloadingStatus::current) {
        qCDebug(launchLog()).noquote() << QStringLiteral("launch: last note downloaded — attaching ") + fileName(url);
        pipeLog(
            QStringLiteral("requestAndAttachLaunchTarget"), QStringLiteral("downloaded → attach · ") + fileName(url));
        if (!attachNoteToLaunchWindow(url)) {
            // No launch window to take it: the note opens as a document of its own.
            if (QHDocumentController *controller = QHDocumentController::shared())
                controller->openDocument(url, true, launchOpenCompletion());
        }
        return;
    }
    // With checksLeft at 2 the file is looked at now, after 500 ms and after 1000 ms, and then the
    // wait ends. Giving up changes nothing on screen: the placeholder stays and the note is not
    // attached later by this chain.
    if (checksLeft <= 0)
        return;
    QTimer::singleShot(500, this, [this, url, checksLeft] { awaitLaunchTargetDownload(url, checksLeft - 1); });
}

QWidget *AppDelegate::launchWindowForOpenedFile(const QString &url)
{
    // The launch window is lent to an opened file for a short while after launch and to one file.
    // Null tells the caller to give the file its own window; that is the answer before launching
    // has finished, after the grace period, given in seconds and compared in milliseconds, and
    // once a file has been taken.
    if (!launchFinishedAt
        || launchFinishedAt->msecsTo(QDateTime::currentDateTimeUtc()) >= qint64(launchFileGrace * 1000)
        || launchedWithFileOpen)
        return nullptr;
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    const QList<QWidget *> windows = access ? access->mainWindows() : QList<QWidget *>();
    QWidget *window = windows.isEmpty() ? nullptr : windows.first();
    if (window && access->splitView(window) && access->holdsPristinePlaceholder(window)) {
        pipeLog(QStringLiteral("launchWindowForOpenedFile"),
            QStringLiteral("reusing the launch window · ") + fileName(url));
        // Besides refusing the window to a second file, this keeps runWarmStart from choosing a
        // note and so competing with the file the user asked for.
        launchedWithFileOpen = true;
        return window;
    }
    pipeLog(QStringLiteral("launchWindowForOpenedFile"),
        QStringLiteral("no launch window to reuse → own window · ") + fileName(url));
    return nullptr;
}

QString AppDelegate::choiceLine(qsizetype candidates, const std::optional<QHDocumentReference> &chosen)
{
    return QStringLiteral("candidates=%1 chosen=%2")
        .arg(candidates)
        .arg(chosen ? fileName(chosen->fileURL) : QStringLiteral("none"));
}

// ---- Recovery after a link ----

void AppDelegate::checkForDeepLinkWedge()
{
    // A launch through a link that has shown a real document needs no help, and a copy about to
    // quit as a duplicate must not open windows.
    if (!launchedViaDeepLink || terminatingAsDuplicate || hasNoteDocument())
        return;
    pipeError(QStringLiteral("deep-link WEDGE"), QStringLiteral("8s after launch, still no real document → recovery"));
    ensureWindowAfterDeepLink();
}

// Gives a link launch something to show when its note did not open. It checks for a real document
// again because deepLinkOpenCompletion also calls it, possibly after another note has opened. With
// an engine, the most recent note is looked for, with the documents discovered afresh; without
// one, an untitled window has to do.
void AppDelegate::ensureWindowAfterDeepLink()
{
    if (hasNoteDocument())
        return;
    pipeLog(QStringLiteral("deep-link recovery"), QStringLiteral("no real document presented → autoLoad most recent"));
    if (const std::shared_ptr<QHSyncEngine> engine = syncEngine)
        QTimer::singleShot(0, this, [this, engine] { autoLoadMostRecentNote(engine, std::nullopt); });
    else
        openUntitledPlaceholder();
    activateApplication();
}

// ---- Completions of the launch's opens ----

QHDocumentController::OpenCompletion AppDelegate::launchOpenCompletion()
{
    // The open may complete after the delegate is gone, so the completion holds a guarded pointer
    // and does nothing in that case.
    return [self = QPointer<AppDelegate>(this)](
               QHBaseDocument *document, bool, const std::shared_ptr<const QHError> &error) {
        if (self)
            self->handleLaunchOpen(document, error);
    };
}

QHDocumentController::OpenCompletion AppDelegate::deepLinkOpenCompletion()
{
    return [self = QPointer<AppDelegate>(this)](
               QHBaseDocument *document, bool, const std::shared_ptr<const QHError> &error) {
        // A missing document or a reported error counts as failure. The application is brought
        // forward in either case, since the user followed a link and expects to see the window.
        if ((!document || error) && self)
            self->ensureWindowAfterDeepLink();
        activateApplication();
    };
}

// On success the untitled placeholder has served its purpose and is closed. On failure an untitled
// window is opened, but not if a main window already exists, so a failed open does not add a
// second empty window.
void AppDelegate::handleLaunchOpen(QHBaseDocument *document, const std::shared_ptr<const QHError> &error)
{
    if (qobject_cast<QHDocument *>(document)) {
        pipeLog(QStringLiteral("handleLaunchOpen"), QStringLiteral("ok → closeUntitledDocuments"));
        closeUntitledDocuments();
        activateApplication();
        return;
    }
    pipeError(QStringLiteral("handleLaunchOpen"), QStringLiteral("openDocument failed → recovery window"));
    qCInfo(launchLog()).noquote() << QStringLiteral("launch openDocument failed (error=") + errorText(error)
            + QStringLiteral(") — opening recovery window");
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    if (access && !access->mainWindows().isEmpty())
        return;
    openUntitledPlaceholder();
    activateApplication();
}

void AppDelegate::closeUntitledDocuments()
{
    QHDocumentController *controller = QHDocumentController::shared();
    if (!controller)
        return;
    QList<QHBaseDocument *> untitled;
    // Documents with unsaved edits are left open, so text typed into a placeholder is not lost.
    // The ones to close are collected first and closed in a second loop, because closing a
    // document can change the controller's list while it is being walked.
    for (QHBaseDocument *document : controller->documents()) {
        if (!document->fileURL() && !document->isDocumentEdited())
            untitled.append(document);
    }
    for (QHBaseDocument *document : std::as_const(untitled))
        document->close();
}
