// Which index an action of quillhive-intents reads: the running application's, the stored one while
// it matches the files, or one built from the files. Each case is a real run of the program, its
// choice seen in its trace.

#include "tests/support/QHIntentsFixture.h"

#include "QHIntents/QHIntentIndex.h"

#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHPlatform/QHLocalChannel.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <future>

#include <gtest/gtest.h>

using namespace QHIntentsFixture;

namespace {

const QString kRules = QStringLiteral("com.quillhive.intents.debug=true");

// The store file the application keeps for the collection, as its rebuild leaves it.
void storeIndex(const Home &home)
{
    const std::shared_ptr<QHModelStore> built = QHFileIndex::build(home.collection);
    ASSERT_TRUE(built);
    const QString caches = home.root + QStringLiteral("/home/.local/share/Quillhive/caches");
    QDir().mkpath(caches);
    const QString path = caches + u'/' + kFirstID + QStringLiteral(".store");
    QFile::remove(path);
    built->connect()->exec("VACUUM INTO '" + path.toStdString() + "'");
    // Marked as the application marks the stores it opens.
    SQLite::Database stored(path.toStdString(), SQLite::OPEN_READWRITE);
    stored.exec("PRAGMA application_id = " + std::to_string(QHModelSchema::applicationID));
    stored.exec("PRAGMA user_version = " + std::to_string(QHModelSchema::fingerprint()));
}

QString sourceOf(const QHIntentsFixture::Run &result)
{
    static const QRegularExpression line(QStringLiteral("intents.index \u2014 (application|store|files)$"),
        QRegularExpression::MultilineOption);
    return line.match(result.err).captured(1);
}

// Serves the intents channel in this process as a running application would, until it ends.
struct FakeApplication {
    explicit FakeApplication(const Home &home, QJsonObject reply)
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.root + QStringLiteral("/runtime")));
        const QString socket = QHLocalChannel::socketPath(QHIntentIndex::channelName());
        channel.listen(socket, [reply](const QJsonObject &, const QHLocalChannel::Respond &respond) { respond(reply); });
    }
    // The program runs on a thread of its own, so that this thread's event loop answers it.
    QHIntentsFixture::Run ask(const Home &home, const QStringList &arguments)
    {
        auto pending = std::async(std::launch::async, [&] { return run(home, arguments, kRules); });
        while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return pending.get();
    }
    QHLocalChannel channel;
};

} // namespace

TEST(IndexSource, FilesWithoutAStoreThenTheStoreWhileItMatchesThenFilesAgain)
{
    QTemporaryDir dir;
    const Home home = make(dir.path());
    const QHIntentsFixture::Run first = run(home, { "find", "note", "groc" }, kRules);
    EXPECT_EQ(sourceOf(first), QStringLiteral("files"));

    storeIndex(home);
    const QHIntentsFixture::Run stored = run(home, { "find", "note", "groc" }, kRules);
    EXPECT_EQ(sourceOf(stored), QStringLiteral("store")) << stored.err.toStdString();
    EXPECT_EQ(stored.out, first.out);

    // One file changed after the store was made: the store no longer tells the truth.
    QFile note(home.collection + QStringLiteral("/Grocery run.md"));
    ASSERT_TRUE(note.open(QIODevice::Append));
    note.write("Also apples.\n");
    note.close();
    EXPECT_EQ(sourceOf(run(home, { "find", "note", "groc" }, kRules)), QStringLiteral("files"));

    // So does a new note the store has no row of, and one the files no longer hold.
    storeIndex(home);
    EXPECT_EQ(sourceOf(run(home, { "find", "note", "groc" }, kRules)), QStringLiteral("store"));
    QFile::remove(home.collection + QStringLiteral("/Misc 16.md"));
    EXPECT_EQ(sourceOf(run(home, { "find", "note", "groc" }, kRules)), QStringLiteral("files"));
}

TEST(IndexSource, TheApplicationsReadyIndexIsReadWithoutLookingAtTheFiles)
{
    QTemporaryDir dir;
    const Home home = make(dir.path());
    storeIndex(home);
    // Out of step with the files, but the application says its index is ready: it is read.
    QFile::remove(home.collection + QStringLiteral("/Misc 16.md"));
    {
        FakeApplication application(home, { { "collectionID", kFirstID }, { "indexReady", true } });
        const QHIntentsFixture::Run result = application.ask(home, { "find", "note", "misc 16" });
        EXPECT_EQ(sourceOf(result), QStringLiteral("application"));
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("Misc 16\t"))) << result.out.toStdString();
    }
    // Still building, or on another collection: the files are read.
    for (const QJsonObject &reply : { QJsonObject { { "collectionID", kFirstID }, { "indexReady", false } },
             QJsonObject { { "collectionID", kSecondID }, { "indexReady", true } } }) {
        FakeApplication application(home, reply);
        const QHIntentsFixture::Run result = application.ask(home, { "find", "note", "misc 16" });
        EXPECT_EQ(sourceOf(result), QStringLiteral("files"));
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST(IndexSource, ARowWhoseFileNowHoldsAnotherNoteIsNeverWritten)
{
    QTemporaryDir dir;
    const Home home = make(dir.path());
    storeIndex(home);
    // The note moved away and another took its name; the application's index has not caught up.
    const QString path = home.collection + QStringLiteral("/Grocery run.md");
    ASSERT_TRUE(QFile::rename(path, home.collection + QStringLiteral("/Moved away.md")));
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("---\nid: 7B000000-0000-4000-8000-000000000001\ncreated: 2024-05-01T09:00:00Z\n---\nSomeone else's.\n");
    other.close();
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    FakeApplication application(home, { { "collectionID", kFirstID }, { "indexReady", true } });
    for (const QStringList &arguments : { QStringList { "append-to-note", "--note", "6E1D0000-0000-4000-8000-000000000001", "--content", "x" },
             QStringList { "add-task", "--note", "6E1D0000-0000-4000-8000-000000000001", "--text", "x" } }) {
        const QHIntentsFixture::Run result = application.ask(home, arguments);
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("6E1D0000-0000-4000-8000-000000000001"), Qt::CaseInsensitive))
            << result.err.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}
