/*
 * Checks the fixed machine formats for days, day keys, minutes and file stamps, written from an
 * instant and read back from text. Local formats follow the process's current time zone, so the
 * tests that depend on it set one for a scope and compare with instants built by Qt directly.
 * Expected values are in UTC, which makes a wrong zone show up as a wrong instant. The later tests
 * cover which formatter a pattern gets, the order in which property dates are tried, and
 * independence from the default locale.
 */
#include "QHCore/Days/QHDateOnly.h"

#include "tests/support/QHTestDates.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

QDateTime utcTime(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// The expected start of a day, worked out by Qt without the code under test. It is meant for days
// that have a midnight in the zone.
QDateTime localStart(const char *zone, int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone(zone)).toUTC();
}

} // namespace

TEST(DateOnly, LocalDayFollowsTheCurrentZoneAndUtcDayDoesNot)
{
    const QDateTime justAfterMidnightUtc = utcTime(2024, 5, 1, 0, 30);
    {
        // This zone is nine hours behind UTC on that day, so 00:30 UTC is still 15:30 on 30 April.
        QHScopedTimeZone zone(qhFarWestZone);
        EXPECT_EQ(QHDateOnly::localString(justAfterMidnightUtc), QStringLiteral("2024-04-30"));
        EXPECT_EQ(QHDateOnly::utcString(justAfterMidnightUtc), QStringLiteral("2024-05-01"));
        EXPECT_EQ(QHDateOnly::localDayKey().string(justAfterMidnightUtc), QStringLiteral("20240430"));
        EXPECT_EQ(QHDateOnly::localMinute().string(justAfterMidnightUtc), QStringLiteral("2024-04-30T15:30"));
    }
    {
        // This zone is fourteen hours ahead, so 10:30 UTC is already 00:30 on 2 May.
        QHScopedTimeZone zone(qhFarEastZone);
        EXPECT_EQ(QHDateOnly::localString(utcTime(2024, 5, 1, 10, 30)), QStringLiteral("2024-05-02"));
        EXPECT_EQ(QHDateOnly::utcString(utcTime(2024, 5, 1, 10, 30)), QStringLiteral("2024-05-01"));
        EXPECT_EQ(QHDateOnly::utcDayKey().string(utcTime(2024, 5, 1, 10, 30)), QStringLiteral("20240501"));
        EXPECT_EQ(QHDateOnly::localFileStamp().string(utcTime(2024, 5, 1, 10, 30)), QStringLiteral("2024-05-02 0030"));
    }
}

TEST(DateOnly, LocalDateIsTheStartOfThatDayInEachZone)
{
    // Berlin changes its clocks on 31 March and 27 October 2024. Both days must still start at
    // their own midnight, which for 31 March is 23:00 UTC on the 30th.
    for (const char *name : { qhFarWestZone, qhFarEastZone, "Europe/Berlin" }) {
        SCOPED_TRACE(name);
        QHScopedTimeZone zone(name);
        EXPECT_EQ(QHDateOnly::localDate(QStringLiteral("2024-02-29")), localStart(name, 2024, 2, 29));
        EXPECT_EQ(QHDateOnly::localDate(QStringLiteral("2024-03-31")), localStart(name, 2024, 3, 31));
        EXPECT_EQ(QHDateOnly::utcDate(QStringLiteral("2024-02-29")), utcTime(2024, 2, 29));
        EXPECT_EQ(QHDateOnly::localString(*QHDateOnly::localDate(QStringLiteral("2024-10-27"))),
            QStringLiteral("2024-10-27"));
    }
}

TEST(DateOnly, DayWhoseMidnightWasSkippedStillReads)
{
    // Midnight is missing on this day, so the expected instant is written out: 01:00 local time,
    // two hours behind UTC, is 03:00 UTC.
    QHScopedTimeZone zone(qhMidnightGapZone);
    // The day began at 01:00 local time.
    EXPECT_EQ(QHDateOnly::localDate(QStringLiteral("2018-11-04")), utcTime(2018, 11, 4, 3, 0));
    EXPECT_EQ(QHDateOnly::localString(utcTime(2018, 11, 4, 3, 0)), QStringLiteral("2018-11-04"));
}

TEST(DateOnly, OnlyTheExactMachineFormIsRead)
{
    QHScopedTimeZone zone(qhFarWestZone);
    // Days that do not exist are refused and not rolled over, so 30 February does not become 1
    // March. Spaces, short or long fields, a sign, other separators and a digit from another
    // script are refused too.
    for (const char *text : { "2024-02-30", "2023-02-29", "2024-13-01", "2024-05-01x", " 2024-05-01", "2024-05-01 ",
             "2024-5-1", "24-05-01", "+2024-05-01", "20240-05-01", "2024/05/01", "", "2024-05-0١" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QHDateOnly::localDate(QString::fromUtf8(text)).has_value());
        EXPECT_FALSE(QHDateOnly::utcDate(QString::fromUtf8(text)).has_value());
    }
    EXPECT_FALSE(QHDateOnly::localDayKey().date(QStringLiteral("2024051")).has_value());
    // Hour 24 is not read as midnight of the next day.
    EXPECT_FALSE(QHDateOnly::localMinute().date(QStringLiteral("2024-05-01T24:00")).has_value());
    EXPECT_EQ(QHDateOnly::localDayKey().date(QStringLiteral("20240501")), localStart(qhFarWestZone, 2024, 5, 1));
    EXPECT_EQ(QHDateOnly::localFileStamp().date(QStringLiteral("2024-05-01 1305")),
        QDateTime(QDate(2024, 5, 1), QTime(13, 5), QTimeZone(qhFarWestZone)).toUTC());
}

TEST(DateOnly, MachineFormatterIsSharedForTheLocalPatternsOnly)
{
    // Addresses are compared: a known pattern gives the one shared formatter, and any difference
    // in the pattern, even a trailing space, gives null.
    EXPECT_EQ(QHDateOnly::machineFormatter(QStringLiteral("yyyy-MM-dd")), &QHDateOnly::local());
    EXPECT_EQ(QHDateOnly::machineFormatter(QStringLiteral("yyyy-MM-dd")),
        QHDateOnly::machineFormatter(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(QHDateOnly::machineFormatter(QStringLiteral("yyyyMMdd")), &QHDateOnly::localDayKey());
    EXPECT_EQ(QHDateOnly::machineFormatter(QStringLiteral("yyyy-MM-dd'T'HH:mm")), &QHDateOnly::localMinute());
    EXPECT_EQ(QHDateOnly::machineFormatter(QStringLiteral("yyyy-MM-dd HHmm")), &QHDateOnly::localFileStamp());
    EXPECT_EQ(QHDateOnly::machineFormatter(QStringLiteral("dd.MM.yyyy")), nullptr);
    EXPECT_EQ(QHDateOnly::machineFormatter(QStringLiteral("yyyy-MM-dd ")), nullptr);
    EXPECT_TRUE(QHDateOnly::local().followsCurrentTimeZone());
    EXPECT_FALSE(QHDateOnly::utc().followsCurrentTimeZone());
}

TEST(DateOnly, PropertyDatesTryTheirParsersInOrder)
{
    QHScopedTimeZone zone(qhFarEastZone);
    // 09:30 here is 19:30 UTC on 30 April, so a text wrongly read as UTC would not match.
    const QDateTime minute = QDateTime(QDate(2024, 5, 1), QTime(9, 30), QTimeZone(qhFarEastZone)).toUTC();
    struct Case {
        const char *text;
        bool includeTime;
        std::optional<QDateTime> expected;
    };
    // Without a time, a plain day or a full instant with a zone is read, but not a bare local
    // minute. With a time, the instant and the local minute are read, but not a plain day. An
    // offset is taken off: 09:30 at -05:30 is 15:00 UTC. Fractions, lower-case letters and an
    // offset without its colon are refused.
    const Case cases[] = {
        { "2024-05-01", false, localStart(qhFarEastZone, 2024, 5, 1) },
        { "2024-05-01T09:30:00Z", false, utcTime(2024, 5, 1, 9, 30) },
        { "2024-05-01T09:30", false, std::nullopt },
        { "2024-05-01T09:30:00+02:00", true, utcTime(2024, 5, 1, 7, 30) },
        { "2024-05-01T09:30:00-05:30", true, QDateTime(QDate(2024, 5, 1), QTime(15, 0), Qt::UTC) },
        { "2024-05-01T09:30", true, minute },
        { "2024-05-01", true, std::nullopt },
        { "2024-05-01T09:30:00.250Z", true, std::nullopt },
        { "2024-05-01T09:30:00", true, std::nullopt },
        { "2024-05-01t09:30:00z", true, std::nullopt },
        { "2024-02-30T09:30:00Z", true, std::nullopt },
        { "2024-05-01T09:30:00+0200", true, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QHDateOnly::propertyDate(QString::fromUtf8(c.text), c.includeTime), c.expected);
    }
}

TEST(DateOnly, OutputIgnoresTheUsersLanguageAndCalendar)
{
    // Holds the default locale from before the loop. A failed EXPECT does not leave the test, so
    // the restore at the end is still reached.
    const QLocale previous;
    // These locales bring other digits or another calendar, such as the Buddhist one in Thailand,
    // where 2024 is 2567.
    for (const char *name : { "ar_EG", "th_TH", "ja_JP", "fa_IR" }) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(QHDateOnly::utcString(utcTime(2024, 5, 1, 12)), QStringLiteral("2024-05-01"));
        EXPECT_EQ(QHDateOnly::utcDayKey().string(utcTime(2024, 5, 1, 12)), QStringLiteral("20240501"));
        EXPECT_EQ(QHDateOnly::utcDate(QStringLiteral("2024-05-01")), utcTime(2024, 5, 1));
    }
    QLocale::setDefault(previous);
}
