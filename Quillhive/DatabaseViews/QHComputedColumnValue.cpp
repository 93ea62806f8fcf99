/*
 * Evaluates a computed column's formula against one note and turns the result into cell text.
 * displayValue picks the branch for the formula's kind; the branches resolve their inputs to
 * optional numbers or instants through value, propertyNumber and date, and an empty optional ends
 * as a dash instead of an error. Numeric results pass through mathText and numberText, while day
 * counts, task lists and moved dates have their own paths. The present instant comes in through
 * the Moment argument and no clock is read here, so the parts of one formula agree on what "now"
 * is. The two marker strings are the only state at file level, and they are constant.
 */
#include "Quillhive/DatabaseViews/QHComputedColumnValue.h"

#include "QHCore/DatabaseViews/QHDaysUntilDue.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHCore/Tasks/QHTaskDue.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHOverloaded.h"

#include <cmath>

namespace QHComputedColumnValue {

namespace {

using Expr = QHComputedExpression;

// Stands for any input that could not be resolved, and also for an empty task list.
const QString kMissing = QStringLiteral("\u2014");
// Kept apart from the dash so that a reader can tell a zero divisor from an absent value.
const QString kDivisionByZero = QStringLiteral("\u00f70");

// An absent property and a text that plainNumber rejects both come back empty, so callers need
// only one check.
std::optional<double> propertyNumber(const QHViewNote &note, const QString &name)
{
    const auto found = note.userProperties.constFind(name);
    if (found == note.userProperties.cend())
        return std::nullopt;
    return QHPropertyValueText::plainNumber(*found);
}

// Whole days from one instant to the other on the calendar's wall clock, as a count of days of
// the difference between the two moments (not between the starts of their days).
qint64 wholeDaysBetween(const QDateTime &from, const QDateTime &to, const QHCalendar &calendar)
{
    // Both instants go onto the same wall clock first; dates and times taken from different zones
    // could not be compared.
    const QDateTime a = calendar.wallClock(from);
    const QDateTime b = calendar.wallClock(to);
    qint64 days = a.date().daysTo(b.date());
    // The date difference counts midnights crossed, so a last day that is not complete is taken
    // off again, toward zero in both directions. Monday 18:00 to Wednesday 09:00 crosses two
    // midnights but gives 1; the reverse gives -1. With equal dates the count is already 0 and
    // stays so.
    if (days > 0 && b.time() < a.time())
        --days;
    else if (days < 0 && b.time() > a.time())
        ++days;
    return days;
}

// Truncated to complete days: a note changed yesterday at 20:00 still reads 0 at 10:00 today.
qint64 daysSinceModified(const QHViewNote &note, const Moment &moment)
{
    // An unset modification date counts as 0 days, not as a missing value, so formulas using this
    // field still produce a number.
    if (!note.modifiedDate.isValid())
        return 0;
    return wholeDaysBetween(note.modifiedDate, moment.now, moment.calendar);
}

// Empty is a normal outcome here: value passes it on, which makes a surrounding comparison or sum
// show the dash, while the standalone column hands it to QHDaysUntilDue::label.
std::optional<qint64> daysUntilDue(
    const QHViewNote &note, const std::optional<QHTaskRuleGroup> &taskGroup, const Moment &moment)
{
    return QHDaysUntilDue::days(note.tasks, taskGroup, moment.now, moment.calendar);
}

// For the four operations, empty means a zero divisor and nothing else; mathText relies on that
// when it picks its marker.
std::optional<double> mathResult(double lhs, Expr::MathOp op, double rhs)
{
    switch (op) {
    case Expr::MathOp::add:
        return lhs + rhs;
    case Expr::MathOp::subtract:
        return lhs - rhs;
    case Expr::MathOp::multiply:
        return lhs * rhs;
    case Expr::MathOp::divide:
        // Minus zero compares equal to zero, so it is caught as well.
        if (rhs == 0)
            return std::nullopt;
        return lhs / rhs;
    }
    return std::nullopt;
}

// Expects operands that are already resolved; callers deal with missing ones first, so that they
// show as a dash and not as a division by zero.
QString mathText(double lhs, Expr::MathOp op, double rhs)
{
    const std::optional<double> result = mathResult(lhs, op, rhs);
    return result ? numberText(*result) : kDivisionByZero;
}

// Compares the doubles exactly, with no tolerance or rounding. With 2 of 3 tasks done, the
// completion percent is 66.66..., so testing it for equality with 66 gives false even though the
// percent column shows 66%.
bool compared(double lhs, Expr::ComparisonOp op, double rhs)
{
    switch (op) {
    case Expr::ComparisonOp::equal:
        return lhs == rhs;
    case Expr::ComparisonOp::notEqual:
        return lhs != rhs;
    case Expr::ComparisonOp::greaterThan:
        return lhs > rhs;
    case Expr::ComparisonOp::lessThan:
        return lhs < rhs;
    case Expr::ComparisonOp::greaterOrEqual:
        return lhs >= rhs;
    case Expr::ComparisonOp::lessOrEqual:
        return lhs <= rhs;
    }
    return false;
}

// Fixed lengths, used to divide an elapsed time. dateByAdding does not use them for days and
// weeks, because a calendar day can be longer or shorter than 86400 seconds where the clocks
// change.
double unitSeconds(Expr::DateUnit unit)
{
    switch (unit) {
    case Expr::DateUnit::minutes:
        return 60;
    case Expr::DateUnit::hours:
        return 3600;
    case Expr::DateUnit::days:
        return 86400;
    case Expr::DateUnit::weeks:
        return 604800;
    }
    return 86400;
}

} // namespace

QString numberText(double value)
{
    // The finiteness test is needed because an infinity equals its own truncation and would
    // otherwise pass for a whole number.
    if (std::isfinite(value) && value == std::trunc(value)) {
        // Catches minus zero too, which would otherwise print with its sign.
        if (value == 0)
            return QStringLiteral("0");
        return QString::number(value, 'f', 0);
    }
    return QString::asprintf("%.2f", value);
}

std::optional<double> value(const Expr::Operand &operand, const QHViewNote &note,
    const std::optional<QHTaskRuleGroup> &taskGroup, const Moment &moment)
{
    // std::visit requires the same return type from each branch, which is why the lambdas
    // returning a plain double spell out the optional.
    return std::visit(QHOverloaded {
                          [](const Expr::Operand::Constant &c) -> std::optional<double> { return c.value; },
                          [&](const Expr::Operand::Property &p) { return propertyNumber(note, p.name); },
                          [&](Expr::BuiltInField field) -> std::optional<double> {
                              const double active = double(note.activeTaskCount);
                              const double done = double(note.doneTaskCount);
                              switch (field) {
                              case Expr::BuiltInField::wordCount:
                                  return double(note.lineCount);
                              case Expr::BuiltInField::activeTaskCount:
                                  return active;
                              case Expr::BuiltInField::doneTaskCount:
                                  return done;
                              case Expr::BuiltInField::overdueTaskCount:
                                  return double(note.liveOverdueTaskCount(moment.now));
                              case Expr::BuiltInField::totalTaskCount:
                                  return active + done;
                              case Expr::BuiltInField::daysSinceModified:
                                  return double(daysSinceModified(note, moment));
                              case Expr::BuiltInField::daysUntilDue: {
                                  const std::optional<qint64> days = daysUntilDue(note, taskGroup, moment);
                                  return days ? std::optional<double>(double(*days)) : std::nullopt;
                              }
                              case Expr::BuiltInField::taskCompletionPercent:
                                  // With no tasks this is 0, so a comparison still has a number to
                                  // work with, whereas the standalone percent column shows a dash.
                                  // The fraction is kept here: 2 of 3 gives 66.66..., not 66.
                                  return active + done < 1 ? 0.0 : done / (active + done) * 100;
                              }
                              return std::nullopt;
                          },
                      },
        operand.value);
}

std::optional<QDateTime> date(const Expr::DateOperand &operand, const QHViewNote &note, const Moment &moment)
{
    return std::visit(QHOverloaded {
                          [&](Expr::BuiltInDateField field) -> std::optional<QDateTime> {
                              // Any built-in field other than dateModified reads the creation
                              // date, so a new enumerator needs its own case here.
                              const QDateTime &value = field == Expr::BuiltInDateField::dateModified
                                  ? note.modifiedDate
                                  : note.creationDate;
                              return value.isValid() ? std::optional<QDateTime>(value) : std::nullopt;
                          },
                          [&](const Expr::DateOperand::Now &) -> std::optional<QDateTime> { return moment.now; },
                          [&](const Expr::DateOperand::Property &p) -> std::optional<QDateTime> {
                              const auto found = note.userProperties.constFind(p.name);
                              if (found == note.userProperties.cend())
                                  return std::nullopt;
                              // The full date-time is tried first because it names an exact
                              // instant; the date-only reading is the fallback.
                              if (const auto instant = QHInternetDateTime::parse(*found))
                                  return instant;
                              return QHDateOnly::local().date(*found);
                          },
                      },
        operand.value);
}

std::optional<QDateTime> dateByAdding(
    Expr::DateUnit unit, double amount, const QDateTime &base, const QHCalendar &calendar)
{
    // Far beyond any date the calendar can form, and safely inside the 64-bit range.
    constexpr double limit = 1e13;
    // Has to come before the cast below, since converting a NaN or an out-of-range double to a
    // 64-bit integer is undefined.
    if (!std::isfinite(amount) || std::fabs(amount) > limit || !base.isValid())
        return std::nullopt;
    // Fractions are dropped before the unit is applied: 1.9 weeks moves by 7 days, not 13, and
    // -0.5 days does not move at all.
    const auto whole = qint64(std::trunc(amount));
    std::optional<QDateTime> result;
    switch (unit) {
    case Expr::DateUnit::minutes:
        // Minutes and hours are elapsed time, so across a clock change the wall time can shift by
        // more or less than the amount.
        result = base.addSecs(whole * 60);
        break;
    case Expr::DateUnit::hours:
        result = base.addSecs(whole * 3600);
        break;
    case Expr::DateUnit::days:
    case Expr::DateUnit::weeks: {
        const qint64 days = unit == Expr::DateUnit::weeks ? whole * 7 : whole;
        // Days and weeks move the date and keep the time of day: 09:00 plus one day is 09:00
        // again, even if the night between had 23 or 25 hours.
        const QDateTime wall = calendar.wallClock(base);
        result = calendar.moment(wall.date().addDays(days), wall.time());
        break;
    }
    }
    if (!result || !result->isValid())
        return std::nullopt;
    return result;
}

// Keeps the order of note.tasks and does not merge tasks with equal texts.
QString taskListText(Expr::TaskFilter filter, const QHViewNote &note, const Moment &moment)
{
    QStringList texts;
    for (const auto &task : note.tasks) {
        bool passes = true;
        switch (filter) {
        case Expr::TaskFilter::active:
            passes = !task->isComplete();
            break;
        case Expr::TaskFilter::completed:
            passes = task->isComplete();
            break;
        case Expr::TaskFilter::overdue: {
            const std::optional<QDateTime> due = task->dateDue();
            // A completed task or one without a due date never counts as overdue; the due check
            // also guards the dereference after it.
            passes = !task->isComplete() && due && QHTaskDue::isOverdue(*due, moment.now, moment.calendar);
            break;
        }
        case Expr::TaskFilter::all:
            break;
        }
        if (passes)
            texts.append(task->text());
    }
    return texts.isEmpty() ? kMissing : texts.join(QStringLiteral(", "));
}

QString displayValue(const QHComputedExpression &expression, const QHViewNote &note,
    const std::optional<QHTaskRuleGroup> &taskGroup, const Moment &moment)
{
    // Binds the note, task group and moment, so both sides of a formula are resolved under the
    // same conditions.
    const auto operand = [&](const Expr::Operand &o) { return value(o, note, taskGroup, moment); };
    return std::visit(
        QHOverloaded {
            [&](const Expr::PropertyMath &m) {
                // The property is always the left operand: for a value of 12 and "divide by 5" the
                // text is 2.40.
                const std::optional<double> number = propertyNumber(note, m.propertyName);
                return number ? mathText(*number, m.operation, m.operand) : kMissing;
            },
            [&](const Expr::Comparison &c) {
                const std::optional<double> lhs = operand(c.lhs);
                const std::optional<double> rhs = operand(c.rhs);
                if (!lhs || !rhs)
                    return kMissing;
                return compared(*lhs, c.op, *rhs) ? QStringLiteral("Yes") : QStringLiteral("No");
            },
            [&](const Expr::FieldMath &m) {
                const std::optional<double> lhs = operand(m.lhs);
                const std::optional<double> rhs = operand(m.rhs);
                return lhs && rhs ? mathText(*lhs, m.op, *rhs) : kMissing;
            },
            [&](const Expr::Aggregate &) { return kMissing; },
            [&](const Expr::TaskList &t) { return taskListText(t.filter, note, moment); },
            [&](const Expr::DateDifference &d) {
                const std::optional<QDateTime> from = date(d.from, note, moment);
                const std::optional<QDateTime> to = date(d.to, note, moment);
                if (!from || !to)
                    return kMissing;
                // Measures exact elapsed time, unlike the whole days of wholeDaysBetween: 36 hours
                // in days gives 1.50. The result is negative when the second date is the earlier
                // one.
                return numberText(double(from->msecsTo(*to)) / 1000.0 / unitSeconds(d.unit));
            },
            [&](const Expr::DateOffset &o) {
                const std::optional<QDateTime> base = date(o.base, note, moment);
                if (!base)
                    return kMissing;
                const std::optional<QDateTime> moved = dateByAdding(o.unit, o.amount, *base, moment.calendar);
                if (!moved)
                    return kMissing;
                // The date is rendered in the calendar's time zone, the same one used to move it,
                // so the day shown matches the day computed. No time is shown, so an offset of a
                // few hours is visible only when it crosses midnight.
                return QHDateFormatter::withStyles(QHDateFormatter::Style::medium, QHDateFormatter::Style::none,
                    QHDateTemplate::currentLocaleName(), moment.calendar.timeZone())
                    .format(*moved);
            },
            [&](const Expr::DaysUntilDue &) { return QHDaysUntilDue::label(daysUntilDue(note, taskGroup, moment)); },
            [&](const Expr::DaysSinceModified &) { return QString::number(daysSinceModified(note, moment)); },
            [&](const Expr::TotalTaskCount &) { return QString::number(note.activeTaskCount + note.doneTaskCount); },
            [&](const Expr::TaskCompletionPercent &) {
                const qint64 total = note.activeTaskCount + note.doneTaskCount;
                // Also keeps the division below from dividing by zero.
                if (total < 1)
                    return kMissing;
                // In whole numbers: 29 of 100 is 29%, where the same in floating point cuts to 28.
                return QString::number(note.doneTaskCount * 100 / total) + u'%';
            },
        },
        expression.value());
}

} // namespace QHComputedColumnValue
