/*
 * Checks what a computed column shows for a note, and the count of days to the earliest open due
 * task. Day supplies a calendar, tasks and a chosen "now", which each case passes in as a Moment
 * instead of reading the clock. Notes and expressions then go through shown(), which returns the
 * cell's text, with a dash where there is no value. Where the text would hide a detail, such as a
 * zero behind a dash or the direction of rounding, the tests ask for the number or the date
 * itself.
 */
#include "QHCore/DatabaseViews/QHDaysUntilDue.h"
#include "QHCore/Index/QHTask.h"
#include "Quillhive/DatabaseViews/QHComputedColumnValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Expr = QHComputedExpression;
using Operand = QHComputedExpression::Operand;
using DateOperand = QHComputedExpression::DateOperand;
using Moment = QHQueryExecutor::Moment;

// Notes and tasks of one day, 2025-03-26 12:00 in Berlin, four days before clocks go forward.
struct Day {
    QHCalendar calendar { QTimeZone("Europe/Berlin") };
    QDate today { 2025, 3, 26 };
    // Holds the tasks for as long as the Day lives. Its size also numbers them as they are made:
    // 0, 1, 2 and so on.
    QList<std::shared_ptr<QHTask>> keep;

    // The offset counts calendar days and the time is Berlin wall-clock time. The result is
    // dereferenced unchecked, so callers must pass a time that exists; the hour skipped on the
    // 30th is not used in these tests.
    QDateTime at(int dayOffset, int hour, int minute = 0) const
    {
        return *calendar.moment(today.addDays(dayOffset), QTime(hour, minute));
    }
    // The day comes last here, the other way round from at(): moment(23, 59) is one minute to
    // midnight today, while at(1, 0, 1) is a minute past midnight tomorrow.
    Moment moment(int hour = 12, int minute = 0, int dayOffset = 0) const
    {
        return { at(dayOffset, hour, minute), calendar };
    }
    std::shared_ptr<QHTask> task(
        const QString &text, std::optional<QDateTime> due, bool complete = false, const QStringList &contexts = {})
    {
        auto task = QHTask::create(QUuid::createUuid(), text, keep.size());
        task->setDateDue(due);
        task->setIsComplete(complete);
        // The raw status is set along with the flag, 2 for complete and 0 for open, so the two
        // never contradict each other in these tasks.
        task->setStatusRaw(complete ? 2 : 0);
        task->setContexts(contexts);
        keep.append(task);
        return task;
    }
};

QHViewNote note(const QMap<QString, QString> &properties = {})
{
    QHViewNote note;
    note.userProperties = properties;
    return note;
}

QString shown(const QHComputedExpression &expression, const QHViewNote &n, const Moment &moment)
{
    return QHComputedColumnValue::displayValue(expression, n, std::nullopt, moment);
}

} // namespace

TEST(QHDaysUntilDue, CountsCalendarDaysToTheEarliestOpenDueTask)
{
    Day d;
    // Passes the rule group through, by default none, and splits the Moment into its time and its
    // calendar.
    const auto days = [&](const QList<std::shared_ptr<QHTask>> &tasks, const Moment &m,
                          const std::optional<QHTaskRuleGroup> &group = std::nullopt) {
        return QHDaysUntilDue::days(tasks, group, m.now, m.calendar);
    };
    // No tasks, or only tasks that are done or have no date, give no value at all, which differs
    // from 0, the answer for today.
    EXPECT_FALSE(days({}, d.moment()));
    EXPECT_FALSE(days({ d.task("done", d.at(1, 9), true), d.task("undated", std::nullopt) }, d.moment()));
    EXPECT_EQ(QHDaysUntilDue::label(std::nullopt), "\u2014");
    // The finished task is five days old and would give -5 if it counted.
    EXPECT_EQ(days({ d.task("done early", d.at(-5, 9), true), d.task("open", d.at(3, 9)) }, d.moment()), 3);
    // Due at 1:00 and asked at 23:00: 22 hours late, yet the same date, so 0.
    EXPECT_EQ(days({ d.task("earlier today", d.at(0, 1)) }, d.moment(23)), 0);
    // These two moments are two minutes apart but on different dates, so the count is 1. The next
    // case is the same step backwards and gives -1.
    EXPECT_EQ(days({ d.task("just after midnight", d.at(1, 0, 1)) }, d.moment(23, 59)), 1);
    EXPECT_EQ(days({ d.task("last night", d.at(-1, 23, 59)) }, d.moment(0, 1)), -1);
    // The later task stands first, so the answer cannot come from the list's order.
    EXPECT_EQ(days({ d.task("ten", d.at(10, 9)), d.task("three", d.at(3, 9)) }, d.moment()), 3);
    // Clocks go forward on the 30th: a week ahead is still seven days.
    EXPECT_EQ(days({ d.task("next week", d.at(7, 0, 30)) }, d.moment(23, 30)), 7);

    const QHTaskRuleGroup office { { { QHQueryRule::Field::taskContext, QHQueryRule::Operator::is, "office" } } };
    const QList<std::shared_ptr<QHTask>> mixed { d.task("home", d.at(1, 9), false, { "home" }),
        d.task("office", d.at(4, 9), false, { "office" }) };
    // The home task is due first, in one day, but the rule leaves it out, so the office task's
    // four days count.
    EXPECT_EQ(days(mixed, d.moment(), office), 4);
    // A group without rules filters nothing, so the home task is the earliest again.
    EXPECT_EQ(days(mixed, d.moment(), QHTaskRuleGroup {}), 1);

    struct Case {
        std::optional<qint64> days;
        const char *label;
    };
    for (const Case &c :
        { Case { 0, "Today" }, Case { 5, "5d" }, Case { -3, "-3d (overdue)" }, Case { 12345, "12345d" } })
        EXPECT_EQ(QHDaysUntilDue::label(c.days), QString::fromUtf8(c.label));
}

// A dash and a division sign followed by 0 mean different things: the dash says an operand has no
// number, the other that the divisor is zero. An aggregate over a single note gives a dash as
// well.
TEST(QHComputedColumnValue, NumbersComparisonsAndMathReadAsTheCellShowsThem)
{
    Day d;
    struct Case {
        const char *what;
        QHComputedExpression expression;
        QMap<QString, QString> properties;
        // Null where the exact text is left open. That is the huge case: 1e10 times 1e300 is
        // beyond the largest double, and the cell must still show something.
        const char *text;
    };
    const auto property = [](const char *name) { return Operand::property(name); };
    for (const Case &c :
        {
            // Property text is read strictly. " 5" and "4,5" are not numbers, so the comparison
            // has no answer and shows a dash, not "No".
            Case { "5 = 5", Expr::Comparison { property("n"), Expr::ComparisonOp::equal, Operand::constant(5) },
                { { "n", "5" } }, "Yes" },
            Case { "leading space", Expr::Comparison { property("n"), Expr::ComparisonOp::equal, Operand::constant(5) },
                { { "n", " 5" } }, "\u2014" },
            Case { "decimal comma",
                Expr::Comparison { property("n"), Expr::ComparisonOp::lessThan, Operand::constant(5) },
                { { "n", "4,5" } }, "\u2014" },
            Case { "7 x 0.5", Expr::PropertyMath { "n", Expr::MathOp::multiply, 0.5 }, { { "n", "7" } }, "3.50" },
            Case { "7 x 2", Expr::PropertyMath { "n", Expr::MathOp::multiply, 2 }, { { "n", "7" } }, "14" },
            Case { "1 / 3", Expr::PropertyMath { "n", Expr::MathOp::divide, 3 }, { { "n", "1" } }, "0.33" },
            Case { "minus zero", Expr::PropertyMath { "n", Expr::MathOp::multiply, -1 }, { { "n", "0" } }, "0" },
            Case { "constant 0", Expr::PropertyMath { "n", Expr::MathOp::divide, 0 }, { { "n", "7" } }, "\u00f70" },
            Case { "missing", Expr::PropertyMath { "n", Expr::MathOp::add, 1 }, {}, "\u2014" },
            Case { "done / 0",
                Expr::FieldMath {
                    Operand::builtInField(Expr::BuiltInField::doneTaskCount), Expr::MathOp::divide, property("n") },
                { { "n", "0" } }, "\u00f70" },
            Case { "done / missing",
                Expr::FieldMath {
                    Operand::builtInField(Expr::BuiltInField::doneTaskCount), Expr::MathOp::divide, property("n") },
                {}, "\u2014" },
            Case { "huge", Expr::PropertyMath { "n", Expr::MathOp::multiply, 1e300 }, { { "n", "1e10" } }, nullptr },
            Case { "aggregate", Expr::Aggregate { Expr::AggregateOp::sum, property("n") }, { { "n", "3" } }, "\u2014" },
        }) {
        const QString text = shown(c.expression, note(c.properties), d.moment());
        if (c.text)
            EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.what;
        else
            EXPECT_FALSE(text.isEmpty()) << c.what;
    }
    // Whole numbers are written without decimals, others with two. Infinity needs its own path,
    // since converting it to an integer type is undefined in C++.
    EXPECT_EQ(QHComputedColumnValue::numberText(1.5), "1.50");
    EXPECT_EQ(QHComputedColumnValue::numberText(-2), "-2");
    EXPECT_EQ(QHComputedColumnValue::numberText(std::numeric_limits<double>::infinity()), "inf");
}

TEST(QHComputedColumnValue, TaskCountsPercentAndDaysUntilDue)
{
    Day d;
    QHViewNote n;
    n.doneTaskCount = 2;
    n.activeTaskCount = 1;
    // 2 of 3 is 66.67 percent; the fraction is cut off, not rounded up.
    EXPECT_EQ(shown(Expr::TaskCompletionPercent {}, n, d.moment()), "66%");
    EXPECT_EQ(shown(Expr::TotalTaskCount {}, n, d.moment()), "3");
    // In doubles 0.29 times 100 comes out just below 29, so cutting the fraction after that order
    // of steps would show 28%. This pair of counts catches it.
    n.doneTaskCount = 29;
    n.activeTaskCount = 71;
    EXPECT_EQ(shown(Expr::TaskCompletionPercent {}, n, d.moment()), "29%");
    const QHViewNote none;
    EXPECT_EQ(shown(Expr::TaskCompletionPercent {}, none, d.moment()), "\u2014");
    // Without tasks the cell shows a dash, but as an operand the percentage is 0, so a formula can
    // still calculate with it.
    EXPECT_EQ(QHComputedColumnValue::value(
                  Operand::builtInField(Expr::BuiltInField::taskCompletionPercent), none, std::nullopt, d.moment()),
        0.0);

    QHViewNote due;
    due.activeTaskCount = 1;
    due.tasks = { d.task("today", d.at(0, 9)) };
    EXPECT_EQ(shown(Expr::DaysUntilDue {}, due, d.moment()), "Today");
    QHViewNote allDone;
    allDone.doneTaskCount = 1;
    allDone.tasks = { d.task("done", d.at(0, 9), true) };
    EXPECT_EQ(shown(Expr::DaysUntilDue {}, allDone, d.moment()), "\u2014");
    // Unlike the percentage, the day count has no value as an operand either when no open task is
    // due.
    EXPECT_FALSE(QHComputedColumnValue::value(
        Operand::builtInField(Expr::BuiltInField::daysUntilDue), allDone, std::nullopt, d.moment()));
}

// A task due at 9:00 is not overdue until 17:00 of that day. One minute earlier the list is empty
// and the cell shows a dash.
TEST(QHComputedColumnValue, OverdueTaskListsTurnAtFivePM)
{
    Day d;
    QHViewNote n;
    n.activeTaskCount = 2;
    n.doneTaskCount = 1;
    // "Pay" is due at the same hour but done, and "Later" is two days off, so neither is overdue.
    // The lists below keep this order and join the texts with commas.
    n.tasks = { d.task("Call Ann", d.at(0, 9)), d.task("Pay", d.at(0, 9), true), d.task("Later", d.at(2, 9)) };
    const Expr overdue = Expr::TaskList { Expr::TaskFilter::overdue };
    EXPECT_EQ(shown(overdue, n, d.moment(16, 59)), "\u2014");
    EXPECT_EQ(shown(overdue, n, d.moment(17, 0)), "Call Ann");
    EXPECT_EQ(shown(Expr::TaskList { Expr::TaskFilter::all }, n, d.moment()), "Call Ann, Pay, Later");
    EXPECT_EQ(shown(Expr::TaskList { Expr::TaskFilter::completed }, n, d.moment()), "Pay");
    EXPECT_EQ(shown(Expr::TaskList { Expr::TaskFilter::active }, n, d.moment()), "Call Ann, Later");
}

TEST(QHComputedColumnValue, DatesDifferencesAndOffsets)
{
    Day d;
    QHViewNote n;
    // 240 hours before noon is noon on 16 March, with no clock change between. Ten days are 1.43
    // weeks.
    n.creationDate = d.at(0, 12).addSecs(-240 * 3600);
    // From 13:00 on the 23rd to noon on the 26th is 71 hours, an hour short of three days.
    n.modifiedDate = d.at(-3, 13);
    n.userProperties = { { "Start", "2025-03-25T00:00:00Z" }, { "Day", "2025-03-24" }, { "Bad", "soon" } };
    const auto difference = [](DateOperand from, Expr::DateUnit unit) {
        return Expr::DateDifference { from, DateOperand::now(), unit };
    };
    EXPECT_EQ(shown(difference(DateOperand::builtInDate(Expr::BuiltInDateField::dateCreated), Expr::DateUnit::weeks), n,
                  d.moment()),
        "1.43");
    // From midnight UTC on the 25th back to 11:00 UTC on the 16th is 8 days and 13 hours, hence
    // -8.54. The sign shows that the second date lies before the first.
    EXPECT_EQ(shown(Expr::DateDifference { DateOperand::property("Start"),
                        DateOperand::builtInDate(Expr::BuiltInDateField::dateCreated), Expr::DateUnit::days },
                  n, d.moment()),
        "-8.54");
    const QHViewNote span = [&] {
        QHViewNote s;
        s.userProperties = { { "From", "2025-03-01T00:00:00Z" }, { "To", "2025-03-02T12:00:00Z" } };
        return s;
    }();
    EXPECT_EQ(
        shown(Expr::DateDifference { DateOperand::property("From"), DateOperand::property("To"), Expr::DateUnit::days },
            span, d.moment()),
        "1.50");
    // Text that is no date and a property that is not there end the same way, in a dash.
    EXPECT_EQ(shown(difference(DateOperand::property("Bad"), Expr::DateUnit::days), n, d.moment()), "\u2014");
    EXPECT_EQ(shown(difference(DateOperand::property("Missing"), Expr::DateUnit::days), n, d.moment()), "\u2014");
    // A date without a time is taken as midnight in the system's zone, not in the Berlin zone of
    // the Moment passed in.
    EXPECT_EQ(QHComputedColumnValue::date(DateOperand::property("Day"), n, d.moment()),
        QDateTime(QDate(2025, 3, 24), QTime(0, 0), QTimeZone::systemTimeZone()));
    // Modified three days and an hour ago at noon: two whole days.
    EXPECT_EQ(shown(Expr::DaysSinceModified {}, n, d.moment()), "2");

    const QDateTime base = d.at(0, 10);
    // The amount is cut towards zero: 1.9 days is one day on, and -1.9 is one day back, where
    // rounding down would go back two.
    EXPECT_EQ(QHComputedColumnValue::dateByAdding(Expr::DateUnit::days, 1.9, base, d.calendar), d.at(1, 10));
    EXPECT_EQ(QHComputedColumnValue::dateByAdding(Expr::DateUnit::days, -1.9, base, d.calendar), d.at(-1, 10));
    // Across the change to summer time a week keeps the wall-clock hour.
    EXPECT_EQ(QHComputedColumnValue::dateByAdding(Expr::DateUnit::weeks, 1, base, d.calendar), d.at(7, 10));
    // Hours lose their fraction too: 2.5 becomes 2, which is 7200 seconds.
    EXPECT_EQ(QHComputedColumnValue::dateByAdding(Expr::DateUnit::hours, 2.5, base, d.calendar), base.addSecs(7200));
    // Amounts that cannot be counted give no date. 9.2e18 still fits a 64-bit integer, but seven
    // times as many days does not, so the check has to cover the step from weeks to days as well.
    for (double amount : { std::numeric_limits<double>::infinity(), std::nan(""), 1e300, 9.2e18 })
        EXPECT_FALSE(QHComputedColumnValue::dateByAdding(Expr::DateUnit::weeks, amount, base, d.calendar)) << amount;
    EXPECT_FALSE(shown(Expr::DateOffset { DateOperand::now(), 1, Expr::DateUnit::days }, n, d.moment()).isEmpty());
    EXPECT_EQ(
        shown(Expr::DateOffset { DateOperand::property("Bad"), 1, Expr::DateUnit::days }, n, d.moment()), "\u2014");
    // The failed addition reaches the cell as a dash, the same as a date that could not be read.
    EXPECT_EQ(shown(Expr::DateOffset { DateOperand::now(), 1e300, Expr::DateUnit::days }, n, d.moment()), "\u2014");
}
