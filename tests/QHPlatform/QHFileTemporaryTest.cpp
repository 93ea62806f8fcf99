// Our temporary files: the sweep removes those no write holds, whatever their age, keeps those a
// write holds, whatever their age, and touches nothing else; a write racing a sweep still lands.

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileTemporary.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Whether some other open file holds the file's lock.
bool isHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(FileTemporary, TheSweepRemovesWhatNoWriteHoldsWhateverItsAgeAndNothingElse)
{
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("collection"));
    const QString outside = base.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/.daily")) && QDir().mkpath(outside));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime old = now.addDays(-30);
    const QDateTime future = now.addDays(1);

    // Left by writes whose process is gone: young, old and dated ahead alike.
    const QStringList abandoned = { root + QStringLiteral("/.qh-write-Ab12Cd"),
        root + QStringLiteral("/.qh-create-zz99ZZ"), root + QStringLiteral("/.daily/.qh-write-000000"),
        root + QStringLiteral("/.config/deep/.qh-create-Q1w2E3") };
    QHTest::writeFile(abandoned[0], "young");
    QHTest::writeFile(abandoned[1], "old", old);
    QHTest::writeFile(abandoned[2], "ahead", future);
    QHTest::writeFile(abandoned[3], "hidden folder", old);

    // Held by writes at work: one of this process, one of another, both dated long ago.
    const QString notes = root + QStringLiteral("/notes");
    ASSERT_TRUE(QDir().mkpath(notes));
    QHFileTemporary::File ownWrite = QHFileTemporary::write(notes, QHFileTemporary::Purpose::write, "under way", 0644);
    const QStringList made = QDir(notes).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(made.size(), 1);
    const QString ownPath = notes + u'/' + made.first();
    ASSERT_TRUE(QFileInfo::exists(ownPath));
    QHTest::writeFile(ownPath, "under way", old);
    const QString otherPath = root + QStringLiteral("/.qh-create-Held01");
    QHTest::writeFile(otherPath, "another process's write", old);
    QProcess holder;
    // The shell becomes the sleep that holds the lock: killing it lets go.
    holder.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\" && flock --exclusive 9 && exec sleep 60"), otherPath });
    ASSERT_TRUE(holder.waitForStarted());
    for (int wait = 0; wait < 500 && !isHeld(otherPath); ++wait)
        QThread::msleep(10);
    ASSERT_TRUE(isHeld(otherPath));

    // Anyone else's: close to our names but not them, a link of our name to a user's file, a
    // folder and a pipe of our name, and our name beyond a link to a folder elsewhere.
    const QStringList othersFiles = { root + QStringLiteral("/.qh-write-abc"),
        root + QStringLiteral("/qh-write-ABCDEF"), root + QStringLiteral("/.qh-write-Ab12Cde"),
        root + QStringLiteral("/.qh-write-Ab-2Cd"), root + QStringLiteral("/.qh-other-Ab12Cd"),
        root + QStringLiteral("/.qh-write-Ab12Cd.md"), root + QStringLiteral("/Note.md.AbCdEf"),
        root + QStringLiteral("/.QH-WRITE-Ab12Cd"), outside + QStringLiteral("/.qh-write-Out123") };
    for (const QString &path : othersFiles)
        QHTest::writeFile(path, "a user's file", old);
    const QString userFile = outside + QStringLiteral("/Plan.md");
    QHTest::writeFile(userFile, "the user's plan", old);
    const QString link = root + QStringLiteral("/.qh-write-ABCDEF");
    ASSERT_TRUE(QFile::link(userFile, link));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/Elsewhere")));
    const QString folder = root + QStringLiteral("/.qh-create-Folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = root + QStringLiteral("/.qh-write-Pipe12");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    EXPECT_EQ(sorted(QHFileTemporary::removeAbandoned(root)), sorted(abandoned));
    for (const QString &path : abandoned)
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_EQ(QHTest::readFile(ownPath), "under way");
    EXPECT_EQ(QHTest::readFile(otherPath), "another process's write");
    for (const QString &path : othersFiles)
        EXPECT_EQ(QHTest::readFile(path), "a user's file") << qPrintable(path);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QHTest::readFile(userFile), "the user's plan");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    struct stat status { };
    EXPECT_TRUE(::lstat(QFile::encodeName(pipe).constData(), &status) == 0 && S_ISFIFO(status.st_mode));

    // Once their writers are gone, the same files go too.
    ownWrite = {};
    EXPECT_FALSE(QFileInfo::exists(ownPath)) << "a write that ends unplaced removes its own file";
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(QHFileTemporary::removeAbandoned(root), QStringList { otherPath });
}

// A sweep that comes between a temporary file's making and its lock removes it; the writer then
// finds its name gone and makes another, so that its rename never fails for it.
TEST(FileTemporary, WritesRacingSweepsAllLand)
{
    QTemporaryDir folder;
    const QString root = folder.path();
    const QByteArray target = QFile::encodeName(root + QStringLiteral("/Note.md"));
    std::atomic<bool> writing = true;
    std::thread sweeper([&] {
        while (writing)
            QHFileTemporary::removeAbandoned(root);
    });
    int failures = 0;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray data = "save " + QByteArray::number(i);
        try {
            QHFileTemporary::File temporary = QHFileTemporary::write(root, QHFileTemporary::Purpose::write, data, 0644);
            QHFileTemporary::sync({ &temporary });
            if (::rename(temporary.syncedPath().constData(), target.constData()) != 0)
                ++failures;
            else
                temporary.placed();
        } catch (const QHSystemError &) {
            ++failures;
        }
    }
    writing = false;
    sweeper.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(QHTest::readFile(QFile::decodeName(target)), "save 2999");
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Note.md") });
}
