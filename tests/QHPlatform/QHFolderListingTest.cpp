/*
 * Checks which entries of a folder are listed, how they are classed and what happens to names that
 * are not valid text. A listing is optional: no value means the folder could not be listed, while
 * an empty list means it has no entries. Entries pass through an optional filter, and names that
 * are not text go to a separate list if the caller supplies one. The folders are built with raw
 * system calls where Qt cannot express the link or the name.
 */
#include "QHPlatform/QHFolderListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Listed = QList<std::pair<QString, bool>>;

// Directory order is not fixed, so entries are sorted before comparing. A missing listing becomes
// an empty one here, which is why failures are checked on the optional itself.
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
    // The target does not exist; the entry must still be listed, as a file, which would not work
    // if its kind were taken from the target.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root.filePath(QStringLiteral("Dangling.md"))).constData()), 0);

    EXPECT_EQ(sorted(QHFolderListing::entries(folder.path())),
        (Listed { { QStringLiteral(".daily"), true }, { QStringLiteral("Dangling.md"), false },
            { QStringLiteral("Link to Sub"), false }, { QStringLiteral("Plain.md"), false },
            { QStringLiteral("Sub"), true } }));
    // Link to Sub is left out because the filter is given the entry's own kind, not that of the
    // folder it points to.
    EXPECT_EQ(
        sorted(QHFolderListing::entries(folder.path(), [](std::string_view, bool isDirectory) { return isDirectory; })),
        (Listed { { QStringLiteral(".daily"), true }, { QStringLiteral("Sub"), true } }));
    EXPECT_EQ(sorted(QHFolderListing::entries(
                  folder.path(), [](std::string_view name, bool) { return name.starts_with('.'); })),
        (Listed { { QStringLiteral(".daily"), true } }));
    // Inner appears here and not in the listing above, so a listing goes one level deep.
    EXPECT_EQ(sorted(QHFolderListing::entries(root.filePath(QStringLiteral("Sub")))),
        (Listed { { QStringLiteral("Inner"), true } }));

    EXPECT_FALSE(QHFolderListing::entries(root.filePath(QStringLiteral("Missing"))));
    EXPECT_FALSE(QHFolderListing::entries(root.filePath(QStringLiteral("Plain.md"))));
    EXPECT_FALSE(QHFolderListing::entries(root.filePath(QStringLiteral("Dangling.md"))));
    // An empty folder still gives a value, unlike the three failures above.
    const auto empty = QHFolderListing::entries(root.filePath(QStringLiteral("Sub/Inner")));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

// A name is text when its bytes come back from its string: UTF-8 does, Latin-1 and broken
// sequences do not. The listing leaves such entries out and names them, by their strings.
TEST(FolderListing, LeavesOutNamesThatAreNotTextAndNamesThem)
{
    // The third row is U+FFFD itself, properly encoded, so it is text although it looks like a
    // replaced byte. "cut" ends after two bytes of a three-byte sequence, and "overlong" spells a
    // slash in two bytes where one is required.
    const struct {
        std::string_view name;
        bool isText;
    } cases[] = {
        { "Plain.md", true },
        { "Caf\xc3\xa9.md", true },
        { "\xef\xbf\xbd.md", true },
        { "Caf\xe9.md", false },
        { "Fr\xfchling", false },
        { "cut \xe2\x82", false },
        { "overlong \xc0\xaf", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHFolderListing::isTextName(c.name), c.isText) << c.name;

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray root = QFile::encodeName(folder.path());
    const int fd = ::open((root + "/Caf\xe9.md").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::mkdir((root + "/Fr\xfchling").constData(), 0755), 0);
    // The same letter as in the file above, but in UTF-8, so this folder stays in the listing.
    ASSERT_EQ(::mkdir((root + "/Caf\xc3\xa9").constData(), 0755), 0);

    QList<QHFolderListing::Entry> notText;
    EXPECT_EQ(sorted(QHFolderListing::entries(folder.path(), {}, &notText)),
        (Listed { { QStringLiteral("Caf\u00e9"), true } }));
    // Unreadable entries keep their kind, and each bad byte shows as U+FFFD, so the strings serve
    // for display but do not lead back to the files.
    EXPECT_EQ(sorted(notText),
        (Listed { { QStringLiteral("Caf\uFFFD.md"), false }, { QStringLiteral("Fr\uFFFDhling"), true } }));

    ::unlink((root + "/Caf\xe9.md").constData());
    ::rmdir((root + "/Fr\xfchling").constData());
}
