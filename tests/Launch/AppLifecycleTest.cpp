// The application's life through its delegate: the order of the start-up steps, a later copy that
// stops at the guard, the quit rule's wait for note writes (with its question and its limit), the
// running copy's watch over copies beside it, eviction, a reopen, and the launch context line.

#include "QHAlertRecorder.h"
#include "QHEventWait.h"

#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHLaunchContext.h"
#include "Quillhive/Launch/QHQuitSignals.h"
#include "Quillhive/Launch/QHSingleInstance.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <future>
#include <unistd.h>

namespace {

const QString cleanShutdownKey = QStringLiteral("qhCleanShutdown");

// A delegate whose services do nothing, recording the steps it runs.
struct RecordingDelegate {
    RecordingDelegate()
    {
        delegate.hooks = {};
        delegate.stepRecorder = [this](const QString &step) { steps.append(step); };
    }
    AppDelegate delegate;
    QStringList steps;
};

// Runs the event loop until something ends it, or fails the test after the time; its status.
int runEventLoop(int limitMs)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(limitMs);
    return QCoreApplication::exec();
}

// Sends from another thread, so that this thread's event loop serves the request.
bool sendNotice(const QHSingleInstance::Notice &notice)
{
    auto reply = std::async(std::launch::async, [notice] { return QHSingleInstance::sendNotice(notice, 3000); });
    while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return reply.get();
}

const QStringList stepsBeforeTheGuard { QStringLiteral("createDocumentController"),
    QStringLiteral("registerSettingsDefaults"), QStringLiteral("buildMainMenu"), QStringLiteral("logLaunchContext"),
    QStringLiteral("checkDocumentController"), QStringLiteral("setTaskListCacheNotifications") };

} // namespace

// The steps run in their order; the clean-shutdown flag, the developer switch and the onboarding
// flag decide the conditional ones.
TEST(StartupOrder, StepsRunInTheirOrder)
{
    struct Case {
        const char *name;
        std::optional<bool> cleanShutdown;
        bool eviction;
        bool onboardingSeen;
    };
    for (const Case &c : { Case { "first start", std::nullopt, false, false },
             Case { "after a clean quit, opted in, onboarded", true, true, true } }) {
        QHUserDefaults &defaults = QHUserDefaults::standard();
        if (c.cleanShutdown)
            defaults.setBool(cleanShutdownKey, *c.cleanShutdown);
        else
            defaults.removeObject(cleanShutdownKey);
        defaults.setBool(QStringLiteral("QHDeveloperEviction"), c.eviction);
        defaults.setBool(QStringLiteral("hasSeenOnboarding"), c.onboardingSeen);

        RecordingDelegate recording;
        AppDelegate &delegate = recording.delegate;
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();

        QStringList expected = stepsBeforeTheGuard;
        if (c.eviction)
            expected << QStringLiteral("acceptEviction");
        expected << QStringLiteral("watchLaterLaunches") << QStringLiteral("singleInstance")
                 << QStringLiteral("serveIntents") << QStringLiteral("startTimeZoneFollower") << QStringLiteral("installTaskFileEditorHooks")
                 << QStringLiteral("installSharedContainerHandler") << QStringLiteral("prepareSharedContainer")
                 << QStringLiteral("startMirroringDefaults") << QStringLiteral("installAssistant")
                 << QStringLiteral("observeSearchRequests") << QStringLiteral("scheduleDeepLinkWedgeCheck");
        if (!c.cleanShutdown.value_or(false))
            expected << QStringLiteral("forceIndexRebuild") << QStringLiteral("runCrashCheck");
        expected << QStringLiteral("startCollectionAccess") << QStringLiteral("recoverInterruptedRewrites")
                 << QStringLiteral("applyTheme")
                 << QStringLiteral("showFirstNote") << QStringLiteral("startLaunchPipeline")
                 << QStringLiteral("configureVersionNoteWriter") << QStringLiteral("observeApplicationState")
                 << QStringLiteral("becomeNotificationDelegate") << QStringLiteral("observeSearchSettings");
        if (!c.onboardingSeen)
            expected << QStringLiteral("scheduleOnboarding");
        expected << QStringLiteral("observeDayChange") << QStringLiteral("observeSleepAndWake")
                 << QStringLiteral("catchUpCameBack") << QStringLiteral("createUpdateManager");
        EXPECT_EQ(recording.steps, expected) << c.name;
        EXPECT_TRUE(delegate.launchFinishedAt) << c.name;
        EXPECT_EQ(delegate.taskListCacheNotifications, QStringList({ qhCacheRebuilt, qhTagsChanged })) << c.name;
        EXPECT_EQ(delegate.acceptsEviction, c.eviction) << c.name;
        EXPECT_FALSE(delegate.terminatingAsDuplicate) << c.name;
        EXPECT_TRUE(defaults.hasStoredValue(cleanShutdownKey)) << c.name;
        EXPECT_FALSE(defaults.boolForKey(cleanShutdownKey)) << c.name << ": the flag is false until the quit";
    }
}

// A copy that finds another running stops at the guard: the flag and the collection untouched.
TEST(StartupOrder, LaterCopyStopsAtTheGuard)
{
    QHSingleInstance elder;
    ASSERT_FALSE(elder.findElderInstance());
    QHUserDefaults::standard().setBool(cleanShutdownKey, true);

    RecordingDelegate recording;
    // The elder here never answers, so the handover fails quickly.
    recording.delegate.handoverTimeoutMs = 200;
    recording.delegate.applicationWillFinishLaunching();
    recording.delegate.applicationDidFinishLaunching();

    EXPECT_EQ(recording.steps,
        stepsBeforeTheGuard + QStringList({ QStringLiteral("watchLaterLaunches"), QStringLiteral("singleInstance") }));
    EXPECT_TRUE(recording.delegate.terminatingAsDuplicate);
    EXPECT_TRUE(QHUserDefaults::standard().boolForKey(cleanShutdownKey));
    EXPECT_FALSE(QFileInfo::exists(QHTest::homeDir() + QStringLiteral("/Documents/Quillhive")));
}

// A quit while note writes are in flight is held, and goes ahead by itself once they are done;
// task drafts are committed first; the property write queue is waited for the same way.
TEST(QuitRule, WaitsForWritesInFlightThenQuitsByItself)
{
    for (const bool propertyQueue : { false, true }) {
        RecordingDelegate recording;
        AppDelegate &delegate = recording.delegate;
        int drafts = 0;
        bool queueBusy = propertyQueue;
        std::function<void()> queueIdle;
        delegate.hooks.commitTaskDrafts = [&] { ++drafts; };
        delegate.hooks.propertyWritesBusy = [&] { return queueBusy; };
        delegate.hooks.whenPropertyWritesIdle = [&](std::function<void()> action) { queueIdle = std::move(action); };
        delegate.installQuitRouting();
        if (!propertyQueue)
            QHPendingNoteChanges::begin();

        bool heldWhileBusy = false;
        QTimer::singleShot(0, [&] { QCoreApplication::quit(); });
        QTimer::singleShot(300, [&] {
            heldWhileBusy = delegate.isWaitingToQuit();
            if (propertyQueue) {
                queueBusy = false;
                queueIdle();
            } else {
                QHPendingNoteChanges::end();
            }
        });
        EXPECT_EQ(runEventLoop(10000), 0) << propertyQueue;
        EXPECT_TRUE(heldWhileBusy) << propertyQueue;
        EXPECT_GE(drafts, 2) << "drafts are committed at every attempt";
        EXPECT_FALSE(delegate.quitGaveUp);
        delegate.applicationWillTerminate();
        EXPECT_TRUE(QHUserDefaults::standard().boolForKey(cleanShutdownKey));
        QHUserDefaults::standard().setBool(cleanShutdownKey, false);
    }
}

// Writes that never end: after the delay the user is asked; waiting on asks again later, quitting
// anyway ends the run with the flag left false.
TEST(QuitRule, AsksQuitAnywayAfterTheDelay)
{
    RecordingDelegate recording;
    AppDelegate &delegate = recording.delegate;
    delegate.quitPromptDelayMs = 100;
    delegate.installQuitRouting();
    QHPendingNoteChanges::begin();
    QList<QHAlert> alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert);
        return alerts.size() == 1 ? 0 : 1;
    });
    QTimer::singleShot(0, [&] { delegate.terminateApplication(); });
    EXPECT_EQ(runEventLoop(10000), 0);
    QHAlert::setPresenter({});
    ASSERT_EQ(alerts.size(), 2) << "asked, kept waiting, asked again";
    EXPECT_EQ(alerts.first().messageText, QStringLiteral("Quit anyway?"));
    EXPECT_EQ(alerts.first().buttons, QStringList({ QStringLiteral("Keep Waiting"), QStringLiteral("Quit Anyway") }));
    EXPECT_TRUE(delegate.quitGaveUp);
    QHUserDefaults::standard().setBool(cleanShutdownKey, false);
    delegate.applicationWillTerminate();
    EXPECT_FALSE(QHUserDefaults::standard().boolForKey(cleanShutdownKey));
    QHPendingNoteChanges::end();
}

// Closing the last window quits only once a note window has been shown, and never during a
// collection switch, the teardown of a deleted note or the local-only fallback.
TEST(QuitRule, LastWindowQuitsOnlyAfterANoteWindow)
{
    struct Case {
        bool switching, tearingDown, presented, fallback, quits;
    };
    for (const Case &c : { Case { false, false, false, false, false }, Case { false, false, true, false, true },
             Case { true, false, true, false, false }, Case { false, true, true, false, false },
             Case { false, false, true, true, false } }) {
        AppDelegate delegate;
        delegate.isSwitchingCollection = c.switching;
        delegate.isTearingDownRemoteDelete = c.tearingDown;
        delegate.hasEverPresentedDocumentWindow = c.presented;
        delegate.isPerformingLocalOnlyFallback = c.fallback;
        EXPECT_EQ(delegate.applicationShouldTerminateAfterLastWindowClosed(), c.quits)
            << c.switching << c.tearingDown << c.presented << c.fallback;
    }
}

// A main window that came to the front counts as a note window; closing it then quits.
TEST(QuitRule, ClosingTheLastNoteWindowQuits)
{
    RecordingDelegate recording;
    AppDelegate &delegate = recording.delegate;
    delegate.installQuitRouting();
    delegate.standardHooks().observeApplicationState();
    QHDocumentWindowController window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QHEventWait::until([&] { return delegate.hasEverPresentedDocumentWindow; }, 5000));
    QTimer::singleShot(0, [&] { window.close(); });
    EXPECT_EQ(runEventLoop(10000), 0);
}

// The other process of the test below; does nothing when run directly. It quits on a signal
// through the delegate, with a note write held for good when asked to.
TEST(QuitRuleChild, QuitOnSignal)
{
    const QByteArray mode = qgetenv("QH_CHILD_QUIT");
    if (mode.isEmpty())
        GTEST_SKIP();
    AppDelegate delegate;
    delegate.hooks = {};
    delegate.installQuitRouting();
    QHQuitSignals::install();
    if (mode == "held")
        QHPendingNoteChanges::begin();
    QHUserDefaults::standard().setBool(cleanShutdownKey, false);
    std::printf("ready\n");
    std::fflush(stdout);
    const int status = QCoreApplication::exec();
    delegate.applicationWillTerminate();
    std::printf(
        "status=%d flag=%s\n", status, QHUserDefaults::standard().boolForKey(cleanShutdownKey) ? "true" : "false");
    std::fflush(stdout);
}

// Told to stop, a process quits at once when nothing is being written, and within the limit with
// the flag left false when a write never ends.
TEST(QuitRule, SignalStopsWaitingAfterTheLimit)
{
    for (const char *const mode : { "idle", "held" }) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QH_CHILD_QUIT"), QString::fromLatin1(mode));
        child.setProcessEnvironment(environment);
        child.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=QuitRuleChild.QuitOnSignal") });
        QByteArray output;
        ASSERT_TRUE(QHEventWait::until(
            [&] {
                child.waitForReadyRead(10);
                output += child.readAllStandardOutput();
                return output.contains("ready") || child.state() == QProcess::NotRunning;
            },
            20000));
        ASSERT_EQ(child.state(), QProcess::Running) << mode;
        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(child.processId()), SIGTERM);
        ASSERT_TRUE(child.waitForFinished(20000)) << mode;
        const qint64 took = stopping.elapsed();
        output += child.readAllStandardOutput();
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        if (QByteArray(mode) == "held") {
            EXPECT_TRUE(output.contains("status=0 flag=false")) << output.toStdString();
            EXPECT_GE(took, 2500) << "gave up before the limit";
        } else {
            EXPECT_TRUE(output.contains("status=0 flag=true")) << output.toStdString();
            EXPECT_LT(took, 2500) << "waited with nothing to write";
        }
    }
}

// A copy running beside this one is warned about once, after the grace time, and only while it
// still runs; a copy that ended by then shows nothing.
TEST(LaterLaunches, CopyBesideTheRunningOneIsWarnedAboutOnce)
{
    RecordingDelegate recording;
    AppDelegate &delegate = recording.delegate;
    delegate.laterLaunchGraceMs = 50;
    delegate.watchLaterLaunches();
    ASSERT_FALSE(delegate.findElderInstance());
    QHAlertRecorder alerts(1);

    QProcess beside;
    beside.start(QStringLiteral("/bin/sleep"), { QStringLiteral("30") });
    ASSERT_TRUE(beside.waitForStarted());
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPID = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());

    EXPECT_TRUE(sendNotice({ QHSingleInstance::Notice::Kind::launched, beside.processId() }));
    EXPECT_TRUE(sendNotice({ QHSingleInstance::Notice::Kind::launched, endedPID }));
    QHEventWait::wait(400);
    ASSERT_EQ(alerts.alerts.size(), 1);
    const QHAlert &alert = alerts.alerts.first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Another copy of Quillhive is running"));
    EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("A second copy of Quillhive launched from:\n\n")
        + QHSingleInstance::executablePath(beside.processId())))
        << alert.informativeText.toStdString();
    EXPECT_EQ(alert.buttons, QStringList({ QStringLiteral("Show in File Manager"), QStringLiteral("OK") }));

    delegate.handleApplicationLaunch(beside.processId());
    QHEventWait::wait(200);
    EXPECT_EQ(alerts.alerts.size(), 1) << "warned twice about one copy";
    beside.kill();
    beside.waitForFinished();
}

// The other process of the test below: a copy of this program that just stays a while.
TEST(LaterLaunchesChild, StayAWhile)
{
    if (qEnvironmentVariableIsEmpty("QH_CHILD_STAY"))
        GTEST_SKIP();
    std::printf("ready\n");
    std::fflush(stdout);
    QHEventWait::wait(20000);
}

// Copies that never announce themselves (old versions) are found among the user's processes.
TEST(LaterLaunches, ScanFindsAnotherCopyOfThisProgram)
{
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QH_CHILD_STAY"), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=LaterLaunchesChild.*") });
    ASSERT_TRUE(copy.waitForStarted());
    EXPECT_TRUE(QHEventWait::until(
        [&] { return QHSingleInstance::otherCopiesOfThisProgram().contains(copy.processId()); }, 10000));
    EXPECT_FALSE(QHSingleInstance::otherCopiesOfThisProgram().contains(qint64(::getpid())));
    copy.kill();
    copy.waitForFinished();
    EXPECT_FALSE(QHSingleInstance::otherCopiesOfThisProgram().contains(copy.processId()));
}

// Eviction is taken only when opted in and not from this process itself; then the run quits.
TEST(LaterLaunches, EvictionOnlyWhenOptedIn)
{
    RecordingDelegate recording;
    AppDelegate &delegate = recording.delegate;
    delegate.installQuitRouting();
    ASSERT_FALSE(delegate.findElderInstance());
    const QHSingleInstance::Notice anonymous { QHSingleInstance::Notice::Kind::evict, std::nullopt };
    EXPECT_FALSE(sendNotice(anonymous)) << "taken without the developer switch";
    delegate.acceptsEviction = true;
    EXPECT_FALSE(sendNotice({ QHSingleInstance::Notice::Kind::evict, qint64(::getpid()) })) << "evicted by itself";
    EXPECT_FALSE(delegate.isWaitingToQuit());

    bool taken = false;
    QTimer::singleShot(0, [&] { taken = sendNotice(anonymous); });
    EXPECT_EQ(runEventLoop(10000), 0);
    EXPECT_TRUE(taken);
}

// The reader of notices takes only well-formed ones.
TEST(LaterLaunches, NoticeReaderAcceptsOnlyWellFormedNotices)
{
    using Notice = QHSingleInstance::Notice;
    EXPECT_EQ(QHSingleInstance::readNotice({ { "type", "launched" }, { "pid", "42" } }),
        (Notice { Notice::Kind::launched, 42 }));
    EXPECT_EQ(QHSingleInstance::readNotice({ { "type", "evict" } }), (Notice { Notice::Kind::evict, std::nullopt }));
    for (const QJsonObject &message : QList<QJsonObject> { { { "type", "launched" } },
             { { "type", "launched" }, { "pid", 42 } }, { { "type", "evict" }, { "pid", "0" } },
             { { "type", "evict" }, { "pid", "-4" } }, { { "type", "evict" }, { "pid", "042" } },
             { { "type", "evict" }, { "pid", "4x" } }, { { "type", "handover" } } })
        EXPECT_FALSE(QHSingleInstance::readNotice(message)) << QJsonDocument(message).toJson().toStdString();
}

// A later launch without links while no window shows brings one back.
TEST(Reopen, LaunchWithoutLinksOpensAWindowWhenNoneShows)
{
    QHDocumentController controller;
    RecordingDelegate recording;
    QStringList opened;
    recording.delegate.hooks.openURLs = [&](const QStringList &urls, const QStringList &) { opened += urls; };
    recording.delegate.handleHandover({}, {}, {});
    EXPECT_EQ(controller.documents().size(), 1) << "no untitled note came up";
    recording.delegate.handleHandover({ QStringLiteral("quillhive://open?id=x") }, {}, {});
    EXPECT_EQ(opened, QStringList({ QStringLiteral("quillhive://open?id=x") }));
    EXPECT_EQ(controller.documents().size(), 1);
    recording.delegate.newNote();
    EXPECT_EQ(controller.documents().size(), 2) << "New Note with no window opened nothing";
}

// The launch line without an event, and the parent as it can be told.
TEST(LaunchContext, LineWithoutAnEvent)
{
    QHLaunchContext::Facts facts;
    facts.active = true;
    facts.parent = QStringLiteral("bash");
    facts.arguments = { QStringLiteral("quillhive://open?id=1"), QStringLiteral("%1 b.md") };
    EXPECT_EQ(QHLaunchContext::line(facts),
        QStringLiteral("launched by: unknown \u00B7 senderPID none \u00B7 source none \u00B7 event none \u00B7 "
                       "loginItem=false serviceItem=false hidden=false active=true \u00B7 parent bash \u00B7 args "
                       "[quillhive://open?id=1 %1 b.md]"));
    facts.arguments.clear();
    EXPECT_TRUE(QHLaunchContext::line(facts).endsWith(QStringLiteral("args []")));

    EXPECT_EQ(QHLaunchContext::describeParent(qint64(::getpid())),
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15));
    EXPECT_EQ(QHLaunchContext::describeParent(0x7ffffff0), QStringLiteral("pid 2147483632"));
}
