// The search index after a rebuild of the index from the note files and after a refresh: the real
// index in a folder of the test's own, searched as the search field would.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHIntents/QHSiriIntegration.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHSearchIndexTitles.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace {

// Gives each test a collection copied from the fixture files, with a search index in a temporary
// folder and a delegate to fill it. Nothing is indexed on construction: a test first calls
// rebuildCache, then checks through titles() and items(). The caches folder is declared before the
// indexer, so it exists when the indexer takes its path and is removed only after the indexer is
// destroyed.
struct SearchedCollection : QHTestCollection {
    QTemporaryDir caches;
    QHSpotlightIndexer indexer { caches.filePath("search") };
    AppDelegate delegate;

    SearchedCollection()
    {
        QHCollectionTest::copyTree(QHTest::fixturePath("Search/collection"), folder.path());
        QHCollectionStore::shared().setActive(record.id);
        QHModelContainer::shared().switchToCollection(record.id);
        QHSearchServices::install(&indexer);
    }
    // Runs before the members are destroyed, so the services never keep a pointer to a dead
    // indexer.
    ~SearchedCollection() { QHSearchServices::install(nullptr); }

    QStringList titles(const QString &text) { return qhSearchIndexTitles(indexer, text, record.id); }
    qint64 items()
    {
        // The count below goes through a database connection of its own, so pending writes have to
        // be finished first.
        indexer.waitForWrites();
        SQLite::Database db(indexer.domainFile(QHSpotlightIndexer::domainIdentifier(record.id)).toStdString(),
            SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT count(*) FROM items").getInt64();
    }
};

} // namespace

TEST(AppDelegateSearchIndex, ARebuildIndexesEveryLiveNoteWithoutRegionsOrComments)
{
    SearchedCollection collection;
    QHSyncEngine engine(collection.folder.path());
    collection.delegate.rebuildCache(engine);
    // Live notes are counted in the model store, apart from the search index, so the two can be
    // compared.
    qint64 live = 0;
    for (const auto &note : collection.context()->fetch<QHNote>())
        live += note->isTrashed() ? 0 : 1;
    // The fixed number keeps the comparison below from passing with both sides empty.
    EXPECT_EQ(live, 7);
    EXPECT_EQ(collection.items(), live);
    EXPECT_EQ(collection.titles("public words"), QStringList { "Comments" });
    EXPECT_TRUE(collection.titles("quokka").isEmpty());
    EXPECT_TRUE(collection.titles("wombat").isEmpty());
    EXPECT_EQ(collection.titles("after the region"), QStringList { "Daily region" });
    // A tag search takes in nested tags: Plans answers to both work and work/plans, Work only to
    // the parent.
    EXPECT_EQ(collection.titles("tag:work"), QStringList({ "Plans", "Work" }));
    EXPECT_EQ(collection.titles("tag:work/plans"), QStringList { "Plans" });
    EXPECT_EQ(collection.titles("is:favourite"), QStringList { "Favourite" });
    EXPECT_EQ(collection.titles("is:overdue"), QStringList { "Overdue" });
    EXPECT_EQ(collection.titles("has:tasks garden"), QStringList { "Overdue" });
}

TEST(AppDelegateSearchIndex, ARefreshIndexesTheNotesItReadsAgainAndDropsTheGoneOnes)
{
    SearchedCollection collection;
    QHSyncEngine engine(collection.folder.path());
    collection.delegate.rebuildCache(engine);
    // Shows the old text was searchable, so its absence later is the refresh's doing.
    ASSERT_EQ(collection.titles("office"), QStringList { "Work" });
    collection.write("Work.md",
        "---\nid: 5EA5C000-0000-4000-8000-000000000003\ncreated: 2026-11-03T09:00:00Z\n---\n# Work\nThe new "
        "studio, bigger than before #work\n");
    ASSERT_TRUE(QFile::remove(collection.path("Workshop.md")));
    collection.delegate.refreshIndexFromFiles(engine, std::nullopt);
    EXPECT_TRUE(collection.titles("office").isEmpty());
    EXPECT_EQ(collection.titles("studio"), QStringList { "Work" });
    EXPECT_TRUE(collection.titles("benches").isEmpty());
    // Seven notes less the removed Workshop.md; the rewritten Work.md replaces its item instead of
    // adding an eighth.
    EXPECT_EQ(collection.items(), 6);
}

TEST(AppDelegateSearchIndex, TheAssistantsReindexRequestIndexesTheActiveCollectionAgain)
{
    SearchedCollection collection;
    QHSyncEngine engine(collection.folder.path());
    collection.delegate.rebuildCache(engine);
    // Lets the rebuild's writes finish first, so none can land after the removal and refill the
    // index.
    collection.indexer.waitForWrites();
    collection.indexer.removeAllItems();
    // With the index empty here, a later match can only come from the request.
    ASSERT_TRUE(collection.titles("office").isEmpty());
    collection.delegate.hooks.observeSearchRequests();
    QHNotificationCenter::defaultCenter().post(QHSiriIntegration::reindexRequested);
    QElapsedTimer waited;
    waited.start();
    // Runs the event loop while polling, for at most ten seconds; if the note never turns up, the
    // expectation below fails instead of the test hanging.
    while (collection.titles("office").isEmpty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(collection.titles("office"), QStringList { "Work" });
    EXPECT_EQ(collection.items(), 7);
}
