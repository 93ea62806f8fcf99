/*
 * Runs note-file scans over a folder holding a name that is not valid UTF-8 and checks what the
 * user is told. The scans finish on other threads, while the alert appears once the test lets the
 * event loop run, where a recorder answers it. A second test checks how several folders are worded
 * in one sentence.
 */
#include "Quillhive/Launch/QHNamesNotTextNotice.h"

#include "tests/Launch/QHAlertRecorder.h"
#include "tests/Launch/QHEventWait.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <future>

// Scans on other threads that leave out a file named in Latin-1 tell the user once, naming its
// folder; the same folder is not told again by a later scan.
TEST(NamesNotTextNotice, ScansThatLeaveOutLatin1NamesTellTheirFolderOnce)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Sub"));
    QHTest::writeFile(root.filePath(QStringLiteral("Plain.md")), "plain");
    QHTest::writeFile(folder + QStringLiteral("/Kept.md"), "kept");
    // The byte is appended after encoding the folder, because a QString could not carry it. In
    // UTF-8, E9 must be followed by continuation bytes, and "." is not one.
    const QByteArray latin1 = QFile::encodeName(folder) + "/Caf\xe9.md";
    // O_CREAT makes no folders, so Kept.md has to be written into Sub first.
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    QHAlertRecorder alerts;
    const QHNamesNotTextNotice notice(50);
    const auto scan
        = [&] { return std::async(std::launch::async, [&] { return QHFileIndex::noteFiles(root.path()); }).get(); };
    // Both scans end before the event loop runs, so their findings have to be merged into one
    // alert. The count of 2 is Plain.md and Kept.md.
    EXPECT_EQ(scan().size(), 2);
    EXPECT_EQ(scan().size(), 2);
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.alerts.isEmpty(); }, 2000));
    QHEventWait::wait(200);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("Files Left Out"));
    EXPECT_EQ(alerts.alerts[0].informativeText,
        QStringLiteral("Some files in \u201C") + folder
            + QStringLiteral(
                "\u201D were left out because their names are not valid UTF-8. Rename them to open them."));

    scan();
    QHEventWait::wait(200);
    EXPECT_EQ(alerts.alerts.size(), 1);
    ::unlink(latin1.constData());
}

TEST(NamesNotTextNotice, TextNamesEveryFolder)
{
    EXPECT_EQ(QHNamesNotTextNotice::text({ "/a", "/b", "/c" }),
        QStringLiteral("Some files in \u201C/a\u201D, \u201C/b\u201D and \u201C/c\u201D were left out because their "
                       "names are not valid UTF-8. Rename them to open them."));
}
