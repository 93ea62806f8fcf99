// The engine over folders that other programs share: pipes, sockets, links out of the collection,
// link loops and files that are no text.

#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHSyncTestSupport.h"
#include "tests/support/QHHostileFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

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
