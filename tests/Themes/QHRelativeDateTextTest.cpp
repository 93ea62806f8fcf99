/*
 * Checks the short text that relativeDateText gives for a date as seen from a fixed clock. Both
 * times are passed in, so no result depends on when the tests run. One test walks a table of dates
 * across the borders between the forms of text. The other holds the clock still and changes the
 * calendar, which decides where a day begins, and the locale, which names the days and months.
 */
#include "Quillhive/Themes/QHRelativeDateText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

TEST(QHRelativeDateText, TextsAtFixedClocks)
{
    const QHCalendar calendar = QHCalendar::utc();
    const QLocale english(QStringLiteral("en_GB"));
    struct Case {
        QDateTime date;
        QDateTime now;
        QString expected;
    };
    // Monday 8 December 2025 at 12:00.
    const QDateTime noon = utc(2025, 12, 8, 12, 0);
    // Pairs of rows stand on both sides of a border: 3599 seconds is cut down to "59m ago" and
    // 3600 gives "1h ago". A date ten minutes ahead reads "Just now". The week rule comes before
    // the change of year, so 31 December seen from 3 January is "Tuesday", while 14 days back
    // gives the date with its year.
    const std::vector<Case> cases {
        { noon.addSecs(-59), noon, QStringLiteral("Just now") },
        { noon.addSecs(-60), noon, QStringLiteral("1m ago") },
        { noon.addSecs(-3599), noon, QStringLiteral("59m ago") },
        { noon.addSecs(-3600), noon, QStringLiteral("1h ago") },
        { noon.addSecs(-12 * 3600), noon, QStringLiteral("12h ago") },
        { noon.addSecs(600), noon, QStringLiteral("Just now") },
        // Minutes win over "Yesterday" just after midnight.
        { utc(2025, 12, 7, 23, 30), utc(2025, 12, 8, 0, 10), QStringLiteral("40m ago") },
        { utc(2025, 12, 7, 23, 30), utc(2025, 12, 8, 9, 0), QStringLiteral("Yesterday") },
        { utc(2025, 12, 5, 8, 0), noon, QStringLiteral("Friday") },
        { noon.addDays(-7).addSecs(1), noon, QStringLiteral("Monday") },
        // Exactly seven days is not within the week.
        { noon.addDays(-7), noon, QStringLiteral("1 Dec") },
        { utc(2025, 1, 15, 9, 0), noon, QStringLiteral("15 Jan") },
        { utc(2024, 12, 31, 9, 0), utc(2025, 1, 3, 12, 0), QStringLiteral("Tuesday") },
        { utc(2024, 12, 20, 9, 0), utc(2025, 1, 3, 12, 0), QStringLiteral("20 Dec 2024") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " at " + c.now.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(relativeDateText(c.date, c.now, calendar, english), c.expected);
    }
}

TEST(QHRelativeDateText, DaysAndNamesFollowTheCalendarAndLanguage)
{
    // 23:30 UTC on Sunday is already Monday in Berlin: the same day there, so hours, not "Yesterday".
    const QHCalendar berlin(QTimeZone("Europe/Berlin"));
    const QDateTime now = utc(2025, 12, 8, 9, 0);
    // In Berlin this runs from 00:30 to 10:00; the nine and a half hours are cut down to 9.
    EXPECT_EQ(relativeDateText(utc(2025, 12, 7, 23, 30), now, berlin, QLocale(QStringLiteral("en_GB"))),
        QStringLiteral("9h ago"));
    EXPECT_EQ(relativeDateText(utc(2025, 12, 7, 22, 30), now, QHCalendar::utc(), QLocale(QStringLiteral("en_GB"))),
        QStringLiteral("Yesterday"));
    EXPECT_EQ(relativeDateText(utc(2025, 12, 5, 9, 0), now, berlin, QLocale(QStringLiteral("de_DE"))),
        QStringLiteral("Freitag"));
    EXPECT_EQ(relativeDateText(utc(2025, 3, 4, 9, 0), now, berlin, QLocale(QStringLiteral("de_DE"))),
        QStringLiteral("4 März"));
}
