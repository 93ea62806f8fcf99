#include "QHPlatform/QHFolderListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

using Listed = QList<std::pair<QString, bool>>;

Listed sorted(const std::optional<QList<QHFolderListing::Entry>> &entries)
{
    Listed listed;
    for (const QHFolderListing::Entry &entry : entries.value_or(QList<QHFolderListing::Entry>()))
        listed.append({ entry.name, entry.isDirectory });
    std::sort(listed.begin(), listed.end());
    return listed;
}

} // namespace

// Every entry but "." and "..", hidden ones too; only real folders count as folders, a link to one
// is an entry like a file; the filter sees the listed name and kind before anything is kept.
TEST(FolderListing, ListsEveryEntryWithWhetherItIsAFolderAndKeepsWhatTheFilterKeeps)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir root(folder.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("Sub/Inner")));
    ASSERT_TRUE(root.mkpath(QStringLiteral(".daily")));
    QFile note(root.filePath(QStringLiteral("Plain.md")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    ASSERT_EQ(::symlink(QFile::encodeName(root.filePath(QStringLiteral("Sub"))).constData(),
                  QFile::encodeName(root.filePath(QStringLiteral("Link to Sub"))).constData()),
        0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root.filePath(QStringLiteral("Dangling.md"))).constData()), 0);

    EXPECT_EQ(sorted(QHFolderListing::entries(folder.path())),
        (Listed { { QStringLiteral(".daily"), true }, { QStringLiteral("Dangling.md"), false },
            { QStringLiteral("Link to Sub"), false }, { QStringLiteral("Plain.md"), false },
            { QStringLiteral("Sub"), true } }));
    EXPECT_EQ(
        sorted(QHFolderListing::entries(folder.path(), [](std::string_view, bool isDirectory) { return isDirectory; })),
        (Listed { { QStringLiteral(".daily"), true }, { QStringLiteral("Sub"), true } }));
    EXPECT_EQ(sorted(QHFolderListing::entries(
                  folder.path(), [](std::string_view name, bool) { return name.starts_with('.'); })),
        (Listed { { QStringLiteral(".daily"), true } }));
    EXPECT_EQ(sorted(QHFolderListing::entries(root.filePath(QStringLiteral("Sub")))),
        (Listed { { QStringLiteral("Inner"), true } }));

    EXPECT_FALSE(QHFolderListing::entries(root.filePath(QStringLiteral("Missing"))));
    EXPECT_FALSE(QHFolderListing::entries(root.filePath(QStringLiteral("Plain.md"))));
    EXPECT_FALSE(QHFolderListing::entries(root.filePath(QStringLiteral("Dangling.md"))));
    const auto empty = QHFolderListing::entries(root.filePath(QStringLiteral("Sub/Inner")));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}
