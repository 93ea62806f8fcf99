// The board over a real index store, offscreen: the first cards and the chunks that follow, a
// rebuild that takes over from a running build, the 200-card cap with its footer and header, the
// scroll after a grouping change, reused card views, live changes, a fetch that fails, and the
// controls of the strip.

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/TaskBoard/QHBoardFilterPopover.h"
#include "Quillhive/TaskBoard/QHTaskBoardViewController.h"
#include "Quillhive/TaskBoard/TaskCardView.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHLogRecorder.h"
#include "tests/support/QHTestDates.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Fixture that runs the real board controller over a real store in a temporary folder, with a
// fetch that can be told to fail. A test fills the store with addTasks(), builds the board with
// makeBoard() or showBoard(), acts on it, then waits with settled() or shows(). Both waits compare
// the counters applied and liveShown, which the board's signals raise, so a test waits for the
// signal itself and not for a fixed time.
class TaskBoardView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts hold English words and a number grouped as 1,234, so the default
        // locale must not come from the machine. TearDown() puts the C locale back because the
        // default is shared by the whole process.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store = QHStoreOpener::open(QDir(folder.path()).filePath(QStringLiteral("tasks.store"))).store;
        ASSERT_TRUE(store);
    }
    void TearDown() override
    {
        // The board goes first: its services and signal handlers point into this fixture, and
        // without it no new read is started while the pool is drained on the next step.
        board.reset();
        // Reads still on their way end before their store's folder goes.
        QThreadPool::globalInstance()->waitForDone();
        QLocale::setDefault(QLocale::c());
    }

    // One note holding the tasks, numbered from the first.
    QList<QUuid> addTasks(int count, qint64 status = 0, int first = 0)
    {
        // Each call uses one context and one new note, and nothing is stored before the single
        // save at the end. A second call needs another value of first, or its note title and task
        // titles repeat those of the first call.
        QHModelContext context(store);
        auto note = QHNote::create(QStringLiteral("Plans %1").arg(first));
        context.insert(note);
        QList<QUuid> ids;
        for (int n = first; n < first + count; ++n) {
            // The number is padded to four digits, so 7 becomes "Task 0007" and sorting by text
            // gives the same order as sorting by number.
            auto task
                = QHTask::create(QUuid::createUuid(), QStringLiteral("Task %1").arg(n, 4, 10, QLatin1Char('0')), n);
            task->setStatusRaw(status);
            task->setNote(note);
            context.insert(task);
            ids.append(task->id());
        }
        context.save();
        return ids;
    }

    // Builds a board without showing it, so a test can connect its own handlers or look at the
    // state before the first cards. A board made earlier is replaced, but the counters run on,
    // which is why the waits count from their present value.
    void makeBoard()
    {
        QHTaskBoardViewController::Services services;
        // The store is looked up at each call and not captured, so a test that assigns another
        // store before makeBoard() gets a board over that one.
        services.store = [this] { return store; };
        services.fetch = [this](const QHModelStore &from) {
            // fetch_sub returns the value before the subtraction. With failuresLeft at 1 the first
            // fetch sees 1 and throws, the next sees 0 and reads. Later fetches take the counter
            // below zero, which still means reading, until a test assigns a new count.
            if (failuresLeft.fetch_sub(1) > 0)
                throw QHModelError(5, QStringLiteral("database is locked"));
            return QHTaskRowReader::read(from);
        };
        services.now = [] { return QDateTime::currentDateTimeUtc(); };
        services.knownProjects = [] { return QStringList {}; };
        board = std::make_unique<QHTaskBoardViewController>(std::move(services));
        // Connected before any test can show the board, so the first refresh is counted too.
        // Handlers a test adds later run after these, since Qt calls direct connections in the
        // order they were made.
        QObject::connect(board.get(), &QHTaskBoardViewController::refreshApplied, [this] { ++applied; });
        QObject::connect(board.get(), &QHTaskBoardViewController::liveChangeShown, [this] { ++liveShown; });
        board->resize(1100, 700);
    }

    // Shows the board and waits for its first cards.
    void showBoard()
    {
        makeBoard();
        board->show();
        ASSERT_TRUE(settled());
    }

    // Waits for a refresh applied after this call and for the end of its chunked build. The target
    // is taken from the counter on entry, so call it right after the action, before events are
    // processed: a refresh that was already counted does not satisfy it. Returns false after ten
    // seconds.
    bool settled(int afterRefreshes = 1)
    {
        const int target = applied + afterRefreshes;
        return QHEventWait::until([&] { return applied >= target && !board->isChunkedBuildInProgress(); }, 10000);
    }

    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store;
    std::unique_ptr<QHTaskBoardViewController> board;
    // Posts the change and waits for the columns to show it.
    bool shows(const QHTaskLiveChange &change)
    {
        // The target is read before the change is posted, so the wait also succeeds if the board
        // shows the change during post() itself.
        const int target = liveShown + 1;
        change.post();
        return QHEventWait::until([&] { return liveShown >= target; }, 5000);
    }

    // Number of coming fetches that shall fail. It is atomic because a fetch may run on a pool
    // thread while the test sets it.
    std::atomic<int> failuresLeft = 0;
    int applied = 0;
    int liveShown = 0;
};

} // namespace

TEST_F(TaskBoardView, ManyNewCardsAreBuiltInChunksAndAFewAtOnce)
{
    struct Case {
        int added;
        QList<int> steps;
    };
    // The two cases sit on either side of the limit: 60 new cards are built in one step, while 61
    // are split into a chunk of 40 and the remaining 21.
    for (const Case &c : { Case { 61, { 40, 21 } }, Case { 60, { 60 } } }) {
        // Each case gets a store file of its own, 61.store and 60.store, so the second board also
        // starts empty and its footer can read "No tasks".
        store = QHStoreOpener::open(QDir(folder.path()).filePath(QStringLiteral("%1.store").arg(c.added))).store;
        makeBoard();
        EXPECT_TRUE(board->isLoadingShown());
        board->show();
        ASSERT_TRUE(settled());
        EXPECT_FALSE(board->isLoadingShown());
        EXPECT_EQ(board->footerText(0), QStringLiteral("No tasks"));

        // The tasks come after the empty board has been shown, so the refresh meets them all as
        // new cards and the step counts depend on nothing else.
        addTasks(c.added);
        QList<int> stepsAtOnce;
        // Copies the build steps at the moment the refresh is reported, before later chunks can
        // run. For 61 cards that copy is { 40 }, while the list read after settled() is { 40, 21
        // }.
        const QMetaObject::Connection seen = QObject::connect(
            board.get(), &QHTaskBoardViewController::refreshApplied, [&] { stepsAtOnce = board->buildSteps(); });
        board->refresh();
        ASSERT_TRUE(settled());
        // The handler writes to a local of this loop pass while the board lives on into the next
        // one, so it is disconnected before that local goes.
        QObject::disconnect(seen);
        EXPECT_EQ(stepsAtOnce, c.steps.mid(0, 1)) << c.added << ": the first chunk is built at once";
        EXPECT_EQ(board->buildSteps(), c.steps) << c.added;
        EXPECT_EQ(board->cardViews(0).size(), c.added);
        EXPECT_EQ(board->footerText(0), QString());
        EXPECT_EQ(board->headerTitle(0), QStringLiteral("Not Started (%1)").arg(c.added));
    }
}

TEST_F(TaskBoardView, ARebuildDuringAChunkedBuildStopsTheOldOne)
{
    // 150 cards need several chunks, which leaves the first build unfinished when its refresh is
    // reported.
    addTasks(150);
    makeBoard();
    bool rebuilt = false;
    QObject::connect(board.get(), &QHTaskBoardViewController::refreshApplied, [&] {
        // std::exchange returns the old value, so the first report goes on to start the rebuild
        // and later ones return here. Without this a rebuild that reports a refresh would start
        // another one.
        if (std::exchange(rebuilt, true))
            return;
        EXPECT_TRUE(board->isChunkedBuildInProgress());
        board->rebuildColumns(false);
    });
    // Shown only after the handler is connected, as the handler has to catch the very first
    // refresh.
    board->show();
    ASSERT_TRUE(settled());
    // 40 + 40 + 40 + 30 is exactly 150. A chunk left over from the stopped build would add a step
    // here or put cards into the column twice.
    EXPECT_EQ(board->buildSteps(), (QList<int> { 40, 40, 40, 30 })) << "only the new build's chunks ran";
    const QList<TaskCardView *> views = board->cardViews(0);
    ASSERT_EQ(views.size(), 150);
    // Compares the order of the views with the order of the model, which a right number of views
    // alone would not prove.
    for (qsizetype i = 0; i < views.size(); ++i)
        ASSERT_EQ(views[i]->card().taskID, board->columns()[0].tasks[i].taskID) << i;
}

TEST_F(TaskBoardView, AColumnShowsTwoHundredCardsAndCountsTheRest)
{
    addTasks(250);
    // These get status 2 and numbers from 1000, so they fill the third column to exactly its cap,
    // while the first column goes over it by 250 - 200 = 50.
    addTasks(200, 2, 1000);
    showBoard();
    EXPECT_EQ(board->cardViews(0).size(), 200);
    EXPECT_EQ(board->footerText(0), QStringLiteral("+ 50 more — use the filters above to narrow the board"));
    // The header counts all tasks of the column, not the 200 that have a view.
    EXPECT_EQ(board->headerTitle(0), QStringLiteral("Not Started (250)"));
    EXPECT_EQ(board->cardViews(2).size(), 200);
    EXPECT_EQ(board->footerText(2), QString()) << "exactly 200 cards have no footer";
    EXPECT_EQ(board->footerText(3), QStringLiteral("No tasks"));
    EXPECT_TRUE(board->summaryText().endsWith(QStringLiteral("first 200 of each column shown")));
    // The thousands separator agrees with the US English locale set in SetUp(); the function is
    // static, so it needs no board with that many tasks.
    EXPECT_EQ(QHTaskBoardViewController::overflowText(1234),
        QStringLiteral("+ 1,234 more — use the filters above to narrow the board"));
}

TEST_F(TaskBoardView, AGroupingChangeScrollsToTheTopAndKeepsTheCardViewsANewThemeDoesNot)
{
    addTasks(120);
    showBoard();
    QScrollBar *vertical = board->scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to its maximum, so the layout has to be tall enough before
    // 2000 can be set and compared later.
    ASSERT_TRUE(QHEventWait::until([&] { return vertical->maximum() > 2000; }, 5000));
    vertical->setValue(2000);
    // Kept only to compare addresses: the same pointer after the grouping change means the view
    // was reused.
    const TaskCardView *first = board->cardViews(0).first();

    board->refresh();
    ASSERT_TRUE(settled());
    EXPECT_EQ(vertical->value(), 2000) << "any other refresh keeps the place";

    // Clicks the real button, whose id in the group is the grouping's number, so the path from the
    // strip to the columns is covered as well.
    board->groupingButtons()->button(int(TaskBoardGrouping::byPriority))->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(vertical->value(), 0);
    // None of the tasks has a priority, so all 120 move from the first column to the fourth, and
    // the view kept in first has to change columns with its card.
    EXPECT_EQ(board->headerTitle(3), QStringLiteral("None (120)"));
    EXPECT_EQ(board->cardViews(3).first(), first) << "a card whose look did not change keeps its view";

    // A QPointer turns null when its object is destroyed. Raw pointers would not do here, since a
    // new view may be given the address of a deleted one.
    QList<QPointer<TaskCardView>> before;
    for (TaskCardView *view : board->cardViews(3))
        before.append(view);
    board->rebuildColumns(true);
    ASSERT_TRUE(QHEventWait::until([&] { return !board->isChunkedBuildInProgress(); }, 5000));
    EXPECT_EQ(board->cardViews(3).size(), 120);
    EXPECT_TRUE(std::all_of(before.cbegin(), before.cend(), [](const QPointer<TaskCardView> &view) { return !view; }))
        << "a new theme makes every card view anew";
}

TEST_F(TaskBoardView, LiveChangesPatchOneCardAndLogWhatNeverArrived)
{
    const QList<QUuid> ids = addTasks(3);
    showBoard();
    const QList<TaskCardView *> before = board->cardViews(0);
    ASSERT_EQ(before.size(), 3);

    QHTaskLiveChange change;
    // The ids come from the middle card, so the checks below can show that its neighbours on both
    // sides keep their views.
    change.taskID = before[1]->card().taskID;
    change.noteID = before[1]->card().noteID;
    change.text = QStringLiteral("Task 0001 renamed");
    ASSERT_TRUE(shows(change));
    const QList<TaskCardView *> after = board->cardViews(0);
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], before[0]);
    // The changed card gets a new view in the same place; the other two pointers stay equal, so
    // the column was not rebuilt.
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[1]->card().text, QStringLiteral("Task 0001 renamed"));
    EXPECT_EQ(after[2], before[2]);

    // The same change is posted again with another status, which moves the card: 3 - 1 = 2 cards
    // stay in the first column and one appears in the third.
    change.state.statusRaw = 2;
    ASSERT_TRUE(shows(change));
    EXPECT_EQ(board->cardViews(0).size(), 2);
    EXPECT_EQ(board->cardViews(2).size(), 1) << "done now";

    const QHLogRecorder log({ QStringLiteral("com.quillhive.sync") });
    // A fresh id belongs to no card. It is posted twice, first with the origin the change had so
    // far and then as typing, and one log line is expected for the two: a miss while typing is not
    // logged.
    change.taskID = QUuid::createUuid();
    change.post();
    change.origin = QHTaskLiveChange::Origin::typing;
    change.post();
    // Nothing is shown for an unknown task, so there is no signal to wait for; a short fixed wait
    // lets both posts be handled.
    QHEventWait::wait(100);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0].type, QtCriticalMsg);
    EXPECT_TRUE(log.lines()[0].message.contains(QStringLiteral("NOT on board")))
        << log.lines()[0].message.toStdString();
}

TEST_F(TaskBoardView, AFailedFetchKeepsTheCardsAndTriesAgain)
{
    addTasks(3);
    showBoard();
    const QString summary = board->summaryText();
    addTasks(2, 0, 10);
    // Set after the board has its first cards, so that the next fetch, the one refresh() asks for,
    // is the one that fails.
    failuresLeft = 1;
    board->refresh();
    // The wait has to be shorter than the board's pause before its retry. If the retry were
    // applied within these 500 ms, five cards would be found below, and settled() would then wait
    // for one refresh too many.
    QHEventWait::wait(500);
    EXPECT_EQ(board->cardViews(0).size(), 3) << "the cards shown stay";
    EXPECT_EQ(board->summaryText(), summary);
    // No second refresh() is called: the board asks again by itself, and this time failuresLeft no
    // longer makes the fetch throw.
    ASSERT_TRUE(settled());
    EXPECT_EQ(board->cardViews(0).size(), 5) << "the retry reads them";
}

TEST_F(TaskBoardView, TheStripsTitlesAndMenus)
{
    // The board is never shown here; the test calls the handlers behind the controls and reads the
    // controls back.
    makeBoard();
    // Reads the combo box afresh at each call, because its entries depend on the grouping: four by
    // status or by priority, five by week.
    const auto sortTitles = [&] {
        QStringList titles;
        for (int i = 0; i < board->sortBox()->count(); ++i)
            titles.append(board->sortBox()->itemText(i));
        return titles;
    };
    EXPECT_EQ(sortTitles(), (QStringList { "Sort: Due Date", "Sort: Priority", "Sort: Note", "Sort: Project" }));
    // Priority is chosen while the cards are grouped by status, where it is allowed and kept, so
    // that the change of grouping below has something to reset.
    board->sortChanged(int(TaskBoardSort::byPriority));
    board->groupingChanged(int(TaskBoardGrouping::byStatus));
    EXPECT_EQ(board->sorting(), TaskBoardSort::byPriority);
    board->groupingChanged(int(TaskBoardGrouping::byPriority));
    EXPECT_EQ(board->sorting(), TaskBoardSort::byDueDate) << "the grouping already orders by priority";
    EXPECT_EQ(sortTitles().size(), 4);
    board->groupingChanged(int(TaskBoardGrouping::byWeek));
    EXPECT_EQ(sortTitles().size(), 5);
    // 7 is higher than the number of sortings the box offers, and the sorting stays on the due
    // date.
    board->sortChanged(7);
    EXPECT_EQ(board->sorting(), TaskBoardSort::byDueDate);

    // isHidden() is asked and not isVisible(), because children of a window that was never shown
    // are not visible even when nobody hid them.
    EXPECT_FALSE(board->statusCaption()->isHidden());
    // "x" is not a number and does not count as a status. Of the two that remain the button names
    // the lower one first, giving "Not Started +1" although "2" was toggled before "0".
    for (const char *status : { "2", "0", "x" })
        board->toggleStatusFilter(QString::fromLatin1(status));
    EXPECT_EQ(board->statusButton()->text(), QStringLiteral("Not Started +1"));
    board->groupingChanged(int(TaskBoardGrouping::byStatus));
    EXPECT_TRUE(board->statusCaption()->isHidden());
    EXPECT_TRUE(board->filters().statuses.isEmpty()) << "the status columns stand for the statuses";
    EXPECT_EQ(board->statusButton()->text(), QStringLiteral("All Statuses"));

    // The empty id stands for tasks without a project. It sorts first, so the button shows it as
    // "(none)" and counts the other two, while the tool tip lists all three in order.
    for (const char *project : { "b/x", "a", "" })
        board->toggleProjectFilter(QString::fromLatin1(project));
    EXPECT_EQ(board->projectButton()->text(), QStringLiteral("(none) +2"));
    // The word for a project is taken from the current terms, since it can differ from the English
    // default.
    EXPECT_EQ(board->projectButton()->toolTip(),
        QStringLiteral("(no ") + QHProjectTerms::current().singular + QStringLiteral("), a, b/x"));
    for (const char *context : { "office", "home" })
        board->toggleContextFilter(QString::fromLatin1(context));
    EXPECT_EQ(board->contextButton()->text(), QStringLiteral("@home +1"));
    board->clearContextFilter();
    EXPECT_EQ(board->contextButton()->text(), QStringLiteral("All Contexts"));
}

TEST(TaskBoardFilterPopover, ListsItsRowsAndReportsClicks)
{
    QWidget anchor;
    anchor.resize(100, 30);
    anchor.show();
    QHBoardFilterPopover popover;
    QStringList toggled;
    int cleared = 0;
    // Opens the popover with the given rows and returns its present content. Only the id "home"
    // counts as checked, and the two callbacks record what was clicked.
    const auto show = [&](const QList<QHBoardFilterPopover::Row> &rows) {
        popover.show(
            &anchor, QStringLiteral("All Contexts"), rows, [](const QString &id) { return id == u"home"; },
            [&](const QString &id) { toggled.append(id); }, [&] { ++cleared; });
        return popover.popover()->contentWidget();
    };
    QWidget *empty = show({});
    EXPECT_EQ(empty->findChildren<QCheckBox *>().size(), 0);
    const auto separators = [](QWidget *content) {
        int count = 0;
        // Labels and scroll areas are frames too, so only those drawn as a horizontal line are
        // counted as separators.
        for (const QFrame *frame : content->findChildren<QFrame *>())
            count += frame->frameShape() == QFrame::HLine ? 1 : 0;
        return count;
    };
    EXPECT_EQ(separators(empty), 0) << "no separator without rows";
    EXPECT_GE(popover.popover()->contentSize().width(), QHBoardFilterPopover::smallestWidth);

    // 1 + 40 + 1 = 42 rows, enough to reach the largest height. "home" comes last, so the checked
    // box is the last one and the first stays unchecked.
    QList<QHBoardFilterPopover::Row> many { { QString(), QStringLiteral("(No Context)") } };
    for (int i = 0; i < 40; ++i)
        many.append({ QStringLiteral("context%1").arg(i), QStringLiteral("context%1").arg(i) });
    many.append({ QStringLiteral("home"), QStringLiteral("home") });
    QWidget *content = show(many);
    EXPECT_EQ(separators(content), 1);
    EXPECT_EQ(popover.popover()->contentSize().height(), QHBoardFilterPopover::largestHeight);
    const QList<QCheckBox *> boxes = content->findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 42);
    EXPECT_TRUE(boxes.last()->isChecked());
    EXPECT_FALSE(boxes.first()->isChecked());
    boxes[0]->click();
    // The first row has an empty id, so the expected list holds one empty string; it is not an
    // empty list.
    EXPECT_EQ(toggled, QStringList { QString() });
    EXPECT_TRUE(popover.popover()->isVisible()) << "a row click leaves it open";
    // Takes the first push button found in the content, which has to be the one that clears the
    // filter. Check boxes are not push buttons and do not get in the way.
    content->findChild<QPushButton *>()->click();
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(popover.popover()->isVisible());
}

TEST(TaskBoardCardView, LooksAndSignatures)
{
    using Tone = QHTaskCardText::Tone;
    // Status 7 is not one of the four known ones and falls back to the look of status 0.
    const QList<std::tuple<qint64, QString, Tone>> looks { { 0, "circle", Tone::blue },
        { 1, "circle.lefthalf.filled", Tone::yellow }, { 2, "checkmark.circle.fill", Tone::green },
        { 3, "minus.circle.fill", Tone::gray }, { 7, "circle", Tone::blue } };
    for (const auto &[status, symbol, tone] : looks)
        EXPECT_EQ(TaskCardView::statusLook(status), (TaskCardView::StatusLook { symbol, tone })) << status;

    // A fixed time zone keeps the hours below the same on each machine.
    const QHCalendar berlin(QTimeZone("Europe/Berlin"));
    const QDateTime morning = *berlin.moment(QDate(2025, 3, 14), QTime(10, 0));
    TaskCard card;
    card.taskID = QUuid::createUuid();
    card.text = QStringLiteral("Call the bank");
    card.noteTitle = QStringLiteral("Errands");
    card.dateDue = morning;
    const size_t signature = TaskCardView::signature(card, morning, berlin);
    // Applies one change to a copy of the card and tells whether its signature differs from the
    // first one. True means that the card looks different and its view cannot be reused.
    const auto changed = [&](auto change, const QDateTime &at) {
        TaskCard other = card;
        change(other);
        return TaskCardView::signature(other, at, berlin) != signature;
    };
    EXPECT_FALSE(changed([](TaskCard &c) { c.paragraphIndex = 40; }, morning)) << "the line's place is not shown";
    EXPECT_FALSE(changed([](TaskCard &c) { c.noteID = QUuid::createUuid(); }, morning));
    EXPECT_TRUE(changed([](TaskCard &c) { c.noteTitle = QStringLiteral("Errands, again"); }, morning));
    EXPECT_TRUE(changed([](TaskCard &c) { c.project = QStringLiteral("Home"); }, morning));
    EXPECT_TRUE(changed([](TaskCard &c) { c.detail = QStringLiteral("ask for Ann"); }, morning));
    // The card is due at 10:00, yet at 11:00 it still looks the same: the time stored in the due
    // date is not the moment it turns overdue.
    EXPECT_FALSE(changed([](TaskCard &) {}, morning.addSecs(3600)));
    EXPECT_TRUE(changed([](TaskCard &) {}, *berlin.moment(QDate(2025, 3, 14), QTime(17, 0))))
        << "it turns overdue at 17:00";
}

TEST_F(TaskBoardView, ClicksSelectCardsAcrossColumns)
{
    // Numbers 0 to 2 go to the first column and 3 to 5 to the second, so a position in order tells
    // the column: below 3 is the first.
    addTasks(3, 0);
    addTasks(3, 1, 3);
    showBoard();
    const QList<QUuid> order = board->visibleCardOrder();
    ASSERT_EQ(order.size(), 6);
    ASSERT_EQ(board->cardViews(0).size(), 3);
    // Turns positions in the visible order into the set of their ids, so the cases can be written
    // with small numbers.
    const auto set = [&](std::initializer_list<int> at) {
        QSet<QUuid> ids;
        for (const int i : at)
            ids.insert(order[i]);
        return ids;
    };
    using Mods = Qt::KeyboardModifiers;
    struct Click {
        int card;
        Mods modifiers;
    };
    struct Case {
        const char *name;
        QList<Click> clicks;
        QSet<QUuid> selected;
    };
    const QUuid gone = QUuid::createUuid();
    // Example of the fourth case: a plain click selects 0, Ctrl adds 5 and makes it the anchor,
    // Shift on 3 adds the range 3 to 5, and 0 stays selected, giving 0, 3, 4, 5. A card of -1
    // means an id the board does not show.
    const Case cases[] = {
        { "a plain click on one of several", { { 0, {} }, { 1, Qt::ControlModifier }, { 1, {} } }, set({ 1 }) },
        { "ctrl removes a selected card", { { 0, {} }, { 0, Qt::ControlModifier } }, {} },
        { "shift from the second column back into the first", { { 4, {} }, { 1, Qt::ShiftModifier } },
            set({ 1, 2, 3, 4 }) },
        { "shift keeps what was selected", { { 0, {} }, { 5, Qt::ControlModifier }, { 3, Qt::ShiftModifier } },
            set({ 0, 3, 4, 5 }) },
        { "shift without an anchor", { { 2, Qt::ShiftModifier } }, set({ 2 }) },
        { "shift when the anchor is no longer shown", { { -1, {} }, { 4, Qt::ShiftModifier } }, set({ 4 }) },
    };
    for (const Case &c : cases) {
        // A new board for each case, so no selection or anchor is carried over. The store stays
        // the same, and so do the ids in order.
        board = nullptr;
        showBoard();
        for (const Click &click : c.clicks)
            board->handleCardClick(click.card < 0 ? gone : order[click.card], click.modifiers);
        EXPECT_EQ(board->selectedTaskIDs(), c.selected) << c.name;
        // The set of ids and the highlight of each view are kept in different places, so both are
        // compared.
        for (int column = 0; column < 2; ++column) {
            for (TaskCardView *view : board->cardViews(column))
                EXPECT_EQ(view->isCardSelected(), c.selected.contains(view->card().taskID)) << c.name;
        }
    }

    // Each card a Shift range adds is told on its own.
    QList<int> told;
    board->onSelectionChange = [&](const QSet<QUuid> &ids) { told.append(int(ids.size())); };
    // The last case left card 4 selected. This plain click replaces it with card 0, told as 1, and
    // the Shift click then adds cards 1, 2 and 3, told as 2, 3 and 4.
    board->handleCardClick(order[0], {});
    board->handleCardClick(order[3], Qt::ShiftModifier);
    EXPECT_EQ(told, QList<int>({ 1, 2, 3, 4 }));
}

TEST_F(TaskBoardView, ACardsMenuDragAndOpening)
{
    addTasks(4, 0);
    showBoard();
    const QList<TaskCardView *> views = board->cardViews(0);
    ASSERT_EQ(views.size(), 4);
    board->handleCardClick(views[0]->card().taskID, {});
    board->handleCardClick(views[1]->card().taskID, Qt::ControlModifier);
    board->handleCardClick(views[2]->card().taskID, Qt::ControlModifier);
    const QSet<QUuid> three = board->selectedTaskIDs();

    // A right-click on an unselected card leaves the selection and offers the card's menu.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 10), views[3]->mapToGlobal(QPointF(100, 10)),
        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the selection can be checked at once.
    QApplication::sendEvent(views[3], &press);
    EXPECT_EQ(board->selectedTaskIDs(), three);
    // The menu is only built, not opened, and belongs to the caller.
    std::unique_ptr<QMenu> menu(board->cardMenu(views[3]));
    QStringList items;
    for (QAction *action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, QStringList({ QStringLiteral("Edit Task…"), QStringLiteral("Move to Note…"), QStringLiteral("-"),
                         QStringLiteral("Open Note at Task") }));
    EXPECT_EQ(board->selectedTaskIDs(), three);

    // The drag carries the three selected ids, joined by two commas.
    std::unique_ptr<QMimeData> data(board->selectionDragData());
    const QByteArray payload = data->data(TaskCardDrag::mimeType);
    EXPECT_EQ(payload.count(','), 2);
    // Decoded and compared as a set, because a selection has no order of its own.
    const QList<QUuid> carried = TaskCardDrag::decode(payload);
    EXPECT_EQ(QSet<QUuid>(carried.begin(), carried.end()), three);

    // A host's handler opens the card; without one and without a main window nothing is asked.
    int requests = 0;
    const QMetaObject::Connection observer = QHNotificationCenter::defaultCenter().addObserver(
        QStringLiteral("qhOpenNoteRequested"), board.get(), QHNotificationCenter::Delivery::mainThread,
        [&](const QHNotification &) { ++requests; });
    std::optional<QUuid> opened;
    board->openCardHandler = [&](const TaskCard &card) { opened = card.taskID; };
    views[3]->openTaskAction();
    EXPECT_EQ(opened, views[3]->card().taskID);
    board->openCardHandler = nullptr;
    // With the handler removed the board is left to its own way of opening a note, which here must
    // post no request.
    board->openCard(views[3]->card().taskID);
    QHEventWait::wait(50);
    EXPECT_EQ(requests, 0);
    // The observer counts into a local variable, so it is removed before the test returns.
    QHNotificationCenter::defaultCenter().removeObserver(observer);
}
