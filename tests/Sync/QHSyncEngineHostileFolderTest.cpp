// The engine over folders that other programs share: pipes, sockets, links out of the collection,
// link loops and files that are no text; and the temporary files that killed writes leave behind.

#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileTemporary.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHSyncTestSupport.h"
#include "tests/support/QHHostileFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

using namespace QHSyncTest;
using Kind = QHSyncChange::Kind;

namespace {

QStringList sortedPaths(const QList<QHDocumentReference> &references)
{
    QStringList paths;
    for (const QHDocumentReference &reference : references)
        paths.append(reference.fileURL);
    paths.sort();
    return paths;
}

// Our temporary files below the folder, hidden folders included.
QStringList temporaries(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QHFileTemporary::isTemporaryName(QFileInfo(path).fileName()))
            found.append(path);
    }
    return found;
}

void age(const QString &path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << qPrintable(path);
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime));
}

} // namespace

TEST(SyncEngineHostileFolder, ScansListTheNotesOnlyLeaveOutsideFilesAloneAndLogEachSkipOncePerScan)
{
    QHTest::HostileFolder folder;
    ASSERT_TRUE(folder.ready);
    const QHTest::FileState outside = QHTest::fileState(folder.outsideNote);
    const QHTest::PipeGuard guard(folder.pipes);
    const QHTest::LoggedLines log;
    const QHTest::NotTextNotices notices;
    const QHTest::FileState latin1 = QHTest::fileState(folder.latin1Note);

    QHSyncEngine engine(folder.root, quick());
    for (int scan = 1; scan <= 3; ++scan) {
        EXPECT_EQ(sortedPaths(engine.discoverDocuments()), folder.notes) << "scan " << scan;
        // Never adopted, never written: not its bytes, not its date.
        EXPECT_EQ(QHTest::fileState(folder.outsideNote), outside) << "scan " << scan;
    }
    EXPECT_EQ(guard.openedForReading(), QStringList());
    for (auto it = folder.leftOut.cbegin(); it != folder.leftOut.cend(); ++it)
        EXPECT_EQ(log.countMentioning({ it.key(), it.value() }), 3) << qPrintable(it.key()) << "\n"
                                                                    << qPrintable(log.lines().join(u'\n'));
    // Files without front matter inside the collection are listed where they are and left as they are.
    EXPECT_FALSE(QHTest::readFile(folder.root + QStringLiteral("/Line\nBreak.md")).startsWith("---\n"));
    // Names that are not text: one notice a scan, naming their folder; the file is never written.
    EXPECT_EQ(notices.folders(), (QList<QStringList> { { folder.root }, { folder.root }, { folder.root } }));
    EXPECT_EQ(QHTest::fileState(folder.latin1Note), latin1);
    EXPECT_FALSE(QFileInfo::exists(folder.root + QStringLiteral("/Untitled.md")));
}

// A file read on its own (as the warm launch reads the files its index does not know) that is no
// note's text is left out with the scan's log line, not silently.
TEST(SyncEngineHostileFolder, AFileReadAloneThatIsNoTextIsLeftOutWithALogLine)
{
    QHTest::HostileFolder folder;
    ASSERT_TRUE(folder.ready);
    QHSyncEngine engine(folder.root, quick());
    const QHTest::LoggedLines log;
    for (const QString &name : { QStringLiteral("Latin1.md"), QStringLiteral("Binary.md") }) {
        const QString path = folder.root + u'/' + name;
        EXPECT_THROW(engine.discoverDocumentReference(path), QHSyncError) << qPrintable(name);
        EXPECT_EQ(log.countMentioning({ QStringLiteral("Left out ") + path + u':', folder.leftOut.value(path) }), 1)
            << qPrintable(log.lines().join(u'\n'));
    }
}

TEST(SyncEngineHostileFolder, AWatchedFolderIgnoresNewPipesAndLinksOutOfIt)
{
    QHTest::HostileFolder folder;
    ASSERT_TRUE(folder.ready);
    const QString secondOutside = folder.outside + QStringLiteral("/Second.md");
    QHTest::writeFile(secondOutside, "Another folder's plain Markdown.\n");
    const QHTest::FileState outside = QHTest::fileState(secondOutside);
    const QString pipe = folder.root + QStringLiteral("/Pipe2.md");
    const QHTest::PipeGuard guard({ folder.pipes.first(), pipe });

    QHSyncEngine engine(folder.root, quick());
    engine.discoverDocuments();
    engine.startMonitoring();
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(secondOutside, folder.root + QStringLiteral("/Link2.md")));
    const QUuid id = QUuid::createUuid();
    writeNote(folder.root + QStringLiteral("/Fresh.md"), id, QStringLiteral("fresh"));

    const QList<QHSyncChange> changes = collect(*engine.changes(), 1500);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::added);
    EXPECT_EQ(changes[0].reference.id, id);
    EXPECT_EQ(guard.openedForReading(), QStringList());
    EXPECT_EQ(QHTest::fileState(secondOutside), outside);
    engine.stopMonitoring();
}

// Saves and creates in another process killed part way leave temporary files; the next scan
// removes those of ours older than the limit, keeps younger ones and anything else's files, and
// every note stays whole.
TEST(SyncEngineHostileFolder, AScanRemovesStaleTemporariesOfKilledWritesOnly)
{
    const QString root = QHTest::homeDir() + QStringLiteral("/killed-writes");
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/.daily"));
    int debris = 0;
    for (int kill = 0; kill < 12; ++kill) {
        QFile::remove(root + QStringLiteral("/child-started"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QH_KILLED_WRITES_ROOT"), root);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=SyncEngineKilledWriter.DISABLED_SavesAndCreatesUntilKilled"),
                QStringLiteral("--gtest_also_run_disabled_tests") });
        ASSERT_TRUE(child.waitForStarted());
        for (int wait = 0; wait < 3000 && !QFileInfo::exists(root + QStringLiteral("/child-started")); ++wait)
            QThread::msleep(10);
        QThread::msleep(20 + QRandomGenerator::global()->bounded(60));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        // A killed test program leaves its temporary home behind; it named it when it started.
        const QString childRoot = QString::fromUtf8(QHTest::readFile(root + QStringLiteral("/child-started")));
        if (childRoot.startsWith(QDir::tempPath() + QStringLiteral("/quillhive-test-")))
            QDir(childRoot).removeRecursively();
        debris = int(temporaries(root).size());
    }
    ASSERT_GT(debris, 0) << "no write was killed part way";

    // What the kills left is made older than the limit; one of ours stays young.
    for (const QString &path : temporaries(root))
        age(path, QHFileTemporary::staleAfterSeconds + 60);
    const QString young = root + QStringLiteral("/.qh-write-Young1");
    QHTest::writeFile(young, "a write under way");
    const QStringList others = { root + QStringLiteral("/Plan.md.backup"), root + QStringLiteral("/Note0.md.AbCdEf"),
        root + QStringLiteral("/.qh-write-short"), root + QStringLiteral("/.qh-cache-AbCdEf"),
        root + QStringLiteral("/qh-write-AbCdEf") };
    for (const QString &other : others) {
        QHTest::writeFile(other, "not ours");
        age(other, 3600);
    }

    QHSyncEngine engine(root, quick());
    const QList<QHDocumentReference> references = engine.discoverDocuments();
    EXPECT_EQ(temporaries(root), QStringList { young });
    for (const QString &other : others)
        EXPECT_TRUE(QFileInfo::exists(other)) << qPrintable(other);
    for (const QHDocumentReference &reference : references)
        EXPECT_FALSE(QFileInfo(reference.fileURL).fileName().startsWith(u'.')) << qPrintable(reference.fileURL);
    for (int n = 0; n < 3; ++n) {
        const QString note = root + QStringLiteral("/Note%1.md").arg(n);
        if (!QFileInfo::exists(note))
            continue;
        EXPECT_NO_THROW(QHFileFrontMatter::parseDocument(QString::fromUtf8(QHTest::readFile(note))))
            << qPrintable(note);
    }
}

// Runs only as the process the test above kills.
TEST(SyncEngineKilledWriter, DISABLED_SavesAndCreatesUntilKilled)
{
    const QString root = qEnvironmentVariable("QH_KILLED_WRITES_ROOT");
    ASSERT_FALSE(root.isEmpty());
    const QByteArray filler(256 * 1024, 'x');
    QHTest::writeFile(root + QStringLiteral("/child-started"), QFileInfo(QHTest::homeDir()).path().toUtf8());
    for (int i = 0;; ++i) {
        const QByteArray note
            = QHSyncTest::noteText(QUuid::createUuid(), QStringLiteral("save %1\n").arg(i)).toUtf8() + filler;
        QHFileWrite::atomically(note, root + QStringLiteral("/Note%1.md").arg(i % 3));
        const QString created = root + QStringLiteral("/.daily/New%1.md").arg(i);
        QHFileCreate::exclusively(note, created);
        QFile::remove(created);
    }
}
