/*
 * Checks that a folder bookmark, kept as bytes, leads back to the folder's real path with links
 * resolved. Plain UTF-8 paths are accepted by resolve as well as what create returns. Stale tells
 * the caller that the folder was reached by another path than the one stored.
 */
#include "QHPlatform/QHFolderBookmark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FolderBookmark, ResolvesToTheFolderAndTurnsStaleWhenALinkOnTheWayMoves)
{
    QTemporaryDir dir;
    // The temporary folder may itself lie behind a link, so the expected paths are built from its
    // canonical form.
    const QString root = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/one/Notes")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/two/Notes")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/one"), root + QStringLiteral("/current")));

    const std::optional<QByteArray> bookmark = QHFolderBookmark::create(root + QStringLiteral("/current/Notes"));
    ASSERT_TRUE(bookmark.has_value());
    std::optional<QHFolderBookmark::Resolved> resolved = QHFolderBookmark::resolve(*bookmark);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->path, root + QStringLiteral("/one/Notes"));
    EXPECT_FALSE(resolved->isStale);

    // A bookmark written through the link follows the link where it now points, and says so.
    const QByteArray throughLink = (root + QStringLiteral("/current/Notes")).toUtf8();
    // Removes the link, not the folder behind it; QFile::link does not replace an existing name,
    // so this has to come first.
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/current")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/two"), root + QStringLiteral("/current")));
    resolved = QHFolderBookmark::resolve(throughLink);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->path, root + QStringLiteral("/two/Notes"));
    EXPECT_TRUE(resolved->isStale);
}

TEST(FolderBookmark, NothingResolvesWithoutAFolder)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(QHFolderBookmark::create(dir.filePath(QStringLiteral("missing"))).has_value());
    // In turn: no bytes, a path that is not absolute, a folder that does not exist, and a file
    // where a folder is needed.
    for (const QByteArray &bytes : { QByteArray(), QByteArray("relative/path"),
             dir.filePath(QStringLiteral("missing")).toUtf8(), file.fileName().toUtf8() })
        EXPECT_FALSE(QHFolderBookmark::resolve(bytes).has_value()) << bytes.toStdString();
    EXPECT_TRUE(QHFolderBookmark::startAccessing(dir.path()));
    EXPECT_FALSE(QHFolderBookmark::startAccessing(dir.filePath(QStringLiteral("missing"))));
}
