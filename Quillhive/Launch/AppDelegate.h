#pragma once
// The application's one long-lived object: the state of the launch, the active collection's sync
// engine, the flags other parts consult before they quit, switch collections or rebuild the index,
// and the index operations that keep the index in step with the note files (each in a file of its
// own: AppDelegateIndexRebuild, AppDelegateNoteRows, AppDelegateIndexRefresh, AppDelegateWarmSeed,
// AppDelegateLists).

#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHPlatform/QHDesktopNotifications.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Launch/QHForeignFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <variant>

class QEvent;
class QHBaseDocument;
class QHDocumentController;
class QHSingleInstance;
class QHMainWindowAccess;
class QHModelContext;
struct QHNotification;
class QHNote;
class QHSyncEngine;
class QHSyncListing;
class QWidget;
class QHTag;
class QHTitleIndex;
struct QHNoteFileParse;
struct QHCollectionRecord;

// The index rebuild found no collection folder to read.
class QHRebuildError : public QHError {
public:
    enum class Case { containerUnavailable };
    static QHRebuildError containerUnavailable() { return QHRebuildError(); }
    Case errorCase() const { return Case::containerUnavailable; }
    QString errorDescription() const override;
};

// Notifications the application layer posts.
// Posted by a note document after a save that renamed its file, and when tags change.
inline const QString &qhNoteRenamed = QHDocument::noteRenamedNotification;
inline const QString qhEditorEngaged = QStringLiteral("com.quillhive.editorEngaged");
inline const QString &qhTagsChanged = QHDocument::tagsChangedNotification;
inline const QString qhPropertyChangedInDatabaseView = QStringLiteral("com.quillhive.propertyChangedInDatabaseView");
inline const QString qhNoteRemotelyTrashed = QStringLiteral("com.quillhive.noteRemotelyTrashed");
inline const QString qhNoteRemotelyArchived = QStringLiteral("com.quillhive.noteRemotelyArchived");
inline const QString qhNoteRemotelyDeleted = QStringLiteral("com.quillhive.noteRemotelyDeleted");

// A completion handed over by the platform, called at most once whichever path finishes first.
class CompletionBox {
public:
    explicit CompletionBox(std::function<void()> completion = {})
        : m_completion(std::move(completion))
    {
    }
    // Calls the completion unless it was called already.
    void finish()
    {
        if (auto completion = std::exchange(m_completion, nullptr))
            completion();
    }
    bool isPending() const { return bool(m_completion); }

private:
    std::function<void()> m_completion;
};

// The launch's asynchronous run: its steps check it between their turns and stop once it is
// cancelled (a collection switch cancels it).
class QHLaunchTask {
public:
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    std::atomic_bool m_cancelled = false;
};

class AppDelegate : public QObject {
    Q_OBJECT

public:
    // The banner under the main window's title bar while the index is built cold.
    class LaunchProgressBanner;
    // A note to show first: its file and whether its contents are on this computer.
    struct LaunchTarget {
        QString url;
        bool isDownloaded = false;
    };
    // A completion of the launch's asynchronous steps, called on the main thread.
    using Done = std::function<void()>;

    // A front-matter repair found while the index was built, written later.
    struct PendingFrontmatterWrite {
        QString url;
        QByteArray data;
        QString readFingerprint;
    };
    // What an old index row hands to its rebuilt row.
    struct RecoveryEntry {
        QUuid id;
        QDateTime creationDate;
        QString contentHash;
        std::optional<QDateTime> dailyDate;
        QMap<QString, QString> userProperties;
        QList<std::pair<qint64, QUuid>> taskEntries;
        qint64 lastCursorLocation = 0;
    };
    // One index row taken into the warm-launch seed: with the size and content time (nanoseconds
    // since 1970) its file had when the row was filled.
    struct WarmRow {
        QUuid id;
        QString title;
        QString url;
        QDateTime modifiedDate;
        qint64 size = 0;
        qint64 fileModificationTime = 0;
        QString fileDigest;
        // The start of the row's text, from which a reference made from the row takes its preview
        // (made by the checks, off the main thread).
        QString snippet;
    };
    // A file of the folder scan: the file, its title (the name without extension) and its content
    // modification date (the distant past when unknown).
    using ScannedFile = std::tuple<QString, QString, QDateTime>;

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The one delegate of this process, once main() made it.
    static AppDelegate *instance();

    // Launch state and flags.
    std::shared_ptr<QHSyncEngine> syncEngine;
    bool isSwitchingCollection = false;
    bool isTearingDownRemoteDelete = false;
    bool hasEverPresentedDocumentWindow = false;
    bool isPerformingLocalOnlyFallback = false;
    bool launchedViaDeepLink = false;
    bool launchedWithFileOpen = false;
    std::optional<QDateTime> launchFinishedAt;
    double launchFileGrace = 5.0;
    std::optional<QUuid> pendingDeepLinkNoteID;
    std::optional<QUuid> pendingDeepLinkTaskID;
    bool pendingDeepLinkDaily = false;
    bool pendingDeepLinkNewNote = false;
    bool isReadyForDeepLinks = false;
    QStringList quarantinedNoteNames;
    bool isRebuildingCache = false;
    QList<PendingFrontmatterWrite> pendingFrontmatterWrites;
    bool indexBuildInProgress = false;
    // What waits for the first build of the index: run, in order, once it ends.
    QList<std::function<void()>> indexBuildWaiters;
    bool terminatingAsDuplicate = false;
    std::optional<QDateTime> syncNotificationReconcileDeadline;
    bool launchSyncHasFinished = false;
    bool scheduledExportInProgress = false;
    std::optional<QDateTime> lastScheduledExportAttempt;
    // The launch pipeline while it runs.
    std::shared_ptr<QHLaunchTask> startupTask;
    QPointer<LaunchProgressBanner> launchBanner;

    // ---- Start-up order, quit and reopen (AppDelegateLifecycle, AppDelegateInstances) ----
    // The services the start-up sequence and the quit call, by name so that their order is
    // recorded; an empty one does nothing (those of parts still to come are empty).
    struct LifecycleHooks {
        // Before launching finishes.
        std::function<void()> createDocumentController, registerSettingsDefaults, buildMainMenu;
        // Once launching has finished.
        std::function<void()> logLaunchContext, setTaskListCacheNotifications, serveIntents, startTimeZoneFollower,
            installTaskFileEditorHooks, installSharedContainerHandler, prepareSharedContainer, startMirroringDefaults,
            installAssistant, observeSearchRequests, scheduleDeepLinkWedgeCheck, forceIndexRebuild, runCrashCheck,
            startCollectionAccess, applyTheme, showFirstNote, startLaunchPipeline, configureVersionNoteWriter,
            observeApplicationState, becomeNotificationDelegate, observeSearchSettings, showOnboarding,
            observeDayChange, observeSleepAndWake, catchUpCameBack, createUpdateManager;
        // Links and files handed over by a later copy.
        std::function<void(const QStringList &urls, const QStringList &files)> openURLs;
        // Quitting: the drafts of open task panes, the property write queue, open whiteboards and
        // the export into a folder.
        std::function<void()> commitTaskDrafts;
        std::function<bool()> propertyWritesBusy;
        // Puts back what a rewrite of notes that a process did not finish left, before any new one.
        std::function<void()> recoverInterruptedRewrites;
        std::function<void(std::function<void()>)> whenPropertyWritesIdle;
        std::function<void()> flushWhiteboards;
        std::function<void(const QString &folder)> runScheduledExport;
        // Due-task notifications: the scheduler's mark-done (its texts as the notification held
        // them, then a completion), the actions it handles itself, and opening a linked note.
        std::function<void(const std::optional<QString> &noteID, const std::optional<QString> &taskID,
            const std::optional<QString> &collectionID, std::function<void()> done)>
            performMarkDone;
        std::function<bool(const QHDesktopNotifications::Response &response)> handleSchedulerAction;
        std::function<void(
            const QUuid &noteID, const std::optional<QUuid> &taskID, const std::optional<QUuid> &collectionID)>
            openLinkedNote;
    };
    LifecycleHooks hooks;
    // The real services of this application.
    LifecycleHooks standardHooks();
    // Told the name of each start-up step as it runs (tests record the order).
    std::function<void(const QString &step)> stepRecorder;

    // Routes every quit (a quit request, the last window, the quit signals, the session's end)
    // through terminateApplication(); run once, by applicationWillFinishLaunching().
    void installQuitRouting();
    // Before the event loop: the document controller, the settings' defaults, the main menu.
    void applicationWillFinishLaunching();
    // From the first turn of the event loop: the start-up sequence. A later copy stops after the
    // single-instance step, ends the event loop and touches nothing else.
    void applicationDidFinishLaunching();
    // Task-list notifications the task lists model reloads on.
    QStringList taskListCacheNotifications;

    // Why a quit was asked for: the user (menu, last window, a handled link), a quit signal or
    // the session's end. The last two wait for note writes a short while only.
    enum class QuitReason { request, signal, sessionEnd };
    enum class TerminateReply { cancel, now };
    // Asks for the quit on the main thread's next turn: every quit goes through here.
    void terminateApplication(QuitReason reason = QuitReason::request);
    // The quit rule: commits task drafts, and cancels while note writes or property rewrites are
    // in flight (asking again by itself once they are idle).
    TerminateReply applicationShouldTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed();
    // The last moment, after the event loop ended: the catch-up, whiteboards, the clean-shutdown
    // flag (left false when the quit gave up waiting), the on-quit export, the folder access and
    // the engine's monitoring.
    void applicationWillTerminate();
    void runOnQuitExportIfDue();
    // Whether a quit is waiting for writes, and whether a quit stopped waiting for them.
    bool isWaitingToQuit() const { return m_waitingToQuit; }
    bool quitGaveUp = false;
    // A user's quit asks "Quit anyway?" after this long waiting; a signal's or the session's quit
    // stops waiting after the other.
    int quitPromptDelayMs = 10000;
    int forcedQuitLimitMs = 3000;

    // A later launch without links: the running copy shows a window again.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void restoreWindowOnReopen();
    static constexpr bool applicationShouldOpenUntitledFile() { return false; }
    // "New Note" when no window takes it: an untitled note in a window of its own.
    void newNote();

    // ---- The search hand-off and "Open Collection…" (AppDelegateSearchHandoff) ----
    // Another part of the system asks for a search over all notes: the "query" text in the
    // notification's user info. Posted as searchInAppRequested.
    static inline const QString searchInAppRequested = QStringLiteral("QHSiriSearchInAppRequested");
    // The first main window comes to the front and its toolbar opens the search with the query,
    // searched as plain text; a request without a text query is ignored.
    void siriSearchInAppRequested(const QHNotification &notification);
    // The sidebar's open-collection command, in the main window showing the first open document
    // (the first main window when none shows one); nothing without a main window.
    void openCollectionAction();
    // Shows the window, unminimised, raised and active.
    static void bringToFront(QWidget *window);

    // ---- Notifications (AppDelegateNotifications) ----
    static QString markDoneActionID() { return QStringLiteral("qh-action-mark-done"); }
    // An answer to a due-task notification: mark done, an action of the scheduler, or a click that
    // opens the note. The completion is called exactly once on every path.
    void handleNotificationResponse(const QHDesktopNotifications::Response &response, std::function<void()> completion);
    // The value under the key when it is text that reads as a UUID.
    static std::optional<QUuid> uuid(const QVariantMap &userInfo, const QString &key);

    // ---- One running copy (AppDelegateInstances) ----
    // Finds the running copy; this copy becomes it when there is none.
    std::optional<qint64> findElderInstance();
    // Serves later copies: handovers, later-launch notices and, when opted in, eviction.
    void watchLaterLaunches();
    void handleApplicationLaunch(qint64 pid);
    void warnAboutStaleDuplicate(qint64 pid);
    // A handover from a later copy: its links and files, or a reopen.
    void handleHandover(const QStringList &urls, const QStringList &files, const QString &activationToken);
    // Whether the eviction notice was taken.
    bool handleEvictRequest(std::optional<qint64> senderPID);
    // Looks for copies started beside this one (also old ones that never announce themselves).
    void checkForStaleCopies();
    bool acceptsEviction = false;
    QSet<qint64> warnedDuplicatePIDs;
    int laterLaunchGraceMs = 3000;
    int handoverTimeoutMs = 5000;

    // ---- Start-up ----
    // Decides what the first window shows before the index is up: the linked note, the note open
    // when the application last quit, or an untitled placeholder.
    void restoreFirstNote();
    std::optional<LaunchTarget> deepLinkLaunchTarget() const;
    std::optional<LaunchTarget> lastNoteLaunchTarget() const;
    // Stores true when no value is stored yet.
    static bool shouldReopenLastDocument();
    // Starts the launch pipeline as the startup task.
    void startLaunchPipeline();

    // ---- Launch pipeline ----
    // Makes the active collection's engine, repairs forked hidden folders, installs the built-in
    // queries and starts the index warm or cold; ends with finishLaunchPipeline().
    void runLaunchPipeline(const std::shared_ptr<QHLaunchTask> &task);
    void finishLaunchPipeline();
    // The engine of a collection: the cloud engine without a record or for a cloud-synced default
    // collection (which throws QHSyncError without a cloud listing), a folder engine otherwise.
    std::shared_ptr<QHSyncEngine> makeSyncEngine(const std::optional<QHCollectionRecord> &record);
    // Removes, on the pool, the temporary files that writes which never finished (a process killed
    // part way) left anywhere below the collection's folder; every launch and switch runs it.
    void removeAbandonedTemporaries(const QString &collectionFolder);
    using CloudListingProvider = std::function<std::shared_ptr<QHSyncListing>()>;
    // Where the cloud engine's listing comes from; there is none unless one is set.
    static void setCloudListingProvider(CloudListingProvider provider);
    // Hands the engine to every main window.
    void propagateSyncEngine(const std::shared_ptr<QHSyncEngine> &engine);
    // Puts the note into the launch window when it holds the untouched placeholder. False when
    // there is no launch window (the caller then opens the note itself).
    bool attachNoteToLaunchWindow(const QString &url);

    // Warm start: references from the index rows, live sync, the hygiene, the most recent note.
    void runWarmStart(const std::shared_ptr<QHSyncEngine> &engine, const std::shared_ptr<QHLaunchTask> &task);
    // Cold start: the index built from the note files, or the starter note in an empty collection.
    void runColdStart(const std::shared_ptr<QHSyncEngine> &engine, const std::shared_ptr<QHLaunchTask> &task);
    // Cold build, phase 1: one skeleton row per note file; answers the newest untrashed file.
    void buildColdSkeleton(
        const std::shared_ptr<QHSyncEngine> &engine, std::function<void(std::optional<QString>)> done);
    // The build of the index is over: clears the flag and runs what waited for it.
    void endIndexBuild();
    // Empties the index and inserts one row per listed file, from its name alone.
    void insertSkeletonRows(const QList<ScannedFile> &files);
    // Phases 2 and 3: the rows filled from their files, newest first, then the engine seeded.
    void enrichColdIndex(const std::shared_ptr<QHSyncEngine> &engine, bool startMonitoring, Done done = {});
    // Writes the note "Welcome" under a free name and shows it.
    void createStarterNote(const std::shared_ptr<QHSyncEngine> &engine, Done done = {});
    // The text of the starter note.
    static QString starterNoteText();

    // After the launch sync.
    void startColdMonitoring(const std::shared_ptr<QHSyncEngine> &engine,
        const std::optional<QList<QHDocumentReference>> &references, const std::shared_ptr<QHLaunchTask> &task,
        Done done = {});
    void runLaunchHygiene(const std::shared_ptr<QHSyncEngine> &engine,
        const std::optional<QList<QHDocumentReference>> &references, Done done = {});
    void completeLaunchSync();
    // Writes the number of notes the active collection's index holds into its registry record,
    // off the main thread.
    void recordNoteCount();

    // The note shown after the index start: the last opened note when it is at its place, else
    // the newest note at its place, else the starter note.
    void autoLoadMostRecentNote(const std::shared_ptr<QHSyncEngine> &engine,
        const std::optional<QList<QHDocumentReference>> &references, Done done = {});
    // That choice among the references, off the main thread: the note, if any, and how many
    // references were candidates (neither trashed nor archived).
    struct LaunchNoteChoice {
        qsizetype candidates = 0;
        std::optional<QHDocumentReference> chosen;
    };
    static LaunchNoteChoice chooseLaunchNote(
        const QList<QHDocumentReference> &references, const std::optional<QUuid> &lastOpened);
    // Puts the chosen note into the launch window, or writes the starter note when none was.
    void showLaunchNote(
        const std::shared_ptr<QHSyncEngine> &engine, const LaunchNoteChoice &choice, const Done &finish);
    void requestAndAttachLaunchTarget(const QString &url);
    void awaitLaunchTargetDownload(const QString &url, int checksLeft = 60);
    // The launch window that a file the system opens in the first seconds takes over; null when
    // it gets a window of its own.
    QWidget *launchWindowForOpenedFile(const QString &url);

    // Without the cloud: quit, or continue with a local collection in the documents folder.
    void runLocalOnlyFallback(Done done);
    // The newest note file of the local fallback folder, or a starter note there, opened without
    // an engine.
    void openFallbackFolderNote();
    void createStarterNote();

    // ---- Links and files handed to the application (AppDelegateLinks) ----
    // In order: local regular files open as documents, "quillhive" links are routed, anything
    // else is skipped.
    void openURLs(const QStringList &urls, const QStringList &files);
    void route(const QUrl &deepLink);
    // A note, or a task of it, in whichever registered collection holds it.
    void openLinkedNote(
        const QUuid &noteID, const std::optional<QUuid> &taskID, const std::optional<QUuid> &collectionID);
    void openNote(const QUuid &id, bool viaDeepLink);
    void openTaskLink(const QUuid &noteID, const QUuid &taskID);
    void attachNoteToMainWindow(const QUuid &noteID, const std::optional<QUuid> &taskID);
    void openDailyNoteLink();
    void createNoteFromLink();
    void openNoteByTitle(const QString &title);
    // Whether the index of the collection (the active one without an id) holds the note.
    static bool noteIsIndexed(const QUuid &noteID, const std::optional<QUuid> &collectionID);
    // The links parked during the launch, carried out once it has finished.
    void replayParkedLinks();

    // Eight seconds after a launch through a link: a recovery when no note document came up.
    void checkForDeepLinkWedge();
    void ensureWindowAfterDeepLink();

    // Completions of the launch's document opens: the launch's own, which hands the outcome to
    // handleLaunchOpen, and the one of a link's open, which recovers when the open failed.
    std::function<void(QHBaseDocument *, bool, const std::shared_ptr<const QHError> &)> launchOpenCompletion();
    std::function<void(QHBaseDocument *, bool, const std::shared_ptr<const QHError> &)> deepLinkOpenCompletion();
    // The detail of the most recent note's choice: "candidates=N chosen=<file name or none>".
    static QString choiceLine(qsizetype candidates, const std::optional<QHDocumentReference> &chosen);
    void handleLaunchOpen(QHBaseDocument *document, const std::shared_ptr<const QHError> &error);
    void closeUntitledDocuments();
    // Tells the user once which notes kept damaged metadata.
    void showMetadataRecoveryNotice();
    static QString metadataRecoveryText(const QStringList &names);

    // The progress banner of the cold build.
    void showLaunchBanner(qsizetype total);
    void hideLaunchBanner();

    // ---- Outside changes of the note files (AppDelegateSyncChanges) ----
    // Takes the engine's changes on the main thread, one at a time, until its stream ends. Changes
    // that arrive while the index is rebuilt are held and taken, in order, once it is done.
    void observeSyncChanges(const std::shared_ptr<QHSyncEngine> &engine);
    // Each returns whether the index changed; a deletion always counts as a change.
    bool handleAddedNoteFile(const QHDocumentReference &reference);
    bool handleModifiedNoteFile(const QHDocumentReference &reference);
    // A helper wrote the file: its open note rechecks it and its index row follows; the reply
    // goes once both are done.
    void reloadForIntents(const QString &path, const std::function<void(const QJsonObject &)> &respond);
    // Modified files handled in their order with one read of each on a pool of threads and one
    // save: the rows end as handling them one by one leaves them (a tag one note lets go of and a
    // later one takes keeps its row). A change of a note's title ends the run (the links of the
    // notes after it look for titles in the store); answers whether each handled change changed
    // the index, at least the first.
    QList<bool> handleModifiedNoteFiles(const QList<QHDocumentReference> &references);
    void handleDeletedNoteFile(const QString &url);
    // One reconcile of the due-task notifications, a second after the last change of a burst and
    // never later than five seconds after its first.
    void scheduleSyncNotificationReconcile();
    void postNoteNotification(const QString &name, const QUuid &noteID);
    QPointer<QObject> pendingSyncNotificationReconcile;

    // The due checks of a return, a new day, a wake or the end of the launch sync: the scheduled
    // export and the update look. Nothing runs before the launch sync has finished.
    void runPeriodicChecks(const QString &reason);
    void checkScheduledExportDue(const QDateTime &now = QDateTime::currentDateTime());
    // Writes a scheduled archive into the folder: on this thread when quitting, else in the
    // background (one at a time).
    void runScheduledExport(const QString &folder, bool quitting);
    // The export, rebuild, reindex and collection-move commands, answered by the application's commands object.
    void registerCollectionCommands(QObject *commands);
    void exportCollectionCommand();
    std::optional<QString> askForArchive(const QString &title, const QString &message, const QString &name);
    void exportAllCollectionsCommand();
    void rebuildCacheCommand();
    // The save dialog of the export commands: the archive's path, none when cancelled. Unset, the
    // standard file dialog asks.
    std::function<std::optional<QString>(const QString &title, const QString &message, const QString &name)>
        askForExportArchive;
    // The search index is filled again from the index rows of the active collection; trashed
    // notes are left out. Returns the number of notes handed over. Reads every note: call it off
    // the main thread, or through reindexSearchIndexInBackground().
    qint64 reindexSearchIndex();
    void reindexSearchIndexInBackground();
    // The privacy switches: keeping comments private reindexes; showing notes to the system search
    // reindexes when turned on and removes every entry when turned off.
    void observeSearchPrivacy();
    // Files of the collection folder that do not belong: the folder is looked through on a worker
    // thread, and the notice that offers to import or ignore them follows a second after the list
    // is back.
    void checkForeignFiles(const QString &root);
    void showUnrecognisedFilesAlert(const QList<QHForeignFiles::File> &files);
    // Imports text files into the active collection as notes; main() joins it to the main
    // window's import. Unset, the files are only ignored.
    std::function<void(const QStringList &paths)> importForeignTextFiles;

    // Index rebuild: empties the active store and builds it again from the engine's note files.
    // Returns the number of notes indexed and the messages of the files skipped. Throws the
    // engine's error, QHRebuildError without a folder, or QHModelError. Changes the engine
    // reports meanwhile are handed to the change consumer when it ends.
    struct RebuildOptions {
        // Notes this application wrote get the ids of task lines their block does not know
        // written back (queued for flushPendingFrontmatterWrites), as the cold build does.
        bool writeBackTaskIDs = false;
        // Fills the live store where it is, as for a store in memory, rather than a new file.
        bool inPlace = false;
        // Told on this thread after each batch: the files handled so far and all of them.
        std::function<void(qsizetype handled, qsizetype total)> progress;
    };
    std::pair<qint64, QStringList> rebuildCache(QHSyncEngine &engine, const RebuildOptions &options);
    std::pair<qint64, QStringList> rebuildCache(QHSyncEngine &engine);
    // The write that gives a note this application wrote the ids of the task lines its block
    // does not know (derived: every task line's entry), with the digest and size of the file it
    // leaves; none when there is nothing to write.
    struct TaskIDWriteBack {
        PendingFrontmatterWrite write;
        QString digest;
        qint64 size = 0;
    };
    static std::optional<TaskIDWriteBack> taskIDWriteBack(const QString &fileURL, const QHNoteFileParse &parsed,
        const QList<QHFileFrontMatter::TaskEntry> &existing, const QList<QHFileFrontMatter::TaskEntry> &derived);
    // After a build: the rows of files that changed after the build read them (seen: the size
    // and time each showed then), and of files listed now that the build did not know, follow
    // the files; rows of files gone since go.
    void followFilesChangedDuringBuild(QHSyncEngine &engine, const QList<QHDocumentReference> &references,
        const QHash<QString, std::pair<qint64, qint64>> &seen, const QSet<QString> &known);

    // Index refresh: brings the active store in step with the note files, reading only the files
    // whose rows do not match. Without references it asks the engine to discover them.
    void refreshIndexFromFiles(QHSyncEngine &engine, const std::optional<QList<QHDocumentReference>> &references);
    // Fills one row from its file (the one row builder for single files); returns the text read,
    // or the reference's snippet. Queues a task-id write-back when the body has tasks the front
    // matter does not know.
    QString enrichNote(const std::shared_ptr<QHNote> &note, const QHDocumentReference &reference,
        QHModelContext &context, QHash<QString, std::shared_ptr<QHTag>> &tagCache, bool tagsComplete,
        QHTitleIndex *titleIndex);
    // The same from the file read and parsed already (on any thread) with the row's id. Without a
    // title index, links find their notes among linkTargets (by lower-cased title) when given,
    // else in the store.
    QString enrichNote(const std::shared_ptr<QHNote> &note, const QHDocumentReference &reference,
        const QHNoteFileParse &parsed, QHModelContext &context, QHash<QString, std::shared_ptr<QHTag>> &tagCache,
        bool tagsComplete, QHTitleIndex *titleIndex,
        const QHash<QString, std::shared_ptr<QHNote>> *linkTargets = nullptr);
    // Writes the queued repairs, each only over the text it was prepared from.
    void flushPendingFrontmatterWrites();
    // The same for repairs taken from the queue earlier (the change loop holds those of a burst).
    static void writeFrontmatterWrites(const QList<PendingFrontmatterWrite> &writes);
    // The ids of the archived notes, found from the store's index of trash and status alone.
    static QSet<QUuid> archivedNoteIDs();

    // Warm launch: one reference per indexed note, made from the row when its file still shows
    // the size and content time the row recorded, plus the note files no row knows.
    QList<QHDocumentReference> seedWarmRows(QHSyncEngine &engine);
    // The references of the rows: made from the row while its file is as the row recorded it,
    // else read from the file; none for a file that is gone.
    static QList<QHDocumentReference> judgeWarmRowChunk(std::span<const WarmRow> rows, QHSyncEngine &engine);
    static QStringList findUnindexedNoteFiles(const QString &folder, const QSet<QString> &knownPaths);
    static QList<QHDocumentReference> parseNewNoteFileChunk(std::span<const QString> urls, QHSyncEngine &engine);
    // The note files of the folder, newest first.
    static QList<ScannedFile> scanMarkdownFiles(const QString &folder);

    // Sort orders and list helpers.
    static void newestCreatedFirst(QStringList &files);
    static void newestModifiedFirst(QStringList &files);
    static void referencesNewestFirst(QList<QHDocumentReference> &references);
    // The order of that list: a before b. Unknown dates come last.
    static bool isNewer(const QHDocumentReference &a, const QHDocumentReference &b);
    static void scannedFilesNewestFirst(QList<ScannedFile> &files);
    static QList<std::pair<QString, std::optional<QString>>> linkContexts(
        const QList<QString> &titles, const QStringList &lines);
    static QList<QHFileFrontMatter::TaskEntry> taskEntries(const QHash<qint64, QUuid> &ids);
    static QStringList referencePaths(const QHash<QUuid, QHDocumentReference> &references);
    static QStringList nonEmptyStrings(const QStringList &texts);
    static bool isDefaultCollectionLocal();

    // ---- Collection switch ----
    // Carries the switch past the close of all documents; resumed at most once.
    struct ContinuationBox {
        std::function<void(bool allClosed)> continuation;
        void resume(bool allClosed)
        {
            if (auto next = std::exchange(continuation, nullptr))
                next(allClosed);
        }
    };
    // Makes the registered collection the active one: its windows close, folder access, index
    // store and engine move to it, its index is rebuilt or refreshed, and its newest regular note
    // opens. done runs when it ended, also when it was refused (a switch already runs) or stopped
    // (a document would not close; nothing changed then).
    void switchCollection(const QHCollectionRecord &target, Done done = {});
    // What a switch reads of the new index on the pool, for its report and the note it opens.
    struct SwitchedIndex;
    // Lets go of an engine on the pool: freeing what it holds of every note takes a while.
    void releaseSyncEngine(std::shared_ptr<QHSyncEngine> engine);
    // The state a switch touches, printed to standard output.
    void dumpSwitchDiagnostics(const QString &label, const QString &target) const;
    // Not a daily note, not trashed, not archived.
    static bool isOpenableAfterSwitch(const QHNote &note);
    void closeAuxiliaryWindows();
    void showCollectionSwitchProgress(const QString &name, QWidget *window);
    // The main window kept while its documents close; replaced by every switch.
    QPointer<QWidget> mainWindowController;
    QPointer<QWidget> collectionSwitchProgressWindow;

    // Copies the local default collection into "Quillhive" in a folder the user picks, registers
    // that as the default collection and switches to it.
    void moveDefaultCollectionToDocuments(Done done = {});
    // The local default collection moves, unless it already is "Quillhive" in the documents folder.
    static bool canMoveDefaultCollectionToDocuments();
    // Asks for the folder; none when cancelled. Tests put their own in place of the dialog.
    using FolderChooser = std::function<std::optional<QString>(QWidget *parent, const QString &startFolder)>;
    static void setFolderChooser(FolderChooser chooser);

private slots:
    void prepareForSleep(bool sleeping);

private:
    void runStep(const QString &name, const std::function<void()> &action);
    void requestQuit(QuitReason reason);
    void askQuitAnyway();
    void giveUpQuit(const QString &why);
    void finishQuit(int status);
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<QHDocumentController> m_documentController;
    // The first main window; deleted with the delegate unless something closed it for good.
    QPointer<QWidget> m_launchWindow;
    QHSingleInstance *m_instance = nullptr;
    bool m_quitRoutingInstalled = false;
    bool m_quitApproved = false;
    bool m_waitingToQuit = false;
    bool m_askingQuitAnyway = false;
    QPointer<QObject> m_quitPromptTimer;
    QPointer<QObject> m_forcedQuitTimer;
    bool m_watchesLaterLaunches = false;

    void continueSwitch(const QHCollectionRecord &target, bool noteListPrepared, Done done);
    // The switch's end once the new index is ready: the notices, the newest note, the sheet gone.
    void finishSwitch(const QHCollectionRecord &target, const SwitchedIndex &index,
        const std::shared_ptr<QHMainWindowAccess> &access, const QPointer<QWidget> &mainWindow, bool noteListPrepared,
        Done done);

    // Set when the delegate goes: the launch's work on the pool stops at its next batch.
    std::atomic_bool m_stopping = false;
};
