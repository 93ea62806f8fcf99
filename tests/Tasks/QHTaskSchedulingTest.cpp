/*
 * Checks how day and repeat tokens are read from a task line and how edits rewrite it, including
 * the ties between due day, scheduled day and repetition. Times go in as UTC moments and come out
 * as day tokens of the current zone, so several tests set a far zone with QHScopedTimeZone before
 * they build any time. Setting a scheduled day returns a result with a line and perhaps a refusal,
 * while the due and repeat setters return the line itself. The last test also switches the default
 * locale for the wording of the caption.
 */
#include "QHCore/Tasks/QHTaskScheduling.h"

#include "tests/support/QHTestDates.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Noon of the day in the current zone: any time of the day must give the same token.
QDateTime noon(int y, int m, int d)
{
    // The zone is looked up at the call, so a scoped zone must already be in place. The result is
    // in UTC, which leaves the code under test to find the local day again.
    return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::systemTimeZone()).toUTC();
}

// One minute before the day ends. West of UTC this moment already falls on the next UTC day, so
// reading the date without converting would give a token one day late.
QDateTime lateEvening(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(23, 59), QTimeZone::systemTimeZone()).toUTC();
}

QString line(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(TaskScheduling, ReadsTheFirstDateTokenOfAKey)
{
    struct Case {
        const char *key;
        const char *line;
        std::optional<QString> day;
    };
    // A token counts only at the start of the line or after white space, with the key in exact
    // case and a value shaped like yyyy-MM-dd. The first of two tokens wins. The "a.b" rows prove
    // that the dot in a key is matched literally, not as a pattern that would also fit "axb".
    const Case cases[] = {
        { "scheduled", "- [ ] x scheduled:2024-05-01", QStringLiteral("2024-05-01") },
        { "due", "- [ ] x scheduled:2024-05-01", std::nullopt },
        { "due", "due:2024-05-01 first", QStringLiteral("2024-05-01") },
        { "due", "- [ ] x due:2024-05-01 due:2024-06-01", QStringLiteral("2024-05-01") },
        { "due", "- [ ] x Due:2024-05-01", std::nullopt },
        { "due", "- [ ] x overdue:2024-05-01", std::nullopt },
        { "due", "- [ ] x (due:2024-05-01)", std::nullopt },
        { "due", "- [ ] x due:tomorrow", std::nullopt },
        { "due", "- [ ] x due:2024-5-1", std::nullopt },
        { "due", "- [ ] x\tdue:2024-05-01", QStringLiteral("2024-05-01") },
        { "a.b", "- [ ] x a.b:2024-05-01 axb:2024-06-01", QStringLiteral("2024-05-01") },
        { "a.b", "- [ ] x axb:2024-06-01", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(QHTaskScheduling::day(QString::fromUtf8(c.key), line(c.line)), c.day);
    }
}

TEST(TaskScheduling, SettingAndClearingTheDueDay)
{
    struct Case {
        const char *line;
        std::optional<QDate> due;
        const char *expected;
    };
    // The new token goes to the end and replaces every older one, even one glued into brackets,
    // which day() would not read. A due day before the scheduled day pulls the latter back: due 2
    // May turns scheduled 3 May into 2 May, while due 10 May leaves it. Clearing the due day keeps
    // schedule and repetition.
    const Case cases[] = {
        { "- [ ] Pay rent due:2024-05-01 scheduled:2024-05-03", QDate(2024, 5, 2),
            "- [ ] Pay rent due:2024-05-02 scheduled:2024-05-02" },
        { "- [ ] Pay rent due:2024-05-01 scheduled:2024-05-03", QDate(2024, 5, 10),
            "- [ ] Pay rent scheduled:2024-05-03 due:2024-05-10" },
        { "- [ ] Pay rent scheduled:2024-05-03", QDate(2024, 5, 3),
            "- [ ] Pay rent scheduled:2024-05-03 due:2024-05-03" },
        { "- [ ] Pay rent", QDate(2024, 5, 1), "- [ ] Pay rent due:2024-05-01" },
        { "- [ ] Pay rent   \t", QDate(2024, 5, 1), "- [ ] Pay rent due:2024-05-01" },
        { "- [ ] Two due:2024-05-01 then due:2024-06-01 end", QDate(2024, 7, 1), "- [ ] Two then end due:2024-07-01" },
        { "- [ ] Glued (due:2024-05-01)", QDate(2024, 7, 1), "- [ ] Glued () due:2024-07-01" },
        { "- [ ] Pay rent due:2024-05-01 scheduled:2024-05-03 repeat:weekly", std::nullopt,
            "- [ ] Pay rent scheduled:2024-05-03 repeat:weekly" },
        { "- [ ] Pay rent overdue:2024-05-01", std::nullopt, "- [ ] Pay rent overdue:2024-05-01" },
        { "- [ ] Pay rent Due:2024-05-01", std::nullopt, "- [ ] Pay rent Due:2024-05-01" },
    };
    // The expected lines are the same in both zones, because the token names the local day and not
    // the UTC one.
    for (const char *zone : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone scope(zone);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.line);
            // Built inside the scope, since lateEvening reads the zone in force.
            const std::optional<QDateTime> due = c.due
                ? std::optional<QDateTime>(lateEvening(c.due->year(), c.due->month(), c.due->day()))
                : std::nullopt;
            EXPECT_EQ(QHTaskScheduling::lineSettingDue(line(c.line), due), line(c.expected));
        }
    }
}

TEST(TaskScheduling, SettingTheScheduledDayRefusesADayAfterTheDueDay)
{
    QHScopedTimeZone zone(qhFarWestZone);
    const QString rent = line("- [ ] Pay rent due:2024-05-01");

    // Scheduling never moves the due day: 2 May is past due 1 May, so the line comes back
    // unchanged together with a reason.
    const auto refused = QHTaskScheduling::lineSettingScheduled(rent, noon(2024, 5, 2));
    EXPECT_FALSE(refused.succeeded());
    EXPECT_EQ(refused.line, rent);
    ASSERT_TRUE(refused.refusal.has_value());
    // The refusal carries the due day as its local midnight in UTC, the form dueCaption() takes.
    EXPECT_EQ(*refused.refusal,
        QHTaskScheduling::Refusal::afterDue(
            QDateTime(QDate(2024, 5, 1), QTime(0, 0), QTimeZone(qhFarWestZone)).toUTC()));

    // The limit is inclusive, and noon on the due day is later than its midnight, so the
    // comparison has to be by day.
    const auto sameDay = QHTaskScheduling::lineSettingScheduled(rent, noon(2024, 5, 1));
    EXPECT_TRUE(sameDay.succeeded());
    EXPECT_EQ(sameDay.line, line("- [ ] Pay rent due:2024-05-01 scheduled:2024-05-01"));

    // A due text that is no real day does not block.
    const auto unreadableDue = QHTaskScheduling::lineSettingScheduled(line("- [ ] x due:2024-02-30"), noon(2024, 5, 2));
    // 30 February has the shape of a date but does not exist, so there is nothing to compare with
    // and its text stays.
    EXPECT_TRUE(unreadableDue.succeeded());
    EXPECT_EQ(unreadableDue.line, line("- [ ] x due:2024-02-30 scheduled:2024-05-02"));

    // The old token is taken out of the middle and the new one is added at the end.
    const auto moved = QHTaskScheduling::lineSettingScheduled(line("- [ ] x scheduled:2024-01-01 y"), noon(2024, 3, 1));
    EXPECT_EQ(moved.line, line("- [ ] x y scheduled:2024-03-01"));
}

TEST(TaskScheduling, ClearingTheScheduledDayEndsTheRepetition)
{
    // The repeat token goes along with the scheduled day, unlike when the due day is cleared.
    const auto cleared = QHTaskScheduling::lineSettingScheduled(
        line("- [ ] Water plants scheduled:2024-05-01 repeat:weekly"), std::nullopt);
    EXPECT_TRUE(cleared.succeeded());
    EXPECT_EQ(cleared.line, line("- [ ] Water plants"));
}

TEST(TaskScheduling, SettingAndReadingTheRepeatRule)
{
    const QHTaskRepeat twoWeeks(2, QHTaskRepeat::Unit::week);
    // Repeat keys match in any case, unlike the due key, so both tokens are dropped before one new
    // token is added.
    EXPECT_EQ(QHTaskScheduling::lineSettingRepeat(line("- [ ] Water plants repeat:daily REPEAT:weekly"), twoWeeks),
        line("- [ ] Water plants repeat:2weeks"));
    // Removal does not depend on the value being a readable rule.
    EXPECT_EQ(QHTaskScheduling::lineSettingRepeat(line("- [ ] Water plants repeat:nonsense x"), std::nullopt),
        line("- [ ] Water plants x"));
    EXPECT_EQ(QHTaskScheduling::lineSettingRepeat(line("- [ ] Keep norepeat:daily"), std::nullopt),
        line("- [ ] Keep norepeat:daily"));
    // The rule is written in canonical lower case, and the blank at the end of the line does not
    // double the separator.
    EXPECT_EQ(
        QHTaskScheduling::lineSettingRepeat(line("- [ ] A "), QHTaskRepeat::fromWritten(QStringLiteral("Last-Fri"))),
        line("- [ ] A repeat:last-fri"));

    EXPECT_EQ(QHTaskScheduling::repeatRule(line("- [ ] x Repeat:Weekly")), QHTaskRepeat(1, QHTaskRepeat::Unit::week));
    EXPECT_EQ(QHTaskScheduling::repeatRule(line("- [ ] x repeat:2weeks-tue+thu")),
        QHTaskRepeat(2, QHTaskRepeat::Unit::week, QHTaskRepeat::Weekdays { { 2, 4 } }));
    // Only the first token counts, even when it does not parse.
    EXPECT_FALSE(QHTaskScheduling::repeatRule(line("- [ ] x repeat:sometimes repeat:daily")).has_value());
    // The key must start its word, so "norepeat" is no match.
    EXPECT_FALSE(QHTaskScheduling::repeatRule(line("- [ ] x norepeat:daily")).has_value());
    EXPECT_FALSE(QHTaskScheduling::repeatRule(line("- [ ] x")).has_value());
}

TEST(TaskScheduling, DueCaptionAndRefusalMessage)
{
    // The default locale is shared by the whole process. It is saved first and put back on the
    // last line so that later tests do not run in German.
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
    QHScopedTimeZone zone(qhFarEastZone);
    // 1 May 2024 was a Wednesday.
    const QDateTime due = QDateTime(QDate(2024, 5, 1), QTime(0, 0), QTimeZone(qhFarEastZone)).toUTC();
    // Local midnight east of UTC is still the previous day in UTC, so showing 1 proves that the
    // caption converts to the current zone. Weekday name and punctuation follow the locale, while
    // "Due" stays English.
    EXPECT_EQ(QHTaskScheduling::dueCaption(due), QStringLiteral("Due mer. 1"));
    EXPECT_EQ(QHTaskScheduling::message(QHTaskScheduling::Refusal::afterDue(due)),
        QStringLiteral("Due mer. 1. Move the due date first."));
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(QHTaskScheduling::dueCaption(due), QStringLiteral("Due Mi., 1."));
    QLocale::setDefault(previous);
}
