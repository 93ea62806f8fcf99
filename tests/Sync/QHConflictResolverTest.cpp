/*
 * Runs conflict handling on real files in temporary folders, from the copies that sync tools leave
 * beside a note to a folder without them. On one path checkForConflicts compares a note with its
 * newest copy and queues the difference, and the test then settles the queue and removes the
 * copies. On the other, resolveConflicts picks a winner by modification date, puts it in the
 * note's place and clears the rest. File dates decide the outcome there, so the tests set them
 * explicitly.
 */
#include "QHCore/Sync/QHConflictManager.h"
#include "QHCore/Sync/QHConflictResolver.h"

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileVersions.h"

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using QHTest::readFile;
using QHTest::writeFile;

namespace {

QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Works on a copy because the tests delete files. The caller owns the temporary folder and must
// keep it alive while the returned path is in use.
QString copyFixtureFolder(const QTemporaryDir &into, const QString &name)
{
    const QDir source(QHTest::fixturePath("Sync/" + name));
    for (const QString &file : source.entryList(QDir::Files)) {
        EXPECT_TRUE(QFile::copy(source.filePath(file), into.filePath(file)));
        // QFile::copy carries over the permissions of the source, so files from a read-only source
        // tree have to be made writable.
        QFile(into.filePath(file)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return into.path();
}

// What an open note does when its file gains conflict versions: compare with the newest one and
// queue the conflict unless both hold the same content.
void checkForConflicts(const QString &notePath, QHConflictManager &queue)
{
    const auto versions = QHFileVersions::unresolvedConflictVersions(notePath);
    if (versions.isEmpty())
        return;
    const auto mine = QHFileFrontMatter::parseDocument(QString::fromUtf8(readFile(notePath)));
    QHFileVersion newest = versions.first();
    // The comparison is strict, so among versions with equal dates the one listed first stays
    // chosen. Older copies play no part in what is queued.
    for (const QHFileVersion &version : versions)
        if (version.modificationDate.value_or(QDateTime()) > newest.modificationDate.value_or(QDateTime()))
            newest = version;
    const auto theirs = QHFileFrontMatter::parseDocument(QString::fromUtf8(readFile(newest.path)));
    const auto lines = QHLineDiff::diff(mine.body, theirs.body);
    const auto properties = QHPropertyDiff::diff(mine.frontMatter, theirs.frontMatter);
    // Body and properties are compared separately, and both must be identical to skip the note; a
    // change in the front matter alone is enough for a conflict.
    if (lines.summary.identical && properties.summary.identical)
        return;
    // The fields are filled by position, so this list has to follow the order in which
    // PendingConflict declares them.
    queue.enqueue({ QUuid::createUuid(), mine.frontMatter.title.value_or("Untitled"), notePath, mine.body, theirs.body,
        mine.frontMatter, theirs.frontMatter, newest.modificationDate, newest.localizedNameOfSavingComputer,
        lines.lines, lines.summary, properties.changes, properties.summary, QDateTime::currentDateTimeUtc(), false });
}

} // namespace

TEST(QHConflictResolver, SyncToolCopiesBecomeOneQueuedConflictEachAndNeverNotes)
{
    QTemporaryDir temporary;
    const QDir folder(copyFixtureFolder(temporary, "conflicts"));

    QStringList notes;
    // Conflict copies end in .md too, so the pattern alone would list them as notes. Sorting by
    // name gives the fixed order that the expected list needs.
    for (const QString &name : folder.entryList({ "*.md" }, QDir::Files, QDir::Name))
        if (!QHFileVersions::isConflictCopyName(name))
            notes.append(name);
    EXPECT_EQ(notes, (QStringList { "Groceries.md", "Journal.md", "Plan.md" }));

    QHConflictManager queue;
    for (const QString &note : notes)
        checkForConflicts(folder.filePath(note), queue);
    ASSERT_EQ(queue.totalCount(), 2);
    EXPECT_EQ(queue.activeCount(), 2);

    const auto groceries = queue.conflict(folder.filePath("Groceries.md"));
    ASSERT_TRUE(groceries);
    EXPECT_EQ(groceries->noteTitle, "Groceries");
    EXPECT_EQ(groceries->theirDevice, "Alice");
    EXPECT_EQ(groceries->diffSummary, QHLineDiff::DiffSummary(1, 0, 0));
    // The groceries copy differs in its body only, while the plan below differs in a property as
    // well.
    EXPECT_TRUE(groceries->propertySummary.identical);

    const auto plan = queue.conflict(folder.filePath("Plan.md"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->theirDevice, "ABCDEFG");
    EXPECT_EQ(plan->diffSummary, QHLineDiff::DiffSummary(0, 0, 1));
    // value() returns a default entry when the index is out of range, so a shorter list fails this
    // comparison instead of stopping the test run.
    EXPECT_EQ(plan->propertyChanges.value(1), QHPropertyDiff::PropertyChange::modified("status", "open", "done"));
    EXPECT_FALSE(queue.hasConflict(folder.filePath("Journal.md")));

    // Keeping mine: the copies are marked resolved and removed; the notes stay as they were.
    for (const auto &conflict : queue.resolveAllKeepMine()) {
        for (const auto &version : QHFileVersions::unresolvedConflictVersions(conflict.fileURL))
            QHFileVersions::setResolved(version);
        QHConflictResolver::removeConflictVersionsOnly(conflict.fileURL);
    }
    EXPECT_EQ(folder.entryList({ "*.md" }, QDir::Files, QDir::Name), notes);
    EXPECT_EQ(readFile(folder.filePath("Plan.md")), readFile(QHTest::fixturePath("Sync/conflicts/Plan.md")));
}

TEST(QHConflictResolver, NewestVersionWinsAndTheFileWinsTies)
{
    // Each case gives the dates of the note and of its two copies, then the content and date that
    // must win. With the note at 10:00 and copies at 11:00 and 09:00, the first copy wins. With
    // all three at 12:00 the note keeps its own content, and when only the copies tie, the one
    // listed first wins.
    const struct {
        const char *name;
        QDateTime current, first, second;
        QByteArray expected;
        QDateTime winningDate;
    } cases[] = {
        { "newer copy", at("2024-01-05T10:00:00Z"), at("2024-01-05T11:00:00Z"), at("2024-01-05T09:00:00Z"), "first",
            at("2024-01-05T11:00:00Z") },
        { "file newest", at("2024-01-05T12:00:00Z"), at("2024-01-05T11:00:00Z"), at("2024-01-05T09:00:00Z"), "current",
            at("2024-01-05T12:00:00Z") },
        { "tie with the file", at("2024-01-05T12:00:00Z"), at("2024-01-05T12:00:00Z"), at("2024-01-05T12:00:00Z"),
            "current", at("2024-01-05T12:00:00Z") },
        { "tie between copies", at("2024-01-05T10:00:00Z"), at("2024-01-05T12:00:00Z"), at("2024-01-05T12:00:00Z"),
            "first", at("2024-01-05T12:00:00Z") },
    };
    for (const auto &c : cases) {
        QTemporaryDir folder;
        const QString note = folder.filePath("Plan.md");
        writeFile(note, "current", c.current);
        // In name order "Plan (A's ...)" is listed before "Plan.sync-conflict-...".
        writeFile(folder.filePath("Plan (A's conflicted copy).md"), "first", c.first);
        writeFile(folder.filePath("Plan.sync-conflict-20240105-090000-B.md"), "second", c.second);

        const auto result = QHConflictResolver::resolveConflicts(note);
        ASSERT_TRUE(result) << c.name;
        EXPECT_TRUE(result->hadConflicts);
        // The winner is reported under the note's own path even when a copy won, because its
        // content now stands there.
        EXPECT_EQ(result->winningURL, note);
        EXPECT_EQ(result->winningModificationDate, c.winningDate) << c.name;
        EXPECT_EQ(readFile(note), c.expected) << c.name;
        // The losing copies are gone as well, also when the note itself was the newest.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { "Plan.md" }) << c.name;
        EXPECT_FALSE(QHConflictResolver::resolveConflicts(note)) << "nothing left to resolve";
    }
}

TEST(QHConflictResolver, FailedReplacementLeavesVersionsUnresolved)
{
    QTemporaryDir folder;
    // A folder where the note should be refuses the rename, whoever runs the test.
    const QString note = folder.filePath("Plan.md");
    // A directory is in the way of the replacement, which fails even for a user whom file
    // permissions would not stop.
    ASSERT_TRUE(QDir().mkdir(note));
    // The date one day ahead makes the copy newer than the directory just created, so it wins and
    // the replacement is really tried.
    writeFile(folder.filePath("Plan.sync-conflict-20240105-110000-B.md"), "theirs",
        QDateTime::currentDateTimeUtc().addDays(1));

    EXPECT_THROW(QHConflictResolver::resolveConflicts(note), QHSystemError);
    EXPECT_TRUE(QFileInfo(note).isDir());
    // The copy is still there and unresolved after the failure, so its content is not lost and a
    // later call can try again.
    EXPECT_EQ(QHFileVersions::unresolvedConflictVersions(note).size(), 1);
}

TEST(QHConflictResolver, NothingToDoWithoutConflictsOrFile)
{
    QTemporaryDir folder;
    const QString note = folder.filePath("Plan.md");
    writeFile(note, "current");
    EXPECT_FALSE(QHConflictResolver::resolveConflicts(note));
    EXPECT_FALSE(QHConflictResolver::resolveConflicts(folder.filePath("Missing.md")));
    // Removing the copies of a file that does not exist is allowed and does not throw.
    QHConflictResolver::removeConflictVersionsOnly(folder.filePath("Missing.md"));
    EXPECT_EQ(readFile(note), "current");
}
