// What a task row offers beyond its circle, offscreen: the row menu's items and ticks, a closure
// item that removes itself, the menu filled for the clicked or selected row, and the menu's
// changes and the Delete key's prompt written into a real note file of an indexed collection.

#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/TaskBoard/QHCalendarTaskEditViewController.h"
#include "Quillhive/TaskPanes/QHTaskPaneViewController.h"
#include "Quillhive/TaskViews/QHClosureMenuItem.h"
#include "Quillhive/TaskViews/QHTaskListsViewController.h"
#include "Quillhive/TaskViews/QHTaskRowMenu.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/TaskViews/QHIndexedNote.h"
#include "tests/support/QHFakeTaskClock.h"
#include "tests/support/QHTestDates.h"

#include <QComboBox>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Separators become "---", so one comparison covers the texts, their order and the grouping.
QStringList titles(const QMenu &menu)
{
    QStringList made;
    for (const QAction *action : menu.actions())
        made.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return made;
}

// Gives null when no entry has the title, and also when the entry found opens no submenu.
QMenu *submenu(const QMenu &menu, const QString &title)
{
    for (const QAction *action : menu.actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Finds an entry by its path, such as "Priority > High": each step but the last names a submenu,
// and the last names an entry in the menu reached. A path that breaks off anywhere gives null.
QAction *action(const QMenu &menu, const QString &path)
{
    const QStringList steps = path.split(QStringLiteral(" > "));
    const QMenu *at = &menu;
    // Stops before the last step, so a path of one step never enters the loop and is looked up in
    // the menu itself.
    for (qsizetype i = 0; i + 1 < steps.size() && at; ++i)
        at = submenu(*at, steps[i]);
    if (!at)
        return nullptr;
    for (QAction *found : at->actions()) {
        if (found->text() == steps.last())
            return found;
    }
    return nullptr;
}

// Looks at the menu's own entries only, not into submenus, so Priority and Status are each checked
// by passing their submenu.
QStringList checked(const QMenu *menu)
{
    QStringList made;
    for (const QAction *action : menu->actions()) {
        if (action->isChecked())
            made.append(action->text());
    }
    return made;
}

} // namespace

TEST(TaskRowMenu, ItsItemsFollowTheTasksDatesPriorityAndStatus)
{
    // The dated flag does two jobs: it gives the task both dates, and it is passed to the menu as
    // the argument that decides whether Delete shows its key.
    struct Case {
        bool dated;
        qint64 priority;
        qint64 status;
        QStringList checkedPriority;
        QStringList checkedStatus;
    };
    // Priority 7 and status -1 match no entry, so nothing may be ticked, not even None or Not
    // Started.
    const Case cases[] = {
        { false, 2, 1, { "Medium" }, { "In Progress" } },
        { true, 7, -1, {}, {} },
        { true, 0, 3, { "None" }, { "Cancelled" } },
    };
    for (const Case &c : cases) {
        QHTaskListItem item;
        item.priority = c.priority;
        item.statusRaw = c.status;
        if (c.dated) {
            item.scheduled = QDateTime::currentDateTimeUtc();
            item.due = item.scheduled;
        }
        QMenu menu;
        // The menu is filled after what it already holds; emptying it is left to the caller.
        menu.addAction(QStringLiteral("Already there"));
        QHTaskRowMenu::Actions actions;
        // This is the only handler set. Entries whose handler is empty still appear, but disabled.
        actions.openInNote = [] {};
        QHTaskRowMenu::menu(&menu, item, c.dated, actions);
        EXPECT_EQ(titles(menu),
            (QStringList { "Already there", "Open in Note", "Edit Task\u2026", "Move to Note\u2026", "---",
                "Schedule", "Due Date", "Priority", "Status", "---", "Delete Task\u2026" }));
        EXPECT_TRUE(action(menu, QStringLiteral("Open in Note"))->isEnabled());
        EXPECT_FALSE(action(menu, QStringLiteral("Edit Task\u2026"))->isEnabled()) << "no editor is given";
        EXPECT_FALSE(action(menu, QStringLiteral("Move to Note\u2026"))->isEnabled()) << "no move panel is given";
        const QStringList days { "Today", "Tomorrow", "Next Week" };
        // The Clear entry is there only when the task has a date to clear.
        EXPECT_EQ(titles(*submenu(menu, "Schedule")), c.dated ? days + QStringList { "Clear Schedule" } : days);
        EXPECT_EQ(titles(*submenu(menu, "Due Date")), c.dated ? days + QStringList { "Clear Due Date" } : days);
        EXPECT_EQ(titles(*submenu(menu, "Priority")), (QStringList { "High", "Medium", "Low", "None" }));
        EXPECT_EQ(checked(submenu(menu, "Priority")), c.checkedPriority);
        EXPECT_FALSE(action(menu, QStringLiteral("Priority > High"))->icon().isNull());
        EXPECT_EQ(titles(*submenu(menu, "Status")), (QStringList { "Not Started", "In Progress", "Done", "Cancelled" }));
        EXPECT_EQ(checked(submenu(menu, "Status")), c.checkedStatus);
        EXPECT_EQ(action(menu, QStringLiteral("Delete Task\u2026"))->shortcut(),
            c.dated ? QKeySequence(Qt::Key_Delete) : QKeySequence());
    }
}

TEST(TaskRowMenu, ItsDatesAreWorkedOutWhenChosenAndItsHandlersGetTheirValues)
{
    // This zone is 14 hours ahead of UTC, so from 10:00 UTC until midnight its date is already the
    // next one. A "Today" worked out in UTC would be a day behind for that part of the day.
    const QHScopedTimeZone zone("Pacific/Kiritimati");
    QHTaskListItem item;
    // Without a scheduled date there would be no Clear Schedule entry to trigger below.
    item.scheduled = QDateTime::currentDateTimeUtc();
    QList<std::optional<QDateTime>> scheduled;
    QList<int> priorities;
    QList<int> statuses;
    QHTaskRowMenu::Actions actions;
    actions.schedule = [&](const std::optional<QDateTime> &day) { scheduled.append(day); };
    actions.setPriority = [&](int value) { priorities.append(value); };
    actions.setStatus = [&](int value) { statuses.append(value); };
    QMenu menu;
    QHTaskRowMenu::menu(&menu, item, false, actions);
    for (const char *path : { "Schedule > Today", "Schedule > Tomorrow", "Schedule > Next Week", "Schedule > Clear Schedule",
             "Priority > High", "Priority > None", "Status > Done" })
        action(menu, QString::fromUtf8(path))->trigger();
    const QHCalendar calendar = QHCalendar::current();
    const QDate today = calendar.day(QDateTime::currentDateTimeUtc());
    // The values arrive in the order of the triggers: today, one day on, seven days on, and no
    // date for Clear Schedule.
    EXPECT_EQ(scheduled, (QList<std::optional<QDateTime>> { calendar.startOfDay(today),
                             calendar.startOfDay(today.addDays(1)), calendar.startOfDay(today.addDays(7)), std::nullopt }));
    // High is passed on as 3 and None as 0.
    EXPECT_EQ(priorities, (QList<int> { 3, 0 }));
    EXPECT_EQ(statuses, QList<int> { 2 });
}

TEST(TaskRowMenu, AClosureItemThatDeletesItselfStillFinishesItsHandler)
{
    QMenu menu;
    auto finished = std::make_shared<int>(0);
    // Captured by reference because the item is made only after its handler. It also turns null by
    // itself when the item is deleted.
    QPointer<QHClosureMenuItem> item;
    item = new QHClosureMenuItem(QStringLiteral("Once"), [&menu, &item, finished] {
        menu.removeAction(item);
        // The item that owns this handler dies while the handler is still running. The next
        // statement reads the captured counter, so the item has to keep the handler alive until
        // the call returns.
        delete item.data();
        ++*finished;
    });
    menu.addAction(item);
    item->trigger();
    EXPECT_EQ(*finished, 1);
    EXPECT_TRUE(menu.actions().isEmpty());
}

namespace {

// Unlike a fixture with recorded writes, this one lets the view write for real. The note is a file
// in an indexed collection, its tasks are handed to the model, and menu choices and prompts go
// through the standard services into that file. Tests therefore check the file's text. Reports of
// writes are collected in reports, and any report fails the test in TearDown.
class RowCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        items = note.items;
        // The note has four tasks: the comment under Call Ann is not one of them, but the indented
        // "find the number" is.
        ASSERT_EQ(items.size(), 4);

        QHTaskListsModel::Services services;
        services.now = [this] { return time.now; };
        services.makeTimer = [this] { return time.make(); };
        services.store = [this] { return store; };
        services.fetch = [this](const QHModelStore &) { return items; };
        model = std::make_unique<QHTaskListsModel>(std::move(services));
        model->start(true);
        ASSERT_TRUE(QHEventWait::until([&] { return model->hasLoaded(); }, 5000));

        // The All tab lists the tasks with and without dates together, so every test can find its
        // row.
        defaults.setString(QHTaskListsViewController::tabKey, QHTaskLists::rawValue(QHTaskLists::Tab::all));
        // Starts from the standard services so that writing stays real, then replaces only the
        // model, the defaults and the clock of the hold.
        QHTaskListsViewController::Services viewServices = QHTaskListsViewController::Services::standard();
        viewServices.model = model.get();
        viewServices.defaults = &defaults;
        viewServices.hold = { [this] { return time.now; }, [this] { return time.make(); } };
        // The services object is shared by the whole process and this handler captures the
        // fixture, so TearDown has to take it out again.
        QHDocumentServices::shared().showReport = [this](const QHNoteWriteReport &report, QWidget *) {
            reports.append(report.action() + QStringLiteral(": ") + report.message().value_or(QString()));
        };
        view = std::make_unique<QHTaskListsViewController>(viewServices);
        view->resize(520, 900);
        view->show();
        QHEventWait::wait(20);
    }
    // The reports are checked while the list is still there, and the handler is cleared before the
    // fixture it points to goes away.
    void TearDown() override
    {
        EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
        QHDocumentServices::shared().showReport = {};
        view.reset();
        QLocale::setDefault(QLocale::c());
    }

    QString file() const { return note.file(); }
    // Compares the task's words without its date fields, so "Buy milk" finds the line that ends in
    // due:2025-03-15. Headers have no item and are passed over; -1 means no row matched.
    int rowOf(const QString &words) const
    {
        for (int row = 0; row < view->rows().size(); ++row) {
            if (const auto task = view->item(row); task && task->words() == words)
                return row;
        }
        return -1;
    }
    // Needs at least one row, since the first one also becomes the current row.
    void selectRows(const QList<int> &rows)
    {
        QItemSelectionModel *selection = view->listView()->selectionModel();
        selection->clearSelection();
        for (const int row : rows)
            selection->select(view->listView()->model()->index(row, 0), QItemSelectionModel::Select);
        // NoUpdate moves the current row without touching the selection just made.
        selection->setCurrentIndex(view->listView()->model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    }
    // Polls for up to three seconds and gives null if no prompt appears. Only visible boxes count,
    // because a closed one may remain a child of the view until it is deleted.
    QMessageBox *prompt() const
    {
        QMessageBox *shown = nullptr;
        QHEventWait::until(
            [&] {
                for (QMessageBox *box : view->findChildren<QMessageBox *>()) {
                    if (box->isVisible())
                        shown = box;
                }
                return shown != nullptr;
            },
            3000);
        return shown;
    }
    // Finds a button by its exact text and gives null when the box has none with it.
    static QPushButton *button(QMessageBox *box, const QString &title)
    {
        for (QAbstractButton *found : box->buttons()) {
            if (found->text() == title)
                return qobject_cast<QPushButton *>(found);
        }
        return nullptr;
    }
    // Waits for the prompt to go, then a little for a write it may have started.
    void settle(QMessageBox *box) const
    {
        // The box may be deleted while this waits, and the guarded pointer then reads as null
        // instead of dangling.
        QPointer<QMessageBox> watched(box);
        QHEventWait::until([&] { return !watched || !watched->isVisible(); }, 3000);
        // A test that compares the file next needs the writes finished, not just the prompt gone.
        QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
        QHEventWait::wait(50);
    }

    // The two indented lines belong to Call Ann, one as its comment and one as a task under it.
    // The deletion tests rely on them. Water plants is the only task that repeats.
    QHIndexedNote note { QStringLiteral("Errands"),
        QStringLiteral("# Errands\n"
                       "- [ ] Call Ann\n"
                       "\t> ask about May\n"
                       "\t- [ ] find the number\n"
                       "- [ ] Buy milk due:2025-03-15\n"
                       "- [ ] Water plants scheduled:2025-03-10 repeat:weekly\n") };
    QHScopedTimeZone zone { "Europe/Berlin" };
    QHTest::FakeTaskClock time;
    QTemporaryDir folder;
    QHUserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(folder.filePath(QStringLiteral("index.store"))).store;
    QList<QHTaskListItem> items;
    std::unique_ptr<QHTaskListsModel> model;
    std::unique_ptr<QHTaskListsViewController> view;
    QStringList reports;
};

} // namespace

TEST_F(RowCommands, TheMenuIsForTheClickedRowElseTheSelectedOneAndNoneForAHeader)
{
    const int ann = rowOf(QStringLiteral("Call Ann"));
    const int milk = rowOf(QStringLiteral("Buy milk"));
    ASSERT_GE(ann, 0);
    ASSERT_GE(milk, 0);
    // Makes sure that row 0 really is a header before the menu is asked for there.
    ASSERT_TRUE(std::holds_alternative<QHTaskLists::HeaderRow>(view->rows().first()));
    QMenu menu;
    view->fillRowMenu(&menu, 0);
    EXPECT_TRUE(menu.isEmpty());

    selectRows({ ann });
    // Call Ann is selected but Buy milk is the clicked row, so the menu has to show the entries
    // for Buy milk.
    view->fillRowMenu(&menu, milk);
    EXPECT_EQ(titles(*submenu(menu, "Due Date")).last(), QStringLiteral("Clear Due Date")) << "Buy milk has a due date";
    // With -1 there is no clicked row, and the selected one is used.
    view->fillRowMenu(&menu, -1);
    EXPECT_EQ(titles(*submenu(menu, "Due Date")).last(), QStringLiteral("Next Week")) << "Call Ann has none";
    // Eight entries and two separators; filling without emptying first would add ten more each
    // time.
    EXPECT_EQ(menu.actions().size(), 10) << "the menu is emptied before it is filled";
}

TEST_F(RowCommands, TheMenusChangesAreWrittenToTheNoteAtOnce)
{
    QMenu menu;
    view->fillRowMenu(&menu, rowOf(QStringLiteral("Call Ann")));
    // No held time is involved: the clock stands still throughout this test.
    action(menu, QStringLiteral("Priority > High"))->trigger();
    ASSERT_TRUE(QHEventWait::until([&] { return file().contains(QStringLiteral("- [ ] Call Ann priority:high\n")); }, 5000))
        << file().toStdString();

    // A held status is written before the menu's change.
    const int milk = rowOf(QStringLiteral("Buy milk"));
    // As the clock never moves, this hold cannot run out by itself. The status reaches the file
    // only because the menu's change pushes it out first.
    view->tapStatus(milk);
    view->fillRowMenu(&menu, milk);
    action(menu, QStringLiteral("Due Date > Clear Due Date"))->trigger();
    // Both changes must be on the one line: the new mark in the brackets and the due date gone.
    ASSERT_TRUE(QHEventWait::until([&] { return file().contains(QStringLiteral("- [/] Buy milk\n")); }, 5000))
        << file().toStdString();
}

TEST_F(RowCommands, DeleteAsksFirstAndOnlyTheDeleteButtonRemovesTheTaskWithWhatIsUnderIt)
{
    const QString before = file();
    const int ann = rowOf(QStringLiteral("Call Ann"));
    selectRows({ ann, rowOf(QStringLiteral("Buy milk")) });
    QTest::keyClick(view->listView(), Qt::Key_Delete);
    // Leaves time for a prompt to show up, so that finding none means something.
    QHEventWait::wait(100);
    EXPECT_TRUE(view->findChildren<QMessageBox *>().isEmpty()) << "two selected rows only beep";

    // One way to answer the prompt that must leave the file alone. The first letter of its label
    // also picks the key that opens the prompt.
    struct Answer {
        const char *what;
        std::function<void(QMessageBox *)> give;
    };
    const Answer keeps[] = {
        { "Keep Task", [](QMessageBox *box) { button(box, QStringLiteral("Keep Task"))->click(); } },
        { "Return on the delete button",
            [](QMessageBox *box) {
                // Even with the focus on the delete button, Return must not delete; that takes a
                // click.
                button(box, QStringLiteral("Delete Task"))->setFocus();
                QTest::keyClick(button(box, QStringLiteral("Delete Task")), Qt::Key_Return);
            } },
        { "Escape", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); } },
    };
    for (const Answer &answer : keeps) {
        selectRows({ ann });
        // Only "Escape" starts with an E, so that round opens the prompt with Backspace and the
        // other two with Delete. Both keys have to work.
        QTest::keyClick(view->listView(), answer.what[0] == 'E' ? Qt::Key_Backspace : Qt::Key_Delete);
        QMessageBox *box = prompt();
        ASSERT_TRUE(box) << answer.what;
        EXPECT_EQ(box->text(), QStringLiteral("Delete \u201CCall Ann\u201D?"));
        EXPECT_EQ(box->informativeText(),
            QStringLiteral("It will be removed from its note, \u201CErrands\u201D, with its comment and the task under "
                           "it. This can\u2019t be undone."));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        // A task that does not repeat gets two choices, keep or delete.
        EXPECT_EQ(box->buttons().size(), 2);
        answer.give(box);
        settle(box);
        EXPECT_EQ(file(), before) << answer.what;
    }

    // A repeating task offers to skip this one: it is cancelled and the next one is made.
    selectRows({ rowOf(QStringLiteral("Water plants")) });
    QTest::keyClick(view->listView(), Qt::Key_Delete);
    QMessageBox *box = prompt();
    ASSERT_TRUE(box);
    // The third button is the offer to skip, which only a repeating task gets.
    EXPECT_EQ(box->buttons().size(), 3);
    // Kept so that the wait below can tell when the skip has reached the file.
    const QString unskipped = file();
    button(box, QStringLiteral("Skip This One"))->click();
    settle(box);
    // The answer's write may start a moment after the prompt closes; a busy machine makes it later.
    QHEventWait::until([&] { return file() != unskipped; }, 10000);
    const QString skipped = file();
    // The skipped task keeps its old date and is marked cancelled.
    EXPECT_TRUE(skipped.contains(QRegularExpression(QStringLiteral("\n- \\[-\\] Water plants scheduled:2025-03-10"))))
        << skipped.toStdString();
    // The next one is open and still repeats. Its date is left open in the pattern, so the test
    // does not depend on how it is worked out.
    EXPECT_TRUE(skipped.contains(QRegularExpression(QStringLiteral("\n- \\[ \\] Water plants scheduled:\\S+ repeat:weekly"))))
        << skipped.toStdString();

    // The skip reloads the list, which may put Call Ann on another row.
    QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
    // The row is looked up again, as the number found before the skip may be out of date.
    selectRows({ rowOf(QStringLiteral("Call Ann")) });
    QTest::keyClick(view->listView(), Qt::Key_Delete);
    box = prompt();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->text(), QStringLiteral("Delete \u201CCall Ann\u201D?"));
    button(box, QStringLiteral("Delete Task"))->click();
    settle(box);
    QHEventWait::until([&] { return file() != skipped; }, 10000);
    // The file must equal its former text less these three lines, so a change anywhere else in the
    // note would fail too.
    EXPECT_EQ(file(), QString(skipped).remove(QStringLiteral("- [ ] Call Ann\n\t> ask about May\n\t- [ ] find the number\n")));
}

TEST_F(RowCommands, EditTaskOpensTheEditorBesideItsRowWithTheTaskAsItsCard)
{
    // Registers what Edit Task uses to show the editor; it is taken out again at the end of the
    // test.
    QHCalendarTaskEditViewController::registerShower();
    const int ann = rowOf(QStringLiteral("Call Ann"));
    QMenu menu;
    view->fillRowMenu(&menu, ann);
    QAction *edit = action(menu, QStringLiteral("Edit Task\u2026"));
    ASSERT_TRUE(edit->isEnabled());
    edit->trigger();
    QHPopover *shown = nullptr;
    // The popover is found as a child of the view, and only a visible one is taken.
    for (QHPopover *popover : view->findChildren<QHPopover *>()) {
        if (popover->isVisible())
            shown = popover;
    }
    ASSERT_TRUE(shown);
    auto *editor = qobject_cast<QHCalendarTaskEditViewController *>(shown->contentWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->card().taskID, note.item(QStringLiteral("Call Ann")).id);
    EXPECT_EQ(editor->card().detail, note.item(QStringLiteral("Call Ann")).comment);
    EXPECT_FALSE(editor->card().calendarPlanned);
    EXPECT_EQ(editor->reportWindow, view->window());
    const QRect row = view->listView()->visualRect(view->listView()->model()->index(ann, 0));
    // Row rectangles are in the viewport's coordinates, so the row's bottom is mapped to the
    // screen before it is compared with the popover's top. The editor must not cover its row.
    EXPECT_GE(shown->geometry().top(), view->listView()->viewport()->mapToGlobal(row.bottomLeft()).y());
    shown->close();
    // The popover may be deleted only after close returns, so the test waits for it to go.
    QHEventWait::until([&] { return view->findChildren<QHPopover *>().isEmpty(); }, 2000);
    EXPECT_TRUE(view->findChildren<QHPopover *>().isEmpty()) << "a closed editor goes";

    // A row that is not on screen opens nothing.
    view->editTaskInPopover(note.item(QStringLiteral("Call Ann")), int(view->rows().size()) + 5);
    EXPECT_TRUE(view->findChildren<QHPopover *>().isEmpty());
    // Clears the registered editor, so that later tests start without one.
    QHTaskWindows::setShowTaskEditor({});
}

TEST_F(RowCommands, ThePanesDeleteButtonAsksFirstAndDropsThePanesEditsOfTheTask)
{
    selectRows({ rowOf(QStringLiteral("Call Ann")) });
    QHTaskPaneViewController *pane = view->pane();
    ASSERT_EQ(pane->items().size(), 1);
    // Picking another status in the pane leaves an unsaved edit, which is what the two answers
    // below are judged by.
    pane->statusPopup()->setCurrentIndex(1);
    ASSERT_FALSE(pane->draft().isEmpty());

    const QString before = file();
    pane->deleteButton()->click();
    QMessageBox *box = prompt();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Delete \u201CCall Ann\u201D?"));
    button(box, QStringLiteral("Keep Task"))->click();
    settle(box);
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(pane->draft().isEmpty()) << "keeping the task dropped its edits";

    pane->deleteButton()->click();
    box = prompt();
    ASSERT_TRUE(box);
    button(box, QStringLiteral("Delete Task"))->click();
    // Checked before settle, so the edits have to be dropped as part of the click. Left in place,
    // they would still be waiting for a task that is about to go.
    EXPECT_TRUE(pane->draft().isEmpty());
    settle(box);
    EXPECT_FALSE(file().contains(QStringLiteral("Call Ann"))) << file().toStdString();
}
