// The task calendar offscreen: what a new list of cards redraws, selecting chips with the mouse,
// rebuilds held back while the chip menu is open, changes written into a real note file with
// their refusals and put-backs, the status list's popover, grabs of the weeks, and drops.

#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/TaskViews/QHCalendarTaskListViewController.h"
#include "Quillhive/TaskViews/QHCalendarWeeksDocument.h"
#include "Quillhive/TaskViews/QHTaskCalendarView.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/TaskViews/QHIndexedNote.h"
#include "tests/support/QHSyncFakes.h"
#include "tests/support/QHTestDates.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

namespace Model = QHTaskCalendarModel;

// Asks QHCalendar::current() which day the present instant falls on, the same calendar card() uses
// to turn a day back into a due time, so both agree on where a day begins.
QDate today()
{
    return QHCalendar::current().day(QDateTime::currentDateTimeUtc());
}

// Each call makes fresh random IDs, so two cards with the same text, status and day are still
// different tasks. Without a due day, dateDue stays empty.
TaskCard card(const QString &text, qint64 status, std::optional<QDate> due, qint64 priority = 0)
{
    TaskCard made;
    made.taskID = QUuid::createUuid();
    made.noteID = QUuid::createUuid();
    made.noteTitle = QStringLiteral("Plans");
    made.text = text;
    made.statusRaw = status;
    made.priority = priority;
    // Due nine hours after the day begins. That is 09:00 on an ordinary day, and an hour's clock
    // change still leaves it well inside the same day.
    if (due)
        made.dateDue = QHCalendar::current().startOfDay(*due).addSecs(9 * 3600);
    return made;
}

QStringList texts(const QList<TaskCard> &cards)
{
    QStringList made;
    for (const TaskCard &each : cards)
        made.append(each.text);
    return made;
}

// Separators come out as "---", so that one list comparison checks the grouping of a menu along
// with its entries and their order.
QStringList titles(const QMenu &menu)
{
    QStringList made;
    for (const QAction *action : menu.actions())
        made.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return made;
}

// Holds one calendar at a time and records what it sends out: opened cards, drops from the board
// and write reports. Tests create the calendar with make() and then compare these lists.
class TaskCalendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The British locale fixes the language of titles and reports and makes Monday the first
        // day of the week, which the test of week titles counts on.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // Replaces the shared report display, so refusals land in lists instead of on screen. A
        // report without a message is not recorded, which lets a test take an empty list to mean
        // that nothing was refused. The closure holds this fixture, so TearDown() has to remove
        // it.
        QHDocumentServices::shared().showReport = [this](const QHNoteWriteReport &report, QWidget *window) {
            if (report.message()) {
                reports.append(*report.message());
                reportWindows.append(window);
            }
        };
    }
    void TearDown() override
    {
        // Pending writes get up to five seconds to finish first, because their reports still call
        // the closure set in SetUp(). The view goes next, as its callbacks use the fixture too,
        // and then the shared state is put back.
        QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
        view.reset();
        QHDocumentServices::shared().showReport = {};
        QLocale::setDefault(QLocale::c());
    }
    // Destroys any earlier calendar and shows a new one, then runs the event loop for 30 ms so
    // that it is laid out before a test asks for chip or cell positions.
    QHTaskCalendarView &make(const QList<TaskCard> &cards, QSize size = QSize(760, 640))
    {
        view = std::make_unique<QHTaskCalendarView>(
            cards, [this](const TaskCard &card) { opened.append(card.text); },
            [this](const QList<QUuid> &ids, const QDateTime &day) {
                boardDrops.append({ ids, day });
            },
            [this](const QUuid &id) { return eligible.contains(id); });
        view->resize(size);
        view->show();
        QHEventWait::wait(30);
        return *view;
    }
    QHCalendarWeeksDocument &weeks() const { return *view->weeksDocument(); }
    // Shows the chip's week and answers the chip's centre in the weeks' coordinates.
    QPoint chip(QDate day, int index) const
    {
        // The week is scrolled into view before the rectangle is read. The answer is in the
        // coordinates of the whole weeks widget, not of the viewport, so a point taken earlier
        // still fits after another scroll.
        view->scrollToWeekContaining(day, false);
        QHEventWait::wait(10);
        return weeks().chipRect(day, index).center() + QPoint(20, 0);
    }
    // Saves the widget as an image in the grabs folder, creating folders as needed, and answers
    // the path so that a test can load the picture again.
    QString grab(QWidget &widget, const QString &name) const
    {
        const QString path = QDir(QStringLiteral(QH_TASK_VIEWS_GRABS)).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        widget.grab().save(path);
        return path;
    }
    // Waits for the note writes to end, then runs the event loop 20 ms longer so that their
    // results can reach the view and the report lists. Call it before checking a file, a report or
    // a card that was put back.
    static void settle()
    {
        QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
        QHEventWait::wait(20);
    }

    // Declared before the view, so it is also destroyed after it. The zone holds for the whole
    // test, including the dates built in the test body.
    QHScopedTimeZone zone { "Europe/Berlin" };
    std::unique_ptr<QHTaskCalendarView> view;
    QStringList opened;
    QList<std::pair<QList<QUuid>, QDateTime>> boardDrops;
    QSet<QUuid> eligible;
    QStringList reports;
    // Filled together with reports, so equal indexes belong to the same report. A null entry is a
    // report that came with no window.
    QList<QWidget *> reportWindows;
};

} // namespace

TEST_F(TaskCalendar, TheFirstAssignmentBuildsAllAndLaterOnesRedrawOnlyTheDaysThatChanged)
{
    QHTaskCalendarView &calendar = make({});
    EXPECT_EQ(calendar.rebuildCount(), 1);
    EXPECT_FALSE(calendar.statusButton(0)) << "no cards, no status buttons";
    EXPECT_FALSE(calendar.weekStarts().isEmpty());

    // Two cards share one day and the third has the next day, so this list touches two days in
    // all. The counters add up over the whole test and are never reset here.
    const QDate day = today().addDays(2);
    const QList<TaskCard> cards { card(QStringLiteral("same"), 0, day), card(QStringLiteral("same"), 0, day),
        card(QStringLiteral("other"), 1, day.addDays(1)) };
    calendar.setTasks(cards);
    EXPECT_EQ(calendar.rebuildCount(), 1);
    EXPECT_EQ(calendar.refreshedDayCount(), 2);

    // A change to a field the chips do not show leaves the count at 2, although the card itself is
    // no longer equal to the old one.
    QList<TaskCard> again = cards;
    again[2].detail = QStringLiteral("not shown on a chip");
    calendar.setTasks(again);
    EXPECT_EQ(calendar.refreshedDayCount(), 2) << "the same cards redraw nothing";

    // The two cards read the same but have different IDs. Swapping them has to redraw their day,
    // or a click on the first chip would reach the wrong task.
    calendar.setTasks({ cards[1], cards[0], cards[2] });
    EXPECT_EQ(calendar.refreshedDayCount(), 3) << "reordering the day's equal cards redraws that day";
    EXPECT_EQ(calendar.shownDays().value(day).first().taskID, cards[1].taskID);

    // The third card goes from day + 1 to day + 4. Both days are redrawn, which takes the count
    // from 3 to 5.
    QList<TaskCard> moved { cards[1], cards[0], cards[2] };
    moved[2].dateDue = moved[2].dateDue->addDays(3);
    calendar.setTasks(moved);
    EXPECT_EQ(calendar.refreshedDayCount(), 5) << "the day it left and the day it came to";
    EXPECT_EQ(calendar.rebuildCount(), 1);
    // A card with status 1 has been there since the first setTasks(), but the one full rebuild ran
    // on an empty list, so there is still no button for it.
    EXPECT_FALSE(calendar.statusButton(1)) << "the status counts wait for the next full rebuild";
}

TEST_F(TaskCalendar, ClicksSelectChipsAndADoubleClickOpensTheCard)
{
    const QDate day = today().addDays(1);
    QHTaskCalendarView &calendar = make({ card(QStringLiteral("a"), 0, day, 2), card(QStringLiteral("b"), 0, day, 1) });
    const QUuid a = calendar.tasks()[0].taskID;
    const QUuid b = calendar.tasks()[1].taskID;
    // Both points are taken before any click. Chip 0 is "a" and chip 1 is "b", as the accessible
    // names below confirm.
    const QPoint first = chip(day, 0);
    const QPoint second = chip(day, 1);

    QTest::mouseClick(&weeks(), Qt::LeftButton, {}, first);
    EXPECT_EQ(calendar.selectedTaskIDs(), QSet<QUuid>({ a }));
    // The drawn chips are rows for assistive technology, the selection with them.
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(&weeks());
    ASSERT_TRUE(rows);
    QStringList names;
    for (int i = 0; i < rows->childCount(); ++i)
        names.append(rows->child(i)->text(QAccessible::Name));
    EXPECT_EQ(names, (QStringList { "a, Not Started", "b, Not Started" }));
    EXPECT_TRUE(rows->child(0)->state().selected);
    EXPECT_FALSE(rows->child(1)->state().selected);
    // Accessible rectangles are in screen coordinates, so the chip's centre has to be mapped
    // before the two can be compared.
    EXPECT_EQ(rows->child(1)->rect().center(), weeks().mapToGlobal(weeks().chipRect(day, 1).center()));
    // With Control a click toggles one chip and keeps the others: the selection goes from a to a
    // and b, and back to a.
    QTest::mouseClick(&weeks(), Qt::LeftButton, Qt::ControlModifier, second);
    EXPECT_EQ(calendar.selectedTaskIDs(), QSet<QUuid>({ a, b }));
    QTest::mouseClick(&weeks(), Qt::LeftButton, Qt::ControlModifier, second);
    EXPECT_EQ(calendar.selectedTaskIDs(), QSet<QUuid>({ a }));
    // Four points in from the cell's bottom left corner, below the two chips, so the click meets
    // the day and not a card.
    QTest::mouseClick(&weeks(), Qt::LeftButton, {}, weeks().cellRect(day).bottomLeft() + QPoint(4, -4));
    EXPECT_TRUE(calendar.selectedTaskIDs().isEmpty()) << "a click on the day itself";

    // Selects b first, so that a double click on a would show if it changed the selection.
    QTest::mouseClick(&weeks(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(&weeks(), Qt::LeftButton, {}, first);
    EXPECT_EQ(opened, QStringList { "a" });
    EXPECT_EQ(calendar.selectedTaskIDs(), QSet<QUuid>({ b })) << "the double click leaves the selection";

    // A press that moves exactly 4 points is still a click.
    QTest::mousePress(&weeks(), Qt::LeftButton, {}, second);
    // Built by hand so that the event carries the left button as held down, as a real move during
    // a press does.
    QMouseEvent move(QEvent::MouseMove, second + QPoint(4, 0), weeks().mapToGlobal(second + QPoint(4, 0)), Qt::NoButton,
        Qt::LeftButton, {});
    QApplication::sendEvent(&weeks(), &move);
    QTest::mouseRelease(&weeks(), Qt::LeftButton, {}, second + QPoint(4, 0));
    EXPECT_EQ(calendar.selectedTaskIDs(), QSet<QUuid>({ b }));
}

TEST_F(TaskCalendar, TheChipMenuActsOnTheSelectionAndHoldsRebuildsBackUntilItCloses)
{
    // Three cards on one day will be selected. The fourth, on the next day, stays out of the
    // selection to show what the menu does for such a chip.
    const QDate day = today().addDays(3);
    QList<TaskCard> cards { card(QStringLiteral("a"), 0, day), card(QStringLiteral("b"), 1, day),
        card(QStringLiteral("c"), 0, day), card(QStringLiteral("d"), 0, day.addDays(1)) };
    QHTaskCalendarView &calendar = make(cards);
    QTest::mouseClick(&weeks(), Qt::LeftButton, {}, chip(day, 0));
    QTest::mouseClick(&weeks(), Qt::LeftButton, Qt::ControlModifier, chip(day, 1));
    QTest::mouseClick(&weeks(), Qt::LeftButton, Qt::ControlModifier, chip(day, 2));
    ASSERT_EQ(calendar.selectedTaskIDs().size(), 3);
    // Asking for one selected card answers the whole selection, in the order of the cards and not
    // of the clicks.
    EXPECT_EQ(texts(calendar.cardsForAction(calendar.tasks()[1])), (QStringList { "a", "b", "c" }));

    QMenu menu;
    calendar.fillChipMenu(&menu, calendar.tasks()[2], {});
    EXPECT_EQ(titles(menu),
        (QStringList { "Schedule (3 tasks)", "Due Date (3 tasks)", "Priority (3 tasks)", "Status (3 tasks)", "---",
            "Edit Task\u2026", "Open Note at Task" }));
    // Filling the menu for d, which is not selected, replaces the selection of three with d alone.
    // Its titles therefore carry no count.
    QMenu single;
    calendar.fillChipMenu(&single, calendar.tasks()[3], {});
    EXPECT_EQ(titles(single).first(), QStringLiteral("Schedule")) << "an unselected chip is acted on alone";
    EXPECT_EQ(calendar.selectedTaskIDs(), QSet<QUuid>({ cards[3].taskID }));
    for (QAction *action : single.actions()) {
        if (action->text() == QStringLiteral("Open Note at Task"))
            action->trigger();
    }
    EXPECT_EQ(opened, QStringList { "d" });

    // While the menu is open two new card lists arrive; one rebuild runs after it closes.
    const int rebuilds = calendar.rebuildCount();
    QList<TaskCard> changed = cards;
    changed[0].text = QStringLiteral("a, renamed");
    // Starts at a value no rebuild count can have, so the check below fails if the timer never ran
    // while the menu was open.
    int heldRebuilds = -1;
    // showChipMenu() does not return until the menu is closed, so the new lists have to come from
    // a timer that fires inside the menu's own event loop. The timer also closes the menu, without
    // which the test would hang.
    QTimer::singleShot(50, [&] {
        calendar.setTasks(changed);
        changed[1].text = QStringLiteral("b, renamed");
        calendar.setTasks(changed);
        heldRebuilds = calendar.rebuildCount();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    const QRect anchor = weeks().chipRect(day, 0);
    calendar.showChipMenu(calendar.tasks()[0], anchor, weeks().mapToGlobal(anchor.center()));
    EXPECT_EQ(heldRebuilds, rebuilds);
    // Two lists arrived but one rebuild follows, and it shows the later list: both renamed cards
    // are there, not just the first.
    EXPECT_EQ(calendar.rebuildCount(), rebuilds + 1);
    EXPECT_EQ(texts(calendar.shownDays().value(day)), (QStringList { "a, renamed", "b, renamed", "c" }));
}

TEST_F(TaskCalendar, APlannedDayAfterTheDueDayIsRefusedWithOneReportAndAnAllowedOneIsWritten)
{
    // A real note file with fixed dates. One task is due on 10 March 2025 and the other has no due
    // date, so no planned day can be too late for it.
    QHIndexedNote note(
        QStringLiteral("Bills"), QStringLiteral("# Bills\n- [ ] Pay rent due:2025-03-10\n- [ ] File taxes\n"));
    const TaskCard rent = TaskCard::fromItem(note.item(QStringLiteral("Pay rent")));
    const TaskCard taxes = TaskCard::fromItem(note.item(QStringLiteral("File taxes")));
    QHTaskCalendarView &calendar = make({ rent, taxes });
    const QString before = note.file();
    const QHCalendar cal = QHCalendar::current();

    // 11 March is one day after the due day, so the change is refused: the file stays as it was,
    // one report names the note, and the card keeps its empty planned day.
    calendar.setScheduled({ rent }, cal.startOfDay(QDate(2025, 3, 11)));
    settle();
    EXPECT_EQ(note.file(), before);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Couldn't change \u201CBills\u201D: Due ")))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[0].endsWith(QStringLiteral(". Move the due date first.")));
    EXPECT_EQ(reportWindows[0], calendar.window());
    EXPECT_FALSE(calendar.tasks()[0].dateScheduled) << "the refused card does not move";

    // One refused and one allowed: the allowed one moves at once and is written.
    reports.clear();
    calendar.setScheduled({ rent, taxes }, cal.startOfDay(QDate(2025, 3, 12)));
    // Checked before settle(), so this is the card's state before the test has waited for the
    // write.
    EXPECT_EQ(calendar.tasks()[1].dateScheduled, cal.startOfDay(QDate(2025, 3, 12)));
    settle();
    EXPECT_TRUE(note.file().contains(QStringLiteral("- [ ] File taxes scheduled:2025-03-12")));
    EXPECT_EQ(reports.size(), 1) << "only the refused card is reported";

    reports.clear();
    // The due day itself is the last day allowed, so 10 March passes as well as 9 March. The
    // second round must replace the planned day written by the first, since the expected text has
    // the new date directly after the due date.
    for (const QDate day : { QDate(2025, 3, 10), QDate(2025, 3, 9) }) {
        calendar.setScheduled({ rent }, cal.startOfDay(day));
        settle();
        EXPECT_TRUE(
            note.file().contains(QStringLiteral("Pay rent due:2025-03-10 scheduled:") + day.toString(Qt::ISODate)))
            << note.file().toStdString();
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_F(TaskCalendar, CardsOfANoteStillDownloadingMoveAtOnceAndBackWithOneLineForTheNote)
{
    QHIndexedNote note(QStringLiteral("Errands"), QStringLiteral("# Errands\n- [ ] Buy milk\n- [ ] Post letter\n"));
    QList<TaskCard> cards;
    for (const QHTaskListItem &item : note.items)
        cards.append(TaskCard::fromItem(item));
    const QString path = note.notes.collection.path(QStringLiteral("Errands.md"));
    const QString before = note.file();
    auto ubiquity = std::make_shared<FakeUbiquity>(note.notes.collection.folder.path());
    // Marks the note's file as not yet downloaded, which is what makes the writes below fail.
    ubiquity->statuses.insert(path, QHDownloadingStatus::notDownloaded);
    QHUbiquity::setShared(ubiquity);
    // Passes a wait of 0 ms in place of the one asked for, so the refusal comes at once instead of
    // after a real download timeout.
    QHTaskFileSurgeon::setDownloadWaiterForTesting(
        [](const QString &file, std::chrono::milliseconds) { return QHFileAvailability::waitForDownload(file, 0ms); });

    const QDate day = today().addDays(4);
    QHTaskCalendarView &calendar = make(cards);
    // Dropping this type sets the due date. Both cards are from the same note, so their two
    // failures must be joined into one report line.
    QMimeData dropped;
    dropped.setData(QHTaskCalendarView::taskUUIDType, TaskCardDrag::encode({ cards[0].taskID, cards[1].taskID }));
    ASSERT_TRUE(calendar.drop(&dropped, day));
    EXPECT_EQ(texts(calendar.shownDays().value(day)), (QStringList { "Buy milk", "Post letter" })) << "moved at once";
    settle();
    // The drop was accepted and shown, then the write failed. The cards return to having no due
    // date and the file is unchanged.
    EXPECT_TRUE(calendar.shownDays().value(day).isEmpty()) << "put back";
    EXPECT_FALSE(calendar.tasks()[0].dateDue);
    EXPECT_EQ(note.file(), before);
    EXPECT_EQ(reports,
        QStringList {
            QStringLiteral("Couldn't change \u201CErrands\u201D: ") + QHNoteWriteReport::notDownloadedReason });

    // The calendar closes before the write ends: the report still comes, on no window.
    reports.clear();
    reportWindows.clear();
    // The view is destroyed right after the change is asked for. The report must not depend on the
    // calendar still existing, so it arrives with a null window.
    calendar.setDue({ cards[0] }, QHCalendar::current().startOfDay(day));
    view.reset();
    settle();
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(reportWindows, QList<QWidget *> { nullptr });

    // Both replacements are shared beyond this fixture and would carry over into later tests, so
    // they are cleared here.
    QHTaskFileSurgeon::setDownloadWaiterForTesting(nullptr);
    QHUbiquity::setShared(nullptr);
}

TEST_F(TaskCalendar, TheWeeksAreTitledByTheTopWeeksFourthDayAndTodayHasAnAccentBorder)
{
    QHTaskCalendarView &calendar = make({ card(QStringLiteral("Today's card"), 0, today()) });
    const QHTheme &theme = QHTheme::shared();
    const QLabel *title = calendar.findChild<QLabel *>();
    ASSERT_TRUE(title);
    EXPECT_EQ(calendar.visibleWeekStart(), Model::weekStart(today(), QLocale().firstDayOfWeek()))
        << "the first layout shows today's week";

    // A week that runs from one month into the next, inside the weeks shown.
    QDate spanning = Model::weekStart(QDate(today().year(), today().month(), 1).addMonths(2), Qt::Monday);
    while (spanning.addDays(3).month() == spanning.month())
        spanning = spanning.addDays(7);
    calendar.scrollToWeekContaining(spanning.addDays(1), false);
    QHEventWait::wait(20);
    EXPECT_EQ(calendar.visibleWeekStart(), spanning);
    EXPECT_EQ(calendar.title(), Model::monthTitle(spanning));
    EXPECT_EQ(calendar.title(), QLocale().toString(spanning.addDays(3), QStringLiteral("MMMM yyyy")));
    EXPECT_NE(spanning.month(), spanning.addDays(3).month());
    grab(calendar, QStringLiteral("calendar-month.png"));

    // Scrolled by less than half a row the top week stays; by more, the next one is.
    QScrollBar *bar = calendar.scrollArea()->verticalScrollBar();
    const int top = bar->value();
    // The scroll bar stands at the top of a row here. 54 points further the same week still counts
    // as the top one, and at 56 the next week does, so the change lies between the two.
    bar->setValue(top + 54);
    EXPECT_EQ(calendar.visibleWeekStart(), spanning);
    bar->setValue(top + 56);
    EXPECT_EQ(calendar.visibleWeekStart(), spanning.addDays(7));
    // The last week cannot be brought to the top, because the scroll bar reaches its maximum while
    // earlier weeks are still in view.
    calendar.scrollToWeekContaining(calendar.weekStarts().last(), false);
    EXPECT_NE(calendar.visibleWeekStart(), calendar.weekStarts().last()) << "the grid ends first";
    EXPECT_EQ(bar->value(), bar->maximum());

    calendar.jumpToToday();
    // The jump gets 400 ms to finish, so that the grab shows the grid at rest on today.
    QHEventWait::wait(400);
    QWidget *viewport = calendar.scrollArea()->viewport();
    const QImage image = QImage(grab(*viewport, QStringLiteral("calendar-today.png")));
    const qreal ratio = image.devicePixelRatio();
    // Cell rectangles are in the weeks' coordinates and the picture is of the viewport. The offset
    // between them changes with scrolling, so it is read after the jump.
    const QPoint offset = weeks().mapTo(viewport, QPoint(0, 0));
    const QRect cell = weeks().cellRect(today()).translated(offset);
    // A neighbour in the same row: yesterday, or tomorrow if today is a Monday, since Sunday would
    // be in the row above.
    const QRect other = weeks().cellRect(today().addDays(today().dayOfWeek() == 1 ? 1 : -1)).translated(offset);
    auto pixel = [&](const QPoint &at) { return image.pixelColor((QPointF(at) * ratio).toPoint()); };
    // One point inside the top edge and one inside the left edge, each at the middle of its side,
    // must have the accent colour. The neighbour's top edge must not.
    EXPECT_EQ(pixel(QPoint(cell.center().x(), cell.top() + 1)).rgb(), theme.accentText().rgb());
    EXPECT_EQ(pixel(QPoint(cell.left() + 1, cell.center().y())).rgb(), theme.accentText().rgb());
    EXPECT_NE(pixel(QPoint(other.center().x(), other.top() + 1)).rgb(), theme.accentText().rgb());
}

TEST_F(TaskCalendar, AStatusButtonCountsItsCardsAndListsThemInAPopoverSizedToThem)
{
    QList<TaskCard> cards;
    // i % 5 - 2 runs from -2 to 2, so each of the five days gets four cards and eight of the
    // twenty are due before today.
    for (int i = 0; i < 20; ++i)
        cards.append(card(QStringLiteral("open %1").arg(i), 0, today().addDays(i % 5 - 2)));
    // These are due three days ago but closed, so their button must show a bare count with no
    // overdue part.
    for (int i = 0; i < 3; ++i)
        cards.append(card(QStringLiteral("done %1").arg(i), 2, today().addDays(-3)));
    QHTaskCalendarView &calendar = make(cards);
    auto *open = qobject_cast<QAbstractButton *>(calendar.statusButton(0));
    auto *done = qobject_cast<QAbstractButton *>(calendar.statusButton(2));
    ASSERT_TRUE(open && done);
    EXPECT_FALSE(calendar.statusButton(1));
    EXPECT_TRUE(open->text().startsWith(QStringLiteral("Not Started (20 \u00b7 "))) << open->text().toStdString();
    EXPECT_EQ(done->text(), QStringLiteral("Done (3)  \u25be")) << "closed cards are never overdue";

    struct Case {
        QAbstractButton *button;
        QSize size;
    };
    // The width is the same for both and the height depends on the cards. The height also tells
    // the two cases apart in the checks and names the grabs.
    for (const Case &c : { Case { open, QSize(420, 440) }, Case { done, QSize(420, 102) } }) {
        c.button->click();
        QHEventWait::wait(30);
        QHPopover *popover = calendar.activePopover();
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->contentSize(), c.size);
        auto *list = popover->findChild<QHCalendarTaskListViewController *>();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->cards().first().text.startsWith(
            c.size.height() == 440 ? QStringLiteral("open") : QStringLiteral("done")));
        grab(*popover, QStringLiteral("calendar-status-%1.png").arg(c.size.height()));
    }
    // The list's menu acts through the calendar and closes the popover first.
    QHPopover *popover = calendar.activePopover();
    auto *list = popover->findChild<QHCalendarTaskListViewController *>();
    QMenu menu;
    // The popover left open by the loop is the second one, so row 0 is a closed card.
    list->fillMenu(&menu, 0);
    EXPECT_EQ(titles(menu),
        (QStringList { "Due Today", "Due Tomorrow", "Due in a Week", "Clear Due Date", "---", "Reopen", "Mark Done",
            "Cancel Task", "---", "Reveal in Calendar", "Open Note" }));
    menu.actions().last()->trigger();
    QHEventWait::wait(30);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(opened, QStringList { list->cards().first().text });
}

TEST_F(TaskCalendar, BoardCardsDropOnlyWhenEligibleAndOnlyFromThisProcess)
{
    const TaskCard open = card(QStringLiteral("open"), 0, std::nullopt);
    const TaskCard done = card(QStringLiteral("done"), 2, std::nullopt);
    // Just the open card may be dropped from the board. The closed one has to be filtered out.
    eligible = { open.taskID };
    const TaskCard chipCard = card(QStringLiteral("chip"), 0, today());
    QHTaskCalendarView &calendar = make({ chipCard });
    const QDate day = today().addDays(2);

    QMimeData onlyDone;
    onlyDone.setData(TaskCardDrag::mimeType, TaskCardDrag::encode({ done.taskID }));
    EXPECT_FALSE(calendar.canAcceptDrop(&onlyDone));
    QMimeData both;
    // One eligible card is enough for the drag to be accepted, and the drop then hands on that
    // card alone, with the start of the day it landed on.
    both.setData(TaskCardDrag::mimeType, TaskCardDrag::encode({ done.taskID, open.taskID }));
    EXPECT_TRUE(calendar.canAcceptDrop(&both));
    ASSERT_TRUE(calendar.drop(&both, day));
    ASSERT_EQ(boardDrops.size(), 1);
    EXPECT_EQ(boardDrops[0].first, QList<QUuid> { open.taskID });
    EXPECT_EQ(boardDrops[0].second, QHCalendar::current().startOfDay(day));

    // A chip's drag carries the board type too and arrives as the chip's own.
    QMimeData fromChip;
    fromChip.setData(QHTaskCalendarView::plannedTaskUUIDType, TaskCardDrag::encode({ chipCard.taskID }));
    fromChip.setData(QHTaskCalendarView::taskUUIDType, TaskCardDrag::encode({ chipCard.taskID }));
    fromChip.setData(TaskCardDrag::mimeType, TaskCardDrag::encode({ chipCard.taskID }));
    // The chip's card is made eligible too, so the board callback would run if the drop were taken
    // for one from the board. That boardDrops keeps its one entry shows it was not.
    eligible.insert(chipCard.taskID);
    // day is today + 2, so this drops on yesterday. The card is due today, which makes yesterday
    // an allowed planned day. The data also holds the due type, but the planned one wins.
    ASSERT_TRUE(calendar.drop(&fromChip, day.addDays(-3)));
    EXPECT_EQ(boardDrops.size(), 1);
    EXPECT_EQ(calendar.tasks()[0].dateScheduled, QHCalendar::current().startOfDay(day.addDays(-3))) << "planned first";
    settle();

    // The same data from no drag of this process is refused as it enters, so it is never dropped.
    calendar.scrollToWeekContaining(day, false);
    const QPoint target = weeks().cellRect(day).center();
    // The direct calls above accepted this same data. What differs here is that the events come
    // with no drag started by this process, and the weeks check that when a drag enters.
    for (QMimeData *data : { &both, &fromChip }) {
        QDragEnterEvent enter(target, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(&weeks(), &enter);
        // The calendar takes it in so that it goes no further, but nothing may drop.
        EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
        EXPECT_FALSE(weeks().dropTarget()) << "the day does not light up";
    }
}

TEST_F(TaskCalendar, ADayWithMoreCardsThanFitListsThemAllInAPopoverThatHoldsRebuildsBack)
{
    const QDate day = today().addDays(5);
    QList<TaskCard> cards;
    for (int i = 0; i < 6; ++i)
        cards.append(card(QStringLiteral("task %1").arg(i), 0, day));
    QHTaskCalendarView &calendar = make(cards);
    calendar.scrollToWeekContaining(day, false);
    QHEventWait::wait(10);
    const QRect more = weeks().moreRect(day);
    ASSERT_TRUE(more.isValid());
    // Below the cell's top come 20 points and then slots of 17. Four chips fill the first four, so
    // the line for the rest starts at 20 + 68 = 88.
    EXPECT_EQ(more.top() - weeks().cellRect(day).top(), 20 + 4 * 17) << "in the slot after four chips";
    EXPECT_EQ(weeks().hitAt(more.center()).kind, QHCalendarWeeksDocument::Hit::Kind::more);

    QTest::mouseClick(&weeks(), Qt::LeftButton, {}, more.center());
    // A guarded pointer, because closing may delete the popover. The check after the click takes
    // both a deleted and a hidden one as closed.
    const QPointer<QHPopover> popover = calendar.activePopover();
    ASSERT_TRUE(popover && popover->isVisible());
    QWidget *list = popover->contentWidget();
    ASSERT_TRUE(list);
    // Six rows of 18 and five gaps of 3 make 123, and 20 more for the margins gives 143.
    EXPECT_EQ(list->height(), 20 + 6 * 18 + 5 * 3) << "every card of the day";

    // Two new card lists while it is shown: one rebuild once it has closed.
    const int rebuilds = calendar.rebuildCount();
    QList<TaskCard> changed = cards;
    changed[5].text = QStringLiteral("task 5, renamed");
    calendar.setTasks(changed);
    changed[4].text = QStringLiteral("task 4, renamed");
    calendar.setTasks(changed);
    EXPECT_EQ(calendar.rebuildCount(), rebuilds);
    // 10 points of margin and half of an 18 point row put the click at y = 19, the middle of the
    // first row. It opens that card and closes the popover, which lets the held rebuild run.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(150, 10 + 9));
    QHEventWait::wait(20);
    EXPECT_FALSE(popover && popover->isVisible());
    EXPECT_EQ(opened, QStringList { "task 0" });
    EXPECT_EQ(calendar.rebuildCount(), rebuilds + 1);
    // The one rebuild has to use the second list, the one with task 4 renamed as well.
    EXPECT_TRUE(calendar.shownDays().value(day).contains(changed[4]));
    EXPECT_EQ(calendar.shownDays().value(day)[4].text, QStringLiteral("task 4, renamed"));
}
