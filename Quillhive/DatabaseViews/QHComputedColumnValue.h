#pragma once
// The text of a computed column for one note: the one reading of a formula that the table's
// cells, its sort and group keys and the CSV export share. Pure functions of the note's values,
// the view's task group and the moment (the present instant and the user's calendar) handed in;
// the locale is the user's at the time of the call.

#include "QHCore/Properties/QHComputedExpression.h"
#include "QHCore/Queries/QHQueryExecutor.h"
#include "QHCore/Queries/QHSavedQuery.h"
#include "Quillhive/DatabaseViews/QHViewNote.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace QHComputedColumnValue {

using Moment = QHQueryExecutor::Moment;

// The cell text: "—" for a missing value, "÷0" for a division by zero, "Yes"/"No", "66%", "3d".
QString displayValue(const QHComputedExpression &expression, const QHViewNote &note,
    const std::optional<QHTaskRuleGroup> &taskGroup, const Moment &moment);
// A whole number without decimals (minus zero as 0), anything else with exactly two.
QString numberText(double value);
// The operand's number; none when the property is missing or no C-locale number, or no task
// qualifies for the days until due.
std::optional<double> value(const QHComputedExpression::Operand &operand, const QHViewNote &note,
    const std::optional<QHTaskRuleGroup> &taskGroup, const Moment &moment);
// The operand's instant; a property reads as an internet date-time, else as a local "yyyy-MM-dd".
std::optional<QDateTime> date(
    const QHComputedExpression::DateOperand &operand, const QHViewNote &note, const Moment &moment);
// The amount cut toward zero, in whole units of the calendar (a week is seven days); none when
// the amount is not finite or the result cannot be formed.
std::optional<QDateTime> dateByAdding(
    QHComputedExpression::DateUnit unit, double amount, const QDateTime &base, const QHCalendar &calendar);
// The texts of the tasks the filter lets pass, joined with ", "; "—" when none does.
QString taskListText(QHComputedExpression::TaskFilter filter, const QHViewNote &note, const Moment &moment);

} // namespace QHComputedColumnValue
