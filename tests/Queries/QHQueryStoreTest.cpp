/*
 * Exercises the query store against real files in a temporary folder, together with the step that
 * reduces several records of one id to a single winner. The QueryFolder fixture redirects the
 * collection path, so the process-wide store works in ".queries" below that folder, and its tests
 * compare what the store returns with what lies on disk. Many files are written past the store to
 * play hand edits, leftovers or cloud copies. The path override, the user defaults and the shared
 * ubiquity object outlive a single test, so the fixture has to reset them around each one. The
 * last test needs no collection and hands its entries straight to dedupe.
 */
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHSyncListing.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHCore/Queries/QHStoreForkHealer.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "tests/support/QHSyncFakes.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

// A collection folder standing in for the active one, with the install marker cleared.
class QueryFolder : public ::testing::Test {
protected:
    // The redirect has to come before the first call on the store, which is shared by the tests. A
    // folder list left by an earlier test would break the exact comparisons with
    // installedFolders().
    void SetUp() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        QHUserDefaults::standard().removeObject(QHQueryStore::defaultQueriesFoldersKey);
    }
    // Runs while root still exists, so the override is gone before its folder is deleted.
    // Resetting the ubiquity object keeps the fake of the cloud test out of later tests.
    void TearDown() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHUbiquity::setShared(nullptr);
    }
    // A key that was never written reads as an empty list, so a test can check for "nothing
    // installed" without telling the two apart.
    static QStringList installedFolders()
    {
        return QHUserDefaults::standard()
            .stringListForKey(QHQueryStore::defaultQueriesFoldersKey)
            .value_or(QStringList());
    }
    // Without a name this is the folder itself. The path is spelled out here and not taken from
    // the store, so the tests also pin down where the store keeps its files.
    QString queries(const QString &name = {}) const
    {
        return name.isEmpty() ? root.filePath(".queries") : root.filePath(".queries/" + name);
    }
    // Each call draws a new id and so gets a file of its own. The day count "3" is a value whose
    // stored form differs from the one in memory, and the tint colour stays unset so that its
    // absence from the file can be checked.
    static QHSavedQuery sample(const QString &name, const QDateTime &created)
    {
        QHSavedQuery query(QUuid::createUuid(), name, QHSavedQuery::Combiner::all,
            { { Field::tag, Operator::isUnder, "work" }, { Field::taskDueDate, Operator::beforeDaysFromToday, "3" } },
            created);
        query.taskGroup = QHTaskRuleGroup { { { Field::taskContext, Operator::is, "office" } } };
        query.symbolName = "briefcase";
        return query;
    }
    // Keeps the order of the list, so comparing names also checks the sorting.
    static QStringList names(const QList<QHSavedQuery> &queries)
    {
        QStringList result;
        for (const QHSavedQuery &query : queries)
            result.append(query.name);
        return result;
    }
    static QDateTime date(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

    QTemporaryDir root;
    QHQueryStore &store = QHQueryStore::shared();
};

// Hidden files are listed too. Nothing here empties the trash, so callers should look for one name
// and not compare the whole list.
QStringList trashedNames()
{
    return QDir(QHTest::homeDir() + "/.local/share/Trash/files").entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST_F(QueryFolder, AQueryFileSurvivesReadingAndWritingByteForByte)
{
    const QHSavedQuery query = sample("Work", date("2024-03-05T10:11:12Z"));
    store.save(query);
    // These bytes are the reference for the second save at the end of the round trip.
    const QByteArray first = QHTest::readFile(store.fileURL(query.id));
    EXPECT_TRUE(
        store.fileURL(query.id).endsWith(".queries/" + query.id.toString(QUuid::WithoutBraces).toUpper() + ".json"));
    const QString text = QString::fromUtf8(first);
    // Members are written in alphabetical order. The word "rules" occurs again inside the task
    // group, but indexOf finds the top-level one first because "taskGroup" sorts after it.
    EXPECT_LT(text.indexOf("\"combiner\""), text.indexOf("\"createdDate\""));
    EXPECT_LT(text.indexOf("\"rules\""), text.indexOf("\"symbolName\""));
    EXPECT_LT(text.indexOf("\"symbolName\""), text.indexOf("\"taskGroup\""));
    EXPECT_TRUE(text.contains("\"createdDate\": \"2024-03-05T10:11:12Z\""));
    // The sample holds "3"; a day count is stored with a leading plus sign.
    EXPECT_TRUE(text.contains("\"value\": \"+3\""));
    EXPECT_FALSE(text.contains("tintColorName"));

    const auto loaded = store.load(query.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->rules, query.rules);
    EXPECT_EQ(loaded->taskGroup, query.taskGroup);
    // Loading turns "+3" back into "3" and saving writes "+3" again, so a file that is merely read
    // and saved doesn't change.
    store.save(*loaded);
    EXPECT_EQ(QHTest::readFile(store.fileURL(query.id)), first);

    store.remove(query.id);
    EXPECT_FALSE(store.load(query.id));
    // Removing a query whose file is gone is an error for the caller to handle, while loading it
    // just gives nothing.
    EXPECT_THROW(store.remove(query.id), QHSystemError);
}

TEST_F(QueryFolder, LoadingSkipsWhatDoesNotDecodeAndSortsByCreation)
{
    // The query folder doesn't exist yet, which counts as having no queries.
    EXPECT_TRUE(store.loadAll().isEmpty());
    store.save(sample("Later", date("2024-05-01T00:00:00Z")));
    store.save(sample("Earlier", date("2024-01-01T00:00:00Z")));
    // Created in 2023, this one would sort to the front if either file holding it were read. Both
    // hold a valid query, so only their names keep them out: the ".json" ending must be in lower
    // case.
    const QHSavedQuery capital = sample("Capital", date("2023-01-01T00:00:00Z"));
    QHTest::writeFile(queries("broken.json"), "{ not json");
    QHTest::writeFile(queries("CAPS.JSON"), QHQueryStore::encode(capital));
    QHTest::writeFile(queries(".hidden.txt"), QHQueryStore::encode(capital));

    // Loading everything passes over the broken file without a word, whereas loading a single id,
    // below, prints a warning.
    testing::internal::CaptureStdout();
    EXPECT_EQ(names(store.loadAll()), (QStringList { "Earlier", "Later" }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const QUuid id = QUuid::createUuid();
    // Valid JSON, but an array where a query object is needed, so it fails in decoding and not in
    // parsing.
    QHTest::writeFile(queries(id.toString(QUuid::WithoutBraces).toUpper() + ".json"), "[]");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(store.load(id));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "⚠️ QHQueryStore: Cannot decode query at " + id.toString(QUuid::WithoutBraces).toUpper().toStdString()
            + ".json\n");
}

TEST_F(QueryFolder, QueriesOfTheOlderFolderMoveIn)
{
    const QHSavedQuery old = sample("Old", date("2024-01-01T00:00:00Z"));
    const QString name = old.id.toString(QUuid::WithoutBraces).toUpper() + ".json";
    QHTest::writeFile(root.filePath(".views/" + name), QHQueryStore::encode(old));
    QHTest::writeFile(root.filePath(".views/notes.txt"), "keep");
    // The move is part of loadAll, and the same call already returns the query that was moved.
    EXPECT_EQ(names(store.loadAll()), QStringList { "Old" });
    EXPECT_TRUE(QFileInfo::exists(queries(name)));
    // The text file isn't taken along, and as long as it is there the older folder stays as well.
    EXPECT_TRUE(QFileInfo::exists(root.filePath(".views/notes.txt")));

    // A name already taken leaves the older file where it is; an emptied folder goes.
    QHTest::writeFile(root.filePath(".views/" + name), "older");
    store.loadAll();
    EXPECT_EQ(QHTest::readFile(root.filePath(".views/" + name)), "older");
    QFile::remove(root.filePath(".views/" + name));
    QFile::remove(root.filePath(".views/notes.txt"));
    store.loadAll();
    EXPECT_FALSE(QFileInfo::exists(root.filePath(".views")));
}

TEST_F(QueryFolder, BuiltInQueriesAreInstalledOnceWithFixedIds)
{
    // The user renamed Overdue before the built-ins were ever installed.
    QHSavedQuery renamed = QHQueryStore::builtInDefinitions()[0];
    // Only the name changes. The fixed id stays, and it decides which file the query lives in, so
    // installation finds this built-in already present.
    renamed.name = "Late";
    store.save(renamed);
    store.installDefaultQueries(false, false);
    EXPECT_EQ(installedFolders(), QStringList { root.path() });

    const QList<QHSavedQuery> all = store.loadAll();
    ASSERT_EQ(all.size(), 3);
    // Installation filled in the two missing queries and left the renamed file alone.
    EXPECT_EQ(names(all), (QStringList { "Late", "Due Today", "Due This Week" }));
    EXPECT_EQ(all[0].id.toString(QUuid::WithoutBraces), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(all[1].id, QHQueryStore::dueTodayQueryID());
    EXPECT_EQ(all[2].id, QHQueryStore::thisWeekQueryID());
    // The query that went through save() has no built-in flag, while the installed ones below
    // carry true.
    EXPECT_FALSE(all[0].isBuiltIn);
    EXPECT_EQ(all[1].isBuiltIn, true);
    EXPECT_EQ(all[1].symbolName, QString("calendar"));
    EXPECT_EQ(all[1].tintColorName, QString("orange"));
    EXPECT_EQ(all[2].symbolName, QString("calendar.badge.clock"));
    EXPECT_EQ(all[2].tintColorName, QString("blue"));

    // This Week is stored in its simple form and loads with the definition's task group.
    const QString stored = QString::fromUtf8(QHTest::readFile(store.fileURL(QHQueryStore::thisWeekQueryID())));
    EXPECT_TRUE(stored.contains("isThisWeek"));
    EXPECT_FALSE(stored.contains("taskGroup"));
    // What load returns differs from the file on purpose: the top-level rules come back empty and
    // the condition sits in the task group, as unfinished tasks due before seven days from today.
    EXPECT_TRUE(all[2].rules.isEmpty());
    ASSERT_TRUE(all[2].taskGroup);
    EXPECT_EQ(all[2].taskGroup->rules,
        (QList<QHQueryRule> { { Field::taskCompletion, Operator::isFalse, "" },
            { Field::taskDueDate, Operator::beforeDaysFromToday, "7" } }));

    // Installed once: a deleted built-in stays deleted, until a forced installation.
    store.remove(QHQueryStore::dueTodayQueryID());
    store.installDefaultQueries(false, true);
    // Three queries less the deleted one: the folder is already on the list of installed folders,
    // so an unforced call adds nothing.
    EXPECT_EQ(store.loadAll().size(), 2);
    store.installDefaultQueries(true, false);
    // Forcing doesn't just restore the deleted query, it also overwrites existing ones: "Late" is
    // called "Overdue" again.
    EXPECT_EQ(names(store.loadAll()), (QStringList { "Overdue", "Due Today", "Due This Week" }));

    // A hand-edited built-in keeps its name but not its rules.
    QHSavedQuery edited = *store.load(QHQueryStore::overdueQueryID());
    edited.name = "Mine";
    edited.rules = { { Field::tag, Operator::is, "x" } };
    // Written directly to play an edit made outside the program. The file keeps the foreign rule;
    // load replaces it with the definition's rules when reading.
    QHTest::writeFile(store.fileURL(edited.id), QHQueryStore::encode(edited));
    const auto reloaded = store.load(edited.id);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->name, "Mine");
    EXPECT_EQ(reloaded->rules, QHQueryStore::builtInDefinitions()[0].rules);
    // The id alone decides this, whatever name, rules or flag the file holds.
    EXPECT_TRUE(QHQueryStore::isBuiltIn(edited.id));
    EXPECT_FALSE(QHQueryStore::isBuiltIn(QUuid::createUuid()));
}

// A collection made here and one opened from a folder that exists already both get the three
// queries the first time they are opened, and the sidebar hears of it.
TEST_F(QueryFolder, EveryCollectionFolderGetsTheBuiltInQueriesWhenFirstOpened)
{
    int changes = 0;
    QObject observer;
    // The handler runs on the posting thread, so the counter can be compared right after each call
    // without an event loop.
    QHNotificationCenter::defaultCenter().addObserver(qhQueriesChanged, &observer,
        QHNotificationCenter::Delivery::postingThread, [&changes](const QHNotification &) { ++changes; });
    store.installDefaultQueries(false, false);
    EXPECT_EQ(names(store.loadAll()), (QStringList { "Overdue", "Due Today", "Due This Week" }));
    // One announcement covers the whole installation, not one for each of the three files.
    EXPECT_EQ(changes, 1);

    QTemporaryDir opened;
    QHTest::writeFile(opened.filePath("Existing note.md"), "text\n");
    QHCollectionPath::setOverrideDocumentsDirectory(opened.path());
    // The install marker is kept per folder, so the entry for the first folder doesn't hold back
    // the second.
    store.installDefaultQueries(false, true);
    EXPECT_EQ(names(store.loadAll()), (QStringList { "Overdue", "Due Today", "Due This Week" }));
    EXPECT_EQ(changes, 2);

    // Opened again, neither folder gets them anew, nor is anything announced.
    store.remove(QHQueryStore::overdueQueryID());
    store.installDefaultQueries(false, true);
    QHCollectionPath::setOverrideDocumentsDirectory(root.path());
    store.installDefaultQueries(false, true);
    EXPECT_EQ(store.loadAll().size(), 3);
    QHCollectionPath::setOverrideDocumentsDirectory(opened.path());
    EXPECT_EQ(store.loadAll().size(), 2);
    // Removing a query doesn't post this notification either, or the count would have reached
    // three.
    EXPECT_EQ(changes, 2);
}

TEST_F(QueryFolder, ACloudFolderWaitsForItsQueriesToArrive)
{
    // With this fake in place, the folder counts as one kept in the cloud.
    auto cloud = std::make_shared<FakeUbiquity>(root.path());
    QHUbiquity::setShared(cloud);
    store.installDefaultQueries(false, false);
    // While a cloud folder has no query folder, its queries may still be on their way, so nothing
    // is written. The folder isn't marked as installed either, which leaves the work to a later
    // call.
    EXPECT_FALSE(QFileInfo::exists(queries()));
    EXPECT_TRUE(installedFolders().isEmpty());

    // A placeholder of a query not yet downloaded counts as the query.
    const QString overdue = store.fileURL(QHQueryStore::overdueQueryID());
    // The placeholder is the file name with a dot in front and ".icloud" behind. Installing over
    // it would set a fresh query against the one still to come, so Overdue is left out while Due
    // Today is written.
    QHTest::writeFile(queries("." + QFileInfo(overdue).fileName() + ".icloud"), "");
    store.installDefaultQueries(false, true);
    EXPECT_FALSE(QFileInfo::exists(overdue));
    EXPECT_TRUE(QFileInfo::exists(store.fileURL(QHQueryStore::dueTodayQueryID())));

    // A file still in the cloud is asked for and reads as missing.
    cloud->statuses.insert(store.fileURL(QHQueryStore::dueTodayQueryID()), QHDownloadingStatus::notDownloaded);
    EXPECT_FALSE(store.load(QHQueryStore::dueTodayQueryID()));
    EXPECT_TRUE(cloud->requested.contains(store.fileURL(QHQueryStore::dueTodayQueryID())));
    cloud->statuses.clear();
    EXPECT_TRUE(store.load(QHQueryStore::dueTodayQueryID()));
}

TEST_F(QueryFolder, ForkedCopiesLeaveOneQueryAndGoToTheTrash)
{
    const QHSavedQuery query = sample("Work", date("2024-03-05T10:00:00Z"));
    store.save(query);
    const QString canonical = store.fileURL(query.id);
    // A fork has the canonical base name followed by a number, as in "<ID> 2.json", and holds the
    // same id inside.
    const QString copy = queries(QFileInfo(canonical).completeBaseName() + " 2.json");
    QHSavedQuery forked = query;
    forked.name = "Work (copy)";
    // Dated a minute ahead, the copy is the newer file, so the original can win only through its
    // canonical name.
    QHTest::writeFile(copy, QHQueryStore::encode(forked), QDateTime::currentDateTimeUtc().addSecs(60));

    testing::internal::CaptureStdout();
    // Loading heals the folder as a side effect: the loser leaves the result and its file goes to
    // the trash.
    const QList<QHSavedQuery> loaded = store.loadAll();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].name, "Work");
    EXPECT_TRUE(QFileInfo::exists(canonical));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(trashedNames().contains(QFileInfo(copy).fileName()));
    EXPECT_EQ(printed,
        "⚠️ QHStoreForkHealer: removed duplicate-id fork " + QFileInfo(copy).fileName().toStdString() + "\n");
}

TEST(QHStoreForkHealer, TheCanonicalFileThenTheNewestThenTheFirstWins)
{
    QTemporaryDir folder;
    const QUuid id = QUuid::createUuid();
    const QString upper = id.toString(QUuid::WithoutBraces).toUpper();
    // The ages set the modification dates that dedupe compares. The file contents play no part,
    // since the records are passed in separately.
    const auto file = [&](const QString &name, int ageSeconds) {
        const QString path = folder.filePath(name);
        QHTest::writeFile(path, name.toUtf8(), QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
        return path;
    };
    using Entry = QHStoreForkHealer::Entry<QString>;
    // Swallows the printed warnings. With canDelete left false, losers drop out of the result but
    // their files stay.
    const auto run = [&](const QList<Entry> &entries, bool canDelete = false) {
        testing::internal::CaptureStdout();
        const QStringList kept = QHStoreForkHealer::dedupe(entries, canDelete);
        testing::internal::GetCapturedStdout();
        return kept;
    };
    // The oldest file of all, so each win of it over another copy is owed to its name.
    const QString canonical = file(upper + ".json", 100);
    const QString newer = file(upper + " 2.json", 10);
    const QString lowerCase = file(upper.toLower() + ".json", 5);
    const QString older = file(upper + " 3.json", 50);
    const QString missing = folder.filePath("gone.json");
    // Lets the canonical file be passed under a different id. Its name then gives it no claim
    // against the records of the first id.
    const QUuid other = QUuid::createUuid();

    // A canonical file 100 seconds old beats a copy 10 seconds old. The next two lines give the
    // same pair in both orders, so it's the date that decides there and not the position.
    EXPECT_EQ(run({ { newer, id, "newer" }, { canonical, id, "canonical" } }), QStringList { "canonical" });
    EXPECT_EQ(run({ { older, id, "older" }, { newer, id, "newer" } }), QStringList { "newer" });
    EXPECT_EQ(run({ { newer, id, "newer" }, { older, id, "older" } }), QStringList { "newer" });
    EXPECT_EQ(run({ { older, id, "older" }, { lowerCase, id, "lower" } }), QStringList { "lower" });
    // Neither file exists, so there is no date to compare and the first entry stays.
    EXPECT_EQ(run({ { missing, id, "a" }, { folder.filePath("also-gone.json"), id, "b" } }), QStringList { "a" });
    // A record counts under the id it holds, and keeps the place where its id first appeared.
    EXPECT_EQ(run({ { older, id, "first" }, { canonical, other, "other" }, { newer, id, "second" } }),
        (QStringList { "second", "other" }));
    EXPECT_EQ(run({}), QStringList {});
    // None of the runs so far was allowed to delete, so both losers are still there for the next
    // one.
    EXPECT_TRUE(QFileInfo::exists(newer) && QFileInfo::exists(older));

    // Three copies: each newcomer meets the current winner, and both losers go.
    EXPECT_EQ(run({ { older, id, "older" }, { canonical, id, "canonical" }, { newer, id, "newer" } }, true),
        QStringList { "canonical" });
    // The canonical file first displaces the older copy and then holds out against the newer one,
    // so files are removed both when a winner is replaced and when a newcomer loses.
    EXPECT_TRUE(QFileInfo::exists(canonical));
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_FALSE(QFileInfo::exists(newer));
}
