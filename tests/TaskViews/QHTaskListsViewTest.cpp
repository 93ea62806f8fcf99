// The task lists over a model of fixed tasks, offscreen: tabs and counts, row keys, find, folds,
// the held status on the cards, opening a task, and grabs of what the lists show.

#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/TaskPanes/QHTaskPaneViewController.h"
#include "Quillhive/TaskViews/QHTaskListsViewController.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestDates.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QLocale>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/QHFakeTaskClock.h"

#include <gtest/gtest.h>

using QHTaskLists::Tab;

namespace {

using FakeTime = QHTest::FakeTaskClock;

// Gives the tests a short name for a task: the same number always yields the same id.
QUuid idOf(int n)
{
    // The number fills the last group in decimal, padded to twelve digits, so idOf(21) ends in
    // 000000000021.
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// One call of the view's writeStatus service, kept with its unanswered callback so that a test
// decides when the write ends and whether it worked.
struct Written {
    QHTaskListItem item;
    int status;
    // Taken out with std::exchange when it is answered. That leaves an empty function behind, so
    // TearDown does not answer the same write twice.
    std::function<void(bool)> done;
};

// The model and the view run on one fake clock. The model's fetch returns whatever items holds at
// that moment, so a test changes the tasks by editing items and refreshing the model. Status
// writes reach no store: they queue in writes until a test or TearDown answers them. The fixture
// is also the view's delegate and notes in opened which tasks it was asked to open.
class TaskListsView : public ::testing::Test, public QHTaskListsViewDelegate {
protected:
    // Loads the model before any view exists. The wait is an ASSERT, so a model that never loads
    // ends the test before its body runs.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The clock is set before fixture() runs, because task() works out noteModified from it.
        time.now = *calendar.moment(QDate(2025, 3, 15), QTime(10, 0));
        items = fixture();
        QHTaskListsModel::Services services;
        services.now = [this] { return time.now; };
        services.makeTimer = [this] { return time.make(); };
        services.store = [this] { return store; };
        // The store argument is ignored; the lambda returns a copy of the list as it stands when
        // the fetch runs.
        services.fetch = [this](const QHModelStore &) { return items; };
        model = std::make_unique<QHTaskListsModel>(std::move(services));
        model->start(true);
        ASSERT_TRUE(QHEventWait::until([&] { return model->hasLoaded(); }, 5000));
    }
    // The view goes first, so a write it might still hand over while closing is already in the
    // list when the loop answers what is left.
    void TearDown() override
    {
        view.reset();
        for (Written &write : writes) {
            if (write.done)
                std::exchange(write.done, {})(true);
        }
        // The default locale belongs to the whole process and would otherwise carry over into the
        // next test.
        QLocale::setDefault(QLocale::c());
    }

    // The number serves as both id and paragraph index, and the note title decides which note the
    // task belongs to.
    QHTaskListItem task(int id, const QString &text, const QString &note = QStringLiteral("Home"))
    {
        QHTaskListItem item;
        item.id = idOf(id);
        // Equal titles hash alike within a run, so tasks of one note share a note id. The result
        // lies between 100 and 1099, above the task numbers used here, which end at 21.
        item.noteID = idOf(100 + int(qHash(note) % 1000));
        item.noteTitle = note;
        item.text = text;
        item.paragraphIndex = id;
        item.noteModified = time.now.addDays(-1);
        return item;
    }
    // Only the first two tasks carry a date, one overdue by a day and one due today; they are the
    // two that the Today tab counts. The third has a comment but no date, and the Book tasks take
    // the numbers 10 to 21.
    QList<QHTaskListItem> fixture()
    {
        // Due dates are starts of days in the calendar's zone, not the 10:00 the clock shows.
        const QDateTime today = calendar.startOfDay(QDate(2025, 3, 15));
        QHTaskListItem late = task(1, QStringLiteral("Pay the rent due:2025-03-14"));
        late.due = today.addDays(-1);
        QHTaskListItem due = task(2, QStringLiteral("Buy Cr\u00E8me fra\u00EEche due:2025-03-15"));
        due.due = today;
        due.priority = 2;
        due.contexts = { QStringLiteral("shop") };
        QHTaskListItem commented = task(3, QStringLiteral("Call the plumber"), QStringLiteral("Flat"));
        // The word "boiler" stands only in this comment, so finding it shows that the search reads
        // comments as well as titles.
        commented.comment = QStringLiteral("ask about the boiler");
        QList<QHTaskListItem> list { late, due, commented };
        // Twelve tasks of one note, so that its section is cut short with a "more" row.
        for (int n = 0; n < 12; ++n)
            list.append(task(10 + n, QStringLiteral("Chapter %1").arg(n + 1), QStringLiteral("Book")));
        return list;
    }
    // The fixture owns the view, so the returned reference is good until the next makeView or
    // TearDown.
    QHTaskListsViewController &makeView(Tab tab = Tab::today)
    {
        // The tab is stored before the view is built, since the view takes its first tab from the
        // defaults.
        defaults.setString(QHTaskListsViewController::tabKey, QHTaskLists::rawValue(tab));
        QHTaskListsViewController::Services services;
        services.model = model.get();
        services.defaults = &defaults;
        // Holds read the same clock and timers as the model, so advanceSeconds alone makes them
        // run out.
        services.hold = { [this] { return time.now; }, [this] { return time.make(); } };
        // Recording without calling done leaves the write open, which lets a test look at the card
        // between the write and its answer.
        services.writeStatus = [this](const QHTaskListItem &item, int status, std::function<void(bool)> done) {
            writes.push_back({ item, status, std::move(done) });
        };
        view = std::make_unique<QHTaskListsViewController>(services);
        view->delegate = this;
        // The pane test calculates with this size: 520 across, less 280 for the pane, leaves 240
        // for the list.
        view->resize(520, 900);
        view->show();
        QHEventWait::wait(20);
        return *view;
    }
    void openTaskNote(const QHTaskListItem &item) override { opened.append(item.id); }

    // A label is the tab's name, followed by two spaces and its count when it shows one.
    QStringList tabLabels() const
    {
        QStringList labels;
        for (int i = 0; i < view->tabBar()->count(); ++i)
            labels.append(view->tabBar()->tabText(i));
        return labels;
    }
    // Gives -1 when no row shows the task, be it on another tab, filtered out by the search or cut
    // off behind a "more" row.
    int rowOf(int id) const { return view->row(idOf(id)).value_or(-1); }
    // Saves a picture of the view under the folder named by the build's QH_TASK_VIEWS_GRABS and
    // returns its path. Missing folders are made first.
    QString grab(const QString &name) const
    {
        const QString path = QDir(QStringLiteral(QH_TASK_VIEWS_GRABS)).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        view->grab().save(path);
        return path;
    }
    // Pixels of the grab whose colour is plainly red.
    static int redPixels(const QImage &image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // All three limits must hold: (200, 50, 50) counts, while (200, 120, 50) does not
                // because its green is too high.
                count += c.red() > 150 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
            }
        }
        return count;
    }

    // Members are built from top to bottom and destroyed in reverse. The zone is therefore set
    // before the calendar is read, and the folder exists before the defaults and the store take
    // paths in it and outlives both.
    QHScopedTimeZone zone { "Europe/Berlin" };
    QHCalendar calendar = QHCalendar::current();
    FakeTime time;
    QTemporaryDir folder;
    QHUserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(folder.filePath(QStringLiteral("index.store"))).store;
    QList<QHTaskListItem> items;
    std::unique_ptr<QHTaskListsModel> model;
    // Declared after the model and the defaults because it is given plain pointers to both, so it
    // must be destroyed before them.
    std::unique_ptr<QHTaskListsViewController> view;
    std::vector<Written> writes;
    QList<QUuid> opened;
};

} // namespace

TEST_F(TaskListsView, TodayShowsItsTasksAndOnlyInboxAndTodayCount)
{
    QHTaskListsViewController &lists = makeView();
    EXPECT_EQ(lists.currentTab(), Tab::today);
    // All holds fifteen tasks and still shows no number.
    EXPECT_EQ(tabLabels(), (QStringList { QStringLiteral("Inbox"), QStringLiteral("Today  2"),
                               QStringLiteral("Upcoming"), QStringLiteral("Projects"), QStringLiteral("All"),
                               QStringLiteral("Done") }));
    EXPECT_GE(rowOf(1), 0);
    EXPECT_GE(rowOf(2), 0);
    EXPECT_LT(rowOf(3), 0);
    EXPECT_FALSE(lists.isEmptyTextShown());
    const QImage today = QImage(grab(QStringLiteral("today.png")));
    // A threshold and not an exact count, since smoothed edges make the number of plainly red
    // pixels vary.
    EXPECT_GT(redPixels(today), 30);

    lists.select(Tab::done, true);
    EXPECT_TRUE(lists.isEmptyTextShown());
    EXPECT_EQ(lists.emptyText(), QStringLiteral("No finished tasks yet."));
    // Choosing a tab stores it at once, under the key that makeView fills to pick the first one.
    EXPECT_EQ(defaults.stringForKey(QHTaskListsViewController::tabKey), QStringLiteral("done"));
}

TEST_F(TaskListsView, RowKeysNameTheSectionAndTheTask)
{
    QHTaskLists::Section a;
    a.id = QStringLiteral("A");
    QHTaskLists::Section b;
    b.id = QStringLiteral("B");
    const QHTaskListItem t1 = task(1, QStringLiteral("One"));
    const QHTaskListItem t2 = task(2, QStringLiteral("Two"));
    const QList<QHTaskLists::Row> rows { QHTaskLists::HeaderRow { a, false, 1 }, QHTaskLists::TaskRow { t1, false },
        QHTaskLists::MoreRow { QStringLiteral("A"), 3 }, QHTaskLists::HeaderRow { b, false, 1 },
        QHTaskLists::TaskRow { t2, false } };
    // Task keys include the section id, so one task listed in two sections would still have two
    // different keys.
    EXPECT_EQ(QHTaskListsViewController::rowKeys(rows),
        (QStringList { QStringLiteral("h:A"), QStringLiteral("t:A:") + QHUuidText::canonical(t1.id),
            QStringLiteral("m:A"), QStringLiteral("h:B"), QStringLiteral("t:B:") + QHUuidText::canonical(t2.id) }));
    EXPECT_EQ(QHUuidText::canonical(t1.id), QHUuidText::canonical(t1.id).toUpper());

    // A task gone from its section is a removal; a surviving row that moved gives no changes.
    const auto changes = QHTaskListsViewController::rowChanges(rows, { rows[0], rows[2], rows[3], rows[4] });
    ASSERT_TRUE(changes);
    // Removed positions count in the old list: leaving out rows[1] gives 1.
    EXPECT_EQ(changes->removed, QList<int> { 1 });
    EXPECT_TRUE(changes->inserted.isEmpty());
    // Every key survives here and only the order differs. The result is then no value at all,
    // which is not the same as a value with empty lists.
    EXPECT_FALSE(QHTaskListsViewController::rowChanges(rows, { rows[3], rows[4], rows[0], rows[1], rows[2] }));
}

TEST_F(TaskListsView, FindIgnoresCaseAndAccentsAndSaysWhenNothingMatches)
{
    QHTaskListsViewController &lists = makeView();
    lists.openFind();
    EXPECT_TRUE(lists.isFindOpen());
    // The spaces around the word are trimmed before it is searched for and stored.
    lists.findField()->setText(QStringLiteral("  creme "));
    EXPECT_EQ(lists.searchText(), QStringLiteral("creme"));
    EXPECT_EQ(defaults.stringForKey(QHTaskListsViewController::searchKey), QStringLiteral("creme"));
    EXPECT_GE(rowOf(2), 0);
    EXPECT_LT(rowOf(1), 0);
    // Counts follow the search: of the two tasks for today only the one with "Crème" is left.
    EXPECT_EQ(tabLabels()[1], QStringLiteral("Today  1"));
    grab(QStringLiteral("find-creme.png"));

    lists.findField()->setText(QStringLiteral("CR\u00C8ME"));
    EXPECT_GE(rowOf(2), 0);
    // Task 3 has no date and is not on Today, so the search for its comment needs the All tab.
    lists.select(Tab::all, true);
    lists.findField()->setText(QStringLiteral("boiler"));
    EXPECT_GE(rowOf(3), 0);

    lists.findField()->setText(QStringLiteral("milk"));
    EXPECT_TRUE(lists.isEmptyTextShown());
    EXPECT_EQ(lists.emptyText(), QStringLiteral("No tasks here match \u201Cmilk\u201D."));
    // A count of zero is left off the label.
    EXPECT_EQ(tabLabels()[1], QStringLiteral("Today"));
    grab(QStringLiteral("find-no-match.png"));

    QTest::keyClick(lists.findField(), Qt::Key_Escape);
    EXPECT_FALSE(lists.isFindOpen());
    EXPECT_TRUE(lists.searchText().isEmpty());
    // Closing the search removes the stored key instead of storing an empty text.
    EXPECT_FALSE(defaults.hasStoredValue(QHTaskListsViewController::searchKey));
    EXPECT_FALSE(lists.isEmptyTextShown());
}

TEST_F(TaskListsView, HeadersFoldAndAltFoldsOrOpensThemAll)
{
    QHTaskListsViewController &lists = makeView(Tab::all);
    // Looked up afresh on each call, because folding a section moves the headers below it to other
    // rows.
    const auto headers = [&] {
        QList<int> rows;
        for (int i = 0; i < lists.rows().size(); ++i) {
            if (std::holds_alternative<QHTaskLists::HeaderRow>(lists.rows()[i]))
                rows.append(i);
        }
        return rows;
    };
    const auto folded = [&](int row) { return std::get<QHTaskLists::HeaderRow>(lists.rows()[row]).folded; };
    ASSERT_GE(headers().size(), 3);
    // The book's section shows ten tasks and a "more" row.
    bool hasMore = false;
    for (const QHTaskLists::Row &row : lists.rows())
        hasMore = hasMore || std::holds_alternative<QHTaskLists::MoreRow>(row);
    EXPECT_TRUE(hasMore);
    EXPECT_GE(rowOf(10), 0);
    // Task 21 is the twelfth chapter, past the ten that are shown.
    EXPECT_LT(rowOf(21), 0);

    const QString first = std::get<QHTaskLists::HeaderRow>(lists.rows()[headers()[0]]).section.id;
    // The rectangle can serve all three clicks: folding only takes away rows below the first
    // header, which stays where it is.
    const QRect firstRect = lists.listView()->visualRect(lists.listView()->model()->index(headers()[0], 0));
    QTest::mouseClick(lists.listView()->viewport(), Qt::LeftButton, {}, firstRect.center());
    EXPECT_TRUE(folded(headers()[0]));
    EXPECT_FALSE(folded(headers()[1]));
    grab(QStringLiteral("folded-and-more.png"));

    // One header is folded and the others are open at this point. Alt-click then folds the rest,
    // and only the next one, with all of them folded, opens them.
    QTest::mouseClick(lists.listView()->viewport(), Qt::LeftButton, Qt::AltModifier, firstRect.center());
    for (const int header : headers())
        EXPECT_TRUE(folded(header));
    QTest::mouseClick(lists.listView()->viewport(), Qt::LeftButton, Qt::AltModifier, firstRect.center());
    for (const int header : headers())
        EXPECT_FALSE(folded(header));
    EXPECT_TRUE(defaults.hasStoredValue(QHTaskLists::Folds::foldedKey));
    Q_UNUSED(first);
}

TEST_F(TaskListsView, TheCircleHoldsItsStatusWithAShrinkingRingBeforeOneWrite)
{
    QHTaskListsViewController &lists = makeView();
    const int row = rowOf(2);
    ASSERT_GE(row, 0);
    const QRect rect = lists.listView()->visualRect(lists.listView()->model()->index(row, 0));
    // The circle sits 14 px into the card, beside the first line of the words.
    const QPoint circle(rect.left() + 16 + 14 + 13, rect.top() + 4 + 10 + 8);
    // The card starts 16 across and 4 down in its row, and 13 is half the circle's width of 26, so
    // the click lands 43 across and 22 down.
    QTest::mouseClick(lists.listView()->viewport(), Qt::LeftButton, {}, circle);
    EXPECT_EQ(lists.hold().status(idOf(2)), 1);
    EXPECT_TRUE(lists.listView()->selectionModel()->selectedIndexes().isEmpty());
    // A held status counts as a pending change from the click on, well before anything is written.
    EXPECT_TRUE(QHPendingNoteChanges::isBusy());
    EXPECT_NEAR(*lists.holdDisplay(idOf(2)).ringStart, 1.0, 1e-9);

    time.advanceSeconds(1.8);
    const QHTaskListsViewController::HoldDisplay partly = lists.holdDisplay(idOf(2));
    // The hold lasts three seconds. After 1.8 of them 1.2 remain, and 1.2 / 3 is 0.4 of the ring.
    EXPECT_NEAR(*partly.ringStart, 0.4, 1e-9);
    EXPECT_NEAR(partly.ringSeconds, 1.2, 1e-9);
    time.advanceSeconds(1.15);
    // At 2.95 seconds the ring is already gone, yet the write waits for the full three.
    EXPECT_FALSE(lists.holdDisplay(idOf(2)).ringStart);
    EXPECT_TRUE(writes.empty());

    time.advanceSeconds(0.05);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].status, 1);
    EXPECT_EQ(writes[0].item.id, idOf(2));
    // Once the write is handed over the card is dimmed until the answer comes.
    EXPECT_DOUBLE_EQ(lists.holdDisplay(idOf(2)).alpha, 0.4);
    EXPECT_FALSE(lists.holdDisplay(idOf(2)).ringStart);

    // A failed write gives the card back its stored status at its own opacity.
    std::exchange(writes[0].done, {})(false);
    EXPECT_EQ(lists.hold().status(idOf(2)), std::nullopt);
    EXPECT_DOUBLE_EQ(lists.holdDisplay(idOf(2)).alpha, 1);
    EXPECT_EQ(lists.shownItem(*lists.item(rowOf(2))).statusRaw, 0);
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
}

TEST_F(TaskListsView, FourClicksWriteNothingAndLeavingTheListsWritesWhatIsHeld)
{
    QHTaskListsViewController &lists = makeView();
    for (int n = 0; n < 4; ++n)
        lists.tapStatus(rowOf(1));
    // A full hold time passes, so a write that was still waiting would have been made by now. Four
    // taps lead back to the stored status.
    time.advanceSeconds(3);
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(lists.hold().isEmpty());

    lists.tapStatus(rowOf(1));
    lists.tapStatus(rowOf(1));
    EXPECT_EQ(lists.shownItem(*lists.item(rowOf(1))).statusRaw, 2);
    // Writes without the clock moving, so the hold is cut short and not waited out.
    lists.finishHeldStatusChanges();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].status, 2);
}

TEST_F(TaskListsView, DoubleClickAndReturnOpenTheTaskAndTheStateComesBack)
{
    QHTaskListsViewController &lists = makeView();
    const QRect rect = lists.listView()->visualRect(lists.listView()->model()->index(rowOf(1), 0));
    QTest::mouseDClick(lists.listView()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(opened, QList<QUuid> { idOf(1) });

    // Return acts on the current row, so that has to be set first.
    lists.listView()->setCurrentIndex(lists.listView()->model()->index(rowOf(2), 0));
    QTest::keyClick(lists.listView(), Qt::Key_Return);
    EXPECT_EQ(opened, (QList<QUuid> { idOf(1), idOf(2) }));

    const QHTaskListsView::State state = lists.currentState();
    EXPECT_EQ(state.tab, Tab::today);
    EXPECT_EQ(state.selectedTaskID, idOf(2));
    // Moves to another tab, so that restore has something to bring back.
    lists.select(Tab::all, true);
    lists.restore(state);
    EXPECT_EQ(lists.currentTab(), Tab::today);
    EXPECT_EQ(lists.currentState().selectedTaskID, idOf(2));
}

TEST_F(TaskListsView, ACardThatLeavesItsPlaceAfterItsWriteFadesOutBeforeTheRowsChange)
{
    QHTaskListsViewController &lists = makeView();
    // The count before the change is the measure for whether the rows were left alone during the
    // fade.
    const int before = lists.listView()->model()->rowCount();
    const int row = rowOf(1);
    lists.tapStatus(row);
    lists.tapStatus(row);
    time.advanceSeconds(3);
    ASSERT_EQ(writes.size(), 1u);
    // The file took the write: the next fetch has the task done, and the refresh settles the hold.
    items[0].statusRaw = 2;
    // The fixture's list must change before the write is answered and the model refreshed, or the
    // fetch would still return the task as open.
    items[0].done = time.now;
    std::exchange(writes[0].done, {})(true);
    model->refresh();
    ASSERT_TRUE(QHEventWait::until([&] { return model->items().value(0).statusRaw == 2; }, 5000));
    QHEventWait::wait(50);
    // The card is still where it was while it fades out.
    EXPECT_EQ(lists.listView()->model()->rowCount(), before);
    EXPECT_EQ(rowOf(1), row);
    EXPECT_LT(lists.rowOpacity(row), 1.0);
    // The fade runs in real time; the fake clock is not advanced here.
    ASSERT_TRUE(QHEventWait::until([&] { return rowOf(1) != row; }, 2000));
    ASSERT_GE(rowOf(1), 0) << "the done card has its place among today's done tasks";
    EXPECT_GT(lists.rowOpacity(rowOf(1)), 0.0) << "and is not left faded out there";
}

TEST_F(TaskListsView, ThePaneShowsTheSelectedRowsAndHidesToGiveTheListTheWidth)
{
    QHTaskListsViewController &lists = makeView();
    QHTaskPaneViewController *pane = lists.pane();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(lists.listView()->width(), 520 - 280);
    EXPECT_EQ(pane->geometry(), QRect(520 - 280, 0, 280, 900));

    QItemSelectionModel *selection = lists.listView()->selectionModel();
    const auto index = [&](int id) { return lists.listView()->model()->index(rowOf(id), 0); };
    // Task 2 is selected before task 1, yet the pane is expected to list 1 and then 2, following
    // the rows and not the order of selection.
    selection->select(index(2), QItemSelectionModel::ClearAndSelect);
    selection->select(index(1), QItemSelectionModel::Select);
    QList<QUuid> shown;
    for (const QHTaskListItem &item : pane->items())
        shown << item.id;
    EXPECT_EQ(shown, (QList<QUuid> { idOf(1), idOf(2) })) << "the rows are not in row order";
    selection->select(index(1), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(pane->items().size(), 1);
    // A reload keeps the selected task in the pane.
    lists.reload(true);
    ASSERT_EQ(pane->items().size(), 1);
    EXPECT_EQ(pane->items().first().id, idOf(1));

    // The pane's Open button opens the task's note.
    pane->openButton()->click();
    EXPECT_EQ(opened, QList<QUuid> { idOf(1) });

    // Setting the choice and applying it to the layout are two calls, both here and when the pane
    // is shown again.
    lists.setTaskPaneShown(false);
    lists.applyTaskPaneShown();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(lists.listView()->width(), 520);
    // A hidden pane is not fed.
    selection->select(index(2), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(pane->items().first().id, idOf(1));
    lists.setTaskPaneShown(true);
    lists.applyTaskPaneShown();
    // The selection changed while the pane was hidden, so the pane is handed the selected row
    // again.
    lists.showSelectionInPane();
    EXPECT_EQ(pane->items().first().id, idOf(2));
}
