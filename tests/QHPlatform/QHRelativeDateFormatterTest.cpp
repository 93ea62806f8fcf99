/*
 * Compares relative dates in short and full form with fixed English texts. The result depends on
 * the default locale, which is shared by the process, so each test sets it first and puts the
 * former one back at the end; the checks in between do not leave the test on failure.
 */
#include "QHPlatform/QHRelativeDateFormatter.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(QHRelativeDateFormatter, TakesTheLargestWholeUnitAbbreviated)
{
    // A default-constructed QLocale takes the current default, so it must be made before
    // setDefault.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    // Units are cut down, not rounded: 7199 seconds are one second short of two hours and give 1
    // hour, 8 days give 1 week, and two years and 20 days give 2 years.
    const struct {
        QDateTime date;
        const char *expected;
    } cases[] = {
        { now, "in 0 sec." },
        { now.addSecs(-42), "42 sec. ago" },
        { now.addSecs(-7200), "2 hr. ago" },
        { now.addSecs(-7199), "1 hr. ago" },
        { now.addDays(3), "in 3 days" },
        { now.addDays(-8), "1 wk. ago" },
        { now.addMonths(-5), "5 mo. ago" },
        { now.addYears(-2).addDays(-20), "2 yr. ago" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHRelativeDateFormatter::abbreviated(c.date, now), QString::fromUtf8(c.expected))
            << c.date.toString(Qt::ISODate).toStdString();
    QLocale::setDefault(previous);
}

TEST(QHRelativeDateFormatter, FullUnitsSpellTheUnitOut)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(QHRelativeDateFormatter::full(now.addDays(-2), now), QStringLiteral("2 days ago"));
    EXPECT_EQ(QHRelativeDateFormatter::full(now.addSecs(-7200), now), QStringLiteral("2 hours ago"));
    EXPECT_EQ(QHRelativeDateFormatter::full(now.addSecs(-60), now), QStringLiteral("1 minute ago"));
    // The short form of the same run keeps its own formatter.
    EXPECT_EQ(QHRelativeDateFormatter::abbreviated(now.addSecs(-7200), now), QStringLiteral("2 hr. ago"));
    QLocale::setDefault(previous);
}
