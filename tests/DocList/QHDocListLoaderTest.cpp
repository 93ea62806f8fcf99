// Reloads of the list: changes share a fetch, stale results are dropped, search text is trimmed.

#include "Quillhive/DocList/QHDocListLoader.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/NoteFiles/QHImportActivity.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <functional>
#include <QTemporaryDir>
#include <QThread>

#include "tests/DocList/QHDocListTesting.h"

#include <gtest/gtest.h>

namespace {

// Holds a real index store in a temporary folder. The folder is declared first so that the store
// is released before its files are removed.
struct Store {
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;

    // Uses a context of its own and saves before returning, so the note is in the store by the
    // time the caller asks for a reload. The search and detail tests look for the body text set
    // here.
    QUuid add(const QString &title, bool favourite = false)
    {
        QHModelContext context(store);
        auto note = QHNote::create(title, QStringLiteral("milk and honey"), favourite);
        note->setModifiedDate(QDateTime::currentDateTime().addSecs(-60));
        context.insert(note);
        context.save();
        return note->id();
    }
};

TEST(DocListLoader, ChangesInOneTurnShareOneFetchAndCompletionsRunAfterTheRows)
{
    Store one;
    const QUuid plain = one.add("Plain");
    const QUuid favourite = one.add("Favourite", true);
    QHDocListModel model;
    // The loader is given a way to ask for the store, not the store itself. Tests that switch
    // collections change what this returns.
    QHDocListLoader loader(&model, [&] { return one.store; });
    int completed = 0;
    // Nothing is fetched until the event loop runs, so three filters set in a row cost one fetch,
    // made with the last of them.
    loader.setFilter(QHDocListFilter::trash());
    loader.setFilter(QHDocListFilter::allNotes());
    loader.setFilter(QHDocListFilter::favourites(), [&](qsizetype rows) {
        ++completed;
        EXPECT_EQ(rows, 1);
        // The model already holds the new rows when the completion runs, so callers may select a
        // row from inside it.
        EXPECT_EQ(model.ids(), QList<QUuid>({ favourite }));
    });
    ASSERT_TRUE(waitFor([&] { return completed == 1; }));
    EXPECT_EQ(loader.fetchCount(), 1);

    // Filter and order change together. The model still holds one favourite row at this point, so
    // reaching two rows shows that the new result has arrived.
    loader.setFilter(QHDocListFilter::allNotes());
    loader.setSortOrder(QHDocSortOrder::titleAZ);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(model.ids(), QList<QUuid>({ favourite, plain }));
}

TEST(DocListLoader, ACompletionOvertakenByAnotherOrderNeverRuns)
{
    Store one;
    const QUuid apple = one.add("Apple", true);
    const QUuid zebra = one.add("Zebra", true);
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return one.store; });
    bool overtaken = false;
    int applied = 0;
    QObject::connect(&loader, &QHDocListLoader::rowsApplied, [&] { ++applied; });
    // This completion was asked for rows in the earlier order. Changing the order before they
    // arrive drops it, even though the filter is still the same.
    loader.setFilter(QHDocListFilter::favourites(), [&](qsizetype) { overtaken = true; });
    loader.setSortOrder(QHDocSortOrder::titleAZ);
    bool later = false;
    // Asked after the last change, so it belongs to the rows that are finally shown.
    loader.reload([&](qsizetype rows) { later = rows == 2; });
    ASSERT_TRUE(waitFor([&] { return later; }));
    // Gives a late call of the dropped completion a chance to happen before the check that it did
    // not.
    QCoreApplication::processEvents();
    EXPECT_FALSE(overtaken);
    EXPECT_EQ(model.ids(), QList<QUuid>({ apple, zebra }));
    EXPECT_EQ(applied, 1);
}

TEST(DocListLoader, AReloadAskedDuringAFetchIsAnsweredByTheNextOne)
{
    Store one;
    one.add("First");
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return one.store; });
    // Zero would be a valid row count, so -1 marks a completion that has not run.
    qsizetype firstRows = -1;
    qsizetype secondRows = -1;
    loader.reload([&](qsizetype rows) { firstRows = rows; });
    // Waits for the first fetch to start, not to finish. A second reload asked before that would
    // simply share it.
    ASSERT_TRUE(waitFor([&] { return loader.fetchCount() == 1; }));
    // A note added once the first fetch started: the second completion sees it, whenever the
    // first fetch ends.
    one.add("Second");
    loader.reload([&](qsizetype rows) { secondRows = rows; });
    ASSERT_TRUE(waitFor([&] { return secondRows >= 0; }));
    // The first fetch may or may not have read the second note, so one row and two rows are both
    // right. Only the second completion has a fixed answer.
    EXPECT_GE(firstRows, 1);
    EXPECT_EQ(secondRows, 2);
    EXPECT_EQ(loader.fetchCount(), 2);
}

TEST(DocListLoader, ChangeDrivenReloadsAreSpacedByTheirCost)
{
    struct Case {
        double cost, elapsed, delay;
    };
    // The delay is the larger of 1 second and three times the cost, less the time elapsed, but at
    // least 0.15. A cost of 0.5 after 0.2 gives 1.5 - 0.2 = 1.3; a cost of 2 after 1 gives 6 - 1 =
    // 5; after 60 seconds the lower bound applies.
    for (const Case &c : { Case { 0.5, 0.2, 1.3 }, Case { 0.1, 0.5, 0.5 }, Case { 0.1, 60, 0.15 }, Case { 2, 1, 5 } })
        EXPECT_NEAR(QHDocListLoader::changeDrivenDelay(c.cost, c.elapsed), c.delay, 1e-9) << c.cost << " " << c.elapsed;

    Store one;
    one.add("Plain");
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return one.store; });
    // The clock counts milliseconds and stands still unless the test moves it, so the elapsed time
    // in the delay is exact.
    qint64 clock = 100'000;
    loader.setClock([&] { return clock; });
    // A lone change after a quiet time waits 0.15 s; more changes meanwhile share it.
    loader.scheduleChangeDrivenReload();
    EXPECT_EQ(loader.pendingChangeDrivenDelay(), 150);
    loader.scheduleChangeDrivenReload();
    EXPECT_EQ(loader.pendingChangeDrivenDelay(), 150);
    // The pending flag clears when the reload starts and loading ends later. Both are awaited so
    // that the fetch count and the cost are settled.
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1 && !loader.isChangeDrivenReloadPending(); }));
    ASSERT_TRUE(waitFor([&] { return !loader.isLoading(); }));
    const int fetches = loader.fetchCount();
    EXPECT_EQ(fetches, 1);
    // 0.2 s after that reload started, the next waits out the rest of the second.
    clock += 200;
    loader.scheduleChangeDrivenReload();
    // The cost of the real reload is not known beforehand, so the expected value is worked out
    // from it. Up to a third of a second the one second spacing rules and the delay is 1000 - 200
    // = 800.
    EXPECT_EQ(loader.pendingChangeDrivenDelay(), int(std::lround(1000 * std::max(0.15, std::max(1.0, 3 * loader.lastChangeDrivenReloadCost()) - 0.2))));
}

TEST(DocListLoader, AChangeDuringAnImportWaitsForItsEnd)
{
    Store one;
    one.add("Plain");
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return one.store; });
    // The import state is reached through static functions and belongs to no loader, so the test
    // resets it at the end.
    QHImportActivity::begin();
    loader.scheduleChangeDrivenReload();
    loader.scheduleChangeDrivenReload();
    EXPECT_TRUE(loader.isReloadDeferredByImport());
    // During the import no timer runs; the loader only remembers that a reload is owed, however
    // many changes came.
    EXPECT_FALSE(loader.isChangeDrivenReloadPending());
    QHImportActivity::end();
    // The end of the import leads to an ordinary delayed reload, not an immediate one.
    ASSERT_TRUE(waitFor([&] { return loader.isChangeDrivenReloadPending(); }));
    EXPECT_FALSE(loader.isReloadDeferredByImport());
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
    // Both changes made during the import are answered by one fetch.
    EXPECT_EQ(loader.fetchCount(), 1);
    QHImportActivity::reset();
}

TEST(DocListLoader, ACollectionSwitchShowsOnlyTheNewStoresRows)
{
    Store left;
    Store next;
    left.add("Old store note");
    const QUuid fresh = next.add("New store note");
    // Reassigning this variable is what makes the other store the active one for the loader.
    std::shared_ptr<QHModelStore> active = left.store;
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return active; });
    loader.reload();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));

    // Connected after the first load, so it records only what is shown from the switch on.
    QList<QList<QUuid>> shown;
    QObject::connect(&loader, &QHDocListLoader::rowsApplied, [&] { shown.append(model.ids()); });
    int finished = 0;
    QObject::connect(&loader, &QHDocListLoader::collectionLoadFinished, [&] { ++finished; });
    // The old rows go at once, before the new store is ready, so none can be picked during the
    // switch.
    loader.prepareForCollectionSwitch();
    EXPECT_EQ(model.rowCount(), 0);
    // A load asked while the old store is still active reads nothing.
    loader.reload();
    EXPECT_FALSE(loader.isNewStoreLoadRequested());
    // Lets the event loop turn while the old store is still active; if the refused reload fetched
    // after all, its rows would appear in the recorded list.
    QCoreApplication::processEvents();
    active = next.store;
    // Called once the getter returns the new store. This starts the load whose end is signalled by
    // collectionLoadFinished.
    loader.finishCollectionSwitch();
    ASSERT_TRUE(waitFor([&] { return finished == 1; }));
    EXPECT_FALSE(loader.isAwaitingCollectionLoad());
    EXPECT_EQ(shown, QList<QList<QUuid>>({ { fresh } }));

    // A load asked against the new store during the switch is the only one.
    loader.prepareForCollectionSwitch();
    active = left.store;
    loader.reload();
    // The active store already differs from the one being left, so this request counts as the load
    // of the switch.
    EXPECT_TRUE(loader.isNewStoreLoadRequested());
    // The reload just asked has not fetched yet, since that needs a turn of the event loop. The
    // one extra fetch checked below therefore covers both it and the finish.
    const int fetches = loader.fetchCount();
    loader.finishCollectionSwitch();
    ASSERT_TRUE(waitFor([&] { return finished == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.fetchCount(), fetches + 1);
}

TEST(DocListLoader, DetailsOfAnOlderListAreDropped)
{
    Store one;
    const QUuid note = one.add("Plain");
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return one.store; });
    // No ranges means that rows arrive without details, so details seen later must come from
    // loadDetails.
    loader.setDetailRanges({});
    loader.reload();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
    EXPECT_FALSE(model.cell(note)->hasDetails);

    QList<QUuid> applied;
    int passes = 0;
    QObject::connect(&loader, &QHDocListLoader::detailsApplied, [&](const QList<QUuid> &ids) { applied += ids; });
    // Emitted when a pass ends, even if its result was dropped. Waiting on it proves that the
    // details came back and were refused, not that they are still on their way.
    QObject::connect(&loader, &QHDocListLoader::detailsPassEnded, [&] { ++passes; });
    loader.loadDetails({ note });
    // The list is replaced before the details come back.
    loader.prepareForCollectionSwitch();
    ASSERT_TRUE(waitFor([&] { return passes == 1; }));
    EXPECT_TRUE(applied.isEmpty());
    // The switch ends on the same store, so the same note id is listed again. The earlier details
    // must still not show up, because they were read for the list before.
    loader.finishCollectionSwitch();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
    EXPECT_FALSE(model.cell(note)->hasDetails);

    // The same request made against the current list is applied, and the subtitle comes from the
    // note's body.
    loader.loadDetails({ note });
    ASSERT_TRUE(waitFor([&] { return passes == 2; }));
    EXPECT_TRUE(model.cell(note)->hasDetails);
    EXPECT_EQ(model.cell(note)->subtitle, "milk and honey");
}

// Unlike a prepared switch, the loader gets no warning here: it has to notice by itself that the
// store it fetched from is no longer the active one.
TEST(DocListLoader, RowsOfAStoreBeingLeftAreNeverShown)
{
    Store left;
    Store next;
    left.add("Old store note");
    const QUuid fresh = next.add("New store note");
    std::shared_ptr<QHModelStore> active = left.store;
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return active; });
    QList<QList<QUuid>> shown;
    QObject::connect(&loader, &QHDocListLoader::rowsApplied, [&] { shown.append(model.ids()); });
    bool done = false;
    loader.reload([&](qsizetype) { done = true; });
    // The store changes while the first load is on its way: that load is dropped with its
    // completion, and the new store's rows are loaded in its place.
    QCoreApplication::processEvents();
    active = next.store;
    // Waits for loading to end as well, so that a second result cannot arrive after the check.
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty() && !loader.isLoading(); }));
    // Each list that was ever shown is checked, not just the last, because old rows must not flash
    // up in between.
    for (const auto &ids : shown)
        EXPECT_EQ(ids, QList<QUuid>({ fresh }));
    EXPECT_FALSE(done);
}

TEST(DocListLoader, SearchAppliesTrimmedTextFromThreeCharacters)
{
    // Trimming comes before counting: " mi " has four characters but only two after trimming, so
    // it does not search.
    const QList<std::pair<QString, QString>> cases {
        { "", "" }, { "m", "" }, { " mi ", "" }, { " milk ", "milk" }, { "milk", "milk" }, { "   ", "" } };
    for (const auto &[field, applied] : cases)
        EXPECT_EQ(QHDocListLoader::effectiveSearch(field), applied) << field.toStdString();

    Store one;
    one.add("Groceries");
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return one.store; });
    // The match is in the body, "milk and honey"; the title does not contain the word.
    loader.setSearchText(" milk ");
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
    // Emptying the list first makes the return to the unsearched rows visible in the row count.
    loader.setSearchText("xyzzy");
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 0; }));
    // Shortening below three characters lists the notes unsearched again.
    loader.setSearchText("xy");
    // The parameters change at once, while the rows follow with the next fetch.
    EXPECT_TRUE(loader.params().searchQuery.isEmpty());
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
}

} // namespace
