/*
 * Checks that a damaged file is copied under a dated name beside it before its owner overwrites
 * it. The copies are made from the file's content at the time of the call, and the original stays
 * in place.
 */
#include "QHPlatform/QHDamagedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DamagedFile, CopiesBesideTheFileWithoutReplacingEarlierCopies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("collections.json"));
    const QDateTime now(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    {
        // The inner block closes the file, so its bytes are on disk before the copy is made.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("first");
    }
    const std::optional<QString> first = QHDamagedFile::keepCopy(path, now);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, dir.filePath(QStringLiteral("collections.damaged-20250304-050607.json")));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("second");
    }
    // The same moment gives the same dated name, so the second copy gets "-2" instead of replacing
    // the first.
    const std::optional<QString> second = QHDamagedFile::keepCopy(path, now);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, dir.filePath(QStringLiteral("collections.damaged-20250304-050607-2.json")));

    QFile firstCopy(*first);
    ASSERT_TRUE(firstCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(firstCopy.readAll(), "first");
    EXPECT_TRUE(QFile::exists(path)) << "the original stays until its owner replaces it";
}

TEST(DamagedFile, MissingFileNeedsNoCopy)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.json"));
    // A missing file counts as success: its own path comes back, and nothing is created.
    EXPECT_EQ(QHDamagedFile::keepCopy(missing), missing);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
