/*
 * Reads files through a prepared folder that holds a plain note, links, a pipe and a socket, and
 * checks both the contents returned and the errors thrown. A guard watches the pipes for the whole
 * test and is asked at the end whether one was opened for reading.
 */
#include "QHPlatform/QHRegularFile.h"

#include "QHPlatform/QHError.h"
#include "tests/support/QHHostileFolder.h"
#include "tests/support/QHTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Only plain files are read, links followed; a pipe is never opened, so nothing waits for a
// writer, and the failure says what stands at the path.
TEST(RegularFile, ReadsPlainFilesAndNamesWhatElseStandsThere)
{
    QHTest::HostileFolder folder;
    ASSERT_TRUE(folder.ready);
    const QHTest::PipeGuard guard(folder.pipes);
    EXPECT_EQ(
        QHRegularFile::readAll(folder.root + QStringLiteral("/Plain.md")), "A plain note without front matter.\n");
    EXPECT_EQ(QHRegularFile::readAll(folder.root + QStringLiteral("/Link.md")),
        "Plain Markdown that belongs to another folder.\n");

    // The expected words are looked for inside the error's description. An empty QString is
    // contained in any text, so the looping and the dangling link only have to throw.
    const struct {
        QString path;
        QString said;
    } refused[] = {
        { folder.root + QStringLiteral("/Pipe.md"), QStringLiteral("named pipe") },
        { folder.root + QStringLiteral("/Socket.md"), QStringLiteral("socket") },
        { QStringLiteral("/dev/null"), QStringLiteral("character device") },
        { folder.root, QStringLiteral("folder") },
        { folder.root + QStringLiteral("/Loop.md"), QString() },
        { folder.root + QStringLiteral("/Dangling.md"), QString() },
    };
    for (const auto &c : refused) {
        try {
            QHRegularFile::readAll(c.path);
            // Reached only when the read returned instead of throwing; without it a wrongly
            // accepted path would pass unnoticed.
            ADD_FAILURE() << "read " << qPrintable(c.path);
        } catch (const QHSystemError &error) {
            EXPECT_TRUE(error.errorDescription().contains(c.said)) << qPrintable(error.errorDescription());
        }
    }
    EXPECT_EQ(guard.openedForReading(), QStringList());
    EXPECT_EQ(QHRegularFile::kindName(S_IFIFO), QStringLiteral("a named pipe"));
}
