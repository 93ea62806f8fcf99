/*
 * Checks the folder paths derived from the environment, from user-dirs.dirs and, for the runtime
 * folder, from the state of the file system. The tests change process-wide variables and files in
 * the test home, so they put them back for the tests that follow.
 */
#include "QHPlatform/QHXdgFolders.h"

#include "tests/support/QHTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(XdgFolders, FollowTheEnvironmentAtEveryCall)
{
    const QString home = QHTest::homeDir();
    EXPECT_EQ(QHXdgFolders::homeDirectory(), home);
    EXPECT_EQ(QHXdgFolders::applicationDataDirectory(), home + QStringLiteral("/.local/share/Quillhive"));
    EXPECT_EQ(QHXdgFolders::groupDirectory(), home + QStringLiteral("/.local/share/Quillhive/group"));
    EXPECT_EQ(QHXdgFolders::cacheDirectory(), home + QStringLiteral("/.cache/Quillhive"));
    EXPECT_EQ(QHXdgFolders::documentsDirectory(), home + QStringLiteral("/Documents"));

    QTemporaryDir elsewhere;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(elsewhere.path()));
    EXPECT_EQ(QHXdgFolders::groupDirectory(), elsewhere.path() + QStringLiteral("/Quillhive/group"));
    qputenv("XDG_DATA_HOME", saved);
}

TEST(XdgFolders, DocumentsFolderComesFromUserDirs)
{
    const QString config = QHTest::homeDir() + QStringLiteral("/.config/user-dirs.dirs");
    {
        // The inner scope closes the file, so the line is on disk before documentsDirectory reads
        // it.
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    }
    EXPECT_EQ(QHXdgFolders::documentsDirectory(), QHTest::homeDir() + QStringLiteral("/Dokumente"));
    QFile::remove(config);
    EXPECT_EQ(QHXdgFolders::documentsDirectory(), QHTest::homeDir() + QStringLiteral("/Documents"));
}

// Every process of the user meets in one runtime folder: the session's when the environment
// names it, otherwise the one the session manager made for the user, otherwise a fixed folder
// private to the user, also for a process started without XDG_RUNTIME_DIR (cron, services).
TEST(XdgFolders, RuntimeFolderIsTheSameForProcessesWithAndWithoutTheSessionVariable)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The run must have the variable set: otherwise saved is empty and cannot equal the fallback
    // folder returned.
    EXPECT_EQ(QHXdgFolders::runtimeDirectory(), QFile::decodeName(saved));

    qunsetenv("XDG_RUNTIME_DIR");
    const QString withoutSession = QHXdgFolders::runtimeDirectory();
    qputenv("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(QHXdgFolders::runtimeDirectory(), withoutSession) << "an empty variable counts as unset";
    qputenv("XDG_RUNTIME_DIR", saved);

    const QString sessionFolder = QStringLiteral("/run/user/") + QString::number(getuid());
    struct stat status { };
    // lstat does not follow a symbolic link, so a link at this path does not count as the
    // session's folder. Owner and exact mode 0700 are needed too.
    const bool sessionFolderUsable = lstat(QFile::encodeName(sessionFolder).constData(), &status) == 0
        && S_ISDIR(status.st_mode) && status.st_uid == getuid() && (status.st_mode & 0777) == 0700;
    if (sessionFolderUsable) {
        EXPECT_EQ(withoutSession, sessionFolder);
        // What follows changes the mode of the folder, which is meant for the /tmp fallback and
        // not for the session's own folder.
        return;
    }
    EXPECT_EQ(withoutSession, QStringLiteral("/tmp/quillhive-") + QString::number(getuid()));
    ASSERT_EQ(lstat(QFile::encodeName(withoutSession).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, getuid());
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Loosened by someone, it is made private again before it is used.
    ASSERT_EQ(chmod(QFile::encodeName(withoutSession).constData(), 0755), 0);
    // The saved value was put back above and would be returned instead of the fallback folder.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(QHXdgFolders::runtimeDirectory(), withoutSession);
    qputenv("XDG_RUNTIME_DIR", saved);
    ASSERT_EQ(lstat(QFile::encodeName(withoutSession).constData(), &status), 0);
    // Nothing but the call above could have turned 0755 back into 0700.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}
