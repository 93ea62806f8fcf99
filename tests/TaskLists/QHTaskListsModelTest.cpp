// The live task lists over a real index file, on a clock the test moves: the direct reader, the
// coalesced refreshes, the newest refresh winning, the 5 PM and midnight recounts, the moved-on
// records and the failed fetches.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/TaskLists/QHTaskListsTestItems.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QSemaphore>
#include <QTemporaryDir>

#include "tests/support/QHFakeTaskClock.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace QHTaskListsTest;

namespace {

// Time that moves only when the test says; the timers fire as it passes their moment.
using FakeClock = QHTest::FakeTaskClock;

class TaskListsModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The time is set before a model can read it, and the first note gives addTask something
        // to attach to in tests that add no note of their own.
        clock.now = local(2025, 3, 15, 10);
        addNote(QStringLiteral("Plan"));
    }

    // The change runs before the insert and the save, so the store never holds the note half
    // filled. Its id is kept so that later tasks go to the newest note.
    std::shared_ptr<QHNote> addNote(const QString &title, const std::function<void(QHNote &)> &change = {})
    {
        const std::unique_ptr<QHModelContext> context = std::make_unique<QHModelContext>(store);
        std::shared_ptr<QHNote> note = QHNote::create(title);
        if (change)
            change(*note);
        context->insert(note);
        context->save();
        lastNote = note->id();
        return note;
    }
    // A task of the note added last; change sets its fields.
    QUuid addTask(const QString &text, const std::function<void(QHTask &)> &change = {}, qint64 line = 0)
    {
        const std::unique_ptr<QHModelContext> context = std::make_unique<QHModelContext>(store);
        std::shared_ptr<QHNote> note;
        // The task has its own context, so the note is fetched again within it and found by its
        // id; the object from addNote belongs to another context.
        for (const auto &candidate : context->fetch<QHNote>()) {
            if (candidate->id() == lastNote)
                note = candidate;
        }
        std::shared_ptr<QHTask> task = QHTask::create(QUuid::createUuid(), text, line);
        if (change)
            change(*task);
        context->insert(task);
        task->setNote(note);
        context->save();
        return task->id();
    }
    // Saves through a context of its own, as an edit made elsewhere in the program would. The
    // tests then call refresh() or post a notification to have the model look again.
    void changeTask(const QUuid &id, const std::function<void(QHTask &)> &change)
    {
        const std::unique_ptr<QHModelContext> context = std::make_unique<QHModelContext>(store);
        for (const auto &task : context->fetch<QHTask>()) {
            if (task->id() == id)
                change(*task);
        }
        context->save();
    }

    // The services hold the fixture's address, so the model must not outlive the fixture. The
    // tests keep it in a local variable, which goes first.
    std::unique_ptr<QHTaskListsModel> makeModel()
    {
        QHTaskListsModel::Services services;
        services.now = [this] { return clock.now; };
        services.makeTimer = [this] {
            auto timer = std::make_unique<FakeClock::Timer>(clock);
            // The model owns the timer; the list keeps only a plain pointer, in the order in which
            // timers were asked for, so that a test can pick one by its index.
            clock.timers.append(timer.get());
            return timer;
        };
        // Asked anew at each call, so swapping activeStore is enough to stand for a change of
        // collection.
        services.store = [this] { return activeStore; };
        services.fetch = [this](const QHModelStore &from) {
            // The call is counted before it can fail, so failed fetches show in the count too.
            // Calls are numbered from 0.
            const int call = fetches++;
            if (failing)
                throw QHModelError(5, QStringLiteral("database is locked"));
            // The rows are read before the hold below. A held fetch therefore comes back with what
            // the store contained earlier, which is just what a late, stale result looks like.
            QList<QHTaskListItem> items = QHTaskRowReader::read(from);
            if (call == heldCall)
                held.acquire();
            return items;
        };
        return std::make_unique<QHTaskListsModel>(std::move(services));
    }
    // Starts the model and waits for its first snapshot.
    std::unique_ptr<QHTaskListsModel> startedModel()
    {
        std::unique_ptr<QHTaskListsModel> model = makeModel();
        model->start(true);
        // ASSERT_TRUE can be used only in functions that return nothing, so this is an EXPECT and
        // the model is handed back even if the wait runs out.
        EXPECT_TRUE(QHEventWait::until([&] { return model->hasLoaded(); }, 5000));
        return model;
    }
    // Lets queued results arrive.
    bool settle(const std::function<bool()> &condition) { return QHEventWait::until(condition, 5000); }

    // Members are built in the order written here: the zone comes before the times, the folder
    // before the store inside it, and the store before activeStore copies it.
    QHScopedTimeZone zone { "Europe/Berlin" };
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(folder.filePath(QStringLiteral("index.store"))).store;
    std::shared_ptr<QHModelStore> activeStore = store;
    QUuid lastNote;
    FakeClock clock;
    // These are atomic because the fetch reads and changes them on its own thread while the test
    // looks at them.
    std::atomic<int> fetches = 0;
    std::atomic<bool> failing = false;
    // No call has the number -1, so nothing is held until a test picks a call.
    std::atomic<int> heldCall = -1;
    // Starts without a permit, so the held call waits until release().
    QSemaphore held;
};

} // namespace

TEST_F(TaskListsModel, TheReaderMakesTheSameItemsAsTheIndexModelAndLeavesOutPutAwayNotes)
{
    // Fills as many fields as it can, since a column the reader mixed up or left out shows only
    // when its value differs from the default.
    addTask(QStringLiteral("Call Ann due:2025-03-15 #home"), [](QHTask &task) {
        task.setDateDue(local(2025, 3, 15));
        task.setPriority(2);
        task.setContexts({ QStringLiteral("home") });
        task.setHeadingPath({ QStringLiteral("Plan"), QStringLiteral("Calls") });
        task.setProject(QStringLiteral("Work"));
        task.setProjectIsInherited(true);
        task.setDetail(QStringLiteral("ring twice"));
    }, 3);
    addTask(QStringLiteral("Done one"), [](QHTask &task) {
        task.setStatusRaw(2);
        task.setDateCompleted(local(2025, 3, 14, 9));
    });
    addNote(QStringLiteral("20250314"), [](QHNote &note) {
        // The day is stored as midnight UTC, which is 01:00 in Berlin. The item is expected to
        // hold the start of 14 March in local time, so the day is carried over and not the moment.
        note.setDailyDate(QDateTime(QDate(2025, 3, 14), QTime(0, 0), QTimeZone::utc()));
        note.setIsFavourite(true);
    });
    addTask(QStringLiteral("Jot"));
    addNote(QStringLiteral("Old"), [](QHNote &note) { note.setStatus(QStringLiteral("archived")); });
    addTask(QStringLiteral("Archived task"));
    addNote(QStringLiteral("Bin"), [](QHNote &note) { note.setIsTrashed(true); });
    addTask(QStringLiteral("Trashed task"));

    const QList<QHTaskListItem> read = QHTaskRowReader::read(*store);
    // Keyed by id, because the context's fetch promises no order here that matches the reader's.
    QHash<QUuid, QHTaskListItem> fromModel;
    const std::unique_ptr<QHModelContext> context = std::make_unique<QHModelContext>(store);
    for (const auto &task : context->fetch<QHTask>()) {
        if (const std::optional<QHTaskListItem> item = QHTaskListItem::fromTask(*task, {}))
            fromModel.insert(item->id, *item);
    }
    // Five tasks were added; those in the archived and the trashed note are left out on both
    // paths. The sizes are asserted first, as first() and last() below need rows.
    ASSERT_EQ(read.size(), 3);
    ASSERT_EQ(fromModel.size(), 3);
    for (const QHTaskListItem &item : read)
        EXPECT_EQ(item, fromModel.value(item.id)) << item.text.toStdString();
    EXPECT_EQ(texts(read), QStringList({ "Call Ann due:2025-03-15 #home", "Done one", "Jot" }));
    EXPECT_EQ(read.last().dailyDay, local(2025, 3, 14));
    EXPECT_EQ(read.first().headingPath, QStringList({ "Plan", "Calls" }));
}

TEST_F(TaskListsModel, ABurstOfChangesRefreshesOnceHalfASecondAfterTheLast)
{
    addTask(QStringLiteral("One"));
    // Listens before the model starts, so the post for the first snapshot is counted as well.
    QHTest::PostedNames posted;
    const std::unique_ptr<QHTaskListsModel> model = startedModel();
    ASSERT_EQ(fetches, 1);
    EXPECT_EQ(posted.count(qhTaskListsChanged), 1);
    // Every tab has its entry from the first snapshot on.
    EXPECT_EQ(model->snapshot()->sections.size(), 6u);
    EXPECT_EQ(model->snapshot()->counts.at(QHTaskLists::Tab::all), 1);

    addTask(QStringLiteral("Two"));
    // The posts come at 0, 200 and 400 ms and the loop ends at 600, which is 200 ms after the
    // last. Another 299 makes 499 and nothing may happen yet; one more makes 500 and the single
    // refresh runs.
    for (int i = 0; i < 3; ++i) {
        QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tasksChanged"));
        clock.advance(200);
    }
    clock.advance(299);
    // A fetch begun too early would run on another thread, so it gets a little real time to show
    // up before the count is checked.
    QHEventWait::wait(50);
    EXPECT_EQ(fetches, 1);
    clock.advance(1);
    ASSERT_TRUE(settle([&] { return model->items().size() == 2; }));
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(posted.count(qhTaskListsChanged), 2);

    // A live change of a task line waits 0.3 seconds.
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.taskLiveChanged"));
    clock.advance(300);
    ASSERT_TRUE(settle([&] { return fetches == 3; }));
}

TEST_F(TaskListsModel, OfTwoOverlappingRefreshesOnlyTheSecondIsTakenIn)
{
    const std::unique_ptr<QHTaskListsModel> model = startedModel();
    QHTest::PostedNames posted;
    // The number of calls so far is also the number of the next one, so the coming refresh is the
    // one held.
    heldCall = fetches.load();
    model->refresh();
    // The second refresh may start only once the first has taken its number, or the hold could
    // fall on the wrong one.
    ASSERT_TRUE(settle([&] { return fetches == heldCall + 1; }));
    addTask(QStringLiteral("Added meanwhile"));
    model->refresh();
    // The newer refresh arrives while the older one is still held, so the model can't be waiting
    // for them in turn.
    ASSERT_TRUE(settle([&] { return model->items().size() == 1; }));
    // The older result comes in last. It must change nothing and post nothing, so the single post
    // counted below belongs to the second refresh.
    held.release();
    QHEventWait::wait(200);
    EXPECT_EQ(model->items().size(), 1);
    EXPECT_EQ(posted.count(qhTaskListsChanged), 1);
}

TEST_F(TaskListsModel, ARecountBeforeTheFirstSnapshotDoesNothing)
{
    QHTest::PostedNames posted;
    const std::unique_ptr<QHTaskListsModel> model = makeModel();
    // There are no rows to count yet. Posting now would announce lists that were never loaded, and
    // a recount is no reason to fetch.
    model->recount();
    QHEventWait::wait(100);
    EXPECT_FALSE(model->hasLoaded());
    EXPECT_EQ(posted.count(qhTaskListsChanged), 0);
    EXPECT_EQ(fetches, 0);
}

TEST_F(TaskListsModel, TheClockRecountsAtFivePmAndAfterMidnight)
{
    // Moved before the model is made, as the model plans its first recount from the time it finds
    // at the start.
    clock.now = local(2025, 3, 15, 16, 59);
    addTask(QStringLiteral("Pay"), [](QHTask &task) { task.setDateDue(local(2025, 3, 15)); });
    const std::unique_ptr<QHTaskListsModel> model = startedModel();
    EXPECT_EQ(model->todayCount(), (QHTaskLists::TodayCount { 1, 0 }));
    // The clock's timer is the second one the model asks for. If the model makes its timers in
    // another order, this index has to follow.
    FakeClock::Timer *clockTimer = clock.timers.at(1);
    // One second past the hour, so the recount falls surely after the change and not on its edge.
    EXPECT_EQ(clockTimer->due, local(2025, 3, 15, 17, 0, 1));

    clock.advance(clock.now.msecsTo(local(2025, 3, 15, 17, 0, 1)));
    ASSERT_TRUE(settle([&] { return model->todayCount().overdue == 1; }));
    // The recount works on the rows already held: the count changes, but the store isn't read
    // again.
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(model->snapshot()->made, local(2025, 3, 15, 17, 0, 1));
    // Having fired, the timer is set for the next of the two moments: after 17:00:01 comes
    // 00:00:01 of the next day, and then 17:00:01 again.
    EXPECT_EQ(clockTimer->due, local(2025, 3, 16, 0, 0, 1));

    clock.advance(clock.now.msecsTo(local(2025, 3, 16, 0, 0, 1)));
    ASSERT_TRUE(settle([&] { return model->snapshot()->made == local(2025, 3, 16, 0, 0, 1); }));
    EXPECT_EQ(clockTimer->due, local(2025, 3, 16, 17, 0, 1));
    EXPECT_EQ(fetches, 1);
}

TEST_F(TaskListsModel, AMovedOnRecordLastsFourSecondsAndAWaitTenSeconds)
{
    const QString weekly = QStringLiteral("Water plants repeat:weekly");
    const QUuid finished = addTask(weekly);
    const std::unique_ptr<QHTaskListsModel> model = startedModel();

    changeTask(finished, [](QHTask &task) { task.setStatusRaw(2); });
    const QUuid next = addTask(weekly, [](QHTask &task) { task.setDateScheduled(local(2025, 3, 22)); });
    // The clock stands still until the loop further down, so this is also the time at which the
    // refresh takes in the move.
    const QDateTime taken = clock.now;
    model->refresh();
    ASSERT_TRUE(settle([&] { return model->items().size() == 2; }));
    // One record is found under both ids, the finished task's and the next one's. It still holds
    // at 3900 ms and is gone at 4000, so the end itself no longer belongs to it.
    for (const QUuid &id : { finished, next }) {
        const std::optional<QHTaskListsModel::TakenMove> move = model->movedOn(id, taken.addMSecs(3900));
        ASSERT_TRUE(move);
        EXPECT_EQ(move->move, (QHTaskLists::MovedOn { finished, next, 2, local(2025, 3, 22) }));
        EXPECT_FALSE(model->movedOn(id, taken.addMSecs(4000)));
    }
    EXPECT_EQ(model->nextMovedOnEnd(taken), taken.addMSecs(4000));
    // At the end itself there is nothing left to wait for, so a caller that plans its next update
    // from this value stops there.
    EXPECT_FALSE(model->nextMovedOnEnd(taken.addMSecs(4000)));

    // A finished task whose next one comes later waits for it ten seconds, and no longer.
    for (const auto &[waitMS, paired] : { std::pair { 10000, true }, { 10500, false } }) {
        SCOPED_TRACE(waitMS);
        const QUuid daily = addTask(QStringLiteral("Stretch %1 repeat:daily").arg(waitMS));
        model->refresh();
        ASSERT_TRUE(settle([&] { return model->items().size() == 3 + (waitMS == 10500 ? 2 : 0); }));
        changeTask(daily, [](QHTask &task) { task.setStatusRaw(2); });
        model->refresh();
        // The number of rows doesn't change when a task is finished, so there is no size to wait
        // for. The refresh has to be taken in before the clock moves, or the ten seconds would
        // start late.
        QHEventWait::wait(200);
        clock.advance(waitMS);
        const QUuid nextDaily = addTask(QStringLiteral("Stretch %1 repeat:daily").arg(waitMS));
        model->refresh();
        ASSERT_TRUE(settle([&] { return model->items().size() == 4 + (waitMS == 10500 ? 2 : 0); }));
        EXPECT_EQ(model->movedOn(nextDaily, clock.now).has_value(), paired);
    }
}

TEST_F(TaskListsModel, AFailedFetchKeepsTheRowsAndTriesAgainTwoSecondsLater)
{
    addTask(QStringLiteral("Kept"));
    const std::unique_ptr<QHTaskListsModel> model = startedModel();
    // Made after the first snapshot, so its post isn't counted and a failed fetch has to leave the
    // count at 0.
    QHTest::PostedNames posted;
    failing = true;
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tasksChanged"));
    clock.advance(500);
    ASSERT_TRUE(settle([&] { return fetches == 2; }));
    QHEventWait::wait(100);
    EXPECT_EQ(texts(model->items()), QStringList({ "Kept" }));
    // Both numbers are 0 because the task has no dates and isn't in progress, not because the rows
    // were lost; the count of the All tab below is still 1.
    EXPECT_EQ(model->todayCount(), (QHTaskLists::TodayCount {}));
    EXPECT_EQ(model->snapshot()->counts.at(QHTaskLists::Tab::all), 1);
    EXPECT_EQ(posted.count(qhTaskListsChanged), 0);

    failing = false;
    addTask(QStringLiteral("Later"));
    // No notification is posted after the failure, so only the model's own retry can fetch again:
    // not at 1999 ms, but at 2000.
    clock.advance(1999);
    QHEventWait::wait(50);
    EXPECT_EQ(fetches, 2);
    clock.advance(1);
    ASSERT_TRUE(settle([&] { return model->items().size() == 2; }));
    EXPECT_EQ(posted.count(qhTaskListsChanged), 1);
}

TEST_F(TaskListsModel, RowsOfTheCollectionBeingLeftAreNeverShown)
{
    addTask(QStringLiteral("Old collection"));
    const std::unique_ptr<QHTaskListsModel> model = startedModel();
    addTask(QStringLiteral("Also old"));
    // The coming fetch reads the old store, "Also old" included, and is then held while the
    // collection changes.
    heldCall = fetches.load();
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tasksChanged"));
    clock.advance(500);
    ASSERT_TRUE(settle([&] { return fetches == heldCall + 1; }));

    QTemporaryDir otherFolder;
    // The store changes under the running fetch, before the switch is announced, so the model has
    // to notice by itself that the result belongs to a store no longer active.
    activeStore = QHStoreOpener::open(otherFolder.filePath(QStringLiteral("other.store"))).store;
    held.release();
    QHEventWait::wait(200);
    // The late rows are dropped and the earlier ones stay, since nothing has told the model yet to
    // load the new collection.
    EXPECT_EQ(texts(model->items()), QStringList({ "Old collection" }));
    // The announcement leads to a refresh after the same half second, and that one reads the new
    // store, which holds no tasks.
    QHNotificationCenter::defaultCenter().post(qhCollectionDidSwitch);
    clock.advance(500);
    ASSERT_TRUE(settle([&] { return model->items().isEmpty(); }));
}
