// The application's life: the order in which it comes up, before and after launching finishes;
// the one quit rule every quit goes through, which waits for note writes in flight; the last
// moment, which records whether the run ended cleanly; and a reopen without visible windows.

#include "AppDelegate.h"

#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/PropertyManager/QHPropertyManagerWindowController.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHCore/Collections/QHDeviceVersionNoteWriter.h"
#include "QHCore/Collections/QHSharedContainer.h"
#include "QHCore/Collections/QHSharedDefaults.h"
#include "QHCore/Collections/QHTimeZoneFollower.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/NoteFormat/QHSyncListing.h"
#include "QHCore/Sync/QHSyncCatchUp.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHCore/TaskNotifications/QHTaskNotificationScheduler.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHTimeZoneWatch.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHTaskFileEditor.h"
#include "Quillhive/Launch/QHCrashReporter.h"
#include "Quillhive/Launch/QHLaunchContext.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "Quillhive/Launch/QHMainWindowRegistration.h"
#include "Quillhive/TaskBoard/QHCalendarTaskEditViewController.h"
#include "Quillhive/TaskPanes/QHNewTaskViewController.h"
#include "Quillhive/TaskPanes/QHTaskMovePanel.h"
#include "Quillhive/TaskPanes/QHTaskPaneViewController.h"
#include "Quillhive/TaskViews/QHTaskListsViewController.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Launch/QHQuitSignals.h"
#include "Quillhive/Launch/QHIntentsChannel.h"
#include "QHIntents/QHSiriIntegration.h"
#include "Quillhive/Launch/QHSingleInstance.h"
#include "Quillhive/Launch/QHUpdateManager.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/Onboarding/QHOnboardingWindowController.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDate>
#include <QDir>
#include <QSessionManager>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

const QString cleanShutdownKey = QStringLiteral("qhCleanShutdown");
const QString developerEvictionKey = QStringLiteral("QHDeveloperEviction");
const QString hasSeenOnboardingKey = QStringLiteral("hasSeenOnboarding");

// Whether the window is a main window, one of the windows that show notes.
bool isMainWindow(const QWidget *widget)
{
    if (qobject_cast<const QHDocumentWindowController *>(widget))
        return true;
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    return widget && access && access->mainWindows().contains(const_cast<QWidget *>(widget));
}

// Milliseconds to the next local midnight, and a moment more so the date has changed.
int msecsToNextLocalMidnight()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    return int(qBound<qint64>(1000, now.msecsTo(midnight) + 500, qint64(24) * 3600 * 1000 + 3600 * 1000));
}

} // namespace

// ---- The services ----

AppDelegate::LifecycleHooks AppDelegate::standardHooks()
{
    LifecycleHooks standard;
    standard.createDocumentController = [this] {
        if (!QHDocumentController::shared())
            m_documentController = std::make_unique<QHDocumentController>();
    };
    standard.registerSettingsDefaults = [] { QHEditorSettings::registerDefaults(); };
    standard.logLaunchContext = [] { QHLaunchContext::logLaunch(); };
    standard.setTaskListCacheNotifications
        = [this] { QHTaskListsModel::cacheNotifications = taskListCacheNotifications; };
    // quillhive-intents asks which collection is active and whether its index can be read.
    standard.serveIntents = [this] {
        auto *channel = new QHIntentsChannel(
            [this] {
                QHIntentsChannel::State state;
                if (const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection())
                    state.collectionID = active->id;
                state.indexReady = launchSyncHasFinished && !indexBuildInProgress && !isRebuildingCache
                    && !isSwitchingCollection;
                return state;
            },
            this);
        // Around each write of a note file the helper asks the open note to save its typing,
        // then to take the written file in: the note rechecks its file and the index row follows.
        channel->setPathHandlers(
            [](const QString &path) { return QHCollectionStore::shared().collectionContaining(path).has_value(); },
            [](const QString &path, const QHLocalChannel::Respond &respond) {
                QHDocumentPresenter::answerSaveRequest(path, respond);
            },
            [this](const QString &path, const QHLocalChannel::Respond &respond) { reloadForIntents(path, respond); });
        if (!channel->listen())
            pipeError(QStringLiteral("INTENTS \u2014 channel"), QStringLiteral("the intents channel could not be served"));
        // An action of this process asks for a note by its id.
        QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("QHIntentOpenNoteRequested"), this,
            QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &notification) {
                const QVariant value = notification.userInfo.value(QStringLiteral("noteID"));
                if (value.typeId() == QMetaType::QUuid && !value.toUuid().isNull())
                    openNote(value.toUuid(), false);
            });
    };
    // The assistant commands' hooks, after the core's own; their request to index every note
    // again for search is answered here.
    standard.installAssistant = [] { QHSiriIntegration::install(); };
    standard.observeSearchRequests = [this] {
        QHNotificationCenter::defaultCenter().addObserver(QHSiriIntegration::reindexRequested, this,
            QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { reindexSearchIndexInBackground(); });
    };
    standard.startTimeZoneFollower = [] { QHTimeZoneFollower::start(); };
    standard.installTaskFileEditorHooks = [] { QHTaskFileEditor::installHooks(); };
    // Whenever the shared folder becomes known, the registry and the shared settings are
    // mirrored there for quillhive-intents and the widget.
    standard.installSharedContainerHandler = [] {
        QHSharedContainer::setDidResolveHandler([] {
            QHCollectionStore::shared().writeGroupMirror();
            QHSharedDefaults::copyToSuite();
        });
    };
    standard.prepareSharedContainer = [] { QHSharedContainer::prepare(); };
    standard.startMirroringDefaults = [] { QHSharedDefaults::startMirroringFromStandard(); };
    standard.scheduleDeepLinkWedgeCheck
        = [this] { QTimer::singleShot(8000, this, [this] { checkForDeepLinkWedge(); }); };
    standard.forceIndexRebuild = [] {
        // The flag belongs to the active collection's store, which the first use of the index
        // opens: on a first start that collection must exist by then.
        QHCollectionStore::shared().ensureDefaultCollection();
        QHModelContainer::shared().forceRebuildOnNextSync();
    };
    standard.runCrashCheck = [] { QHCrashReporter::checkOnLaunch(); };
    // Open boards write their edits, and the quit waits for the board I/O thread to finish.
    standard.flushWhiteboards = [] { QHWhiteboardWindowController::flushAllForQuit(); };
    standard.startCollectionAccess = [] {
        QHCollectionStore &collections = QHCollectionStore::shared();
        collections.ensureDefaultCollection();
        if (const std::optional<QHCollectionRecord> active = collections.activeCollection())
            collections.startAccessingCollection(*active);
    };
    // The stored theme first, then the desktop's choice when the user follows it.
    standard.applyTheme = [] {
        QHTheme &theme = QHTheme::shared();
        theme.applyWindowAppearance();
        theme.startFollowingSystemAppearance();
    };
    standard.showFirstNote = [this] {
        QHMainWindowRegistration::registerAccess();
        QHTaskListsViewController::registerMaker();
        QHCalendarTaskEditViewController::registerShower();
        QHTaskMovePanel::registerShower();
        QHNewTaskViewController::registerMaker();
        m_launchWindow = new QHDocumentWindowController;
        m_launchWindow->show();
        // The links of this launch's command line are parked for the first note; its files open
        // once the launch window shows its note.
        const QHSingleInstance::Handover launch
            = QHSingleInstance::fromArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
        openURLs(launch.urls, {});
        restoreFirstNote();
        openURLs({}, launch.files);
    };
    standard.startLaunchPipeline = [this] { startLaunchPipeline(); };
    // This installation's version note is left in the collection once the launch has settled and
    // the application has been quiet a while.
    standard.configureVersionNoteWriter = [this] {
        QHDeviceVersionNoteWriter &writer = QHDeviceVersionNoteWriter::shared();
        writer.quietTime = 30;
        writer.isSettled = [self = QPointer<AppDelegate>(this)] { return !self || !self->startupTask; };
    };
    standard.observeApplicationState = [this] {
        QHNotificationCenter::defaultCenter().addObserver(qhCacheRebuilt, this,
            QHNotificationCenter::Delivery::mainThread, [self = QPointer<AppDelegate>(this)](const QHNotification &) {
                if (!self || !self->startupTask)
                    QHDeviceVersionNoteWriter::shared().appSettled();
            });
        observeSearchPrivacy();
        // Coming to the front: the settled signal when no launch runs, the widget's snapshot, the
        // periodic checks, and a look for copies that started beside this one.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            if (!startupTask)
                QHDeviceVersionNoteWriter::shared().appSettled();
            if (const std::shared_ptr<QHSyncEngine> engine = syncEngine)
                qhOffMain(
                    this, [engine] { engine->reconcile(); }, [] {});
            writeWidgetSnapshot();
            if (launchSyncHasFinished && QHUserDefaults::standard().boolForKey(QHNotificationSettingsKeys::enabled))
                QHTaskNotificationScheduling::current().reconcile();
            runPeriodicChecks(QStringLiteral("the application became active"));
            checkForStaleCopies();
        });
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            if (!window)
                return;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->windowHandle() == window && isMainWindow(widget))
                    hasEverPresentedDocumentWindow = true;
            }
        });
    };
    standard.observeDayChange = [this] {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        const auto arm = [timer] { timer->start(msecsToNextLocalMidnight()); };
        connect(timer, &QTimer::timeout, this, [this, arm] {
            runPeriodicChecks(QStringLiteral("the date changed"));
            arm();
        });
        connect(&QHTimeZoneWatch::system(), &QHTimeZoneWatch::systemTimeZoneChanged, timer, arm);
        arm();
    };
    // The system's sleep and wake: logind says "PrepareForSleep" with true before and false after.
    standard.observeSleepAndWake = [this] {
        QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    };
    standard.catchUpCameBack = [] {
        const std::shared_ptr<QHUbiquity> ubiquity = QHUbiquity::shared();
        const QString folder = QHCollectionPath::activeDocumentsDirectory();
        if (ubiquity && !folder.isEmpty() && ubiquity->isUbiquitousItem(folder))
            QHSyncCatchUp::shared().cameBack(QDateTime::currentDateTimeUtc());
    };
    // The due-task scheduler takes the settings' and the index's calls, and the answers to
    // due-task notifications come to the delegate.
    standard.becomeNotificationDelegate = [this] {
        QHTaskNotificationScheduler &scheduler = QHTaskNotificationScheduler::shared();
        scheduler.install();
        scheduler.registerCategories();
        QHDesktopNotifications::shared().setReceiver(
            [self = QPointer<AppDelegate>(this)](
                const QHDesktopNotifications::Response &response, std::function<void()> completion) {
                if (self)
                    self->handleNotificationResponse(response, std::move(completion));
                else
                    completion();
            });
    };
    standard.createUpdateManager = [] { QHUpdateManager::shared(); };
    // The welcome pages at the first start, above the main window without taking the focus.
    standard.showOnboarding = [] { QHOnboardingWindowController::show(true); };
    standard.commitTaskDrafts = [] {
        for (QHTaskPaneViewController *pane : QHTaskPaneViewController::openPanes())
            pane->commitDraft();
    };
    standard.propertyWritesBusy = [] { return !QHPropertyManagerWindowController::readyToQuit(); };
    standard.whenPropertyWritesIdle
        = [](std::function<void()> action) { QHPropertyWriteQueue::shared().whenIdle(std::move(action)); };
    standard.recoverInterruptedRewrites = [] { QHPropertyRewriteRun::recoverInterruptedRuns(QApplication::activeWindow()); };
    standard.runScheduledExport = [this](const QString &folder) { runScheduledExport(folder, true); };
    standard.openURLs = [this](const QStringList &urls, const QStringList &files) { openURLs(urls, files); };
    standard.performMarkDone = [](const std::optional<QString> &noteID, const std::optional<QString> &taskID,
                                   const std::optional<QString> &collectionID, std::function<void()> done) {
        QHTaskNotificationScheduler::shared().performMarkDone(noteID, taskID, collectionID, std::move(done));
    };
    standard.handleSchedulerAction = [](const QHDesktopNotifications::Response &response) {
        return QHTaskNotificationScheduler::shared().handleAction(response.actionIdentifier, response.id);
    };
    standard.openLinkedNote = [this](const QUuid &noteID, const std::optional<QUuid> &taskID,
                                  const std::optional<QUuid> &collectionID) {
        openLinkedNote(noteID, taskID, collectionID);
    };
    return standard;
}

void AppDelegate::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        QHSyncCatchUp::shared().wentAway(QDateTime::currentDateTimeUtc());
        return;
    }
    if (hooks.catchUpCameBack)
        hooks.catchUpCameBack();
    runPeriodicChecks(QStringLiteral("the computer woke"));
}

void AppDelegate::runStep(const QString &name, const std::function<void()> &action)
{
    if (stepRecorder)
        stepRecorder(name);
    if (action)
        action();
}

// ---- Start-up ----

void AppDelegate::installQuitRouting()
{
    if (m_quitRoutingInstalled)
        return;
    m_quitRoutingInstalled = true;
    // Quits asked of the application object (the session, the platform, a plain quit()) come
    // here as quit events; the rule decides.
    qApp->installEventFilter(this);
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
        if (applicationShouldTerminateAfterLastWindowClosed())
            terminateApplication();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &) { terminateApplication(QuitReason::sessionEnd); });
    QHQuitSignals::setHandler([self = QPointer<AppDelegate>(this)] {
        if (self)
            self->terminateApplication(QuitReason::signal);
        else
            QCoreApplication::quit();
    });
}

void AppDelegate::applicationWillFinishLaunching()
{
    installQuitRouting();
    // The index store is the active collection's, whichever step opens it first.
    QHModelContainer::setActiveCollectionProvider([]() -> std::optional<QUuid> {
        if (const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection())
            return active->id;
        return std::nullopt;
    });
    runStep(QStringLiteral("createDocumentController"), hooks.createDocumentController);
    runStep(QStringLiteral("registerSettingsDefaults"), hooks.registerSettingsDefaults);
    runStep(QStringLiteral("buildMainMenu"), hooks.buildMainMenu);
}

void AppDelegate::applicationDidFinishLaunching()
{
    runStep(QStringLiteral("logLaunchContext"), hooks.logLaunchContext);
    runStep(QStringLiteral("checkDocumentController"), [] {
        if (QHDocumentController::shared())
            pipeLog(QStringLiteral("docController"),
                QStringLiteral("QHDocumentController ACTIVE (extension-driven types)"));
        else
            pipeError(QStringLiteral("docController"),
                QStringLiteral("no QHDocumentController \u2014 documents cannot be opened or saved"));
    });
    pipeLog(QStringLiteral("app.didFinishLaunching"));
    launchFinishedAt = QDateTime::currentDateTimeUtc();
    taskListCacheNotifications = { qhCacheRebuilt, qhTagsChanged };
    runStep(QStringLiteral("setTaskListCacheNotifications"), hooks.setTaskListCacheNotifications);
    if (QHUserDefaults::standard().boolForKey(developerEvictionKey))
        runStep(QStringLiteral("acceptEviction"), [this] { acceptsEviction = true; });
    runStep(QStringLiteral("watchLaterLaunches"), [this] { watchLaterLaunches(); });

    // One running copy per user: a later copy hands its links and files to the running one and
    // ends before it touches any folder of the collection or the clean-shutdown flag.
    bool duplicate = false;
    runStep(QStringLiteral("singleInstance"), [this, &duplicate] {
        const std::optional<qint64> elder = findElderInstance();
        if (!elder)
            return;
        duplicate = true;
        pipeError(QStringLiteral("SINGLE-INSTANCE \u2014 duplicate launch"),
            QStringLiteral("elder pid=%1 survives; this instance terminating").arg(*elder));
        terminatingAsDuplicate = true;
        const QHSingleInstance::Handover handover
            = QHSingleInstance::fromArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
        if (!QHSingleInstance::handOver(handover, handoverTimeoutMs)) {
            std::fprintf(stderr,
                "Quillhive is already running but did not answer within %d seconds; nothing was opened.\n",
                handoverTimeoutMs / 1000);
            finishQuit(1);
            return;
        }
        finishQuit(0);
    });
    if (duplicate)
        return;

    runStep(QStringLiteral("serveIntents"), hooks.serveIntents);
    runStep(QStringLiteral("startTimeZoneFollower"), hooks.startTimeZoneFollower);
    runStep(QStringLiteral("installTaskFileEditorHooks"), hooks.installTaskFileEditorHooks);
    runStep(QStringLiteral("installSharedContainerHandler"), hooks.installSharedContainerHandler);
    runStep(QStringLiteral("prepareSharedContainer"), hooks.prepareSharedContainer);
    runStep(QStringLiteral("startMirroringDefaults"), hooks.startMirroringDefaults);
    runStep(QStringLiteral("installAssistant"), hooks.installAssistant);
    runStep(QStringLiteral("observeSearchRequests"), hooks.observeSearchRequests);
    runStep(QStringLiteral("scheduleDeepLinkWedgeCheck"), hooks.scheduleDeepLinkWedgeCheck);

    // A run that did not reach its last moment (a crash, a kill, a power loss, a quit that gave up
    // waiting for writes) left the flag false: this run rebuilds the index and looks for a crash
    // report. A first start takes the same branch.
    QHUserDefaults &defaults = QHUserDefaults::standard();
    const bool firstStart = !defaults.hasStoredValue(cleanShutdownKey);
    const bool previousRunEndedCleanly = defaults.boolForKey(cleanShutdownKey);
    defaults.setBool(cleanShutdownKey, false);
    pipeLog(QStringLiteral("CLEAN-SHUTDOWN check"),
        firstStart                ? QStringLiteral("first start; building the index")
            : previousRunEndedCleanly ? QStringLiteral("previous run ended cleanly")
                                      : QStringLiteral("previous run did not end cleanly; forcing index rebuild"));
    if (!previousRunEndedCleanly) {
        runStep(QStringLiteral("forceIndexRebuild"), hooks.forceIndexRebuild);
        runStep(QStringLiteral("runCrashCheck"), hooks.runCrashCheck);
    }

    runStep(QStringLiteral("startCollectionAccess"), hooks.startCollectionAccess);
    runStep(QStringLiteral("recoverInterruptedRewrites"), hooks.recoverInterruptedRewrites);
    runStep(QStringLiteral("applyTheme"), hooks.applyTheme);
    runStep(QStringLiteral("showFirstNote"), hooks.showFirstNote);
    runStep(QStringLiteral("startLaunchPipeline"), hooks.startLaunchPipeline);
    runStep(QStringLiteral("configureVersionNoteWriter"), hooks.configureVersionNoteWriter);
    runStep(QStringLiteral("observeApplicationState"), hooks.observeApplicationState);
    runStep(QStringLiteral("becomeNotificationDelegate"), hooks.becomeNotificationDelegate);
    runStep(QStringLiteral("observeSearchSettings"), hooks.observeSearchSettings);
    if (!defaults.boolForKey(hasSeenOnboardingKey)) {
        runStep(QStringLiteral("scheduleOnboarding"), [this] {
            QTimer::singleShot(500, this, [this] {
                if (hooks.showOnboarding)
                    hooks.showOnboarding();
            });
        });
    }
    runStep(QStringLiteral("observeDayChange"), hooks.observeDayChange);
    runStep(QStringLiteral("observeSleepAndWake"), hooks.observeSleepAndWake);
    runStep(QStringLiteral("catchUpCameBack"), hooks.catchUpCameBack);
    runStep(QStringLiteral("createUpdateManager"), hooks.createUpdateManager);
}

// ---- Quitting ----

void AppDelegate::terminateApplication(QuitReason reason)
{
    QMetaObject::invokeMethod(
        this, [this, reason] { requestQuit(reason); }, Qt::QueuedConnection);
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit && !m_quitApproved) {
        terminateApplication();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::requestQuit(QuitReason reason)
{
    if (m_quitApproved)
        return;
    // A signal or the session's end cannot wait long: past the limit the run ends without its
    // writes, and says so through the clean-shutdown flag.
    if (reason != QuitReason::request && !m_forcedQuitTimer) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, reason] {
            giveUpQuit(reason == QuitReason::signal ? QStringLiteral("told to stop")
                                                    : QStringLiteral("the session is ending"));
        });
        timer->start(forcedQuitLimitMs);
        m_forcedQuitTimer = timer;
    }
    if (applicationShouldTerminate() == TerminateReply::now) {
        finishQuit(0);
        return;
    }
    if (!m_waitingToQuit)
        pipeLog(QStringLiteral("QUIT \u2014 waiting"), QStringLiteral("note writes in flight"));
    m_waitingToQuit = true;
    // A user's quit waits as long as the writes take, and asks after a while whether to stop waiting.
    if (!m_quitPromptTimer && !m_askingQuitAnyway && !m_forcedQuitTimer) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            m_quitPromptTimer.clear();
            timer->deleteLater();
            askQuitAnyway();
        });
        timer->start(quitPromptDelayMs);
        m_quitPromptTimer = timer;
    }
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    if (hooks.commitTaskDrafts)
        hooks.commitTaskDrafts();
    const auto retry = [self = QPointer<AppDelegate>(this)] {
        if (self)
            self->terminateApplication();
    };
    if (QHPendingNoteChanges::isBusy()) {
        QHPendingNoteChanges::whenIdle(retry);
        return TerminateReply::cancel;
    }
    if (hooks.propertyWritesBusy && hooks.propertyWritesBusy()) {
        if (hooks.whenPropertyWritesIdle)
            hooks.whenPropertyWritesIdle(retry);
        return TerminateReply::cancel;
    }
    return TerminateReply::now;
}

void AppDelegate::askQuitAnyway()
{
    if (m_quitApproved || !m_waitingToQuit)
        return;
    m_askingQuitAnyway = true;
    QHAlert alert;
    alert.messageText = QStringLiteral("Quit anyway?");
    alert.informativeText = QStringLiteral("Quillhive is still saving changes to your notes. If you quit now, the "
                                           "changes still being saved may be lost.");
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("Keep Waiting"), QStringLiteral("Quit Anyway") };
    const int choice = alert.runModal();
    m_askingQuitAnyway = false;
    // The writes may have finished, and the quit gone ahead, while the alert was up.
    if (m_quitApproved || !m_waitingToQuit)
        return;
    if (choice == 1) {
        giveUpQuit(QStringLiteral("the user chose to quit anyway"));
        return;
    }
    requestQuit(QuitReason::request);
}

void AppDelegate::giveUpQuit(const QString &why)
{
    if (m_quitApproved)
        return;
    pipeError(QStringLiteral("QUIT \u2014 gave up waiting for note writes"), why);
    quitGaveUp = true;
    finishQuit(0);
}

void AppDelegate::finishQuit(int status)
{
    m_quitApproved = true;
    m_waitingToQuit = false;
    // Either may be the timer whose timeout got here: stopped now, deleted later.
    for (QObject *timer : { m_quitPromptTimer.data(), m_forcedQuitTimer.data() }) {
        if (auto *running = qobject_cast<QTimer *>(timer)) {
            running->stop();
            running->deleteLater();
        }
    }
    QCoreApplication::exit(status);
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    if (isSwitchingCollection || isTearingDownRemoteDelete)
        return false;
    if (hasEverPresentedDocumentWindow)
        return !isPerformingLocalOnlyFallback;
    qCDebug(launchLog()) << "suppressed quit-on-last-window: no document window has appeared yet";
    return false;
}

void AppDelegate::applicationWillTerminate()
{
    QHSyncCatchUp::shared().wentAway(QDateTime::currentDateTimeUtc());
    if (hooks.flushWhiteboards)
        hooks.flushWhiteboards();
    // True only for a run that ended with nothing left unwritten.
    if (!quitGaveUp)
        QHUserDefaults::standard().setBool(cleanShutdownKey, true);
    runOnQuitExportIfDue();
    QHCollectionStore::shared().stopAccessingCurrentCollection();
    if (const std::shared_ptr<QHSyncEngine> engine = syncEngine)
        qhOffMain(
            this, [engine] { engine->stopMonitoring(); }, [] {});
}

void AppDelegate::runOnQuitExportIfDue()
{
    QHEditorSettings &settings = QHEditorSettings::shared();
    if (!settings.scheduledExportEnabled() || settings.exportFrequency() != QHExportFrequency::onQuit)
        return;
    const std::optional<QString> folder = settings.exportDestinationPath();
    if (!folder || folder->isEmpty())
        return;
    if (hooks.runScheduledExport)
        hooks.runScheduledExport(*folder);
}

// ---- Reopen ----

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return true;
    restoreWindowOnReopen();
    return false;
}

void AppDelegate::restoreWindowOnReopen()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isWindow() && window->isMinimized()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
            return;
        }
    }
    qCDebug(launchLog()) << "reopen with no visible window \u2192 restoring one";
    if (const std::shared_ptr<QHSyncEngine> engine = syncEngine) {
        autoLoadMostRecentNote(engine, std::nullopt);
        return;
    }
    if (QHDocumentController *controller = QHDocumentController::shared())
        controller->openUntitledDocument(true);
}

void AppDelegate::newNote()
{
    qCDebug(launchLog()) << "New Note with no window \u2192 untitled document";
    if (QHDocumentController *controller = QHDocumentController::shared())
        controller->openUntitledDocument(true);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isWindow() && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }
}
