// The change-stream tool run as a real child process over a copy of a fixture folder.

#include "QHSyncTestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#ifdef QH_SYNC_CHANGES_EXE

namespace {

QStringList linesUntilQuiet(QProcess &tool, int quietMs)
{
    QStringList lines;
    while (tool.waitForReadyRead(quietMs)) {
        while (tool.canReadLine())
            lines.append(QString::fromUtf8(tool.readLine()).trimmed());
    }
    return lines;
}

} // namespace

TEST(SyncChangesTool, PrintsOneLinePerChangeOfTheFolder)
{
    const QString root = QHSyncTest::copyFixtureFolder(QStringLiteral("Sync/folder-engine"), QStringLiteral("tool"));
    QProcess tool;
    tool.start(QStringLiteral(QH_SYNC_CHANGES_EXE), { root, QStringLiteral("20000") });
    ASSERT_TRUE(tool.waitForStarted());
    ASSERT_TRUE(tool.waitForReadyRead(10000));
    ASSERT_EQ(QString::fromUtf8(tool.readLine()).trimmed(), "ready 8");

    ASSERT_TRUE(QFile::rename(root + "/Alpha.md", root + "/Beta.md"));
    EXPECT_EQ(linesUntilQuiet(tool, 1500), QStringList { "modified " + root + "/Beta.md" });

    ASSERT_TRUE(QFile::remove(root + "/Beta.md"));
    EXPECT_EQ(linesUntilQuiet(tool, 3500), QStringList { "deleted " + root + "/Beta.md" });

    QHSyncTest::writeNote(root + "/.attachments/y.md", QUuid::createUuid(), "attachment");
    QHSyncTest::writeNote(root + "/.daily/2024-03-03.md", QUuid::createUuid(), "day");
    EXPECT_EQ(linesUntilQuiet(tool, 1500), QStringList { "added " + root + "/.daily/2024-03-03.md" });
    tool.kill();
    tool.waitForFinished();
}

// A name with a line break still gives one line per change: the break is printed escaped, and so
// is a backslash, so that the printed name reads back as it is.
TEST(SyncChangesTool, NamesWithLineBreaksStayOnTheirLine)
{
    const QString root
        = QHSyncTest::copyFixtureFolder(QStringLiteral("Sync/folder-engine"), QStringLiteral("odd-names"));
    QProcess tool;
    tool.start(QStringLiteral(QH_SYNC_CHANGES_EXE), { root, QStringLiteral("20000") });
    ASSERT_TRUE(tool.waitForStarted());
    ASSERT_TRUE(tool.waitForReadyRead(10000));
    ASSERT_TRUE(QString::fromUtf8(tool.readLine()).startsWith(QStringLiteral("ready ")));

    QHSyncTest::writeNote(root + QStringLiteral("/Two\nlines\r\n.md"), QUuid::createUuid(), "odd");
    QHSyncTest::writeNote(root + QStringLiteral("/Back\\n slash.md"), QUuid::createUuid(), "odd");
    QStringList lines = linesUntilQuiet(tool, 1500);
    lines.sort();
    EXPECT_EQ(lines,
        (QStringList { "added " + root + QStringLiteral("/Back\\\\n slash.md"),
            "added " + root + QStringLiteral("/Two\\nlines\\r\\n.md") }));
    tool.kill();
    tool.waitForFinished();
}

#endif
