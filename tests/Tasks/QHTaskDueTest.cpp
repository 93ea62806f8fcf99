#include "QHCore/Tasks/QHTaskDue.h"

#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(const QTimeZone &zone, QDate day, QTime time)
{
    return QDateTime(day, time, zone).toUTC();
}

} // namespace

TEST(TaskDue, OverdueFromFivePmOfTheDueDayInEveryZone)
{
    EXPECT_EQ(QHTaskDue::overdueHour, 17);
    for (const char *name : { qhFarEastZone, qhFarWestZone, "Europe/Berlin", "UTC" }) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        const QHCalendar calendar(zone);
        const QDate today(2024, 3, 10);
        const QDateTime due = at(zone, today, QTime(0, 0));

        EXPECT_EQ(QHTaskDue::cutoff(due, calendar), at(zone, today, QTime(17, 0)));
        EXPECT_FALSE(QHTaskDue::isOverdue(due, at(zone, today, QTime(16, 59, 59)), calendar));
        EXPECT_TRUE(QHTaskDue::isOverdue(due, at(zone, today, QTime(17, 0)), calendar));
        // Due yesterday: overdue all of today; due tomorrow: never today.
        EXPECT_TRUE(
            QHTaskDue::isOverdue(at(zone, today.addDays(-1), QTime(0, 0)), at(zone, today, QTime(0, 0)), calendar));
        EXPECT_FALSE(QHTaskDue::isOverdue(
            at(zone, today.addDays(1), QTime(0, 0)), at(zone, today, QTime(23, 59, 59)), calendar));
        // A due time after 17:00 does not move the cutoff.
        EXPECT_EQ(QHTaskDue::cutoff(at(zone, today, QTime(20, 0)), calendar), at(zone, today, QTime(17, 0)));
        EXPECT_TRUE(QHTaskDue::isOverdue(at(zone, today, QTime(20, 0)), at(zone, today, QTime(18, 0)), calendar));
    }
}

TEST(TaskDue, CutoffOnDaysWhenTheClocksChange)
{
    // Clocks jump from 17:00 to 18:00 on the last Sunday of March and fall back from 18:00 to
    // 17:00 on the last Sunday of October.
    const QTimeZone zone("XST-3XDT,M3.5.0/17,M10.5.0/18");
    ASSERT_TRUE(zone.isValid());
    const QHCalendar calendar(zone);

    const QDateTime springDue = QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::UTC);
    // 17:00 never happens that day; the first moment after the gap is 18:00 summer time.
    EXPECT_EQ(QHTaskDue::cutoff(springDue, calendar), QDateTime(QDate(2024, 3, 31), QTime(14, 0), Qt::UTC));
    EXPECT_EQ(calendar.wallClock(QHTaskDue::cutoff(springDue, calendar)).time(), QTime(18, 0));

    const QDateTime autumnDue = QDateTime(QDate(2024, 10, 27), QTime(0, 0), Qt::UTC);
    // 17:00 happens twice; the first one, still in summer time, counts.
    EXPECT_EQ(QHTaskDue::cutoff(autumnDue, calendar), QDateTime(QDate(2024, 10, 27), QTime(13, 0), Qt::UTC));

    // On ordinary days of the real zones the cutoff is 17:00 on either side of the change.
    const QTimeZone berlin("Europe/Berlin");
    const QHCalendar berlinCalendar(berlin);
    EXPECT_EQ(QHTaskDue::cutoff(at(berlin, QDate(2024, 3, 31), QTime(0, 0)), berlinCalendar),
        QDateTime(QDate(2024, 3, 31), QTime(15, 0), Qt::UTC));
    EXPECT_EQ(QHTaskDue::cutoff(at(berlin, QDate(2024, 3, 30), QTime(0, 0)), berlinCalendar),
        QDateTime(QDate(2024, 3, 30), QTime(16, 0), Qt::UTC));
}

TEST(TaskDue, TheSameDueDateHasAnotherCutoffInAnotherZone)
{
    const QDateTime stored(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    const QDateTime east = QHTaskDue::cutoff(stored, QHCalendar(QTimeZone(qhFarEastZone)));
    const QDateTime west = QHTaskDue::cutoff(stored, QHCalendar(QTimeZone(qhFarWestZone)));
    // Noon UTC is 2 May in Kiritimati and 1 May in Adak.
    EXPECT_EQ(east, QDateTime(QDate(2024, 5, 2), QTime(3, 0), Qt::UTC));
    EXPECT_EQ(west, QDateTime(QDate(2024, 5, 2), QTime(2, 0), Qt::UTC));
}
