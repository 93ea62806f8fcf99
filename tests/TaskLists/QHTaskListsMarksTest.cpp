// The item's derived values, the tabs' names, the marks of a task against today, the Today count
// and the order of task rows.

#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "tests/TaskLists/QHTaskListsTestItems.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

using namespace QHTaskListsTest;
using QHTaskLists::Marks;

TEST(TaskListsItem, StatusesPlacesAndWords)
{
    // Status -1 stands for a value outside the known ones: it is neither open nor in progress, so
    // an unexpected number doesn't bring a task into the open lists. Only the first entry names
    // its type; the others are read as the same tuple.
    for (const auto &[status, open, inProgress] : { std::tuple { 0, true, false }, { 1, true, true },
             { 2, false, false }, { 3, false, false }, { -1, false, false } }) {
        QHTaskListItem item = task(QStringLiteral("A"));
        item.statusRaw = status;
        EXPECT_EQ(item.isOpen(), open) << status;
        EXPECT_EQ(item.isInProgress(), inProgress) << status;
    }

    // Set before the day is built, so that the day and its heading belong to one zone.
    QHScopedTimeZone zone("Europe/Berlin");
    const QDateTime day = local(2025, 3, 4);
    // Dropping the first two characters leaves the bare heading, in the form in which a heading
    // path holds it.
    const QString dayHeading = QHDailyNoteService::headingText(day).mid(2);
    // A first heading that merely repeats the note's name is left out of the place. The comparison
    // with the title ignores case and outer blanks, as " groceries " and "Groceries" show. The day
    // heading is dropped only for a daily note and only when written exactly: in capitals it
    // stays.
    const struct {
        const char *title;
        bool daily;
        QStringList path;
        QStringList shown;
    } cases[] = {
        { " groceries ", false, { "Groceries", "Monday" }, { "Monday" } },
        { "Shopping", false, { "Groceries", "Monday" }, { "Groceries", "Monday" } },
        { "Shopping", false, {}, {} },
        { "20250304", true, { dayHeading, "Morning" }, { "Morning" } },
        { "20250304", false, { dayHeading, "Morning" }, { dayHeading, "Morning" } },
        { "20250304", true, { dayHeading.toUpper(), "Morning" }, { dayHeading.toUpper(), "Morning" } },
        // Only the first heading is ever dropped.
        { "Plan", false, { "Plan", "Plan" }, { "Plan" } },
    };
    for (const auto &c : cases) {
        // Several rows share a title, so the path is what tells a failing row apart.
        SCOPED_TRACE(c.path.join(u'/').toStdString());
        QHTaskListItem item = task(QStringLiteral("A"));
        item.noteTitle = QString::fromUtf8(c.title);
        if (c.daily)
            item.dailyDay = day;
        item.headingPath = c.path;
        EXPECT_EQ(item.placeHeadings(), c.shown);
    }

    // A token goes by its key, whatever its case and even when its value can't be read: "DUE:x" is
    // no date and is still no part of the words.
    EXPECT_EQ(task(QStringLiteral("Call the plumber due:2025-03-04 DUE:x priority:high")).words(),
        QStringLiteral("Call the plumber"));
    // Nothing would be left without the token, so the text is given back whole and the task keeps
    // something to show.
    EXPECT_EQ(task(QStringLiteral("due:2025-03-04")).words(), QStringLiteral("due:2025-03-04"));
    EXPECT_EQ(task(QStringLiteral("Water REPEAT:weekly")).repeatRule(), QHTaskRepeat::fromWritten(QStringLiteral("weekly")));
    // A rule that doesn't read gives no value, so the task counts as one that doesn't repeat.
    EXPECT_FALSE(task(QStringLiteral("Water repeat:sometimes")).repeatRule());

    QHTaskListItem a = task(QStringLiteral("A"));
    QHTaskListItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Only the note's modification time differs here. It has to take part in both equality and
    // hash, or a change of the note alone would pass as the same item.
    b.noteModified = local(2025, 1, 2);
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(TaskListsTabNames, RawValuesTitlesAndEmptyTexts)
{
    QStringList raw;
    // The round trip through the raw value would pass in any order, so the list compared below
    // also pins the order of the tabs and the spelling of their names.
    for (QHTaskLists::Tab tab : QHTaskLists::allTabs) {
        raw.append(QHTaskLists::rawValue(tab));
        EXPECT_EQ(QHTaskLists::tabFromRawValue(QHTaskLists::rawValue(tab)), tab);
    }
    EXPECT_EQ(raw, QStringList({ "inbox", "today", "upcoming", "projects", "all", "done" }));
    // Raw values are matched with their case, so the shown title "Inbox" is not taken for "inbox".
    EXPECT_FALSE(QHTaskLists::tabFromRawValue(QStringLiteral("Inbox")));
    EXPECT_EQ(QHTaskLists::title(QHTaskLists::Tab::upcoming), QStringLiteral("Upcoming"));
    EXPECT_EQ(QHTaskLists::emptyText(QHTaskLists::Tab::today), QStringLiteral("Nothing for today."));
}

// The deadline is a time on the wall clock. On these days an hour is missing in the early morning,
// so 17:00 comes only 16 hours after midnight; adding 17 hours to the start of the day would land
// on 18:00 and miss it.
TEST(TaskListsMarks, DueTodayTurnsOverdueAtFivePmAcrossAClockChange)
{
    // Each due day is the day the zone's clocks go forward.
    for (const auto &[zoneName, changeDay] :
        { std::pair { "Europe/Berlin", QDate(2025, 3, 30) }, { "America/New_York", QDate(2025, 3, 9) } }) {
        SCOPED_TRACE(zoneName);
        // Made anew for each zone, before the calendar and the times that depend on it.
        QHScopedTimeZone zone(zoneName);
        const QHCalendar calendar = QHCalendar::current();
        QHTaskListItem item = task(QStringLiteral("Pay"));
        item.due = calendar.startOfDay(changeDay);
        const QDateTime before = local(changeDay.year(), changeDay.month(), changeDay.day(), 16, 59, 59);
        const QDateTime at = local(changeDay.year(), changeDay.month(), changeDay.day(), 17, 0, 0);
        // The whole set of marks is compared: at 16:59:59 it is dueToday alone, and one second
        // later overdue takes its place and is not added to it.
        EXPECT_EQ(QHTaskLists::marks(item, before, calendar), Marks { Marks::dueToday });
        EXPECT_EQ(QHTaskLists::marks(item, at, calendar), Marks { Marks::overdue });
        // The first number counts the tasks on Today, the second those of them that are overdue.
        // The task stays on Today at five, so only the second changes.
        EXPECT_EQ(QHTaskLists::todayCount({ item }, before, calendar), (QHTaskLists::TodayCount { 1, 0 }));
        EXPECT_EQ(QHTaskLists::todayCount({ item }, at, calendar), (QHTaskLists::TodayCount { 1, 1 }));
        // Finishing the task clears the marks, though its due day has passed the deadline.
        item.statusRaw = 2;
        EXPECT_TRUE(QHTaskLists::marks(item, at, calendar).isEmpty());
    }
}

TEST(TaskListsMarks, ScheduledAndInProgressMarksAndTheTodayRule)
{
    QHScopedTimeZone zone("Europe/Berlin");
    const QHCalendar calendar = QHCalendar::current();
    const QDateTime now = local(2025, 3, 15, 10);
    const QDateTime yesterday = local(2025, 3, 14);
    const QDateTime today = local(2025, 3, 15);
    const QDateTime tomorrow = local(2025, 3, 16);
    // The text stays the same and carries no tokens, so marks and membership can only come from
    // the three fields.
    const auto with = [](qint64 status, std::optional<QDateTime> scheduled, std::optional<QDateTime> due) {
        QHTaskListItem item = task(QStringLiteral("T"));
        item.statusRaw = status;
        item.scheduled = scheduled;
        item.due = due;
        return item;
    };
    // Being in progress takes the place of being late, as the second row shows. The plan is
    // compared with the due date by day: 9:00 on the 19th is not after a due date of midnight on
    // the 19th. An undated task in progress is on Today, but one scheduled for tomorrow keeps its
    // mark and stays off Today until then.
    const struct {
        const char *name;
        QHTaskListItem item;
        int marks;
        bool onToday;
    } cases[] = {
        { "scheduled yesterday", with(0, yesterday, {}), Marks::lateToStart, true },
        { "scheduled yesterday, in progress", with(1, yesterday, {}), Marks::inProgress, true },
        { "scheduled today", with(0, today, {}), Marks::startsToday, true },
        { "planned after its due day", with(0, local(2025, 3, 20), local(2025, 3, 19)), Marks::plannedAfterDue, false },
        { "planned on its due day", with(0, local(2025, 3, 19, 9), local(2025, 3, 19)), 0, false },
        { "due later, scheduled today", with(0, today, local(2025, 3, 19)), Marks::startsToday, true },
        { "in progress without dates", with(1, {}, {}), Marks::inProgress, true },
        { "open without dates", with(0, {}, {}), 0, false },
        { "in progress, scheduled tomorrow", with(1, tomorrow, {}), Marks::inProgress, false },
        { "cancelled and late", with(3, yesterday, yesterday), 0, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QHTaskLists::marks(c.item, now, calendar).rawValue, c.marks);
        EXPECT_EQ(QHTaskLists::isOnToday(c.item, now, calendar), c.onToday);
    }

    // On Today are the tasks due on the 10th, the 14th and the 15th and the one scheduled for the
    // 14th, which makes 4. Only the 10th and the 14th are overdue, as it is 10:00 and the deadline
    // of the 15th is still ahead. Tomorrow's task and the finished one don't count.
    const QList<QHTaskListItem> list { with(0, {}, local(2025, 3, 10)), with(0, {}, yesterday),
        with(0, {}, today), with(0, yesterday, {}), with(0, {}, tomorrow), with(2, {}, yesterday) };
    EXPECT_EQ(QHTaskLists::todayCount(list, now, calendar), (QHTaskLists::TodayCount { 4, 2 }));

    EXPECT_TRUE(QHTaskLists::dayTitle(tomorrow, calendar, true, now).startsWith(QStringLiteral("Tomorrow \u00B7 ")));
    EXPECT_TRUE(QHTaskLists::dayTitle(yesterday, calendar, true, now).startsWith(QStringLiteral("Yesterday \u00B7 ")));
    EXPECT_TRUE(QHTaskLists::dayTitle(today, calendar, true, now).startsWith(QStringLiteral("Today \u00B7 ")));
    const QString bare = QHTaskLists::dayTitle(tomorrow, calendar, false, now);
    EXPECT_FALSE(bare.isEmpty());
    // The relative word is only put in front; the day after it is written the same with or without
    // it.
    EXPECT_EQ(QHTaskLists::dayTitle(tomorrow, calendar, true, now), QStringLiteral("Tomorrow \u00B7 ") + bare);
    // Three days ahead there is no relative word, so asking for one changes nothing.
    EXPECT_EQ(QHTaskLists::dayTitle(local(2025, 3, 18), calendar, true, now),
        QHTaskLists::dayTitle(local(2025, 3, 18), calendar, false, now));
}

TEST(TaskListsOrder, PriorityThenDueThenTitleThenLine)
{
    // The title is used as the text and as the note's name, so these rows don't tell which of the
    // two is compared.
    const auto row = [](qint64 priority, std::optional<QDateTime> due, const char *title, qint64 line) {
        QHTaskListItem item = task(QString::fromUtf8(title));
        item.priority = priority;
        item.due = due;
        item.noteTitle = QString::fromUtf8(title);
        item.paragraphIndex = line;
        return item;
    };
    const QDateTime soon = local(2025, 3, 2);
    const QDateTime later = local(2025, 3, 9);
    // In the rows before the last, the one expected first has the higher line number, and in the
    // first three also the later title. They pass only if the deciding key really outranks those
    // after it. "Note 9" comes before "Note 10", which a comparison letter by letter would turn
    // round.
    const struct {
        const char *name;
        QHTaskListItem first;
        QHTaskListItem second;
    } cases[] = {
        { "priority over dates", row(3, {}, "b", 9), row(0, soon, "a", 0) },
        { "dated before undated", row(1, later, "b", 9), row(1, {}, "a", 0) },
        { "earlier due first", row(1, soon, "b", 9), row(1, later, "a", 0) },
        { "title without case", row(1, soon, "Alpha", 9), row(1, soon, "beta", 0) },
        { "numbers by value", row(0, {}, "Note 9", 9), row(0, {}, "Note 10", 0) },
        { "line last", row(0, {}, "Same", 2), row(0, {}, "Same", 5) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(QHTaskLists::taskOrder(c.first, c.second));
        // Asked both ways, so a comparison that says yes to everything can't pass.
        EXPECT_FALSE(QHTaskLists::taskOrder(c.second, c.first));
        // The sort of many rows ranks titles once and must agree.
        const QList<QHTaskListItem> pair { c.second, c.first };
        // The pair goes in back to front, so the sort has to move the rows and can't pass by
        // leaving them alone.
        EXPECT_EQ(QHTaskLists::sortedInTaskOrder(pair, QHTaskLists::TitleOrder(pair)),
            (QList<QHTaskListItem> { c.first, c.second }));
    }
    const QHTaskListItem same = row(1, soon, "x", 1);
    // A sort needs a strict order: a row that came before itself would break what the standard
    // algorithms rely on.
    EXPECT_FALSE(QHTaskLists::taskOrder(same, same));
    // Rows equal in every key keep their given order.
    QHTaskListItem twin = same;
    twin.id = idOf(2);
    // The twin differs in its id alone and is given first, so the id must not decide. Titles
    // ranked from one of the rows are enough, as both have the same title.
    EXPECT_EQ(QHTaskLists::sortedInTaskOrder({ twin, same }, QHTaskLists::TitleOrder({ same })),
        (QList<QHTaskListItem> { twin, same }));
}
