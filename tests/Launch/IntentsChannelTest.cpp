// The channel on which quillhive-intents asks the running application about its index.

#include "tests/support/QHIntentsFixture.h"
#include "tests/support/QHTestSupport.h"

#include "Quillhive/Launch/QHIntentsChannel.h"

#include "QHIntents/QHIntentIndex.h"
#include "QHIntents/QHSiriIntegration.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <future>

#include <gtest/gtest.h>

// Exercises the channel at three depths: its answer function called directly, requests sent over
// its local socket, and the real helper run against it. The channel lives in the test's own
// process and answers from its event loop, so a blocking request has to run on another thread
// while this one keeps processing events. Handlers and observers append to a list in the order
// they are called, and the tests compare that list with the answers, exit codes and file contents.
TEST(IntentsChannel, HelloAnswersTheActiveCollectionAndWhetherItsIndexIsReady)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0d2b7a6c-1e3f-4a5b-9c8d-7e6f5a4b3c2d}"));
    const QJsonObject hello { { QStringLiteral("action"), QStringLiteral("hello") } };
    EXPECT_EQ(QHIntentsChannel::answer(hello, { id, true }),
        QJsonObject({ { QStringLiteral("collectionID"), QStringLiteral("0D2B7A6C-1E3F-4A5B-9C8D-7E6F5A4B3C2D") },
            { QStringLiteral("indexReady"), true } }));
    EXPECT_EQ(QHIntentsChannel::answer(hello, { std::nullopt, true }),
        QJsonObject({ { QStringLiteral("indexReady"), false } }));
    EXPECT_EQ(QHIntentsChannel::answer({ { QStringLiteral("action"), QStringLiteral("quit") } }, { id, true }),
        QJsonObject({ { QStringLiteral("error"), QStringLiteral("unknown action") } }));

    // Served for real, and asked as the helper asks it.
    bool building = true;
    // The state is computed for each request, not fixed at construction: the second ask sees the
    // changed flag without a new channel. The flag is captured by reference and so is declared
    // before the channel.
    QHIntentsChannel channel([&] { return QHIntentsChannel::State { id, !building }; });
    ASSERT_TRUE(channel.listen());
    // The request blocks, so it runs on a second thread. If this thread waited without processing
    // events, the channel could not answer and the request would run into its 3 second limit.
    const auto ask = [] {
        auto pending = std::async(std::launch::async, [] { return QHIntentIndex::askApplication(3000); });
        while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return pending.get();
    };
    std::optional<QHIntentIndex::ApplicationIndex> answer = ask();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->collectionID, id);
    EXPECT_FALSE(answer->ready);
    // Only the flag changes between the two asks, so readiness is the one thing that can differ in
    // the answers.
    building = false;
    answer = ask();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ready);
}

namespace {

using QHIntentsFixture::runBeside;
const auto contents = QHIntentsFixture::readAll;

} // namespace

// Checks which paths reach the handlers and in what form. The handlers here touch no file; they
// only note the action and the path they were given.
TEST(IntentsChannel, SaveAndReloadTakeOnlyPathsInsideACollection)
{
    QHIntentsChannel channel([] { return QHIntentsChannel::State {}; });
    QStringList asked;
    // Builds one handler per action. The action is copied into the inner function because the
    // parameter is gone by the time the channel calls it; the list is shared by reference.
    const auto record = [&](const QString &action) {
        return [&asked, action](const QString &path, const QHLocalChannel::Respond &respond) {
            asked.append(action + u' ' + path);
            // Each handler must respond, since the asking side waits for the answer until its
            // timeout.
            respond({ { QStringLiteral("saved"), true } });
        };
    };
    // The predicate decides what counts as inside a collection; the save handler comes before the
    // reload handler.
    channel.setPathHandlers([](const QString &path) { return path.startsWith(QStringLiteral("/notes/")); },
        record(QStringLiteral("save")), record(QStringLiteral("reload")));
    ASSERT_TRUE(channel.listen());
    const auto ask = [](const QJsonObject &request) {
        auto pending = std::async(std::launch::async, [request] {
            return QHLocalChannel::request(QHLocalChannel::socketPath(QHIntentIndex::channelName()), request, 3000);
        });
        while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return pending.get();
    };
    const QJsonObject refused { { QStringLiteral("error"), QStringLiteral("The path is not in a Quillhive collection.") } };
    // The second path does begin with /notes/, so a check on the raw text would let it through. It
    // is refused because it resolves to /etc/passwd. The third is relative and the last is empty.
    for (const QString &path : { QStringLiteral("/etc/passwd"), QStringLiteral("/notes/../etc/passwd"), QStringLiteral("notes/a.md"),
             QString() }) {
        EXPECT_EQ(ask({ { QStringLiteral("action"), QStringLiteral("save") }, { QStringLiteral("path"), path } }), refused)
            << path.toStdString();
    }
    // A refusal has to come before the handlers, not merely replace their answer.
    EXPECT_TRUE(asked.isEmpty());
    ask({ { QStringLiteral("action"), QStringLiteral("save") }, { QStringLiteral("path"), QStringLiteral("/notes/a.md") } });
    // The handler receives the cleaned path: /notes/./a.md arrives as /notes/a.md.
    ask({ { QStringLiteral("action"), QStringLiteral("reload") }, { QStringLiteral("path"), QStringLiteral("/notes/./a.md") } });
    EXPECT_EQ(asked, QStringList({ "save /notes/a.md", "reload /notes/a.md" }));
}

// The save handler plays the open editor in three moods, and the real helper must react to each:
// write after a confirmed save, and leave the file alone otherwise.
TEST(IntentsChannel, TheHelperWritesBetweenTheSaveAndTheReloadAndNotWhileASaveIsPending)
{
    QTemporaryDir dir;
    const QHIntentsFixture::Home home = QHIntentsFixture::make(dir.path());
    const QString note = home.collection + QStringLiteral("/Groceries.md");
    const QString id = QStringLiteral("6E1D0000-0000-4000-8000-000000000000");

    // The handlers read this by reference at each call, so changing it between runs changes the
    // next answer without setting up the channel again.
    enum class Mode { saves, fails, neverAnswers } mode = Mode::saves;
    QStringList asked;
    // Holds the callback of a save that is never answered, which keeps the request open instead of
    // ending it.
    std::optional<QHLocalChannel::Respond> parked;
    QHIntentsChannel channel([] { return QHIntentsChannel::State {}; });
    channel.setPathHandlers([&](const QString &path) { return path.startsWith(home.collection + u'/'); },
        [&](const QString &path, const QHLocalChannel::Respond &respond) {
            asked.append(QStringLiteral("save ") + QFileInfo(path).fileName());
            if (mode == Mode::saves) {
                // The typing of the open note reaches the file first.
                QFile file(path);
                file.open(QIODevice::Append);
                file.write("Typed in the window.\n");
                // Closed before responding, because the helper may read the file as soon as it
                // hears that the save is done.
                file.close();
                respond({ { QStringLiteral("saved"), true } });
            } else if (mode == Mode::fails) {
                respond({ { QStringLiteral("saved"), false }, { QStringLiteral("error"), QStringLiteral("disk full") } });
            } else {
                parked = respond;
            }
        },
        [&](const QString &path, const QHLocalChannel::Respond &respond) {
            asked.append(QStringLiteral("reload ") + QFileInfo(path).fileName());
            respond({ { QStringLiteral("reloaded"), true } });
        });
    ASSERT_TRUE(channel.listen());

    const QHIntentsFixture::Run appended
        = runBeside(home, { "append-to-note", "--note", id, "--content", "From the helper" });
    EXPECT_EQ(appended.exitCode, 0) << appended.err.toStdString();
    EXPECT_EQ(asked, QStringList({ "save Groceries.md", "reload Groceries.md" }));
    // The typed line stands before the helper's line. Had the helper read the note before asking
    // for the save, its write would have dropped the typing.
    EXPECT_TRUE(contents(note).endsWith("Milk, eggs and bread. #errands\nTyped in the window.\n\nFrom the helper\n"))
        << contents(note).toStdString();

    // Taken after the successful append, so it holds both added lines; the refused runs must leave
    // exactly these bytes.
    const QByteArray before = contents(note);
    const QString stillSaving
        = QStringLiteral("Operation would violate a structural invariant: \"Groceries\" is still saving \u2014 try again in a moment.\n");
    // A failed save and a silent one give the same message, and "disk full" is not passed on. The
    // silent case lasts until the helper itself gives up waiting.
    for (const Mode failing : { Mode::fails, Mode::neverAnswers }) {
        mode = failing;
        asked.clear();
        const QHIntentsFixture::Run refused = runBeside(home, { "append-to-note", "--note", id, "--content", "Lost?" });
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err, stillSaving);
        // No reload is asked for when nothing was written.
        EXPECT_EQ(asked, QStringList({ "save Groceries.md" }));
        EXPECT_EQ(contents(note), before);
    }
}

// Follows two helper commands through the channel to the notifications they cause in this process.
TEST(IntentsChannel, SearchInAppAndReindexPostTheAssistantsRequestsInTheApplication)
{
    QTemporaryDir dir;
    const QHIntentsFixture::Home home = QHIntentsFixture::make(dir.path());
    // The index is ready: a search is posted at once.
    QHIntentsChannel channel([] { return QHIntentsChannel::State { std::nullopt, true }; });
    ASSERT_TRUE(channel.listen());
    QStringList heard;
    // Observers are registered with this object. It is declared after the list they write to, so
    // it is destroyed first.
    QObject context;
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.addObserver(QHSiriIntegration::searchInAppRequested, &context, QHNotificationCenter::Delivery::mainThread,
        [&](const QHNotification &notification) {
            heard.append(QStringLiteral("search ") + notification.userInfo.value(QStringLiteral("query")).toString());
        });
    center.addObserver(QHSiriIntegration::reindexRequested, &context, QHNotificationCenter::Delivery::mainThread,
        [&](const QHNotification &) { heard.append(QStringLiteral("reindex")); });

    const QHIntentsFixture::Run searched = runBeside(home, { "system.searchInApp", "--criteria", "  milk " });
    EXPECT_EQ(searched.exitCode, 0) << searched.err.toStdString();
    const QHIntentsFixture::Run reindexed = runBeside(home, { "reindex", "notes.note" });
    EXPECT_EQ(reindexed.exitCode, 0) << reindexed.err.toStdString();
    // Lets notifications still queued for the main thread arrive before the list is compared.
    QCoreApplication::processEvents();
    // The search text is passed on untrimmed: "search " followed by "  milk " gives three spaces
    // before the word and one after it.
    EXPECT_EQ(heard, QStringList({ "search   milk ", "reindex" }));

    // A search without a text is refused and posts nothing.
    auto pending = std::async(std::launch::async, [] {
        return QHLocalChannel::request(QHLocalChannel::socketPath(QHIntentIndex::channelName()),
            { { QStringLiteral("action"), QStringLiteral("searchInApp") } }, 3000);
    });
    while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    // A request without any answer becomes an empty object, which has no error key, so a timeout
    // fails the check instead of passing as a refusal.
    EXPECT_TRUE(pending.get().value_or(QJsonObject()).contains(QStringLiteral("error")));
    QCoreApplication::processEvents();
    // Still the two entries from before; events were processed once more so that a late post would
    // show.
    EXPECT_EQ(heard.size(), 2);
}
