/*
 * Checks how note files are written and how the program keeps track of its own writes, using real
 * files in temporary folders. One group replaces files, in a single call or as a batch that is
 * prepared, synced and then finished one by one, and looks at the bytes, mode, attributes, links
 * and leftovers afterwards. The others cover the memory of digests written per path, the count of
 * writes in flight per path, and the queue of callbacks that waits for pending changes to end.
 * Those three are reached through static calls and outlive a single test, so tests use fresh
 * temporary paths and bring their counts back to zero.
 */
#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHCore/NoteFormat/QHOwnFileWrites.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHError.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Gives empty bytes when the file can't be opened, so a missing file and an empty one look alike.
// Comparing with non-empty bytes therefore also proves that the file exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Passes the value's own size, so bytes after an embedded NUL are stored too. Flags of 0 let the
// call create the attribute or overwrite it. False also covers file systems without user
// attributes, which callers use to decide what to skip.
bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return setxattr(QFile::encodeName(path).constData(), name, value.constData(), value.size(), 0) == 0;
}

QByteArray attribute(const QString &path, const char *name)
{
    // A value longer than 256 bytes makes getxattr fail instead of cutting it short, and the
    // result is then empty, just as for an absent attribute. Keep test values below that size.
    char buffer[256];
    const ssize_t size = getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
    return size < 0 ? QByteArray() : QByteArray(buffer, size);
}

// Puts the digest memory on a clock that moves when a test changes `now`, so ages of minutes need
// no waiting. The installed function captures this fixture, so TearDown has to take it out before
// the fixture is destroyed; otherwise later tests would read a dead object.
class OwnContentClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        now = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
        QHOwnFileContent::setClock([this] { return now; });
    }
    void TearDown() override { QHOwnFileContent::setClock(nullptr); }

    QDateTime now;
    QTemporaryDir folder;
};

} // namespace

TEST(FileWrite, ReplacesAtomicallyAndRecordsNotesOnly)
{
    QTemporaryDir folder;
    const struct {
        QString name;
        bool recorded;
    } cases[] = {
        { QStringLiteral("note.md"), true },
        { QStringLiteral("NOTE.MD"), true },
        { QStringLiteral("plain.txt"), false },
        { QStringLiteral("README"), false },
    };
    for (const auto &c : cases) {
        const QString path = folder.filePath(c.name);
        // Adding the name gives each case its own bytes and so its own digest. The digest is
        // looked up after the write to see whether the write itself recorded it, which depends on
        // the .md ending in either letter case.
        const QByteArray data = "---\nid: x\n---\n" + c.name.toUtf8();
        QHFileWrite::atomically(data, path);
        EXPECT_EQ(contents(path), data);
        EXPECT_EQ(QHOwnFileContent::wrote(QHFileFrontMatter::computeRawDigest(data), path), c.recorded)
            << qPrintable(c.name);
    }
    // Nothing but the files themselves is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST(FileWrite, KeepsUserAttributesAndPermissions)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Kept.md"));
    QHFileWrite::atomically("first", path);
    // Doubles as a probe for attribute support. GTEST_SKIP returns from the test, so the
    // permission checks below are skipped as well.
    if (!setAttribute(path, "user.xdg.comment", "from the file manager"))
        GTEST_SKIP() << "this file system keeps no user attributes";
    // The explicit length is needed because the value holds a NUL: 20 characters, the NUL and one
    // more make 22. Without it the array would stop at 20, and the check for binary values would
    // be lost.
    ASSERT_TRUE(setAttribute(path, "user.xdg.origin.url", QByteArray("https://example.org/\0x", 22)));
    // Differs from what a common umask gives: with 022 a new file would be 0644, so finding 0640
    // after the write shows that the mode came from the replaced file.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);

    QHFileWrite::atomically("second", path);
    EXPECT_EQ(contents(path), "second");
    EXPECT_EQ(attribute(path, "user.xdg.comment"), "from the file manager");
    EXPECT_EQ(attribute(path, "user.xdg.origin.url"), QByteArray("https://example.org/\0x", 22));
    struct stat status { };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // A file created by the write has none, and the permissions any new file of the user gets.
    const QString fresh = folder.filePath(QStringLiteral("Fresh.md"));
    QHFileWrite::atomically("new", fresh);
    EXPECT_TRUE(QHExtendedAttributes::savePreserved(fresh).isEmpty());
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With a
    // mask of 022 the expected mode is 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST(FileWrite, ASymlinkedNoteIsWrittenAtItsTarget)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("real/Target.md"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("real"))));
    QHFileWrite::atomically("old", target);
    const QString link = folder.filePath(QStringLiteral("Link.md"));
    // The link text is relative and resolves against the folder holding the link, not the working
    // directory.
    ASSERT_TRUE(QFile::link(QStringLiteral("real/Target.md"), link));

    QHFileWrite::atomically("new", link);
    // Renaming new bytes over the link's own path would turn it into a plain file and leave the
    // target old. Both checks together rule that out.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(target), "new");
}

TEST(FileWrite, AFailedWriteThrowsAndLeavesNothing)
{
    QTemporaryDir folder;
    // The parent folder doesn't exist, and the write is expected to throw rather than create it.
    const QString path = folder.filePath(QStringLiteral("missing/Note.md"));
    EXPECT_THROW(QHFileWrite::atomically("data", path), QHSystemError);
    EXPECT_FALSE(QFileInfo::exists(path));

    // Attributes carried by a body that replaces the file by its own means.
    const QString other = folder.filePath(QStringLiteral("Other.md"));
    QHFileWrite::atomically("one", other);
    if (!setAttribute(other, "user.tag", "blue"))
        GTEST_SKIP() << "this file system keeps no user attributes";
    // Removing and recreating the file drops its attributes, so finding the tag afterwards shows
    // that it was saved before the body and restored after it. The local QFile closes as the body
    // returns, and the body's 7 is passed through as the result.
    const int result = QHFileWrite::preservingAttributes(other, [&] {
        QFile::remove(other);
        QFile file(other);
        file.open(QIODevice::WriteOnly);
        file.write("two");
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(attribute(other, "user.tag"), "blue");
}

TEST(FileWrite, AnUpdateReplacesOnlyTheBytesItWasReadFrom)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Note.md"));
    QHFileWrite::atomically("read", path);
    const QString digestRead = QHFileFrontMatter::computeRawDigest("read");
    QHFileWrite::atomicallyIfUnchanged("first update", path, digestRead);
    EXPECT_EQ(contents(path), "first update");

    // A second update prepared from the same read finds the file changed and leaves it.
    try {
        // The digest still describes "read" while the file now holds "first update", so the
        // comparison fails. A try block is used instead of EXPECT_THROW because the error's case
        // and text are checked too.
        QHFileWrite::atomicallyIfUnchanged("second update", path, digestRead);
        ADD_FAILURE() << "replaced a file that changed since it was read";
    } catch (const QHSyncError &error) {
        EXPECT_EQ(error.errorCase(), QHSyncError::Case::changedOnDisk);
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("Note.md")));
    }
    EXPECT_EQ(contents(path), "first update");
    ASSERT_TRUE(QFile::remove(path));
    // A file that has vanished counts as changed as well: the update throws and doesn't bring the
    // deleted note back.
    EXPECT_THROW(QHFileWrite::atomicallyIfUnchanged("third update", path, digestRead), QHSyncError);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

TEST(FileWrite, ReplacementsSyncedTogetherKeepWhatEachWriteKeeps)
{
    QTemporaryDir folder;
    // Lists the temporary files of replacements under way. Their names begin with a dot, so the
    // Hidden flag is required to see them.
    const auto hidden = [&] {
        return QDir(folder.path()).entryList(QStringList { QStringLiteral(".qh-*") }, QDir::Files | QDir::Hidden);
    };
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths.append(folder.filePath(QStringLiteral("Note %1.md").arg(i)));
        QHFileWrite::atomically("read " + QByteArray::number(i), paths.last());
    }
    // Remembered rather than skipped on, so the batch is still tested where attributes aren't
    // supported.
    const bool attributes = setAttribute(paths[0], "user.xdg.comment", "kept");
    ASSERT_EQ(chmod(QFile::encodeName(paths[1]).constData(), 0600), 0);

    // Owns the replacements; `all` merely points at them and must not be used after the clear()
    // below.
    std::vector<std::unique_ptr<QHFileWrite::Replacement>> replacements;
    QList<QHFileWrite::Replacement *> all;
    for (int i = 0; i < 5; ++i) {
        replacements.push_back(std::make_unique<QHFileWrite::Replacement>("new " + QByteArray::number(i), paths[i]));
        all.append(replacements.back().get());
    }
    // Nothing has its new bytes before its own finish.
    QHFileWrite::Replacement::sync(all);
    EXPECT_EQ(contents(paths[0]), "read 0");
    // One temporary file per replacement is waiting beside the notes, while the notes still hold
    // their old bytes.
    EXPECT_EQ(hidden().size(), 5);

    // Changed between the steps: left as it is. The last is never finished.
    QHFileWrite::atomically("edited meanwhile", paths[2]);
    // Stops at 4 so that the fifth replacement is synced but never finished. Number 2 is refused
    // because its file no longer matches the digest of "read 2".
    for (int i = 0; i < 4; ++i) {
        const QString digestRead = QHFileFrontMatter::computeRawDigest("read " + QByteArray::number(i));
        if (i == 2)
            EXPECT_THROW(replacements[i]->finish(&digestRead), QHSyncError);
        else
            replacements[i]->finish(&digestRead);
    }
    // Destroying the replacements must leave no temporary file behind, neither from the refused
    // one nor from the unfinished one, whose note keeps "read 4".
    replacements.clear();
    EXPECT_EQ(contents(paths[0]), "new 0");
    EXPECT_EQ(contents(paths[1]), "new 1");
    EXPECT_EQ(contents(paths[2]), "edited meanwhile");
    EXPECT_EQ(contents(paths[3]), "new 3");
    EXPECT_EQ(contents(paths[4]), "read 4");
    EXPECT_TRUE(hidden().isEmpty());
    if (attributes) {
        EXPECT_EQ(attribute(paths[0], "user.xdg.comment"), "kept");
    }
    struct stat status { };
    ASSERT_EQ(stat(QFile::encodeName(paths[1]).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(FileWrite, OnlyAPlainFileIsReplaced)
{
    QTemporaryDir folder;
    const QString pipe = folder.filePath(QStringLiteral("Pipe.md"));
    // Opening a FIFO for writing normally blocks until a reader appears, so the write has to
    // refuse it by its type instead of trying.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_THROW(QHFileWrite::atomically("data", pipe), QHSystemError);
    struct stat status { };
    ASSERT_EQ(lstat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("Folder.md"))));
    EXPECT_THROW(QHFileWrite::atomically("data", folder.filePath(QStringLiteral("Folder.md"))), QHSystemError);
    // Without the System flag this listing leaves out the FIFO, and Files leaves out the folder,
    // so an empty result means that no temporary file remains.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(FileWrite, WritesThroughLinksLandInsideTheCollectionOnly)
{
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("collection"));
    const QString outside = base.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub")) && QDir().mkpath(outside));
    QHFileWrite::atomically("inside", root + QStringLiteral("/sub/Target.md"));
    QHFileWrite::atomically("outside", outside + QStringLiteral("/Target.md"));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/Target.md"), root + QStringLiteral("/Inside.md")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Target.md"), root + QStringLiteral("/Outside.md")));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/Elsewhere")));
    // A link to a link: its first step stays within the root and only the second leaves it, so the
    // whole chain has to be followed.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/Outside.md"), root + QStringLiteral("/Twice.md")));
    // Several paths that end outside still begin with the root's text, so comparing prefixes would
    // accept them. The New.md cases don't exist yet, so the answer must come from their folder:
    // the root itself in one, a link leading outside in the other.
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        { root + QStringLiteral("/sub/Target.md"), true },
        { root + QStringLiteral("/New.md"), true },
        { root + QStringLiteral("/Inside.md"), true },
        { root + QStringLiteral("/Outside.md"), false },
        { root + QStringLiteral("/Twice.md"), false },
        { root + QStringLiteral("/Elsewhere/Target.md"), false },
        { root + QStringLiteral("/Elsewhere/New.md"), false },
        { root + QStringLiteral("/sub/../../outside/Target.md"), false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QHFileWrite::landsInside(c.path, root), c.inside) << qPrintable(c.path);
        if (c.inside)
            EXPECT_NO_THROW(QHFileWrite::ensureLandsInside(c.path, root));
        else
            EXPECT_THROW(QHFileWrite::ensureLandsInside(c.path, root), QHSyncError) << qPrintable(c.path);
    }
    EXPECT_EQ(contents(outside + QStringLiteral("/Target.md")), "outside");
}

TEST_F(OwnContentClock, EntriesPerFileAndTheirLifetime)
{
    const QString path = folder.filePath(QStringLiteral("n.md"));
    QHOwnFileContent::recordDigest(QStringLiteral("d0"), path);
    // d0 is recorded at 12:00:00 and d1 to d8 one second apart up to 12:00:08. Nine digests exceed
    // the eight kept per file, so d0 goes because of the count, not its age.
    for (int i = 1; i <= 8; ++i) {
        now = now.addSecs(1);
        QHOwnFileContent::recordDigest(QStringLiteral("d%1").arg(i), path);
    }
    EXPECT_FALSE(QHOwnFileContent::wrote(QStringLiteral("d0"), path)) << "a ninth digest drops the oldest";
    EXPECT_TRUE(QHOwnFileContent::wrote(QStringLiteral("d1"), path));

    // Recording a digest again renews it instead of adding a second entry.
    QHOwnFileContent::recordDigest(QStringLiteral("d1"), path);
    // The time is now 12:10:07. The renewed d1 is 599 seconds old and still counts; without the
    // renewal it would be 606. d2, from 12:00:02, is 605 and has expired.
    now = now.addSecs(599);
    EXPECT_TRUE(QHOwnFileContent::wrote(QStringLiteral("d1"), path));
    EXPECT_FALSE(QHOwnFileContent::wrote(QStringLiteral("d2"), path)) << "600 seconds old no longer counts";

    // An empty digest must never match, or a file whose digest is unknown would pass for the
    // program's own write.
    QHOwnFileContent::recordDigest(QString(), path);
    EXPECT_FALSE(QHOwnFileContent::wrote(QString(), path));
    EXPECT_FALSE(QHOwnFileContent::wrote(QStringLiteral("d1"), folder.filePath(QStringLiteral("other.md"))));

    const QHDocumentReference reference { .fileURL = path, .contentDigest = QStringLiteral("d1") };
    EXPECT_TRUE(QHOwnFileContent::wrote(reference));
}

// The folder part of a path is resolved through links before it becomes a key, while the last
// component stays as named. The same file reached through a linked folder matches, but a link to a
// file has its own entry.
TEST_F(OwnContentClock, LinkedFoldersShareAKeyLinkedFilesDoNot)
{
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("real")), folder.filePath(QStringLiteral("alias"))));
    QHOwnFileContent::recordDigest(QStringLiteral("abc"), folder.filePath(QStringLiteral("real/n.md")));
    EXPECT_TRUE(QHOwnFileContent::wrote(QStringLiteral("abc"), folder.filePath(QStringLiteral("alias/n.md"))));

    QFile(folder.filePath(QStringLiteral("real/target.md"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(
        folder.filePath(QStringLiteral("real/target.md")), folder.filePath(QStringLiteral("real/link.md"))));
    QHOwnFileContent::recordDigest(QStringLiteral("def"), folder.filePath(QStringLiteral("real/target.md")));
    EXPECT_FALSE(QHOwnFileContent::wrote(QStringLiteral("def"), folder.filePath(QStringLiteral("real/link.md"))));
}

// Each begin adds one to the path's count and each end takes one away, so two overlapping writes
// need two ends. An end without a matching begin leaves the path not in flight.
TEST(OwnFileWrites, CountsAndSettling)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("n.md"));
    QHOwnFileWrites::begin(path);
    QHOwnFileWrites::begin(path);
    QHOwnFileWrites::end(path);
    EXPECT_TRUE(QHOwnFileWrites::isInFlight(path));
    QHOwnFileWrites::endPathKey(QHOwnFileWrites::pathKey(path));
    EXPECT_FALSE(QHOwnFileWrites::isInFlight(path));
    QHOwnFileWrites::end(path);
    EXPECT_FALSE(QHOwnFileWrites::isInFlight(path));

    QElapsedTimer clock;
    clock.start();
    // Nothing is in flight here, so the wait returns without using up its limit. After the next
    // begin a write is in flight, and a limit of 0 must still return promptly.
    QHOwnFileWrites::settled(path, 5);
    QHOwnFileWrites::begin(path);
    QHOwnFileWrites::settled(path, 0);
    EXPECT_LT(clock.elapsed(), 1000);

    // A write that ends on another thread releases the waiter before its limit.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QHOwnFileWrites::end(path);
    });
    clock.restart();
    QHOwnFileWrites::settled(path, 10);
    // Joining comes before the checks because the thread uses `path` by reference, and destroying
    // a std::thread that is still joinable ends the process.
    writer.join();
    EXPECT_FALSE(QHOwnFileWrites::isInFlight(path));
    EXPECT_LT(clock.elapsed(), 5000);
}

// With nothing pending a callback runs at once. Two begins raise the count to 2, the first end
// lowers it to 1 and runs nothing, and the second reaches 0 and runs the queue before returning. A
// callback added during that run goes behind those already queued.
TEST(PendingNoteChanges, IdleCallbacksRunInOrderWhenTheCountReturnsToZero)
{
    QStringList ran;
    QHPendingNoteChanges::whenIdle([&] { ran.append(QStringLiteral("at once")); });
    QHPendingNoteChanges::begin();
    QHPendingNoteChanges::begin();
    QHPendingNoteChanges::whenIdle([&] { ran.append(QStringLiteral("first")); });
    QHPendingNoteChanges::whenIdle([&] {
        ran.append(QStringLiteral("second"));
        QHPendingNoteChanges::whenIdle([&] { ran.append(QStringLiteral("queued while running")); });
    });
    QHPendingNoteChanges::end();
    EXPECT_TRUE(QHPendingNoteChanges::isBusy());
    EXPECT_EQ(ran, QStringList { QStringLiteral("at once") });
    QHPendingNoteChanges::end();
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
    // The parentheses around the list are needed, as the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(ran,
        (QStringList { QStringLiteral("at once"), QStringLiteral("first"), QStringLiteral("second"),
            QStringLiteral("queued while running") }));
    // One end too many must leave the state idle.
    QHPendingNoteChanges::end();
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
}
