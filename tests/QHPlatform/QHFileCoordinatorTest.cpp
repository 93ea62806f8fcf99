/*
 * Checks that reads and writes of a path are coordinated both between processes and between
 * threads of one process. Other processes are played by flock(1) on the lock file that belongs to
 * the path's coordination key. Paths that lead to the same file must therefore give the same key,
 * or their users would not exclude each other.
 */
#include "QHPlatform/QHFileCoordinator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Starts `flock` on the path's lock file as another process and returns once it holds the lock.
bool holdInChild(QProcess &child, const QString &path, const char *mode, int seconds)
{
    // The shell starts only once flock has the lock, so reading "held" from it proves that the
    // lock is taken. The lock is released when the sleep ends.
    child.start(QStringLiteral("flock"),
        { QLatin1String(mode), QHFileCoordinator::lockFilePath(QHFileCoordinator::coordinationKey(path)),
            QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; sleep %1").arg(seconds) });
    return child.waitForStarted() && child.waitForReadyRead(5000) && child.readAll().startsWith("held");
}

} // namespace

TEST(FileCoordinator, AnotherProcessWritingHoldsOffReaders)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("n.md"));
    // The lock folder exists once this process has coordinated anything.
    ASSERT_FALSE(QHFileCoordinator::coordinateReading(path, [](const QString &) {}).has_value());

    QProcess writer;
    if (!holdInChild(writer, path, "-x", 1))
        GTEST_SKIP() << "flock(1) is not available";
    QElapsedTimer clock;
    clock.start();
    bool ran = false;
    const auto error = QHFileCoordinator::coordinateReading(path, [&](const QString &accessed) {
        EXPECT_EQ(accessed, path);
        // The child holds the lock for a second after it reported.
        EXPECT_GE(clock.elapsed(), 700);
        ran = true;
    });
    EXPECT_FALSE(error.has_value());
    EXPECT_TRUE(ran);
    writer.waitForFinished();
}

TEST(FileCoordinator, OurWriteExcludesOtherProcessesReadsDoNot)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("n.md"));
    const QString lock = QHFileCoordinator::lockFilePath(QHFileCoordinator::coordinationKey(path));
    // With -n flock does not wait: it exits with 1 if the shared lock is taken from it, and
    // otherwise runs true and gives 0.
    const auto tryShared = [&] {
        return QProcess::execute(
            QStringLiteral("flock"), { QStringLiteral("-n"), QStringLiteral("-s"), lock, QStringLiteral("true") });
    };
    // Inside a write even a shared lock is refused; inside a read, below, another reader gets in.
    QHFileCoordinator::coordinateWriting(path, [&](const QString &) { EXPECT_EQ(tryShared(), 1); });
    QHFileCoordinator::coordinateReading(path, [&](const QString &) { EXPECT_EQ(tryShared(), 0); });
}

TEST(FileCoordinator, WritersInThisProcessTakeTurns)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("n.md"));
    // The number of writers inside the callback at this moment; most keeps the highest number
    // seen. Twenty writes from four threads must never bring it above 1.
    std::atomic<int> inside = 0;
    std::atomic<int> most = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                QHFileCoordinator::coordinateWriting(path, [&](const QString &) {
                    most = std::max(most.load(), ++inside);
                    // Staying inside for a moment gives the other threads time to overlap if they
                    // were let in.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    --inside;
                });
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(most.load(), 1);
}

TEST(FileCoordinator, LinksShareTheKeyOfTheirTarget)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("target.md"));
    // Creates an empty file, so that the link has a target to resolve to.
    QFile(target).open(QIODevice::WriteOnly);
    const QString link = folder.filePath(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(QHFileCoordinator::coordinationKey(link), QHFileCoordinator::coordinationKey(target));
    // new.md is never created: the key of a file that does not exist yet must also ignore the "./"
    // in its path.
    EXPECT_EQ(QHFileCoordinator::coordinationKey(folder.filePath(QStringLiteral("./new.md"))),
        QHFileCoordinator::coordinationKey(folder.filePath(QStringLiteral("new.md"))));
}
