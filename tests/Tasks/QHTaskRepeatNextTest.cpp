/*
 * Tests how a repeating task moves to its next day, from the text of a closed line down to single
 * steps of a rule. Tables of fixed cases check the rewritten lines, the day after a given day, and
 * how planned and due days move together. For long spans a simple loop that steps past the closing
 * day serves as the reference, and the direct calculation has to agree with it for fixed and
 * pseudo-random anchors. The fixture's helpers all read its calendar, which some tests replace to
 * repeat their cases in other zones. The last table covers where a task's block of lines ends.
 */
#include "QHCore/Tasks/QHTaskRepeat.h"

#include "tests/support/QHTestDates.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using Unit = QHTaskRepeat::Unit;

// A text that does not parse is recorded as a failure, and the daily rule takes its place so that
// the remaining rows still run.
QHTaskRepeat rule(const char *written)
{
    const auto parsed = QHTaskRepeat::fromWritten(QString::fromLatin1(written));
    EXPECT_TRUE(parsed.has_value()) << written;
    return parsed.value_or(QHTaskRepeat(1, Unit::day));
}

QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// What stepping from occurrence to occurrence gives once it has run to the end: the definition
// that the arithmetic must agree with, however far back the anchor lies.
QDateTime steppedAnchor(
    const QHTaskRepeat &repeat, const QDateTime &anchor, const QDateTime &closedOn, const QHCalendar &calendar)
{
    // Only the day of closing counts, so its time is cut off before any comparison.
    const QDateTime closedDay = calendar.startOfDay(closedOn);
    // Counting from completion ignores the anchor: 3days-after closed on 4 May gives 7 May,
    // whatever day was planned. A rule with a weekday or date of its own goes through the loop
    // instead.
    if (repeat.countsFromDone && repeat.isPlainInterval())
        return repeat.next(closedDay, calendar);
    // One step is taken in any case, so a task closed before its day still moves on: weekly from 8
    // May, closed on 1 May, gives 15 May.
    QDateTime r = repeat.next(anchor, calendar);
    // An occurrence on the closing day itself is passed over: daily from 1 May, closed on 4 May,
    // runs through 2, 3 and 4 May and ends on 5 May. The validity check ends the loop if a step
    // gives no date.
    while (r.isValid() && r <= closedDay)
        r = repeat.next(r, calendar);
    return r;
}

class TaskRepeatNext : public ::testing::Test {
protected:
    // Europe/Berlin: days of 23 and 25 hours lie among the cases.
    QHCalendar calendar { QTimeZone("Europe/Berlin") };

    QDateTime startOf(const char *text) const { return calendar.startOfDay(day(text)); }
    // Closing late in the evening must count as that day.
    QDateTime eveningOf(const char *text) const { return *calendar.moment(day(text), QTime(23, 30)); }
    QDate dayOf(const QDateTime &instant) const { return calendar.day(instant); }
};

} // namespace

TEST_F(TaskRepeatNext, ClosingRepeatingLines)
{
    struct Case {
        const char *line;
        const char *closedOn;
        // The old line loses its repeat field, so it cannot repeat a second time. The rest stays
        // as written, the box included; ticking it is left to the caller.
        const char *closedLine;
        // The new line gets an empty box and keeps its indentation. The done, started and id
        // fields belong to the closed task and are left out, in whatever case their keys are
        // written.
        const char *nextLine;
        // With a due day present, that day takes the step and the planned day keeps its distance:
        // 1 and 3 May, closed on 2 May, become 8 and 10 May.
        const char *planned;
        const char *due;
    };
    // A plain monthly rule from 31 January is rewritten as 31st on the new line. Without that the
    // next closing would start from 29 February, and 31 March could not be found again. The key of
    // a repeat field keeps its case while its value is written in the plain form, so REPEAT:Weekly
    // becomes REPEAT:weekly.
    const Case cases[] = {
        { "- [x] Water plants scheduled:2024-05-01 repeat:weekly done:2024-05-01 id:abc", "2024-05-01",
            "- [x] Water plants scheduled:2024-05-01 done:2024-05-01 id:abc",
            "- [ ] Water plants scheduled:2024-05-08 repeat:weekly", "2024-05-08", nullptr },
        { "- [ ] Stretch scheduled:2024-05-01 repeat:daily", "2024-05-04", "- [ ] Stretch scheduled:2024-05-01",
            "- [ ] Stretch scheduled:2024-05-05 repeat:daily", "2024-05-05", nullptr },
        { "- [ ] Stretch scheduled:2024-05-01 repeat:3days-after", "2024-05-04", "- [ ] Stretch scheduled:2024-05-01",
            "- [ ] Stretch scheduled:2024-05-07 repeat:3days-after", "2024-05-07", nullptr },
        { "- [ ] Rent scheduled:2024-01-31 repeat:monthly", "2024-01-31", "- [ ] Rent scheduled:2024-01-31",
            "- [ ] Rent scheduled:2024-02-29 repeat:31st", "2024-02-29", nullptr },
        { "- [ ] Rent scheduled:2024-02-29 repeat:31st", "2024-02-29", "- [ ] Rent scheduled:2024-02-29",
            "- [ ] Rent scheduled:2024-03-31 repeat:31st", "2024-03-31", nullptr },
        { "- [ ] Rent scheduled:2024-01-15 repeat:monthly", "2024-01-15", "- [ ] Rent scheduled:2024-01-15",
            "- [ ] Rent scheduled:2024-02-15 repeat:monthly", "2024-02-15", nullptr },
        // From the day of completion nothing is pinned to the month's end.
        { "- [ ] Rent scheduled:2024-01-31 repeat:monthly-after", "2024-01-31", "- [ ] Rent scheduled:2024-01-31",
            "- [ ] Rent scheduled:2024-02-29 repeat:monthly-after", "2024-02-29", nullptr },
        { "- [ ] Gym scheduled:2024-05-06 repeat:mon+thu", "2024-05-06", "- [ ] Gym scheduled:2024-05-06",
            "- [ ] Gym scheduled:2024-05-09 repeat:mon+thu", "2024-05-09", nullptr },
        { "- [ ] Gym scheduled:2024-05-06 repeat:2weeks-mon", "2024-05-06", "- [ ] Gym scheduled:2024-05-06",
            "- [ ] Gym scheduled:2024-05-20 repeat:2weeks-mon", "2024-05-20", nullptr },
        { "- [ ] Drinks scheduled:2024-05-31 repeat:last-fri", "2024-05-31", "- [ ] Drinks scheduled:2024-05-31",
            "- [ ] Drinks scheduled:2024-06-28 repeat:last-fri", "2024-06-28", nullptr },
        { "- [ ] Leap scheduled:2024-02-29 repeat:yearly", "2024-02-29", "- [ ] Leap scheduled:2024-02-29",
            "- [ ] Leap scheduled:2025-02-28 repeat:yearly", "2025-02-28", nullptr },
        { "- [ ] Report scheduled:2024-05-01 due:2024-05-03 repeat:weekly", "2024-05-02",
            "- [ ] Report scheduled:2024-05-01 due:2024-05-03",
            "- [ ] Report scheduled:2024-05-08 due:2024-05-10 repeat:weekly", "2024-05-08", "2024-05-10" },
        { "- [x] Review REPEAT:Weekly scheduled:2024-05-01", "2024-05-01", "- [x] Review scheduled:2024-05-01",
            "- [ ] Review REPEAT:weekly scheduled:2024-05-08", "2024-05-08", nullptr },
        { "\t- [/] Nested scheduled:2024-05-01 started:2024-04-30 repeat:2days Started:x ID:9", "2024-05-01",
            "\t- [/] Nested scheduled:2024-05-01 started:2024-04-30 Started:x ID:9",
            "\t- [ ] Nested scheduled:2024-05-03 repeat:2days", "2024-05-03", nullptr },
        // A due text that is no real day counts as no due day, and stays as it was written.
        { "- [-] Odd scheduled:2024-05-01 due:2024-02-30 repeat:daily", "2024-05-01",
            "- [-] Odd scheduled:2024-05-01 due:2024-02-30",
            "- [ ] Odd scheduled:2024-05-02 due:2024-02-30 repeat:daily", "2024-05-02", nullptr },
    };
    for (const char *zone : { "Europe/Berlin", qhFarEastZone, qhFarWestZone }) {
        // Replaced before any helper is called, since startOf and eveningOf read it. The expected
        // days are the same in each zone because the rules work on calendar days.
        calendar = QHCalendar(QTimeZone(zone));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.line);
            const auto next = QHTaskRepeat::nextClosing(QString::fromUtf8(c.line), eveningOf(c.closedOn), calendar);
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(next->closedLine, QString::fromUtf8(c.closedLine));
            EXPECT_EQ(next->nextLine, QString::fromUtf8(c.nextLine));
            EXPECT_EQ(next->planned, startOf(c.planned));
            EXPECT_EQ(next->due, c.due ? std::optional<QDateTime>(startOf(c.due)) : std::nullopt);
        }
    }
}

TEST_F(TaskRepeatNext, LinesThatDoNotRepeatGiveNoResult)
{
    // Each line misses one condition: a scheduled day, a known rule, a day that exists, a dash as
    // bullet, a lower-case x, a checkbox, a repeat field, and a key that stands apart from the
    // word before it. The star bullet is refused here although QHTaskDiscreteState::parse accepts
    // it.
    for (const char *line : { "- [ ] No schedule repeat:weekly", "- [ ] Bad rule scheduled:2024-05-01 repeat:often",
             "- [ ] Impossible day scheduled:2024-02-30 repeat:daily", "* [x] Star scheduled:2024-05-01 repeat:daily",
             "- [X] Upper scheduled:2024-05-01 repeat:daily", "Plain scheduled:2024-05-01 repeat:daily",
             "- [ ] Not repeating scheduled:2024-05-01", "- [ ] Glued scheduled:2024-05-01 xrepeat:daily" }) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(QHTaskRepeat::nextClosing(QString::fromUtf8(line), eveningOf("2024-05-01"), calendar).has_value());
    }
}

TEST_F(TaskRepeatNext, NextAfterADay)
{
    // Intervals in months count from the month of the day given, even if the rule's date has
    // passed in it: 2months-15th after 16 May gives 15 July, not 15 June.
    struct Case {
        const char *rule;
        const char *after;
        const char *next;
    };
    // The result is later than the day given, never that day: 1st-mon after Monday 6 May gives 3
    // June, but after 5 May it gives 6 May. A date that a month lacks falls on its last day, so
    // 31st gives 30 April and then 31 May again.
    const Case cases[] = {
        { "daily", "2024-12-31", "2025-01-01" },
        { "3days", "2024-02-27", "2024-03-01" },
        { "2weeks", "2024-05-06", "2024-05-20" },
        { "monthly", "2024-01-31", "2024-02-29" },
        { "monthly", "2023-01-31", "2023-02-28" },
        { "2months", "2024-12-31", "2025-02-28" },
        { "yearly", "2024-02-29", "2025-02-28" },
        { "4years", "2024-02-29", "2028-02-29" },
        { "31st", "2024-04-15", "2024-04-30" },
        { "31st", "2024-04-30", "2024-05-31" },
        { "30th", "2024-01-30", "2024-02-29" },
        { "last-day", "2024-02-28", "2024-02-29" },
        { "last-day", "2024-02-29", "2024-03-31" },
        { "15th", "2024-05-15", "2024-06-15" },
        { "2months-15th", "2024-05-16", "2024-07-15" },
        { "1st-mon", "2024-05-06", "2024-06-03" },
        { "1st-mon", "2024-05-05", "2024-05-06" },
        { "4th-thu", "2024-11-01", "2024-11-28" },
        { "last-sun", "2024-03-31", "2024-04-28" },
        { "3months-2nd-tue", "2024-05-14", "2024-08-13" },
        { "weekdays", "2024-05-10", "2024-05-13" },
        { "sat+sun", "2024-05-11", "2024-05-12" },
        { "sat+sun", "2024-05-12", "2024-05-18" },
        // Every second week counted from the week of the day stepped from.
        { "2weeks-tue+thu", "2024-05-07", "2024-05-09" },
        { "2weeks-tue+thu", "2024-05-09", "2024-05-21" },
        { "2weeks-mon", "2024-05-12", "2024-05-20" },
        { "3weeks-sun", "2024-05-13", "2024-05-19" },
    };
    // Weeks run from Monday to Sunday. 3weeks-sun after Monday 13 May finds the Sunday of that
    // same week, 19 May; 2weeks-mon after Sunday 12 May counts from the week of 6 May and gives 20
    // May, not 13 May.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " after " + c.after);
        EXPECT_EQ(dayOf(rule(c.rule).next(eveningOf(c.after), calendar)), day(c.next));
        // Also requires the start of the day, although the step began at 23:30.
        EXPECT_EQ(rule(c.rule).next(eveningOf(c.after), calendar), startOf(c.next));
    }
}

TEST_F(TaskRepeatNext, NextDatesKeepTheLeadOfTheScheduledDay)
{
    // The due day moves first, from 31 January to 29 February; the planned day then keeps its lead
    // of two days and becomes 27 February.
    const auto dates
        = rule("monthly").nextDates(startOf("2024-01-29"), startOf("2024-01-31"), eveningOf("2024-02-01"), calendar);
    EXPECT_EQ(dates.due, startOf("2024-02-29"));
    EXPECT_EQ(dates.planned, startOf("2024-02-27"));
    EXPECT_EQ(dates.rule, rule("31st"));

    // The month-end rule looks at the due day, and leaves other rules alone.
    EXPECT_EQ(
        rule("monthly").nextDates(startOf("2024-01-30"), startOf("2024-02-02"), eveningOf("2024-01-30"), calendar).rule,
        rule("monthly"));
    // Without a due day the planned day decides. 30 March is not the end of its month, so it is a
    // date past the 28th that gets pinned, not just the last day.
    EXPECT_EQ(rule("2months").nextDates(startOf("2024-03-30"), std::nullopt, eveningOf("2024-03-30"), calendar).rule,
        rule("2months-30th"));
    EXPECT_EQ(rule("last-fri").nextDates(startOf("2024-05-31"), std::nullopt, eveningOf("2024-05-31"), calendar).rule,
        rule("last-fri"));

    // The due day comes before the planned day, and the third argument is used when both are
    // absent. Each is cut to the start of its day.
    EXPECT_EQ(QHTaskRepeat::anchor(startOf("2024-05-01"), eveningOf("2024-05-03"), eveningOf("2024-06-01"), calendar),
        startOf("2024-05-03"));
    EXPECT_EQ(QHTaskRepeat::anchor(eveningOf("2024-05-01"), std::nullopt, eveningOf("2024-06-01"), calendar),
        startOf("2024-05-01"));
    EXPECT_EQ(
        QHTaskRepeat::anchor(std::nullopt, std::nullopt, eveningOf("2024-06-01"), calendar), startOf("2024-06-01"));
}

TEST_F(TaskRepeatNext, ADailyTaskScheduledDecadesAgoComesBackAfterTheClosingDay)
{
    // Stepping stopped after 10,000 occurrences used to leave this task in 2021.
    const QHTaskRepeat daily = rule("daily");
    // The two days lie 10,958 days apart, so the answer is more than 10,000 daily steps away.
    EXPECT_EQ(daily.nextAnchor(startOf("1994-05-01"), eveningOf("2024-05-01"), calendar), startOf("2024-05-02"));
    const auto next = QHTaskRepeat::nextClosing(
        QStringLiteral("- [ ] Journal scheduled:1994-05-01 repeat:daily"), eveningOf("2024-05-01"), calendar);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->nextLine, QStringLiteral("- [ ] Journal scheduled:2024-05-02 repeat:daily"));
    EXPECT_EQ(
        rule("weekdays").nextAnchor(startOf("1800-01-01"), eveningOf("2024-05-10"), calendar), startOf("2024-05-13"));
}

TEST_F(TaskRepeatNext, ArithmeticAgreesWithSteppingToTheEnd)
{
    // Rules that name the 29th, 30th or 31st must return to that date after a short month. Plain
    // monthly must not: stepping from 31 January 2024 reaches 29 February and goes on from the
    // 29th, so a direct jump has to account for the short months on the way.
    const char *rules[] = { "daily", "3days", "daily-after", "5days-after", "weekly", "2weeks", "weekly-after",
        "weekdays", "mon+wed+fri", "2weeks-tue+thu", "3weeks-sun", "4weeks-sat+sun", "monthly", "2months",
        "monthly-after", "12months", "15th", "29th", "30th", "31st", "last-day", "3months-last-day", "2months-31st",
        "1st-mon", "2nd-tue", "3rd-wed", "4th-thu", "last-fri", "3months-2nd-tue", "2months-last-sun", "yearly",
        "2years", "4years", "yearly-after" };
    // A fixed seed gives the same days on each run, so a failing case can be repeated.
    QRandomGenerator random(20240501);
    const QDate earliest(1995, 1, 1);
    // Month ends and leap days come up often enough through the first anchors.
    const QDate monthEnds[] = { QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2023, 1, 29), QDate(2024, 3, 30),
        QDate(2023, 12, 31), QDate(2024, 4, 30) };
    for (const char *zone : { "Europe/Berlin", qhFarEastZone }) {
        calendar = QHCalendar(QTimeZone(zone));
        for (const char *written : rules) {
            const QHTaskRepeat repeat = rule(written);
            for (int i = 0; i < 40; ++i) {
                // Six fixed anchors first, then days from 1995 up to October 2038.
                const QDate anchorDay = i < 6 ? monthEnds[i] : earliest.addDays(random.bounded(16000));
                // Every fifth round may close nearly eleven years late; the others close between
                // 60 days before the anchor and 399 days after it. A negative span covers a task
                // closed ahead of its day.
                const qint64 span = i % 5 == 0 ? random.bounded(4000) : random.bounded(-60, 400);
                const QDate closedDay = anchorDay.addDays(span);
                SCOPED_TRACE(std::string(zone) + " " + written + " from "
                    + anchorDay.toString(Qt::ISODate).toStdString() + " closed "
                    + closedDay.toString(Qt::ISODate).toStdString());
                const QDateTime anchor = calendar.startOfDay(anchorDay);
                const QDateTime closed = *calendar.moment(closedDay, QTime(21, 15));
                const QDateTime expected = steppedAnchor(repeat, anchor, closed, calendar);
                EXPECT_EQ(repeat.nextAnchor(anchor, closed, calendar), expected);
                // Checks the reference itself, since two equal results could both lie on or before
                // the closing day.
                EXPECT_GT(expected, calendar.startOfDay(closedDay));
            }
        }
    }
}

TEST(TaskBlock, EndOfATaskBlock)
{
    struct Case {
        QStringList lines;
        qsizetype from;
        // Index just past the block. A start at or beyond the end of the list gives the list's
        // size, so 5 in a list of one line gives 1.
        qsizetype end;
    };
    // A block goes on while lines are indented deeper than its first line, or are quotes at the
    // same depth; a line that is empty or holds only white space ends it. A tab or four spaces
    // make one level and two spaces make none, so four spaces under a task indented by one tab are
    // not deeper, and that block ends at 1.
    const Case cases[] = {
        { { "- [ ] A", "    - [ ] sub", "    > note", "- [ ] B" }, 0, 3 },
        { { "\t- [ ] A", "    detail" }, 0, 1 },
        { { "- [ ] A", "> note", "" }, 0, 2 },
        { { "- [ ] A", "\t- [ ] sub", "\t\tdeeper", "  two spaces are no indent" }, 0, 3 },
        { { "\t- [ ] A", "\t> same depth quote", "\t\t- sub", " \t  - [ ] mixed run counts once" }, 0, 3 },
        { { "- [ ] A", "\t- [ ] sub", "   \t ", "\t- after blank" }, 0, 2 },
        { { "- [ ] A", "\t- [ ] sub" }, 0, 2 },
        { { "- [ ] A", "\t- [ ] sub", "\t\tdeeper", "\t- [ ] sibling" }, 1, 3 },
        { { "- [ ] A" }, 1, 1 },
        { { "- [ ] A" }, 5, 1 },
        { { "- [ ] A", "> a", ">", ">b" }, 0, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        EXPECT_EQ(QHTaskRepeat::insertionIndex(c.from, c.lines), c.end);
    }
}
