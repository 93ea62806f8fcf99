#include "QHCore/Days/QHCalendar.h"

#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

namespace {

QDateTime utcTime(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

QHCalendar in(const char *zone)
{
    return QHCalendar(QTimeZone(zone));
}

} // namespace

TEST(Calendar, DayOfAnInstantDependsOnTheZone)
{
    const QDateTime instant = utcTime(2024, 5, 1, 0, 30);
    EXPECT_EQ(in("America/Adak").day(instant), QDate(2024, 4, 30));
    EXPECT_EQ(QHCalendar::utc().day(instant), QDate(2024, 5, 1));
    EXPECT_EQ(in("Pacific/Kiritimati").day(utcTime(2024, 5, 1, 10, 30)), QDate(2024, 5, 2));
}

TEST(Calendar, WallClockTimesAcrossDaylightSavingChanges)
{
    const QHCalendar newYork = in("America/New_York");
    // Clocks jump from 02:00 to 03:00: a time in the gap becomes the moment they jumped.
    EXPECT_EQ(newYork.moment(QDate(2024, 3, 10), QTime(2, 30)), utcTime(2024, 3, 10, 7, 0));
    EXPECT_EQ(newYork.moment(QDate(2024, 3, 10), QTime(3, 0)), utcTime(2024, 3, 10, 7, 0));
    // Clocks go back from 02:00 to 01:00: 01:30 happens twice, and the first one counts.
    EXPECT_EQ(newYork.moment(QDate(2024, 11, 3), QTime(1, 30)), utcTime(2024, 11, 3, 5, 30));
    EXPECT_EQ(newYork.moment(QDate(2024, 7, 1), QTime(17, 0)), utcTime(2024, 7, 1, 21, 0));
    EXPECT_FALSE(newYork.moment(QDate(2024, 2, 30), QTime(0, 0)).has_value());
}

TEST(Calendar, StartOfDayWhenMidnightIsSkipped)
{
    // On 4 November 2018 São Paulo's clocks went from 00:00 straight to 01:00.
    const QHCalendar saoPaulo = in("America/Sao_Paulo");
    EXPECT_EQ(saoPaulo.startOfDay(QDate(2018, 11, 4)), utcTime(2018, 11, 4, 3, 0));
    EXPECT_EQ(saoPaulo.day(saoPaulo.startOfDay(QDate(2018, 11, 4))), QDate(2018, 11, 4));
    EXPECT_EQ(saoPaulo.startOfDay(QDate(2018, 11, 5)), utcTime(2018, 11, 5, 2, 0));
}
