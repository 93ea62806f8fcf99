// The daily-notes calendar: its six weeks, the days it marks from a real index and the requests
// it posts.

#include "QHCore/Index/QHModelContainer.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/SidebarOutline/QHCalendarViewController.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "tests/Sidebar/QHSidebarTestSupport.h"

#include <QKeyEvent>
#include <QTimeZone>

namespace {

// Delivers the key straight to the widget, so it needs neither focus nor a window on screen.
void press(QWidget &widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// The day is stored as midnight UTC whatever the local time zone, and the title is the ISO date.
void addDailyNote(const QDate &day, bool trashed, bool archived)
{
    auto context = QHModelContainer::shared().newContext();
    auto note = QHNote::create(day.toString(Qt::ISODate), {}, false, QDateTime(day, QTime(0, 0), Qt::UTC));
    note->setIsTrashed(trashed);
    if (archived)
        note->setStatus(QStringLiteral("archived"));
    context->insert(note);
    context->save();
}

} // namespace

TEST(QHCalendarGridView, EveryMonthIsSixWeeksFromAMonday)
{
    QHCalendarGridView grid;
    const struct {
        QDate month;
        QDate first;
    } cases[] = {
        { { 2026, 6, 15 }, { 2026, 6, 1 } }, // begins on a Monday
        { { 2026, 2, 1 }, { 2026, 1, 26 } }, // begins on a Sunday: six days before
        { { 2026, 4, 30 }, { 2026, 3, 30 } },
    };
    for (const auto &c : cases) {
        // Any day may stand for its month, as the 15th, the 1st and the 30th do here. Setting it
        // does not refresh the cells, so rebuildCells() has to follow.
        grid.displayedMonth = c.month;
        grid.rebuildCells();
        ASSERT_EQ(grid.cells().size(), 42);
        EXPECT_EQ(grid.cells().first().date, c.first);
        // True only for June 2026, whose first cell is 1 June; the other two grids begin in the
        // month before.
        EXPECT_EQ(grid.cells().first().isCurrentMonth, c.first.month() == c.month.month());
        // 42 cells end 41 days after the first: from 1 June 2026 that is 12 July.
        EXPECT_EQ(grid.cells().last().date, c.first.addDays(41));
    }
}

TEST(QHCalendarGridView, KeysMoveWithinTheGridAndAClickOutsideFindsNoDay)
{
    QHCalendarGridView grid;
    grid.resize(300, 200);
    // A fixed today keeps the result independent of the day the test runs on.
    grid.today = [] { return QDate(2026, 2, 14); };
    grid.displayedMonth = QDate(2026, 2, 14);
    grid.rebuildCells();
    QList<QDate> opened;
    grid.onDateClicked = [&](const QDate &date) { opened.append(date); };

    press(grid, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    // Nothing among the days shown is selected: an arrow selects today.
    grid.selectedDate = QDate(2025, 1, 1);
    press(grid, Qt::Key_Down);
    EXPECT_EQ(grid.selectedDate, QDate(2026, 2, 14));
    grid.selectedDate = grid.cells().first().date;
    // The first cell, 26 January, has nothing to its left or above it, so both keys leave the
    // selection alone.
    press(grid, Qt::Key_Left);
    press(grid, Qt::Key_Up);
    EXPECT_EQ(grid.selectedDate, grid.cells().first().date);
    // One step right gives 27 January, which Enter opens although it lies outside the displayed
    // month.
    press(grid, Qt::Key_Right);
    press(grid, Qt::Key_Enter);
    EXPECT_EQ(opened, QList<QDate>({ QDate(2026, 1, 27) }));

    // Both points are inside the widget but off the cells, so they find no day.
    EXPECT_FALSE(grid.date(QPointF(150, 5)));
    EXPECT_FALSE(grid.date(QPointF(10, 50)));
    // Cell 9 is 4 February, nine days after 26 January.
    EXPECT_EQ(grid.date(grid.cellRect(9).center()), grid.cells()[9].date);
}

TEST(QHCalendarViewController, MarksLiveDailyNotesAndPostsTheDayToOpen)
{
    QHActiveIndex index;
    const QDate today = QDate::currentDate();
    // One live, one trashed and one archived note on three different days: only the trashed one
    // must stay unmarked.
    addDailyNote(today, false, false);
    addDailyNote(today.addDays(-1), true, false);
    addDailyNote(today.addDays(-2), false, true);

    // Created after the notes are saved, because the marks are read right after construction.
    QHCalendarViewController calendar;
    const QString key = today.toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(
        calendar.datesWithNotes(), QSet<QString>({ key, today.addDays(-2).toString(QStringLiteral("yyyyMMdd")) }));
    EXPECT_EQ(calendar.calendarGrid()->selectedDate, today);

    QList<QHNotification> posts;
    // The center is shared by the whole process. With the calendar as context object, the
    // connection ends when the calendar is destroyed.
    QObject::connect(&QHNotificationCenter::defaultCenter(), &QHNotificationCenter::posted, &calendar,
        [&](const QHNotification &notification) {
            if (notification.name == qhOpenDailyNote)
                posts.append(notification);
        });
    calendar.nextMonth();
    calendar.nextMonth();
    // Return opens the selected day, also when its month is not shown, and brings its month back.
    press(*calendar.calendarGrid(), Qt::Key_Return);
    ASSERT_EQ(posts.size(), 1);
    // The posted time is the start of the day in local time, not the UTC midnight that
    // addDailyNote() stores.
    EXPECT_EQ(posts.first().userInfo.value(QStringLiteral("date")).toDateTime(), today.startOfDay());
    EXPECT_EQ(posts.first().object, &calendar);
    EXPECT_EQ(calendar.displayedMonth.month(), today.month());
}

TEST(QHCalendarViewController, TheSidebarShowsAFreshCalendarEachTime)
{
    QHActiveIndex index;
    QHContainerOutlineViewController sidebar;
    sidebar.toggleCalendar();
    ASSERT_TRUE(sidebar.calendarVC());
    EXPECT_FALSE(sidebar.calendarContainer()->isHidden());
    // Moves off the current month, so that a calendar kept from before would show the wrong month
    // at the end.
    sidebar.calendarVC()->nextMonth();
    // The second toggle removes the controller as well as hiding its container, so calendarVC() is
    // null until the next toggle.
    sidebar.toggleCalendar();
    EXPECT_FALSE(sidebar.calendarVC());
    EXPECT_TRUE(sidebar.calendarContainer()->isHidden());
    sidebar.toggleCalendar();
    EXPECT_EQ(sidebar.calendarVC()->displayedMonth.month(), QDate::currentDate().month());
}
