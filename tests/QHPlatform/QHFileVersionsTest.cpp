/*
 * Covers how versions of a note are found, kept and put back. They come from two places: conflict
 * copies that sync tools leave beside the note, and a store under the application data directory.
 * The store is reached through the locator, state shared by the whole process that turns a file's
 * path into a two-part key, so a test that needs the store sets the locator first. A version is a
 * plain value holding a path. It can outlive its file, which is how the tests check that removing,
 * rewriting or restoring a version that has gone fails.
 */
#include "QHPlatform/QHFileVersions.h"

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHExtendedAttributes.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "tests/support/QHTestSupport.h"

using QHTest::readFile;
using QHTest::writeFile;

namespace {

// The texts end in Z, so these are UTC instants and the comparisons do not depend on the machine's
// time zone. A text that does not parse gives an invalid QDateTime, not an error.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Every test gets its own locator and leaves none behind.
struct LocatorScope {
    // Scopes do not nest: the locator is replaced, not stacked, and the end of an inner scope
    // would leave the outer one without a locator.
    explicit LocatorScope(QHFileVersions::Locator locator) { QHFileVersions::setLocator(std::move(locator)); }
    // Also runs when a failed ASSERT returns early from the test, so the next test starts without
    // a locator.
    ~LocatorScope() { QHFileVersions::setLocator({}); }
};

} // namespace

TEST(QHFileVersions, RecognisesConflictCopyNamesOfSyncTools)
{
    // The original name is what remains once the marker is cut out and the extension kept:
    // "notes.v2.sync-conflict-20240105-101500-XYZ1234.md" gives "notes.v2.md", the inner dot
    // untouched. The last rows are ordinary notes whose titles merely resemble a marker; case
    // matters, since "conflicted copy.md" counts as a copy and "Conflicted Copy.md" does not.
    const struct {
        const char *name;
        bool isCopy;
        // Empty for ordinary names, and also for a copy with nothing in front of the marker, as in
        // "conflicted copy.md".
        std::optional<QString> original;
        // Either the id that ends a sync-conflict marker or the name before "'s conflicted copy";
        // a copy may carry neither.
        std::optional<QString> device;
    } cases[] = {
        { "Plan.sync-conflict-20240105-101500-ABCDEFG.md", true, "Plan.md", "ABCDEFG" },
        { "notes.v2.sync-conflict-20240105-101500-XYZ1234.md", true, "notes.v2.md", "XYZ1234" },
        { "Plan.sync-conflict-20240105-101500-ABCDEFG", true, "Plan", "ABCDEFG" },
        { "Groceries (Alice's conflicted copy 2024-01-05).md", true, "Groceries.md", "Alice" },
        { "Groceries (conflicted copy 2024-01-05 101500).md", true, "Groceries.md", std::nullopt },
        { "Groceries conflicted copy.md", true, "Groceries.md", std::nullopt },
        { "conflicted copy.md", true, std::nullopt, std::nullopt },
        { "Plan.md", false, std::nullopt, std::nullopt },
        { "sync conflicts.md", false, std::nullopt, std::nullopt },
        { "Conflicted Copy.md", false, std::nullopt, std::nullopt },
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // All three functions are asked about each row, so an ordinary name must also yield no
        // original and no device.
        EXPECT_EQ(QHFileVersions::isConflictCopyName(name), c.isCopy) << c.name;
        EXPECT_EQ(QHFileVersions::conflictCopyOriginalName(name), c.original) << c.name;
        EXPECT_EQ(QHFileVersions::conflictCopyDevice(name), c.device) << c.name;
    }
}

TEST(QHFileVersions, ConflictCopiesBesideAFileAreItsUnresolvedConflictVersions)
{
    QTemporaryDir folder;
    const QString note = folder.filePath("Plan.md");
    writeFile(note, "mine", at("2024-01-05T12:00:00Z"));
    writeFile(folder.filePath("Plan.sync-conflict-20240105-101500-ABCDEFG.md"), "theirs", at("2024-01-05T10:15:00Z"));
    writeFile(folder.filePath("Plan (Bob's conflicted copy 2024-01-06).md"), "bob", at("2024-01-06T08:00:00Z"));
    // Has the same marker but belongs to Other.md, so it must not be counted among the copies of
    // Plan.md.
    writeFile(folder.filePath("Other.sync-conflict-20240105-101500-ABCDEFG.md"), "other");

    const auto current = QHFileVersions::currentVersion(note);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->modificationDate, at("2024-01-05T12:00:00Z"));
    EXPECT_FALSE(current->isConflict);
    EXPECT_FALSE(QHFileVersions::currentVersion(folder.filePath("Missing.md")));

    auto conflicts = QHFileVersions::unresolvedConflictVersions(note);
    ASSERT_EQ(conflicts.size(), 2);
    // Bob's copy comes first; it is both the newer of the two and the first by name.
    EXPECT_EQ(QFileInfo(conflicts[0].path).fileName(), "Plan (Bob's conflicted copy 2024-01-06).md");
    EXPECT_EQ(conflicts[0].localizedNameOfSavingComputer, "Bob");
    EXPECT_EQ(conflicts[0].modificationDate, at("2024-01-06T08:00:00Z"));
    EXPECT_EQ(conflicts[1].localizedNameOfSavingComputer, "ABCDEFG");
    EXPECT_EQ(readFile(conflicts[1].path), "theirs");

    // Marked resolved, a copy stays on disk and among the other versions until it is removed.
    QHFileVersions::setResolved(conflicts[0]);
    // The mark outlives the call: a fresh lookup leaves the copy out, while otherVersions still
    // finds both.
    EXPECT_EQ(QHFileVersions::unresolvedConflictVersions(note).size(), 1);
    EXPECT_EQ(QHFileVersions::otherVersions(note).size(), 2);
    EXPECT_TRUE(QHFileVersions::remove(conflicts[0]));
    EXPECT_FALSE(QFileInfo::exists(conflicts[0].path));
    // The file went with the first call, so a second removal reports false instead of succeeding
    // silently.
    EXPECT_FALSE(QHFileVersions::remove(conflicts[0]));
    // The current version is the note itself, and remove refuses to delete that.
    EXPECT_FALSE(QHFileVersions::remove(*current));
    EXPECT_EQ(QHFileVersions::otherVersions(note).size(), 1);
}

TEST(QHFileVersions, ReplacingByMovingPutsTheVersionInPlaceWithTheFilesAttributes)
{
    QTemporaryDir folder;
    const QString note = folder.filePath("Plan.md");
    writeFile(note, "mine");
    // Some file systems refuse user attributes, so the outcome is remembered and the attribute is
    // checked below only if it could be set. The size 1 stores "x" without its terminating zero.
    const bool keepsAttributes = ::setxattr(QFile::encodeName(note).constData(), "user.test", "x", 1, 0) == 0;
    writeFile(folder.filePath("Plan.sync-conflict-20240105-101500-ABCDEFG.md"), "theirs");
    // value(0) gives a default version when the list is empty, so a failed lookup shows up in the
    // checks below and not as an access out of bounds.
    const auto conflict = QHFileVersions::unresolvedConflictVersions(note).value(0);

    // With true the version's file is moved, so it vanishes from the folder; the store test passes
    // false to copy instead.
    QHFileVersions::replaceItem(note, conflict, true);
    EXPECT_EQ(readFile(note), "theirs");
    EXPECT_FALSE(QFileInfo::exists(conflict.path));
    EXPECT_TRUE(QHFileVersions::otherVersions(note).isEmpty());
    if (keepsAttributes) {
        // The attribute was set on the old file, so finding it now shows that it was carried over
        // to the content that took its place.
        EXPECT_EQ(QHExtendedAttributes::savePreserved(note).size(), 1);
    }

    // A version that has gone leaves the file as it was.
    EXPECT_THROW(QHFileVersions::replaceItem(note, conflict, true), QHSystemError);
    EXPECT_EQ(readFile(note), "theirs");
}

TEST(QHFileVersions, StoreKeepsASaveCopyAtMostEveryTenMinutesAndEverySnapshot)
{
    QTemporaryDir folder;
    const QString note = folder.filePath("Plan.md");
    writeFile(note, "first");
    EXPECT_FALSE(QHFileVersions::recordSave(note)) << "no locator, no store";

    // The lambda refers to note, which works because scope is declared later and so clears the
    // locator before note is destroyed.
    LocatorScope scope([&](const QString &path) -> std::optional<QHFileVersions::StoreKey> {
        if (path == note)
            return QHFileVersions::StoreKey { "COLLECTION", "NOTE" };
        // Any path but the note's gets a key with a parent-directory part; Stray.md uses it at the
        // end of the test.
        return QHFileVersions::StoreKey { "..", "escape" };
    });
    // Times are passed in rather than taken from the clock, so the ten-minute rule can be tried
    // without waiting.
    const QDateTime start = at("2024-03-01T10:00:00Z");
    const auto saved = QHFileVersions::recordSave(note, start);
    ASSERT_TRUE(saved);
    // The two parts of the key become nested folders below "versions", one folder for each note.
    EXPECT_TRUE(saved->path.startsWith(QHXdgFolders::applicationDataDirectory() + "/versions/COLLECTION/NOTE/"));
    EXPECT_EQ(saved->modificationDate, start);
    EXPECT_FALSE(saved->isConflict);

    writeFile(note, "second");
    // 540 seconds after the first save is less than 600, so nothing is stored.
    EXPECT_FALSE(QHFileVersions::recordSave(note, start.addSecs(9 * 60)));
    // One second after the refused save a snapshot is still kept, since the interval does not hold
    // it back.
    const auto snapshot = QHFileVersions::addSnapshot(note, "Before the trip", start.addSecs(9 * 60 + 1));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->localizedName, "Before the trip");
    writeFile(note, "third");
    // 20 minutes after the first save and 10 minutes 59 seconds after the snapshot, so the
    // interval is over counted from either.
    EXPECT_TRUE(QHFileVersions::recordSave(note, start.addSecs(20 * 60)));

    const auto versions = QHFileVersions::otherVersions(note);
    ASSERT_EQ(versions.size(), 3);
    // Stored versions come oldest first. "second" is there only because of the snapshot, as the
    // save at nine minutes was dropped.
    EXPECT_EQ(readFile(versions[0].path), "first");
    EXPECT_EQ(readFile(versions[1].path), "second");
    EXPECT_EQ(readFile(versions[2].path), "third");
    EXPECT_TRUE(QHFileVersions::unresolvedConflictVersions(note).isEmpty());

    // Restoring a stored copy by copying leaves it in the store, and the note its permissions and
    // nothing beside it.
    ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0640), 0);
    QHFileVersions::replaceItem(note, versions[0], false);
    EXPECT_EQ(readFile(note), "first");
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(note).constData(), &status), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // Hidden and system entries are listed too, so a temporary file left under a dot name would be
    // noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "Plan.md" });
    EXPECT_EQ(QHFileVersions::otherVersions(note).size(), 3);
    EXPECT_TRUE(QHFileVersions::remove(versions[1]));
    EXPECT_EQ(QHFileVersions::otherVersions(note).size(), 2);

    // A key that would leave the store is refused.
    const QString stray = folder.filePath("Stray.md");
    writeFile(stray, "x");
    EXPECT_FALSE(QHFileVersions::recordSave(stray));
    // From the "versions" folder, the key's ".." and "escape" would lead to this path.
    EXPECT_FALSE(QFileInfo::exists(QHXdgFolders::applicationDataDirectory() + "/escape"));
}

TEST(QHFileVersions, ALocalConflictSideIsAnUnresolvedConflictVersionUntilRemoved)
{
    QTemporaryDir folder;
    const QString note = folder.filePath("Plan.md");
    writeFile(note, "theirs");
    // The second part differs from NOTE in the test above, so the two tests keep their versions in
    // different folders.
    LocatorScope scope([](const QString &) -> std::optional<QHFileVersions::StoreKey> {
        return QHFileVersions::StoreKey { "COLLECTION", "LOCAL" };
    });
    // The note already holds the other side's text; the local text goes into the store and the
    // note is not touched.
    const auto mine = QHFileVersions::addLocalConflictVersion(note, "Unsaved changes", "mine");
    ASSERT_TRUE(mine);
    QList<QHFileVersion> unresolved = QHFileVersions::unresolvedConflictVersions(note);
    ASSERT_EQ(unresolved.size(), 1);
    EXPECT_TRUE(unresolved[0].isLocalSide);
    // Both lookups give the same list, so this conflict side comes from the store and not from a
    // copy beside the note.
    EXPECT_EQ(QHFileVersions::storedVersions(note), unresolved);

    // Later typing goes into the same version.
    EXPECT_TRUE(QHFileVersions::rewrite(unresolved[0], "mine, more"));
    EXPECT_EQ(readFile(QHFileVersions::unresolvedConflictVersions(note).value(0).path), "mine, more");
    // Still one version: rewriting replaces its content and does not add another.
    EXPECT_EQ(QHFileVersions::storedVersions(note).size(), 1);
    EXPECT_EQ(readFile(note), "theirs");

    EXPECT_TRUE(QHFileVersions::remove(unresolved[0]));
    EXPECT_TRUE(QHFileVersions::unresolvedConflictVersions(note).isEmpty());
    EXPECT_FALSE(QHFileVersions::rewrite(unresolved[0], "gone")) << "a removed version is not made again";
}
