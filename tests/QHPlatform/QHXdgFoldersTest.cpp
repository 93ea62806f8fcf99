#include "QHPlatform/QHXdgFolders.h"

#include "tests/support/QHTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    }
    EXPECT_EQ(QHXdgFolders::documentsDirectory(), QHTest::homeDir() + QStringLiteral("/Dokumente"));
    QFile::remove(config);
    EXPECT_EQ(QHXdgFolders::documentsDirectory(), QHTest::homeDir() + QStringLiteral("/Documents"));
}
