#include "QHCore/Index/QHDueTaskGroups.h"
#include "tests/support/QHTestDates.h"

#include <QTimeZone>

#include <gtest/gtest.h>

// The groups' ranges follow the 17:00 cutoff and the user's days, daylight saving included.
TEST(DueTaskGroups, RangesFollowTheCutoffAndTheCalendarDays)
{
    const struct {
        const char *zone;
        QDate day;
        QTime time;
        bool pastCutoff;
        // The first moment of each day as the zone's clocks show it.
        QTime dayStart = QTime(0, 0);
        QTime tomorrowStart = QTime(0, 0);
    } cases[] = {
        { "Europe/Berlin", QDate(2026, 3, 10), QTime(16, 59, 59), false },
        { "Europe/Berlin", QDate(2026, 3, 10), QTime(17, 0), true },
        { "Europe/Berlin", QDate(2026, 3, 28), QTime(23, 0), true },
        { "Pacific/Kiritimati", QDate(2026, 1, 1), QTime(8, 0), false },
        // Clocks jumped from 00:00 to 01:00 on 2018-11-04 here: that day begins at 01:00.
        { qhMidnightGapZone, QDate(2018, 11, 3), QTime(12, 0), false, QTime(0, 0), QTime(1, 0) },
    };
    for (const auto &c : cases) {
        const QTimeZone zone(c.zone);
        const QHCalendar calendar(zone);
        const QDateTime now = QDateTime(c.day, c.time, zone).toUTC();
        const QHDueTaskGroups::Bounds bounds = QHDueTaskGroups::bounds(now, calendar);
        const QDateTime today = QDateTime(c.day, c.dayStart, zone).toUTC();
        const QDateTime tomorrow = QDateTime(c.day.addDays(1), c.tomorrowStart, zone).toUTC();
        EXPECT_EQ(bounds.todayEnd, tomorrow) << c.zone;
        EXPECT_EQ(bounds.overdueEnd, c.pastCutoff ? tomorrow : today) << c.zone;
        EXPECT_EQ(bounds.upcomingEnd, QDateTime(c.day.addDays(8), QTime(0, 0), zone).toUTC()) << c.zone;
        // The overdue range ends exactly where the cutoff rule stops calling a due date overdue.
        EXPECT_TRUE(QHTaskDue::isOverdue(bounds.overdueEnd.addMSecs(-1), now, calendar)) << c.zone;
        EXPECT_FALSE(QHTaskDue::isOverdue(bounds.overdueEnd, now, calendar)) << c.zone;
    }
}
