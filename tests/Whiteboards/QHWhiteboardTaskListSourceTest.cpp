// A board's task-list cards filled from a Tasks model of the test's own: tasks handed over in
// memory, a real (empty) index store, and a clock that moves only when told.

#include "QHCore/Whiteboards/QHWhiteboardTaskListSource.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHFakeTaskClock.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Pads the number to twelve decimal digits, so 5 gives an id ending in 000000000005 and each task
// number has a fixed id.
QUuid idOf(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Sorted, so the tests check which rows a card holds and not their order.
QStringList wordsOf(const QHWhiteboardTaskListContent &content)
{
    QStringList words;
    for (const QHWhiteboardTaskRow &row : content.rows())
        words.append(row.words);
    words.sort();
    return words;
}

class QHWhiteboardTaskListSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.now = *calendar.moment(QDate(2025, 3, 15), QTime(10, 0));
        const QDateTime today = calendar.startOfDay(QDate(2025, 3, 15));
        // Chosen around the project "Garden": the same name in other case, a subproject, a longer
        // name that only begins alike, and no project. A "Garden" card should therefore hold the
        // first two, and a card without a project all four.
        items = {
            task(1, QStringLiteral("Prune the roses"), QStringLiteral("GARDEN"), today),
            task(2, QStringLiteral("Dig the beds"), QStringLiteral("Garden/Beds"), today),
            task(3, QStringLiteral("Read about soil"), QStringLiteral("Gardening"), today),
            task(4, QStringLiteral("Call the bank"), std::nullopt, today),
        };
        QHTaskListsModel::Services services;
        services.now = [this] { return clock.now; };
        services.makeTimer = [this] { return clock.make(); };
        services.store = [this] { return store; };
        // The store is passed in but not read. The tasks are taken from items at the time of the
        // call, so a task appended later appears with the next fetch.
        services.fetch = [this](const QHModelStore &) {
            ++fetches;
            return items;
        };
        model = std::make_unique<QHTaskListsModel>(std::move(services));
    }
    void TearDown() override
    {
        // The source works on the model by reference, so it has to go first.
        source.reset();
        model.reset();
    }

    QHTaskListItem task(int n, const QString &text, const std::optional<QString> &project, const QDateTime &due)
    {
        QHTaskListItem item;
        item.id = idOf(n);
        item.noteID = idOf(100);
        item.noteTitle = QStringLiteral("Errands");
        item.text = text;
        item.project = project;
        item.due = due;
        item.paragraphIndex = n;
        item.noteModified = clock.now.addDays(-1);
        return item;
    }
    // Adds the card to a copy of the board's document and hands the copy back to the controller.
    // Once makeSource has set its callback, that alone refreshes the source; a card added without
    // the callback waits for an explicit refresh.
    QString addCard(const std::optional<QString> &project, double x = 0)
    {
        QHCanvasTaskList list;
        list.tab = QStringLiteral("today");
        list.project = project;
        QHCanvasDocument document = controller.document();
        const QString id = document.addTaskList(list, QPointF(x, 0));
        controller.replaceDocument(document, false);
        return id;
    }
    QHWhiteboardTaskListSource &makeSource()
    {
        source = std::make_unique<QHWhiteboardTaskListSource>(controller, *model);
        // Stands in for the wiring between board and source: a change to the task-list cards leads
        // to a refresh.
        controller.onTaskListsChanged = [this] { source->refresh(); };
        return *source;
    }
    // A card without content yet counts as not loaded, just like one that still shows its loading
    // state.
    bool loaded(const QString &card)
    {
        return QHEventWait::until(
            [&] {
                return controller.taskListContent().contains(card) && !controller.taskListContent()[card].isLoading;
            },
            5000);
    }

    // Must stay above calendar: members are initialised in the order they are declared, and
    // QHCalendar::current() has to see this zone.
    QHScopedTimeZone zone { "Europe/Berlin" };
    QHCalendar calendar = QHCalendar::current();
    QHTest::FakeTaskClock clock;
    // Declared before the store whose file it holds, so the folder is removed only after the
    // fixture has let go of the store.
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(folder.filePath(QStringLiteral("index.store"))).store;
    QList<QHTaskListItem> items;
    std::atomic<int> fetches = 0;
    std::unique_ptr<QHTaskListsModel> model;
    QHWhiteboardController controller;
    std::unique_ptr<QHWhiteboardTaskListSource> source;
};

} // namespace

TEST_F(QHWhiteboardTaskListSourceTest, ABoardWithoutTaskListCardsNeverStartsTheTasks)
{
    QHWhiteboardTaskListSource &lists = makeSource();
    QHCanvasDocument document;
    document.addText(QStringLiteral("Plan"), QPointF(0, 0));
    controller.replaceDocument(document, false);
    lists.refresh();
    // Gives a fetch started by mistake the time to show up in the count.
    QHEventWait::wait(100);
    EXPECT_EQ(fetches, 0);
    EXPECT_FALSE(model->hasLoaded());
    EXPECT_FALSE(lists.isObserving());
    EXPECT_TRUE(controller.taskListContent().isEmpty());
}

TEST_F(QHWhiteboardTaskListSourceTest, CardsShowLoadingUntilTheFirstSnapshotThenItsRows)
{
    makeSource();
    // Nothing in this test starts the model; adding the first card has to do it through the
    // source.
    const QString card = addCard(std::nullopt);
    // The card was announced, the model started; its first snapshot is still being made.
    ASSERT_TRUE(controller.taskListContent().contains(card));
    EXPECT_TRUE(controller.taskListContent()[card].isLoading);
    // The empty text is already set while loading, before it is known whether there are rows.
    EXPECT_EQ(controller.taskListContent()[card].emptyText, QStringLiteral("Nothing for today."));
    EXPECT_TRUE(source->isObserving());
    ASSERT_TRUE(loaded(card));
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(wordsOf(controller.taskListContent()[card]),
        QStringList({ "Call the bank", "Dig the beds", "Prune the roses", "Read about soil" }));
    EXPECT_EQ(controller.taskListContent()[card].count, 4);
}

TEST_F(QHWhiteboardTaskListSourceTest, AProjectCardShowsItsProjectInAnyCaseAndItsSubprojectsOnly)
{
    // With the tasks loaded beforehand, the cards are computed from a finished snapshot instead of
    // waiting for the first one.
    model->start(true);
    ASSERT_TRUE(QHEventWait::until([&] { return model->hasLoaded(); }, 5000));
    const QHTest::LoggedLines log;
    makeSource();
    const QString all = addCard(std::nullopt);
    const QString garden = addCard(QStringLiteral("Garden"), 400);
    ASSERT_TRUE(loaded(garden));
    EXPECT_EQ(wordsOf(controller.taskListContent()[garden]), QStringList({ "Dig the beds", "Prune the roses" }));
    EXPECT_EQ(controller.taskListContent()[all].rows().size(), 4);
    EXPECT_EQ(controller.taskListContent()[garden].title, QStringLiteral("Today \u00B7 Garden"));
    // Six rows are four for the card without a project plus two for "Garden". Adding the first
    // card may log a line of its own, so only this one is looked for.
    EXPECT_GE(log.countMentioning({ QStringLiteral("whiteboard.taskLists — cards=2 rows=6") }), 1);

    EXPECT_TRUE(QHWhiteboardTaskListSource::belongsTo(QStringLiteral("garden/pots"), QStringLiteral("Garden")));
    // A shared beginning is not enough: after "Garden" the name must end or go on with a slash,
    // and here an "i" follows.
    EXPECT_FALSE(QHWhiteboardTaskListSource::belongsTo(QStringLiteral("Gardening"), QStringLiteral("Garden")));
    EXPECT_FALSE(QHWhiteboardTaskListSource::belongsTo(QString(), QStringLiteral("Garden")));
}

TEST_F(QHWhiteboardTaskListSourceTest, ANewerRefreshWinsAndAStopDropsWhatIsUnderWay)
{
    model->start(true);
    ASSERT_TRUE(QHEventWait::until([&] { return model->hasLoaded(); }, 5000));
    QHWhiteboardTaskListSource &lists = makeSource();
    // Cuts the automatic refresh, so the computations under way are exactly those the test starts
    // by hand.
    controller.onTaskListsChanged = nullptr;
    const QString card = addCard(QStringLiteral("Garden"));

    // Two computations under way: only the second, for the project the card names now, lands.
    const QHTest::LoggedLines log;
    // Starts for "Garden", which would give two rows; the refresh after the project is cleared
    // gives four. The row count thus tells which of them landed.
    lists.refresh();
    QHCanvasDocument document = controller.document();
    QHCanvasTaskList bank = *document.nodes.first().taskList();
    bank.project.reset();
    document.nodes.first().setTaskList(bank);
    controller.replaceDocument(document, false);
    lists.refresh();
    ASSERT_TRUE(QHEventWait::until([&] { return controller.taskListContent().contains(card); }, 5000));
    // Leaves the older computation time to arrive late and overwrite the newer rows, if it could.
    QHEventWait::wait(100);
    EXPECT_EQ(controller.taskListContent()[card].rows().size(), 4);
    // A computation that is dropped must not log either.
    EXPECT_EQ(log.countMentioning({ QStringLiteral("whiteboard.taskLists") }), 1);

    // A stop drops the project computation started before it.
    bank.project = QStringLiteral("Garden");
    document.nodes.first().setTaskList(bank);
    controller.replaceDocument(document, false);
    lists.refresh();
    lists.stop();
    QHEventWait::wait(200);
    // Two rows would mean the stopped computation got through. Stopping also leaves the content
    // already shown in place.
    EXPECT_EQ(controller.taskListContent()[card].rows().size(), 4);
    EXPECT_FALSE(lists.isObserving());
}

TEST_F(QHWhiteboardTaskListSourceTest, RemovingTheLastCardEmptiesTheContentAndKeepsTheObserver)
{
    makeSource();
    const QString card = addCard(std::nullopt);
    ASSERT_TRUE(loaded(card));
    controller.replaceDocument(QHCanvasDocument(), false);
    EXPECT_TRUE(controller.taskListContent().isEmpty());
    EXPECT_TRUE(source->isObserving());

    // The model's next change still reaches the board, and a card put back fills again.
    items.append(task(5, QStringLiteral("Water the lawn"), std::nullopt, calendar.startOfDay(QDate(2025, 3, 15))));
    // The model takes in the appended task only when it fetches again.
    model->refresh();
    ASSERT_TRUE(QHEventWait::until([&] { return model->items().size() == 5; }, 5000));
    const QString again = addCard(std::nullopt);
    // No wait is needed: the model is loaded, so a card without a project has its rows as soon as
    // addCard returns. The fifth row shows that they come from the latest snapshot.
    EXPECT_FALSE(controller.taskListContent()[again].isLoading);
    EXPECT_EQ(controller.taskListContent()[again].rows().size(), 5);
}
