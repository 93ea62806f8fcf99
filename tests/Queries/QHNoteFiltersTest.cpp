/*
 * Pins the rules that pick notes and tasks for a view. Tasks are chosen either by a predicate,
 * through filter, or by a due window, through tasks, which also sorts them; both take the current
 * time as an argument, so the tests can stand just before and just on a limit. Days and hours are
 * local, so a test that sets a time zone must do so before it asks for a calendar or makes its
 * Rows. The remaining tests cover the raw names, the recency cutoffs, and the tag and text
 * matching on notes.
 */
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHNoteFilters.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

TEST(QHNoteFilters, OverdueFromFivePmOfTheDueDay)
{
    for (const char *zone : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone scope(zone);
        const QHCalendar calendar = QHCalendar::current();
        auto task = QHTask::create(QUuid::createUuid(), "t", 0);
        // A due date late in the day still turns overdue at 17:00.
        task->setDateDue(*calendar.moment(QDate(2024, 3, 5), QTime(20, 0)));
        // The last second before the limit and the limit itself, which already counts as overdue.
        const QDateTime before = *calendar.moment(QDate(2024, 3, 5), QTime(16, 59, 59));
        const QDateTime cutoff = *calendar.moment(QDate(2024, 3, 5), QTime(17, 0));
        struct Case {
            qint64 status;
            bool overdueAtCutoff;
        };
        // Status 0 and 1 can be overdue. 2 and 3 cannot, and neither can 7, so a status has to be
        // known as open to count.
        for (const Case c :
            { Case { 0, true }, Case { 1, true }, Case { 2, false }, Case { 3, false }, Case { 7, false } }) {
            task->setStatusRaw(c.status);
            EXPECT_FALSE(QHNoteFilters::isOverdue(*task, before)) << zone;
            EXPECT_EQ(QHNoteFilters::isOverdue(*task, cutoff), c.overdueAtCutoff) << zone << " status " << c.status;
        }
        task->setStatusRaw(0);
        task->setDateDue(std::nullopt);
        EXPECT_FALSE(QHNoteFilters::isOverdue(*task, cutoff.addYears(1)));
    }
}

namespace {

using QHNoteFilters::DueWindow;
using QHNoteFilters::TaskPredicate;

// Notes and tasks of one test, kept alive together, on 5 March 2024 in the process's zone.
struct Rows {
    // Taken when the fixture is made, so a QHScopedTimeZone has to be constructed before it.
    QHCalendar calendar = QHCalendar::current();
    QDate today { 2024, 3, 5 };
    // Pointers to void let one list own notes, tags and tasks alike. It also keeps a row alive
    // when a test uses the returned pointer just once, as in *rows.note(...).
    QList<std::shared_ptr<void>> kept;

    // Gives the local time that many days from today, so at(-1, 9) is 4 March 09:00. The optional
    // is dereferenced unchecked, so the time has to exist on that day in the zone in use.
    QDateTime at(int dayOffset, int hour, int minute = 0, int second = 0) const
    {
        return *calendar.moment(today.addDays(dayOffset), QTime(hour, minute, second));
    }
    std::shared_ptr<QHNote> note(const QStringList &tags = {}, const QString &title = "Note", const QString &text = {})
    {
        auto note = QHNote::create(title, text);
        kept.append(note);
        for (const QString &name : tags) {
            auto tag = QHTag::create(name);
            kept.append(tag);
            note->addTag(tag);
        }
        return note;
    }
    // A null note makes a task without one, and std::nullopt a task without a due date. The text
    // serves as the label by which the tests recognise the task.
    std::shared_ptr<QHTask> task(const std::shared_ptr<QHNote> &note, std::optional<QDateTime> due, qint64 status = 0,
        qint64 priority = 0, const QString &text = "t")
    {
        auto task = QHTask::create(QUuid::createUuid(), text, 0);
        kept.append(task);
        task->setStatusRaw(status);
        task->setDateDue(due);
        task->setPriority(priority);
        if (note)
            task->setNote(note);
        return task;
    }
};

// Keeps the order of the list, so comparing the result checks the sorting as well as the choice.
QStringList texts(const QList<std::shared_ptr<QHTask>> &tasks)
{
    QStringList out;
    for (const auto &task : tasks)
        out.append(task->text());
    return out;
}

} // namespace

TEST(QHNoteFilters, RawValuesRoundTripAndOthersAreNoValue)
{
    for (const auto p : { TaskPredicate::all, TaskPredicate::open, TaskPredicate::overdue, TaskPredicate::dueToday,
             TaskPredicate::dueThisWeek, TaskPredicate::done })
        EXPECT_EQ(QHNoteFilters::taskPredicate(QHNoteFilters::rawValue(p)), p);
    EXPECT_EQ(QHNoteFilters::rawValue(TaskPredicate::dueThisWeek), "dueThisWeek");
    EXPECT_EQ(QHNoteFilters::recencyWindow("last30Days"), QHNoteFilters::RecencyWindow::last30Days);
    EXPECT_EQ(QHNoteFilters::tagMatch("subtree"), QHNoteFilters::TagMatch::subtree);
    // Raw names are compared with their case, so "Open" is not "open".
    EXPECT_FALSE(QHNoteFilters::taskPredicate("Open"));
    EXPECT_FALSE(QHNoteFilters::tagMatch(""));
    // The number of days is part of a window's identity.
    EXPECT_EQ(DueWindow::nextDays(3), DueWindow::nextDays(3));
    EXPECT_FALSE(DueWindow::nextDays(3) == DueWindow::nextDays(4));
}

// Trashed, exactly "archived" and note-less tasks go for every predicate and window; "Archived"
// is not archived, and isOverdue itself has no note gate.
TEST(QHNoteFilters, TheNoteGateDropsTrashedArchivedAndNoteLessTasks)
{
    QHScopedTimeZone scope(qhFarWestZone);
    Rows rows;
    // At 18:00 a task due at 09:00 is overdue, due today and due this week all at once, so one
    // expected list fits all the predicates below.
    const QDateTime now = rows.at(0, 18);
    auto live = rows.note();
    auto trashed = rows.note();
    trashed->setIsTrashed(true);
    auto archived = rows.note();
    archived->setStatus(QStringLiteral("archived"));
    auto capital = rows.note();
    capital->setStatus(QStringLiteral("Archived"));
    const QList<std::shared_ptr<QHTask>> tasks { rows.task(live, rows.at(0, 9), 0, 0, "live"),
        rows.task(trashed, rows.at(0, 9), 0, 0, "trashed"), rows.task(archived, rows.at(0, 9), 0, 0, "archived"),
        rows.task(capital, rows.at(0, 9), 0, 0, "Archived"), rows.task(nullptr, rows.at(0, 9), 0, 0, "none") };
    // Order follows the input. The done predicate is not in the loop, since none of these tasks is
    // done.
    const QStringList alive { "live", "Archived" };
    for (const auto p : { TaskPredicate::all, TaskPredicate::open, TaskPredicate::overdue, TaskPredicate::dueToday,
             TaskPredicate::dueThisWeek })
        EXPECT_EQ(texts(QHNoteFilters::filter(tasks, p, now)), alive) << QHNoteFilters::rawValue(p).toStdString();
    EXPECT_EQ(texts(QHNoteFilters::tasks(tasks, DueWindow::overdue(), now, rows.calendar)), alive);
    EXPECT_TRUE(QHNoteFilters::isOverdue(*tasks[1], now));
    EXPECT_TRUE(QHNoteFilters::isOverdue(*tasks[2], now));
    EXPECT_TRUE(QHNoteFilters::filter({}, TaskPredicate::all, now).isEmpty());
    EXPECT_TRUE(QHNoteFilters::tasks({}, DueWindow::today(), now, rows.calendar).isEmpty());
}

TEST(QHNoteFilters, PredicatesOnStatusAndDueDates)
{
    for (const char *zone : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone scope(zone);
        Rows rows;
        auto note = rows.note();
        // sixDaysLate is due six days ahead, not late: 11 March 23:59 is the last minute of the
        // week, and sevenDays at 12 March 00:00 is the first moment outside it.
        const QList<std::shared_ptr<QHTask>> tasks {
            rows.task(note, rows.at(0, 0), 0, 0, "midnight"),
            rows.task(note, rows.at(6, 23, 59), 1, 0, "sixDaysLate"),
            rows.task(note, rows.at(7, 0), 0, 0, "sevenDays"),
            rows.task(note, rows.at(0, 8), 2, 0, "doneToday"),
            rows.task(note, rows.at(0, 8), 3, 0, "cancelledToday"),
            rows.task(note, std::nullopt, 0, 0, "undated"),
            rows.task(note, rows.at(-1, 8), 2, 0, "doneYesterday"),
        };
        // Before 17:00, so the task due at midnight is past its time but not yet overdue.
        const QDateTime now = rows.at(0, 10);
        // The week runs from today to six days ahead, 5 to 11 March. The status plays no part, so
        // done and cancelled tasks stay in, while yesterday's is out.
        EXPECT_EQ(texts(QHNoteFilters::filter(tasks, TaskPredicate::dueThisWeek, now)),
            QStringList({ "midnight", "sixDaysLate", "doneToday", "cancelledToday" }))
            << zone;
        EXPECT_EQ(texts(QHNoteFilters::filter(tasks, TaskPredicate::dueToday, now)),
            QStringList({ "midnight", "doneToday", "cancelledToday" }));
        // Open asks for the status alone, so a task without a due date is included.
        EXPECT_EQ(texts(QHNoteFilters::filter(tasks, TaskPredicate::open, now)),
            QStringList({ "midnight", "sixDaysLate", "sevenDays", "undated" }));
        // Cancelled, status 3, is not done.
        EXPECT_EQ(texts(QHNoteFilters::filter(tasks, TaskPredicate::done, now)),
            QStringList({ "doneToday", "doneYesterday" }));
        // The one task from an earlier day is done, and today's tasks wait for 17:00.
        EXPECT_TRUE(QHNoteFilters::filter(tasks, TaskPredicate::overdue, now).isEmpty());
        EXPECT_EQ(QHNoteFilters::filter(tasks, TaskPredicate::all, now).size(), tasks.size());
    }
}

TEST(QHNoteFilters, DueWindowsMoveATaskToOverdueAtFivePm)
{
    for (const char *zone : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone scope(zone);
        Rows rows;
        auto note = rows.note();
        // The input is not in date order, so the expected lists below also show that tasks sorts
        // by due date.
        const QList<std::shared_ptr<QHTask>> tasks {
            rows.task(note, rows.at(0, 9), 0, 0, "today"),
            rows.task(note, rows.at(-1, 9), 0, 0, "yesterday"),
            rows.task(note, rows.at(1, 9), 0, 0, "tomorrow"),
            rows.task(note, rows.at(1, 0), 0, 0, "tomorrowMidnight"),
            rows.task(note, rows.at(6, 9), 0, 0, "sixth"),
            rows.task(note, rows.at(7, 9), 0, 0, "seventh"),
            rows.task(note, rows.at(0, 9), 2, 0, "done"),
            rows.task(note, rows.at(-1, 9), 3, 0, "cancelled"),
        };
        const auto in = [&](DueWindow window, const QDateTime &now) {
            return texts(QHNoteFilters::tasks(tasks, window, now, rows.calendar));
        };
        const QDateTime before = rows.at(0, 16, 59, 59);
        const QDateTime cutoff = rows.at(0, 17);
        // Unlike the dueToday predicate, this window leaves out the done task of the same day.
        EXPECT_EQ(in(DueWindow::today(), before), QStringList { "today" }) << zone;
        EXPECT_EQ(in(DueWindow::overdue(), before), QStringList { "yesterday" });
        EXPECT_TRUE(in(DueWindow::today(), cutoff).isEmpty());
        // The task has left the today window and joined the overdue one, behind yesterday's
        // because it is due later.
        EXPECT_EQ(in(DueWindow::overdue(), cutoff), QStringList({ "yesterday", "today" }));
        EXPECT_EQ(in(DueWindow::tomorrow(), before), QStringList({ "tomorrowMidnight", "tomorrow" }));
        // Counts below 1 act like 1, which means today alone.
        for (const int n : { 0, 1, -3 })
            EXPECT_EQ(in(DueWindow::nextDays(n), before), in(DueWindow::today(), before)) << n;
        // Today is the first of the seven days, so the window ends with 11 March: sixth is in,
        // seventh on 12 March is out.
        EXPECT_EQ(in(DueWindow::nextDays(7), before), QStringList({ "today", "tomorrowMidnight", "tomorrow", "sixth" }));
    }
}

TEST(QHNoteFilters, EqualDueDatesComeLargerPriorityFirstThenInInputOrder)
{
    QHScopedTimeZone scope(qhFarEastZone);
    Rows rows;
    auto note = rows.note();
    const QDateTime due = rows.at(1, 9);
    // The earlier due time wins over priority, so early comes first with priority 0. Then b and d
    // with 3 precede a and c with 1, and within each pair the input order holds, which needs a
    // stable sort.
    const QList<std::shared_ptr<QHTask>> tasks { rows.task(note, due, 0, 1, "a"), rows.task(note, due, 0, 3, "b"),
        rows.task(note, rows.at(1, 8), 0, 0, "early"), rows.task(note, due, 0, 1, "c"),
        rows.task(note, due, 0, 3, "d") };
    EXPECT_EQ(texts(QHNoteFilters::tasks(tasks, DueWindow::tomorrow(), rows.at(0, 12), rows.calendar)),
        QStringList({ "early", "b", "d", "a", "c" }));
}

TEST(QHNoteFilters, CutoffDatesOfRecencyWindows)
{
    QHScopedTimeZone scope(qhFarWestZone);
    Rows rows;
    const QDateTime now = rows.at(0, 15, 30);
    EXPECT_FALSE(QHNoteFilters::cutoffDate(QHNoteFilters::RecencyWindow::any, now));
    // Today starts at local midnight, whereas the windows below go back whole calendar days and
    // keep the time of day: 7 days before 5 March 15:30 is 27 February 15:30.
    EXPECT_EQ(QHNoteFilters::cutoffDate(QHNoteFilters::RecencyWindow::today, now), rows.at(0, 0));
    EXPECT_EQ(QHNoteFilters::cutoffDate(QHNoteFilters::RecencyWindow::last7Days, now), rows.at(-7, 15, 30));
    EXPECT_EQ(QHNoteFilters::cutoffDate(QHNoteFilters::RecencyWindow::last30Days, now), rows.at(-30, 15, 30));
}

TEST(QHNoteFilters, TagsByExactNameOrSubtreeAndTextQueries)
{
    Rows rows;
    using QHNoteFilters::TagMatch;
    struct Case {
        QString tag;
        bool exact;
        bool subtree;
    };
    // The subtree ends at a slash: "work/projects" is below "work", but "workshop" merely begins
    // with the same letters. Case is ignored in both modes.
    for (const Case &c : { Case { "Work", true, true }, Case { "work", true, true },
             Case { "work/projects", false, true }, Case { "workshop", false, false } }) {
        auto note = rows.note({ c.tag });
        EXPECT_EQ(QHNoteFilters::hasTag(*note, "work", TagMatch::exact), c.exact) << c.tag.toStdString();
        EXPECT_EQ(QHNoteFilters::hasTag(*note, "work", TagMatch::subtree), c.subtree) << c.tag.toStdString();
        // The name is taken as given; a leading # is not stripped.
        EXPECT_FALSE(QHNoteFilters::hasTag(*note, "#work", TagMatch::subtree));
    }
    // Canonically equivalent spellings are one tag.
    EXPECT_TRUE(QHNoteFilters::hasTag(*rows.note({ QString::fromUtf8("Cafe\u0301") }), QString::fromUtf8("caf\u00e9"),
        TagMatch::exact));
    // Part of a word is enough, and case is ignored: "Plan" is found in "planning". Title and text
    // are both searched.
    EXPECT_TRUE(QHNoteFilters::matches(*rows.note({}, "Q3 planning"), "Plan"));
    EXPECT_TRUE(QHNoteFilters::matches(*rows.note({}, "Title", "the BUDGET draft"), "budget"));
    EXPECT_FALSE(QHNoteFilters::matches(*rows.note({}, "Title", "text"), "missing"));
}
