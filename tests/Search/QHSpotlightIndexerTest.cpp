// The search index on real files in a temporary folder: its writes in call order, its batches,
// the privacy switch, damaged files, and what each clause of a search finds.

#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHPlatform/QHUserDefaults.h"
#include "tests/support/QHLogRecorder.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Indexer = QHSpotlightIndexer;
using Data = QHSpotlightIndexer::NoteIndexData;

// Two collections with fixed ids. Each has its own domain and so its own database file.
const QUuid home { QStringLiteral("11111111-1111-4111-8111-111111111111") };
const QUuid away { QStringLiteral("22222222-2222-4222-8222-222222222222") };

// An indexer on its own folder, with its own settings for the privacy switch. The members are made
// from top to bottom, so each folder exists before the object that gets a path in it. Nothing is
// stored in the settings at first, and the switch then counts as on.
struct IndexFolder {
    QTemporaryDir settings;
    QHUserDefaults store { settings.filePath("settings.json") };
    QTemporaryDir folder;
    std::unique_ptr<Indexer> indexer = std::make_unique<Indexer>(folder.filePath("search"));

    IndexFolder() { QHSearchPrivacy::setDefaults(&store); }
    ~IndexFolder()
    {
        // The indexer goes first, while the settings it may still ask for are there. The pointer
        // is then cleared before the store it points to is destroyed with the members.
        indexer.reset();
        QHSearchPrivacy::setDefaults(nullptr);
    }

    QString file(const QUuid &collection) const { return indexer->domainFile(Indexer::domainIdentifier(collection)); }
    QStringList files() const { return QDir(indexer->folder()).entryList({ "*.sqlite" }, QDir::Files); }

    qint64 count(const QUuid &collection, const char *table = "items")
    {
        // Writes are queued, so the file is behind the calls until they are waited for. The
        // database is opened for reading only and is not created, so this throws when the
        // collection has no file.
        indexer->waitForWrites();
        SQLite::Database db(file(collection).toStdString(), SQLite::OPEN_READONLY);
        return db.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt64();
    }

    // The answer of one search, waited for on this thread's event loop.
    QList<Indexer::SearchResult> search(const QString &text, const std::optional<QUuid> &collection = home,
        std::optional<qint64> limit = std::nullopt, const std::optional<QList<QHSearchTagRule>> &rules = std::nullopt)
    {
        indexer->waitForWrites();
        int answers = 0;
        QList<Indexer::SearchResult> found;
        // Declared after the counter and the list, so it is destroyed before them. The callback
        // holds both by reference and must not run once they are gone.
        QObject receiver;
        indexer->search(Indexer::ParsedQuery::parse(text), rules, collection, limit, &receiver,
            [&](const QList<Indexer::SearchResult> &results) {
                ++answers;
                found = results;
            });
        // The answer has to come through the event loop. A caller may therefore finish its own
        // setup after search returns.
        EXPECT_EQ(answers, 0) << "answered inside the call";
        QElapsedTimer waited;
        waited.start();
        // The limit of ten seconds turns a lost answer into a failed check instead of a test that
        // hangs.
        while (answers == 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more round of events, so that a second answer would be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 1) << text.toStdString();
        return found;
    }

    QStringList titles(const QString &text, const std::optional<QUuid> &collection = home,
        std::optional<qint64> limit = std::nullopt)
    {
        QStringList out;
        for (const Indexer::SearchResult &result : search(text, collection, limit))
            out.append(result.title);
        return out;
    }
};

// The age sets the modified date, which orders the notes in a reindex. Tags, flags and counts keep
// their defaults until a test sets them.
Data note(const QString &title, const QString &text, const QUuid &collection = home, int minutesAgo = 0)
{
    Data data;
    data.id = QUuid::createUuid();
    data.collectionID = collection;
    data.title = title;
    data.fullText = text;
    data.modifiedDate = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    data.createdDate = data.modifiedDate;
    return data;
}

QList<Data> notes(int count)
{
    QList<Data> out;
    // The first note is the oldest and the last is one minute old, so the list runs from old to
    // new.
    for (int i = 0; i < count; ++i)
        out.append(note(QStringLiteral("Note %1").arg(i), QStringLiteral("body of note %1").arg(i), home, count - i));
    return out;
}

} // namespace

TEST(QHSpotlightIndexer, ReindexQueuesBatchesOfAHundredAfterClearingTheDomain)
{
    IndexFolder index;
    // The recorder has to be there before the calls, as the number of batches is read from the log
    // and not from the files.
    const QHLogRecorder log({ "com.quillhive.SearchIndex" });
    index.indexer->indexNote(note("Stale", "gone after the reindex"));
    // The sizes lie around the limit of a hundred: 250 makes batches of 100, 100 and 50, exactly
    // 100 makes one, and 101 needs a second for a single note. Each round also clears what the
    // last one wrote, so the counts do not add up.
    for (const auto &[count, batches] : { std::pair(250, 3), std::pair(100, 1), std::pair(101, 2) }) {
        index.indexer->reindexAll(notes(count), home);
        EXPECT_EQ(index.count(home), count);
        // The text table must stay in step with the items, one row for each.
        EXPECT_EQ(index.count(home, "items_text"), count);
        EXPECT_EQ(log.count(QStringLiteral("reindexAll: %1 notes in %2 batches queued").arg(count).arg(batches)), 1);
    }
    EXPECT_TRUE(index.titles("stale").isEmpty());
    index.indexer->reindexAll({}, home);
    index.indexer->waitForWrites();
    // An empty reindex leaves no file at all, not an empty one.
    EXPECT_FALSE(QFileInfo::exists(index.file(home)));
    EXPECT_EQ(log.count("reindexAll: 0 notes in 0 batches queued"), 1);
}

// The newest notes list first, whether they came in one reindex or one by one.
TEST(QHSpotlightIndexer, TheNewestComeFirstAndALimitCutsTheRest)
{
    IndexFolder index;
    // Neither oldest nor newest comes first in this list, so the expected order cannot come from
    // the order given.
    QList<Data> all { note("Middle", "shared word", home, 20), note("Newest", "shared word", home, 1),
        note("Oldest", "shared word", home, 300) };
    index.indexer->reindexAll(all, home);
    EXPECT_EQ(index.titles("shared"), QStringList({ "Newest", "Middle", "Oldest" }));
    EXPECT_EQ(index.titles("shared", home, 2), QStringList({ "Newest", "Middle" }));
    all[2].title = "Oldest, saved again";
    // The date is still 300 minutes back, yet the note moves to the front: a single save counts as
    // the newest whatever its date. The id is unchanged, so the row is replaced and the count
    // stays at three.
    index.indexer->indexNote(all[2]);
    EXPECT_EQ(index.titles("shared"), QStringList({ "Oldest, saved again", "Newest", "Middle" }));
    EXPECT_EQ(index.count(home), 3);
}

// A save made while a reindex is still being written keeps its own, newer text.
TEST(QHSpotlightIndexer, ANoteIndexedDuringAReindexKeepsTheNewerText)
{
    IndexFolder index;
    QList<Data> all = notes(1000);
    // A thousand notes make ten batches, and this one lies in the middle, so most likely much is
    // still to be written when the newer text is queued.
    Data &raced = all[500];
    raced.fullText = "the older draft";
    index.indexer->reindexAll(all, home);
    // The copy keeps the id, which is what makes it replace the older text instead of adding a
    // note.
    Data newer = raced;
    newer.fullText = "the newer revision";
    index.indexer->indexNote(newer);
    EXPECT_EQ(index.titles("newer revision"), QStringList { raced.title });
    EXPECT_TRUE(index.titles("older draft").isEmpty());
    EXPECT_EQ(index.count(home), 1000);
}

TEST(QHSpotlightIndexer, WithTheSwitchOffNothingIsWrittenAndAReindexRemovesEveryFile)
{
    IndexFolder index;
    const Data kept = note("Kept", "alpha");
    index.indexer->indexNote(kept);
    index.indexer->indexNote(note("Away", "alpha", away));
    index.indexer->waitForWrites();
    ASSERT_EQ(index.files().size(), 2);

    // Both files were written while the switch was on. Turning it off does not remove them by
    // itself; the next reindex does.
    index.store.setBool(QHSearchPrivacy::showInSpotlightAndSiriKey, false);
    index.indexer->indexNote(note("Hidden", "alpha"));
    index.indexer->replaceItems({ Indexer::item(note("Item", "alpha"), "assistant") }, "assistant");
    EXPECT_EQ(index.count(home), 1);
    // There are still two files, so the assistant domain was not given one either.
    EXPECT_EQ(index.files().size(), 2);
    // Removals still run.
    index.indexer->deindexNotes(home, { kept.id });
    EXPECT_EQ(index.count(home), 0);
    // The reindex names only the home collection, but with the switch off it clears the files of
    // the others as well.
    index.indexer->reindexAll(notes(3), home);
    index.indexer->waitForWrites();
    EXPECT_TRUE(index.files().isEmpty());
}

TEST(QHSpotlightIndexer, RemovalsByNoteCollectionAndEverything)
{
    IndexFolder index;
    const Data first = note("First", "alpha");
    const Data second = note("Second", "alpha");
    for (const Data &data : { first, second, note("Third", "alpha"), note("Away", "alpha", away) })
        index.indexer->indexNote(data);
    index.indexer->deindexNote(home, first.id);
    // An empty list removes nothing. It must not be read as the whole collection.
    index.indexer->deindexNotes(home, {});
    EXPECT_EQ(index.titles("alpha"), QStringList({ "Third", "Second" }));
    // An id that is not in the index is passed over and does not stop the removal of the one
    // beside it.
    index.indexer->deindexNotes(home, { second.id, QUuid::createUuid() });
    EXPECT_EQ(index.titles("alpha"), QStringList { "Third" });
    EXPECT_EQ(index.count(home, "item_tags"), 0);

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(index.file(home)).constData(), &status), 0);
    // The mask drops the bits for the file type. What is left lets only the owner read and write,
    // as the file holds the text of notes.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    index.indexer->deindexCollection(home);
    index.indexer->waitForWrites();
    // Removing a collection deletes its file and leaves the others alone.
    EXPECT_EQ(index.files(), QStringList { Indexer::domainIdentifier(away) + ".sqlite" });
    index.indexer->removeAllItems();
    index.indexer->waitForWrites();
    EXPECT_TRUE(index.files().isEmpty());
}

TEST(QHSpotlightIndexer, ReplacingADomainFilesItUnderTheHashOfItsName)
{
    IndexFolder index;
    index.indexer->replaceItems({ Indexer::item(note("One", "alpha"), "assistant") }, "assistant");
    // The second call replaces the whole domain, so only Two is found below, although the two
    // items have different ids.
    index.indexer->replaceItems({ Indexer::item(note("Two", "alpha"), "assistant") }, "assistant");
    index.indexer->waitForWrites();
    const QString name = index.indexer->domainFile("assistant");
    // A domain that is no collection gets the hash of its name in hex digits, which fits a file
    // name whatever the name holds. A collection's identifier is used as it is.
    EXPECT_EQ(QFileInfo(name).fileName(),
        QCryptographicHash::hash("assistant", QCryptographicHash::Sha256).toHex() + ".sqlite");
    EXPECT_EQ(QFileInfo(index.file(home)).fileName(), Indexer::domainIdentifier(home) + ".sqlite");
    // Without a collection the search goes through every file, and so reaches this domain too.
    EXPECT_EQ(index.titles("alpha", std::nullopt), QStringList { "Two" });
    index.indexer->replaceItems({}, "assistant");
    index.indexer->waitForWrites();
    EXPECT_FALSE(QFileInfo::exists(name));
}

// A file under the index's folder that is no index of ours is made anew, and nothing beside it
// is touched; a file that cannot be opened for another reason is left alone.
TEST(QHSpotlightIndexer, ADamagedFileIsMadeAnewAndLogged)
{
    IndexFolder index;
    QDir().mkpath(index.indexer->folder());
    // Plain letters have no SQLite header, so the file cannot be read as a database.
    QHTest::writeFile(index.file(home), QByteArray(8192, 'x'));
    const QString neighbour = QDir(index.indexer->folder()).filePath("notes.txt");
    QHTest::writeFile(neighbour, "keep me");
    {
        // This one is a sound database, but with a foreign table and another version number. It
        // too must be replaced. The block closes the connection before the indexer opens the same
        // file.
        SQLite::Database other(index.file(away).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE foreign_rows (x); PRAGMA user_version = 7");
    }
    const QHLogRecorder log({ "com.quillhive.SearchIndex" });
    index.indexer->indexNote(note("Home", "alpha"));
    index.indexer->indexNote(note("Away", "alpha", away));
    EXPECT_EQ(index.titles("alpha"), QStringList { "Home" });
    EXPECT_EQ(index.titles("alpha", away), QStringList { "Away" });
    EXPECT_EQ(QHTest::readFile(neighbour), "keep me");
    // One line for each of the two files: later writes and searches find them in order and log
    // nothing more.
    EXPECT_EQ(log.lines().size(), 2);
    for (const QString &line : log.messages())
        EXPECT_TRUE(line.contains("made anew")) << line.toStdString();

    // A folder in the file's place is no definite result: the write fails, logged, and it stays.
    IndexFolder blocked;
    // SQLite cannot open a folder as a database. That says nothing about damaged contents, so the
    // folder must not be removed.
    QDir().mkpath(blocked.file(home));
    blocked.indexer->indexNote(note("Blocked", "alpha"));
    blocked.indexer->waitForWrites();
    EXPECT_TRUE(QFileInfo(blocked.file(home)).isDir());
    EXPECT_TRUE(log.messages().last().startsWith("Index error: ")) << log.messages().last().toStdString();
}

TEST(QHSpotlightIndexer, TagClausesMatchPathsAndPrefixesIgnoringCase)
{
    IndexFolder index;
    const auto tagged = [&](const QString &title, const QSet<QString> &tags) {
        Data data = note(title, "body");
        data.tags = tags;
        index.indexer->indexNote(data);
    };
    tagged("Alpha", { "Project/Alpha" });
    tagged("Plain", { "project" });
    tagged("Plural", { "projects" });
    tagged("Other", { "work" });
    // "project" takes itself and what lies below it, but not "projects". The note saved last comes
    // first.
    EXPECT_EQ(index.titles("tag:project"), QStringList({ "Plain", "Alpha" }));
    EXPECT_EQ(index.titles("tag:PROJECT body"), QStringList({ "Plain", "Alpha" }));
    const QList<QHSearchTagRule> prefix { QHSearchTagRule("proj", QHSearchTagRule::Mode::prefix) };
    QStringList found;
    for (const auto &result : index.search("body", home, std::nullopt, prefix))
        found.append(result.title);
    EXPECT_EQ(found, QStringList({ "Plural", "Plain", "Alpha" }));
    // Given rules stand for the query's own tags.
    EXPECT_EQ(index.search("tag:work", home, std::nullopt, prefix).size(), 3);
    // Several tags must all be on the same note, and no note here has both.
    EXPECT_TRUE(index.titles("tag:project tag:work").isEmpty());
}

TEST(QHSpotlightIndexer, FlagClausesEachNarrowTheResults)
{
    IndexFolder index;
    const auto flagged = [&](const QString &title, bool tasks, bool favourite, qint64 overdue) {
        Data data = note(title, "body");
        data.hasActiveTasks = tasks;
        data.isFavourite = favourite;
        data.overdueTaskCount = overdue;
        index.indexer->indexNote(data);
    };
    // One note for each flag, one with none and one with all. Overdue also has active tasks, so it
    // shows up under both.
    flagged("None", false, false, 0);
    flagged("Tasks", true, false, 0);
    flagged("Favourite", false, true, 0);
    flagged("Overdue", true, false, 2);
    flagged("All", true, true, 1);
    EXPECT_EQ(index.titles("has:tasks"), QStringList({ "All", "Overdue", "Tasks" }));
    EXPECT_EQ(index.titles("is:favorite"), QStringList({ "All", "Favourite" }));
    // Any overdue count above zero will do: the two hits have 1 and 2.
    EXPECT_EQ(index.titles("is:overdue body"), QStringList({ "All", "Overdue" }));
    EXPECT_EQ(index.titles("is:overdue is:favourite has:tasks"), QStringList { "All" });
    // A query with no words and no qualifiers finds nothing, not everything.
    EXPECT_TRUE(index.search("").isEmpty());
}

// Within the collection's own file, items of another collection and bare note identifiers drop
// out when a collection is asked for; without one, every file is searched and both stay.
TEST(QHSpotlightIndexer, ACollectionKeepsOnlyItsOwnItems)
{
    IndexFolder index;
    // The second note belongs to the other collection but is written into the home file, as the
    // domain given to the reindex decides the file.
    QList<Data> mixed { note("Own", "alpha"), note("Foreign", "alpha", away) };
    index.indexer->reindexAll(mixed, home);
    index.indexer->waitForWrites();
    Data bare = note("Bare", "alpha");
    Indexer::SearchItem item = Indexer::item(bare, Indexer::domainIdentifier(home));
    // The identifier now holds only the note's id, so the result cannot tell which collection it
    // belongs to.
    item.uniqueIdentifier = QUuid(bare.id).toString(QUuid::WithoutBraces).toUpper();
    // replaceItems empties the domain first: put the bare item in with the notes after it.
    index.indexer->replaceItems({ item, Indexer::item(mixed[0], {}), Indexer::item(mixed[1], {}) },
        Indexer::domainIdentifier(home));
    index.indexer->indexNote(note("Elsewhere", "alpha", away));
    EXPECT_EQ(index.titles("alpha"), QStringList { "Own" });
    const QList<Indexer::SearchResult> all = index.search("alpha", std::nullopt);
    QStringList titles;
    for (const auto &result : all)
        titles.append(result.title);
    // The order across files is not what is checked here, so the titles are sorted first.
    titles.sort();
    EXPECT_EQ(titles, QStringList({ "Bare", "Elsewhere", "Foreign", "Own" }));
    for (const auto &result : all) {
        if (result.title == "Bare") {
            // The collection of a result comes from its item and not from the file it was found
            // in: Bare has none, and Foreign keeps its own.
            EXPECT_EQ(result.collectionID, std::nullopt);
        }
        if (result.title == "Foreign") {
            EXPECT_EQ(result.collectionID, away);
        }
    }
}

// Search text never acts as query syntax: operators, column filters, wildcards, quotes and SQL
// match as the plain words they hold.
TEST(QHSpotlightIndexer, HostileSearchTextMatchesAsPlainWords)
{
    IndexFolder index;
    // Each note is bait for one kind of syntax. Apart, for one, holds a and b but not the word
    // near, so it would turn up only if NEAR acted as an operator.
    for (const auto &[title, text] : std::initializer_list<std::pair<QString, QString>> {
             { "Cats", "cats only" },
             { "Dogs", "dogs only" },
             { "Both", "cats or dogs" },
             { "Near", "near a b" },
             { "Apart", "a x b" },
             { "Column", "title: zebra" },
             { "Zebra", "stripes" },
             { "Quote", "she said \"hi\" there" },
             { "Sql", "drop table items" },
             { "Caf\u00e9", "Cr\u00e8me br\u00fbl\u00e9e" },
         })
        index.indexer->indexNote(note(title, text));
    // All words must be there, so "cats OR dogs" also needs "or" and finds only Both. As a
    // wildcard "z*a" would find zebra, but as plain words it finds nothing. The start of a word is
    // enough, so "zeb*" finds zebra, while "og" does not find dogs. Case and accents are ignored,
    // and text with no word in it finds nothing.
    const std::pair<QString, QStringList> cases[] = {
        { "cats OR dogs", { "Both" } },
        { "NEAR(a b)", { "Near" } },
        { "title:zebra", { "Column" } },
        { "z*a", {} },
        { "zeb*", { "Column", "Zebra" } },
        { "*", {} },
        { "^cats", { "Both", "Cats" } },
        { "said \"hi", { "Quote" } },
        { "\"", {} },
        { "'); DROP TABLE items; --", { "Sql" } },
        { "creme BRULEE", { "Caf\u00e9" } },
        { "cafe", { "Caf\u00e9" } },
        { "og", {} },
    };
    for (const auto &[query, titles] : cases) {
        QStringList found = index.titles(query);
        found.sort();
        EXPECT_EQ(found, titles) << query.toStdString();
    }
    // All ten notes are still there after the query that spells out DROP TABLE.
    EXPECT_EQ(index.count(home), 10);
}

TEST(QHSpotlightIndexer, AnAnswerComesOnceAndNotForAGoneReceiver)
{
    IndexFolder index;
    index.indexer->indexNote(note("One", "alpha"));
    index.indexer->waitForWrites();
    int answers = 0;
    {
        // The receiver is gone before the event loop runs again, so the answer has nobody to go
        // to. The counter lives outside the block and would still notice a call.
        QObject receiver;
        index.indexer->search(Indexer::ParsedQuery::parse("alpha"), std::nullopt, home, 101, &receiver,
            [&](const QList<Indexer::SearchResult> &) { ++answers; });
    }
    QElapsedTimer waited;
    waited.start();
    // A call that must not come cannot be waited for, so the loop runs for a fixed 300
    // milliseconds to give it the chance.
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(answers, 0);
    // White space alone still gets its one answer, an empty list, so a caller is not left waiting.
    EXPECT_EQ(index.search("   ").size(), 0);
}
