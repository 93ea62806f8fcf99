// A rebuild killed at any point leaves an index that opens: the store it was replacing, whole, or
// the one it had just put in place; never half a store, and no note file changed.

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

namespace {

QMap<QString, QByteArray> contentsOf(const QString &root)
{
    QMap<QString, QByteArray> contents;
    for (const QString &path : QHFileIndex::noteFiles(root))
        contents.insert(path, QHTest::readFile(path));
    return contents;
}

// Starts this test program as the rebuilding child; `once` lets it end after one rebuild.
void startChild(QProcess &child, const QString &root, const QString &data, bool once)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QH_KILLED_REBUILD_ROOT"), root);
    environment.insert(QStringLiteral("QH_KILLED_REBUILD_DATA"), data);
    if (once)
        environment.insert(QStringLiteral("QH_KILLED_REBUILD_ONCE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=RebuildKilledChild.DISABLED_RebuildsUntilKilled"),
            QStringLiteral("--gtest_also_run_disabled_tests") });
}

} // namespace

TEST(RebuildKilled, AKilledRebuildLeavesAWholeStoreAndEveryNoteAsItWas)
{
    const QString root = QHTest::homeDir() + QStringLiteral("/killed-rebuild/notes");
    const QString data = QHTest::homeDir() + QStringLiteral("/killed-rebuild/data");
    QDir().mkpath(root);
    QDir().mkpath(data);
    QString error;
    ASSERT_TRUE(QHCorpus::writeCollection(root, { 300, 20261228 }, &error)) << error.toStdString();
    const QString store = data + QStringLiteral("/Quillhive/Quillhive.store");

    // The store a killed rebuild replaces, made by one that ended.
    QElapsedTimer timer;
    timer.start();
    {
        QProcess child;
        startChild(child, root, data, true);
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
    const qint64 onceMs = timer.elapsed();
    const QMap<QString, QByteArray> before = contentsOf(root);
    const auto notesIn = [&] {
        const QHStoreOpener::Result opened = QHStoreOpener::open(store);
        if (!opened.store || opened.needsRebuild)
            return qint64(-1);
        return QHModelContext(opened.store).countRows(QHNote::schemaMetadata());
    };
    const qint64 notes = notesIn();
    ASSERT_EQ(notes, qint64(before.size()));

    for (int kill = 0; kill < 50; ++kill) {
        const QString started = data + QStringLiteral("/child-started");
        QFile::remove(started);
        QProcess child;
        startChild(child, root, data, false);
        ASSERT_TRUE(child.waitForStarted());
        for (int wait = 0; wait < 6000 && !QFileInfo::exists(started); ++wait)
            QThread::msleep(5);
        QThread::msleep(QRandomGenerator::global()->bounded(int(std::clamp<qint64>(onceMs, 50, 3000))));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        const QString childHome = QString::fromUtf8(QHTest::readFile(started));
        if (childHome.startsWith(QDir::tempPath() + QStringLiteral("/quillhive-test-")))
            QDir(childHome).removeRecursively();

        ASSERT_EQ(QHTest::databaseIntegrity(store), QStringLiteral("ok")) << "kill " << kill;
        ASSERT_EQ(notesIn(), notes) << "kill " << kill;
    }
    EXPECT_EQ(contentsOf(root), before);
}

// Runs only as the process the test above kills: rebuilds the index of the folder over and over.
TEST(RebuildKilledChild, DISABLED_RebuildsUntilKilled)
{
    const QString root = qEnvironmentVariable("QH_KILLED_REBUILD_ROOT");
    const QString data = qEnvironmentVariable("QH_KILLED_REBUILD_DATA");
    ASSERT_FALSE(root.isEmpty());
    // The store lives where the test looks for it, not in this process's own home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    AppDelegate delegate;
    QHSyncEngine engine(root);
    QHTest::writeFile(data + QStringLiteral("/child-started"), QFileInfo(QHTest::homeDir()).path().toUtf8());
    do {
        delegate.rebuildCache(engine);
    } while (!qEnvironmentVariableIsSet("QH_KILLED_REBUILD_ONCE"));
}
