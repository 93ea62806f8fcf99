/*
 * Checks how copies of the application find each other, pass on links and files, and note whether
 * they ended cleanly. The first tests drive the message reader, the argument splitter, the lock
 * and the channel inside the test process. The later ones start real copies as child processes in
 * a temporary home and judge them by output, exit code and files left behind. Lock and socket
 * belong to the folder in XDG_RUNTIME_DIR, so a test that has to meet a child from its own process
 * first points that variable at the child's folder. Children start slowly, so each step waits for
 * a sign such as a log line or the socket.
 */
#include "Quillhive/Launch/QHSingleInstance.h"
#include "QHPlatform/QHLocalChannel.h"
#include "tests/support/QHTestSupport.h"
#include "QHChildCopies.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <unistd.h>

using namespace QHChildCopies;

namespace {

const QString kLink = QStringLiteral("quillhive://open?id=0F6B2C1E-3D4A-4B5C-8D9E-0A1B2C3D4E5F");

} // namespace

TEST(SingleInstance, MessageReaderAcceptsOnlyWellFormedHandovers)
{
    // All three fields are filled, so a field lost or changed on the way through message() and
    // readMessage() makes the comparison fail.
    const QHSingleInstance::Handover handover { { kLink }, { QStringLiteral("/notes/a.md") }, QStringLiteral("tok") };
    EXPECT_EQ(QHSingleInstance::readMessage(QHSingleInstance::message(handover)), handover);
    // Only the type is required. Missing lists and a missing token read as empty, and the result
    // is a real, empty handover: a refusal would not compare equal to it.
    EXPECT_EQ(QHSingleInstance::readMessage({ { "type", "handover" } }), QHSingleInstance::Handover {});

    // Each entry breaks one rule: no type, another type, urls that is no array, a member that is
    // no string, another scheme, an empty link, a relative path, a token that is no string. One
    // bad member refuses the whole message. A relative path can't be accepted because it would
    // depend on the working directory of the copy that reads it.
    const QList<QJsonObject> refused {
        {},
        { { "type", "evict" } },
        { { "type", "handover" }, { "urls", "quillhive://open" } },
        { { "type", "handover" }, { "urls", QJsonArray { 1 } } },
        { { "type", "handover" }, { "urls", QJsonArray { "https://example.com" } } },
        { { "type", "handover" }, { "urls", QJsonArray { "" } } },
        { { "type", "handover" }, { "files", QJsonArray { "relative/a.md" } } },
        { { "type", "handover" }, { "activationToken", 5 } },
    };
    for (const QJsonObject &message : refused)
        EXPECT_FALSE(QHSingleInstance::readMessage(message)) << QJsonDocument(message).toJson().toStdString();
}

TEST(SingleInstance, ArgumentsSplitIntoLinksAndAbsoluteFiles)
{
    // fromArguments() takes the token from the environment, not from the list. It is unset right
    // after the call so that later tests in this process don't pick it up.
    qputenv("XDG_ACTIVATION_TOKEN", "token-1");
    // The scheme is matched without regard to case, yet the link keeps its spelling. "notes/a.md"
    // is joined to the given folder as "/work/here/notes/a.md", and the file URL is decoded, "%20"
    // becoming a space. The option and the empty argument land in neither list.
    const QHSingleInstance::Handover handover = QHSingleInstance::fromArguments(
        { kLink, QStringLiteral("notes/a.md"), QStringLiteral("/abs/b.md"), QStringLiteral("file:///abs/c%20d.md"),
            QStringLiteral("--verbose"), QString(), QStringLiteral("QUILLHIVE://new") },
        QStringLiteral("/work/here"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(handover.urls, QStringList({ kLink, QStringLiteral("QUILLHIVE://new") }));
    EXPECT_EQ(handover.files,
        QStringList(
            { QStringLiteral("/work/here/notes/a.md"), QStringLiteral("/abs/b.md"), QStringLiteral("/abs/c d.md") }));
    EXPECT_EQ(handover.activationToken, QStringLiteral("token-1"));
}

// The lock decides: whoever holds it is the running copy; only "1" lets a second copy run.
TEST(SingleInstance, LockHolderIsTheElderUnlessMultipleAllowed)
{
    // Lives to the end of the test, so the lock stays taken for the copies below.
    // findElderInstance() also tries to take the lock: an empty result here means this object now
    // holds it.
    QHSingleInstance first;
    EXPECT_FALSE(first.findElderInstance());
    EXPECT_TRUE(first.holdsLock());
    EXPECT_FALSE(first.findElderInstance()) << "the holder never finds itself";

    for (const char *value : { "", "yes", "true", "0" }) {
        qputenv("QH_ALLOW_MULTIPLE_INSTANCES", value);
        QHSingleInstance second;
        // The elder's pid is this process's own, since both objects live in it. The lock thus
        // tells objects apart, not just processes.
        EXPECT_EQ(second.findElderInstance(), std::optional<qint64>(::getpid())) << value;
        EXPECT_FALSE(second.holdsLock());
    }
    qputenv("QH_ALLOW_MULTIPLE_INSTANCES", "1");
    QHSingleInstance allowed;
    // An empty result alone doesn't prove ownership: an allowed copy gets one too, without the
    // lock. listen() then refuses, so the socket stays with the holder.
    EXPECT_FALSE(allowed.findElderInstance());
    EXPECT_FALSE(allowed.holdsLock());
    EXPECT_FALSE(allowed.listen([](const auto &) {}));
    qunsetenv("QH_ALLOW_MULTIPLE_INSTANCES");
}

// A peer of another user is refused before its request is read; our own is served.
TEST(SingleInstance, ChannelRefusesPeersOfAnotherUser)
{
    QHSingleInstance running;
    ASSERT_FALSE(running.findElderInstance());
    int received = 0;
    ASSERT_TRUE(running.listen([&](const QHSingleInstance::Handover &) { ++received; }));

    // handOver() blocks until it is answered, and the answer comes from the listener on this
    // thread's event loop. It therefore runs on another thread while this one handles events;
    // called directly, it would hold up the loop it waits for and run into its 1500 ms limit.
    const auto send = [] {
        auto reply = std::async(std::launch::async, [] {
            return QHSingleInstance::handOver(QHSingleInstance::Handover { { kLink }, {}, {} }, 1500);
        });
        while (reply.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return reply.get();
    };
    // The test can't connect as another user, so it moves the accepted user instead: with our id
    // plus one expected, our own connection counts as foreign.
    QHLocalChannel::setAcceptedPeerUserForTesting(unsigned(::getuid()) + 1);
    EXPECT_FALSE(send());
    // The last refused attempt may still wait in the server's queue: let it be refused too.
    QElapsedTimer drain;
    drain.start();
    // Without this, a leftover attempt could be served after the accepted user is reset below, and
    // received would end at 2 instead of 1.
    while (drain.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, 0);
    QHLocalChannel::setAcceptedPeerUserForTesting(std::nullopt);
    EXPECT_TRUE(send());
    EXPECT_EQ(received, 1);
}

// Two real copies in one home: the later one hands its link over and exits at once; with
// multiple copies allowed it keeps running, and the running copy warns about it.
TEST(SingleInstance, SecondCopyHandsOverItsLinkAndExits)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Both copies get this same environment and so the same runtime folder; with separate ones
    // they would never meet.
    const QProcessEnvironment environment = childEnvironment(root.path());

    QProcess running;
    running.setProcessEnvironment(environment);
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(QHTest::appExe(), {});
    ASSERT_TRUE(running.waitForStarted(30000));
    QByteArray runningOutput;
    // Up once the lock is taken and the window is being made.
    const QString socket = environment.value("XDG_RUNTIME_DIR") + "/Quillhive/instance.socket";
    QDeadlineTimer ready(30000);
    // waitForReadyRead() serves as the pause between looks at the socket. What it reads is kept,
    // because the later checks search the whole output of this copy.
    while (!QFileInfo::exists(socket) && !ready.hasExpired()) {
        running.waitForReadyRead(50);
        runningOutput += running.readAll();
    }
    ASSERT_TRUE(QFileInfo::exists(socket)) << runningOutput.toStdString();

    QProcess duplicate;
    duplicate.setProcessEnvironment(environment);
    duplicate.setProcessChannelMode(QProcess::MergedChannels);
    duplicate.start(QHTest::appExe(), { kLink });
    ASSERT_TRUE(duplicate.waitForFinished(30000));
    const QByteArray duplicateOutput = duplicate.readAll();
    EXPECT_EQ(duplicate.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(duplicate.exitCode(), 0) << duplicateOutput.toStdString();
    EXPECT_TRUE(duplicateOutput.contains("SINGLE-INSTANCE \xE2\x80\x94 duplicate launch"))
        << duplicateOutput.toStdString();
    // The pid named must be the first child's, which shows that the duplicate found the real lock
    // holder.
    EXPECT_TRUE(duplicateOutput.contains(QByteArray("elder pid=") + QByteArray::number(running.processId())));
    EXPECT_TRUE(waitForOutput(
        running, runningOutput, "handover received \xE2\x80\x94 1 URL(s), 0 file(s) " + kLink.toUtf8(), 30000))
        << runningOutput.toStdString();
    EXPECT_EQ(running.state(), QProcess::Running);

    // Changes a copy of the environment, so only the third process is allowed to run beside the
    // first.
    QProcessEnvironment allowing = environment;
    allowing.insert(QStringLiteral("QH_ALLOW_MULTIPLE_INSTANCES"), QStringLiteral("1"));
    QProcess second;
    second.setProcessEnvironment(allowing);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QHTest::appExe(), {});
    ASSERT_TRUE(second.waitForStarted(30000));
    // Here the timeout is the success: false means that the copy was still running after two
    // seconds.
    EXPECT_FALSE(second.waitForFinished(2000)) << "a copy allowed to run beside another quit";
    // The running copy warns about a copy that keeps running beside it.
    EXPECT_TRUE(waitForOutput(running, runningOutput,
        "SINGLE-INSTANCE \xE2\x80\x94 stale duplicate \xE2\x80\x94 pid=" + QByteArray::number(second.processId()),
        30000))
        << runningOutput.toStdString();
    stop(second);
    stop(running);
    // The elder has to end normally even after it took a handover and warned about another copy.
    EXPECT_EQ(running.exitCode(), 0);
}

// A running copy that never answers: the later copy says so and fails rather than dropping its
// link silently.
TEST(SingleInstance, UnansweredHandoverFailsTheDuplicate)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QProcessEnvironment environment = childEnvironment(root.path());
    // Holds the lock of the children's runtime folder without listening.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(environment.value("XDG_RUNTIME_DIR")));
    QHSingleInstance silent;
    // Taking the lock without calling listen() makes this process an elder that can be found but
    // never answers.
    ASSERT_FALSE(silent.findElderInstance());

    QProcess duplicate;
    duplicate.setProcessEnvironment(environment);
    duplicate.setProcessChannelMode(QProcess::MergedChannels);
    duplicate.start(QHTest::appExe(), { kLink });
    ASSERT_TRUE(duplicate.waitForFinished(30000));
    const QByteArray output = duplicate.readAll();
    // Status 1 sets this apart from the 0 of a link that was handed over, so a caller can tell
    // that the link went nowhere.
    EXPECT_EQ(duplicate.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("did not answer")) << output.toStdString();
    // The duplicate must not fall back to a normal launch, which would work on a collection the
    // lock holder may be using.
    EXPECT_FALSE(QFileInfo::exists(environment.value("HOME") + "/Documents/Quillhive"))
        << "the duplicate touched the collection";
}

// The clean-shutdown flag across real runs: a first start says it is the first, a start after a
// kill takes the unclean branch; a start after a terminated run finds the flag set.
TEST(CleanShutdown, KilledRunMakesNextStartUnclean)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QProcessEnvironment environment = childEnvironment(root.path());
    const QByteArray first = "CLEAN-SHUTDOWN check \xE2\x80\x94 first start; building the index";
    const QByteArray unclean = "CLEAN-SHUTDOWN check \xE2\x80\x94 previous run did not end cleanly";
    const QByteArray clean = "CLEAN-SHUTDOWN check \xE2\x80\x94 previous run ended cleanly";

    // Starts a copy, waits for what it says about the run before it, then ends it with the signal.
    // Only SIGTERM lets the program finish its own shutdown, so only then is exit code 0 required;
    // SIGKILL can't be caught.
    const auto run = [&](const QByteArray &expected, int signal) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QHTest::appExe(), {});
        QByteArray output;
        EXPECT_TRUE(process.waitForStarted(30000));
        EXPECT_TRUE(waitForOutput(process, output, expected, 30000)) << output.toStdString();
        // Let the launch get under way before the run ends.
        QThread::msleep(500);
        ::kill(pid_t(process.processId()), signal);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (signal == SIGTERM) {
            EXPECT_EQ(process.exitCode(), 0) << (output + process.readAll()).toStdString();
        }
    };
    // Each line tests how the one before it ended. The second run starts clean and is killed; the
    // third can only report unclean if the flag was cleared while the second ran. The fourth shows
    // that one unclean start doesn't stick once a run ends with SIGTERM.
    run(first, SIGTERM);
    run(clean, SIGKILL);
    run(unclean, SIGTERM);
    run(clean, SIGTERM);
}

// Started where there is no display (over a remote shell): one line that says so, status 1, and
// nothing the next start would offer as a crash: the start after it, with a display, is a first start.
TEST(CleanShutdown, WithoutADisplayTheProgramSaysSoAndLeavesNoCrash)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment environment = childEnvironment(root.path());
    // QT_QPA_PLATFORM has to go as well, because a platform such as offscreen would let the
    // program start with no display.
    for (const char *name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QHTest::appExe(), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    // Qt aborts by itself when it can't load a platform, which would count as a crash. A normal
    // exit shows that the program stopped before that.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    // The channels are not merged in this run, so the comparison covers all of standard error: any
    // further line there would fail.
    EXPECT_EQ(process.readAllStandardError(),
        "Quillhive needs a graphical desktop: no display was found (DISPLAY and WAYLAND_DISPLAY are not set).\n");
    const QString crashes = environment.value("XDG_DATA_HOME") + "/Quillhive/crashes";
    EXPECT_TRUE(QDir(crashes).isEmpty(QDir::Files | QDir::Hidden)) << qPrintable(crashes);

    // The home stays the same, so the next run would see whatever the refused one left behind.
    // Only the platform is added.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess next;
    next.setProcessEnvironment(environment);
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(QHTest::appExe(), {});
    ASSERT_TRUE(next.waitForStarted(30000));
    QByteArray output;
    EXPECT_TRUE(waitForOutput(next, output, "CLEAN-SHUTDOWN check \xE2\x80\x94 first start", 30000))
        << output.toStdString();
    ::kill(pid_t(next.processId()), SIGTERM);
    EXPECT_TRUE(next.waitForFinished(30000));
    EXPECT_TRUE(QDir(crashes).isEmpty(QDir::Files | QDir::Hidden));
}

// A developer's tool asks the running copy to quit: refused unless the user opted in; once opted
// in, the copy quits cleanly.
TEST(SingleInstance, EvictionQuitsTheRunningCopyOnlyWhenOptedIn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QProcessEnvironment environment = childEnvironment(root.path());
    // sendNotice() runs in this process and must reach the child's socket, so the variable is
    // changed for the whole loop and put back after it.
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(environment.value("XDG_RUNTIME_DIR")));
    const QHSingleInstance::Notice evict { QHSingleInstance::Notice::Kind::evict, std::nullopt };

    for (const bool optedIn : { false, true }) {
        const QString settings = environment.value("XDG_CONFIG_HOME") + "/Quillhive/settings.json";
        // QFile doesn't create missing folders, so the path has to exist before the file is
        // opened.
        QDir().mkpath(QFileInfo(settings).absolutePath());
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(optedIn ? R"({"QHDeveloperEviction": true})" : "{}");
        // Closing writes out the buffered text, so the copy started next finds the complete
        // settings.
        file.close();

        QProcess running;
        running.setProcessEnvironment(environment);
        running.setProcessChannelMode(QProcess::MergedChannels);
        running.start(QHTest::appExe(), {});
        ASSERT_TRUE(running.waitForStarted(30000));
        QByteArray output;
        // Matches only the start of the line, since its ending differs between the two rounds,
        // which share one home.
        ASSERT_TRUE(waitForOutput(running, output, "CLEAN-SHUTDOWN check", 30000)) << output.toStdString();
        // The result says whether the copy agreed, so it must equal the setting. A plain blocking
        // call is enough here, because the answer comes from another process with its own event
        // loop.
        EXPECT_EQ(QHSingleInstance::sendNotice(evict, 5000), optedIn);
        if (optedIn) {
            EXPECT_TRUE(running.waitForFinished(30000));
            // The line about the eviction is written after the wait above has returned, so the
            // rest of the output is read once the copy has ended.
            output += running.readAll();
            EXPECT_EQ(running.exitCode(), 0);
            EXPECT_TRUE(output.contains("evicted by another instance \xE2\x80\x94 terminating cleanly"))
                << output.toStdString();
        } else {
            EXPECT_FALSE(running.waitForFinished(1000)) << "quit without the developer switch";
            // The refusing copy still holds the lock of the shared runtime folder; it has to end
            // before the next round starts its own.
            stop(running);
        }
    }
    qputenv("XDG_RUNTIME_DIR", ownRuntime);
}
