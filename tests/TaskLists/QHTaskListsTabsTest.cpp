// The six tabs' sections built from task list items.

#include "tests/TaskLists/QHTaskListsTestItems.h"
#include "QHPlatform/QHUuidText.h"
#include "tests/support/QHTestDates.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace QHTaskListsTest;
using QHTaskLists::Section;
using QHTaskLists::Tab;

namespace {

// Saturday 15 March 2025, 10:00 in Berlin, with weeks that begin on Monday.
class TaskListsTabs : public ::testing::Test {
protected:
    // The default locale belongs to the whole process and section titles are compared as English
    // words. TearDown sets it back to C so that later tests do not inherit it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QHTaskListItem item(const QString &text, int id)
    {
        QHTaskListItem made = task(text, id);
        // The line in the note follows the id, so tasks with equal titles sort by the small number
        // given here.
        made.paragraphIndex = id;
        return made;
    }
    QList<Section> tab(Tab which, const QList<QHTaskListItem> &items, QDateTime at = {})
    {
        // An invalid time, the default, stands for the fixture's own now. Tests that depend on the
        // hour pass their own.
        return QHTaskLists::sections(which, items, at.isValid() ? at : now, calendar);
    }
    // Which section of the tab holds the task; empty when none does.
    QString sectionOf(Tab which, const QHTaskListItem &one, QDateTime at = {})
    {
        for (const Section &section : tab(which, { one }, at)) {
            // Sections without tasks are passed over, because a tab may hold bare parent headers
            // above the one that has the task.
            if (!section.items.isEmpty())
                return section.id;
        }
        return {};
    }

    // Members are built in the order they are declared. The zone must come first, since both the
    // calendar and local() read the zone of the process; placed later, now would be 10:00
    // somewhere else.
    QHScopedTimeZone zone { "Europe/Berlin" };
    QHCalendar calendar = QHCalendar::current();
    QDateTime now = local(2025, 3, 15, 10);
};

} // namespace

TEST_F(TaskListsTabs, InboxGathersUnplannedTasksOfDailyNotesByDay)
{
    QHTaskListItem daily = item(QStringLiteral("Jot"), 1);
    daily.dailyDay = local(2025, 3, 15);
    const QList<Section> inbox = tab(Tab::inbox, { daily });
    ASSERT_EQ(ids(inbox), QStringList({ "inbox-2025-03-15" }));
    EXPECT_TRUE(inbox.first().title.startsWith(QStringLiteral("Today \u00B7 ")));

    // Each copy breaks one condition, so a failure points at a single cause. A due or scheduled
    // date, or a project, keeps a daily task out of the inbox.
    QHTaskListItem scheduled = daily, due = daily, own = daily, inherited = daily, spaces = daily;
    scheduled.scheduled = local(2025, 3, 20);
    due.due = local(2025, 3, 20);
    own.project = QStringLiteral("Work");
    inherited.project = QStringLiteral("Work");
    inherited.projectIsInherited = true;
    // A project of nothing but spaces still counts as set here and keeps the task out, although
    // the projects tab makes no section for such a name.
    spaces.project = QStringLiteral("  ");
    for (const QHTaskListItem &kept : { scheduled, due, own, inherited, spaces })
        EXPECT_EQ(sectionOf(Tab::inbox, kept), QString()) << kept.project.value_or(QStringLiteral("dated")).toStdString();

    QHTaskListItem started = daily;
    // A started task, status 1, is still open. It stays in the inbox and also counts as planned
    // for today, without any date.
    started.statusRaw = 1;
    EXPECT_EQ(sectionOf(Tab::inbox, started), QStringLiteral("inbox-2025-03-15"));
    EXPECT_EQ(sectionOf(Tab::today, started), QStringLiteral("today-planned"));

    // Newest day first; within a day by title in plain order (capitals first), then line.
    QHTaskListItem older = item(QStringLiteral("Old"), 2);
    older.dailyDay = local(2025, 3, 14);
    QHTaskListItem lower = daily, upper = daily;
    // In plain order "C" (code 67) comes before "b" (code 98). An order that ignores case would
    // put Jot first.
    lower.noteTitle = QStringLiteral("b");
    upper.noteTitle = QStringLiteral("C");
    upper.text = QStringLiteral("Upper");
    const QList<Section> two = tab(Tab::inbox, { older, lower, upper });
    EXPECT_EQ(ids(two), QStringList({ "inbox-2025-03-15", "inbox-2025-03-14" }));
    EXPECT_EQ(texts(two.first().items), QStringList({ "Upper", "Jot" }));
    EXPECT_TRUE(two.last().title.startsWith(QStringLiteral("Yesterday \u00B7 ")));
}

TEST_F(TaskListsTabs, TodayHoldsLateDueAndPlannedTasksAndWhatWasFinishedToday)
{
    QHTaskListItem due = item(QStringLiteral("Due"), 1);
    due.due = local(2025, 3, 15);
    // The due date is midnight at the start of the 15th, yet the task is not late at once. At
    // 16:00 it is still due, and at 17:00 it is overdue.
    EXPECT_EQ(sectionOf(Tab::today, due, local(2025, 3, 15, 16)), QStringLiteral("today-due"));
    EXPECT_EQ(sectionOf(Tab::today, due, local(2025, 3, 15, 17)), QStringLiteral("today-overdue"));

    QHTaskListItem late = item(QStringLiteral("Late"), 2);
    // A scheduled day in the past does not make a task overdue. It stays among the planned ones
    // until it is finished or moved.
    late.scheduled = local(2025, 3, 12);
    EXPECT_EQ(sectionOf(Tab::today, late), QStringLiteral("today-planned"));
    late.scheduled = local(2025, 3, 16);
    EXPECT_EQ(sectionOf(Tab::today, late), QString());
    // This has to be an ASSERT, as the next line takes the first section and an empty list has
    // none.
    ASSERT_EQ(sectionOf(Tab::upcoming, late), QStringLiteral("day-2025-03-16"));
    EXPECT_TRUE(tab(Tab::upcoming, { late }).first().title.startsWith(QStringLiteral("Tomorrow \u00B7 ")));

    QHTaskListItem finished = item(QStringLiteral("Finished"), 3);
    finished.statusRaw = 2;
    finished.done = local(2025, 3, 15, 8);
    QHTaskListItem cancelled = finished;
    // The copies get ids of their own, so they stand for separate tasks and not for one task
    // listed three times.
    cancelled.id = idOf(4);
    cancelled.statusRaw = 3;
    QHTaskListItem yesterday = finished;
    yesterday.id = idOf(5);
    yesterday.done = local(2025, 3, 14, 8);
    const QList<Section> today = tab(Tab::today, { due, finished, cancelled, yesterday });
    ASSERT_EQ(ids(today), QStringList({ "today-due", "today-done" }));
    // Finished and cancelled tasks share this section when their done time falls on the 15th. The
    // one done on the 14th is left out.
    EXPECT_EQ(today.last().items.size(), 2);
    EXPECT_TRUE(today.last().isDimmed);
    // The count covers open work: of the four tasks just the due one counts, though the tab shows
    // three.
    EXPECT_EQ(QHTaskLists::count(Tab::today, { due, finished, cancelled, yesterday }, now, calendar), 1);

    QHTaskListItem undated = item(QStringLiteral("Someday"), 6);
    EXPECT_EQ(sectionOf(Tab::today, undated), QString());
    EXPECT_EQ(sectionOf(Tab::upcoming, undated), QString());
    // No tasks means no sections, so a tab does not show headers with nothing below them.
    for (Tab each : QHTaskLists::allTabs)
        EXPECT_TRUE(tab(each, {}).isEmpty()) << QHTaskLists::rawValue(each).toStdString();
}

TEST_F(TaskListsTabs, UpcomingHasAWeekOfDaysAndThenWeeks)
{
    const auto scheduledIn = [&](int days, std::optional<int> dueIn = {}) {
        QHTaskListItem made = item(QStringLiteral("In %1").arg(days), days);
        // The calendar finds the start of the day after the days are added, so the result is
        // midnight in Berlin whatever the offset on that date.
        made.scheduled = calendar.startOfDay(QDate(2025, 3, 15).addDays(days));
        if (dueIn)
            made.due = calendar.startOfDay(QDate(2025, 3, 15).addDays(*dueIn));
        return made;
    };
    // The seventh day is a day of its own; the eighth opens the first week, Sunday, although the
    // calendar's week began on Monday the 17th.
    EXPECT_EQ(sectionOf(Tab::upcoming, scheduledIn(7)), QStringLiteral("day-2025-03-22"));
    // 15 + 8 is Sunday the 23rd. Its week section is named after that day and not after Monday the
    // 17th, whose other days already have sections of their own.
    EXPECT_EQ(sectionOf(Tab::upcoming, scheduledIn(8)), QStringLiteral("week-2025-03-23"));
    // 15 + 9 is Monday the 24th, where a new calendar week begins, so the first week section holds
    // a single day.
    EXPECT_EQ(sectionOf(Tab::upcoming, scheduledIn(9)), QStringLiteral("week-2025-03-24"));
    // Placed by the scheduled day, not by the due day.
    EXPECT_EQ(sectionOf(Tab::upcoming, scheduledIn(10, 3)), QStringLiteral("week-2025-03-24"));
    // Without a scheduled day the due day takes its place. Tuesday the 25th falls in the week that
    // begins on the 24th.
    QHTaskListItem dueOnly = item(QStringLiteral("Due"), 30);
    dueOnly.due = local(2025, 3, 25);
    EXPECT_EQ(sectionOf(Tab::upcoming, dueOnly), QStringLiteral("week-2025-03-24"));

    // The tasks come in latest first, so the expected order shows that sections are sorted by day
    // and do not follow the input.
    const QList<Section> sections = tab(Tab::upcoming, { scheduledIn(9), scheduledIn(8), scheduledIn(2) });
    EXPECT_EQ(ids(sections), QStringList({ "day-2025-03-17", "week-2025-03-23", "week-2025-03-24" }));
    EXPECT_TRUE(sections.at(1).title.startsWith(QStringLiteral("Week of ")));
    // The title names the same day as the id, 23 March.
    EXPECT_EQ(sections.at(1).title,
        QStringLiteral("Week of ") + QHTaskLists::dayTitle(local(2025, 3, 23), calendar, false, now));
}

TEST_F(TaskListsTabs, ProjectsShowEveryPathOfOpenTasks)
{
    const auto inProject = [&](const char *project, int id) {
        QHTaskListItem made = item(QStringLiteral("T%1").arg(id), id);
        made.project = QString::fromUtf8(project);
        return made;
    };
    QHTaskListItem inherited = inProject("Work/Client B", 3);
    inherited.projectIsInherited = true;
    QHTaskListItem finished = inProject("Finished", 5);
    finished.statusRaw = 2;
    // Paths are tidied before they are compared: outer spaces and empty parts go, so "
    // Work//Client A/ " joins "Work/Client A". The blank project and the finished task give no
    // section.
    const QList<Section> sections = QHTaskLists::projectSections({ inProject("Work/Client A", 1),
        inProject(" Work//Client A/ ", 2), inherited, inProject("   ", 4), finished, inProject("Home", 6),
        inProject("home", 7), inProject("a b", 8), inProject("a/b", 9) });
    // Ids are in lower case, and paths are ordered part by part, so "a/b" directly follows its
    // parent "a". Compared as whole strings, "a b" would come between them, because a space sorts
    // before a slash.
    EXPECT_EQ(ids(sections),
        QStringList({ "project-a", "project-a/b", "project-a b", "project-home", "project-work",
            "project-work/client a", "project-work/client b" }));
    // No task names "Work" alone. The section comes from the paths below it, so it has a title and
    // a depth but no tasks.
    const Section &work = sections.at(4);
    EXPECT_EQ(work.title, QStringLiteral("Work"));
    EXPECT_EQ(work.depth, 0);
    EXPECT_TRUE(work.items.isEmpty());
    EXPECT_EQ(sections.at(5).title, QStringLiteral("Client A"));
    EXPECT_EQ(sections.at(5).depth, 1);
    EXPECT_EQ(texts(sections.at(5).items), QStringList({ "T1", "T2" }));
    EXPECT_EQ(sections.at(6).title, QStringLiteral("Client B"));
    EXPECT_EQ(texts(sections.at(3).items), QStringList({ "T6", "T7" }));
    // "Home" and "home" are one project. The title keeps the spelling of T6, which comes first in
    // the input.
    EXPECT_EQ(sections.at(3).title, QStringLiteral("Home"));
}

TEST_F(TaskListsTabs, AllShowsOpenTasksUnderTheirNotes)
{
    const auto inNote = [&](int note, qint64 line, const char *title) {
        // Note and line together make the id, as in 1 * 100 + 9 = 109, so tasks of different notes
        // do not share one.
        QHTaskListItem made = item(QStringLiteral("%1:%2").arg(note).arg(line), note * 100 + int(line));
        made.noteID = idOf(note);
        made.noteTitle = QString::fromUtf8(title);
        made.paragraphIndex = line;
        return made;
    };
    QHTaskListItem overdue = inNote(1, 9, "Plan");
    overdue.due = local(2025, 3, 10);
    QHTaskListItem dueToday = inNote(1, 5, "Plan");
    dueToday.due = local(2025, 3, 15);
    QHTaskListItem recent = inNote(2, 1, "Recent");
    recent.noteModified = local(2025, 3, 1);
    QHTaskListItem favourite = inNote(3, 1, "Starred");
    favourite.noteIsFavourite = true;
    QHTaskListItem daily1 = inNote(4, 3, "20250313");
    daily1.dailyDay = local(2025, 3, 13);
    // This is later than the 1 January that task() gives the other notes by default. It lifts the
    // group of daily notes above Plan, though the second daily note keeps the default.
    daily1.noteModified = local(2025, 2, 1);
    QHTaskListItem daily2 = inNote(5, 8, "20250314");
    daily2.dailyDay = local(2025, 3, 14);
    QHTaskListItem done = inNote(6, 1, "Done");
    done.statusRaw = 2;

    const QList<Section> sections
        = tab(Tab::all, { overdue, daily1, inNote(1, 2, "Plan"), recent, dueToday, favourite, daily2, done });
    // The favourite leads although it was modified earlier than Recent. Then come Recent from 1
    // March, the daily notes from 1 February and Plan from 1 January. The note whose one task is
    // done has no section.
    EXPECT_EQ(ids(sections),
        QStringList({ "note-" + QHUuidText::canonical(idOf(3)), "note-" + QHUuidText::canonical(idOf(2)), "note-daily",
            "note-" + QHUuidText::canonical(idOf(1)) }));
    const Section &plan = sections.last();
    EXPECT_EQ(texts(plan.items), QStringList({ "1:2", "1:5", "1:9" }));
    EXPECT_EQ(plan.overdueCount, 1);
    // At 10:00 the task due on the 15th counts as due today and not as overdue, so the two counts
    // do not overlap.
    EXPECT_EQ(plan.dueTodayCount, 1);
    EXPECT_TRUE(plan.isNote);
    EXPECT_TRUE(plan.limitsTasks);
    EXPECT_TRUE(sections.first().isFavourite);
    EXPECT_EQ(sections.at(2).title, QStringLiteral("Daily Notes"));
    EXPECT_EQ(texts(sections.at(2).items), QStringList({ "5:8", "4:3" }));
}

TEST_F(TaskListsTabs, DoneFoldsPastMonthsAndYears)
{
    const auto finishedOn = [&](int id, std::optional<QDateTime> on, qint64 status = 2) {
        QHTaskListItem made = item(QStringLiteral("F%1").arg(id), id);
        made.statusRaw = status;
        made.done = on;
        return made;
    };
    // F5 has a done date but status 3, so it goes to the cancelled section and not under its day.
    // F6 is open and appears nowhere.
    const QList<Section> sections = tab(Tab::done,
        { finishedOn(1, local(2024, 12, 30, 9)), finishedOn(2, local(2025, 3, 14, 9)),
            finishedOn(3, local(2025, 2, 2, 9)), finishedOn(4, {}), finishedOn(5, local(2025, 3, 15), 3),
            finishedOn(6, {}, 0) });
    // A day in the current month stands alone. February gets a month header above its day, and
    // 2024 a year, then a month, then the day.
    EXPECT_EQ(ids(sections),
        QStringList({ "done-2025-03-14", "done-month-2025-02", "done-2025-02-02", "done-year-2024",
            "done-month-2024-12", "done-2024-12-30", "done-undated", "done-cancelled" }));
    QList<int> depths;
    QList<bool> folded;
    for (const Section &section : sections) {
        depths.append(section.depth);
        folded.append(section.startsFolded);
    }
    // Depth restarts at 0 for each group: the month and its day give 0, 1, and the year, month and
    // day give 0, 1, 2.
    EXPECT_EQ(depths, QList<int>({ 0, 0, 1, 0, 1, 2, 0, 0 }));
    // Just the month and year headers start folded. The days below them do not, so opening the
    // headers above is enough to reach their tasks.
    EXPECT_EQ(folded, QList<bool>({ false, true, false, true, true, false, false, false }));
    EXPECT_TRUE(sections.first().title.startsWith(QStringLiteral("Yesterday \u00B7 ")));
    EXPECT_EQ(sections.at(6).title, QStringLiteral("Done, No Date"));
    EXPECT_EQ(texts(sections.last().items), QStringList({ "F5" }));
    EXPECT_TRUE(sections.last().limitsTasks);
    EXPECT_FALSE(sections.at(1).title.isEmpty());
}
