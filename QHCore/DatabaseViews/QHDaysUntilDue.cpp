/*
 * Picks the earliest due date among the open tasks that pass the rules and counts the calendar
 * days from today to it; a second function words that count for a table cell.
 */
#include "QHDaysUntilDue.h"

#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHQueryExecutor.h"

namespace QHDaysUntilDue {

std::optional<qint64> days(const QList<std::shared_ptr<QHTask>> &tasks, const std::optional<QHTaskRuleGroup> &taskGroup,
    const QDateTime &now, const QHCalendar &calendar)
{
    // Without a group the list is empty, and all_of over an empty list is true, so every open task
    // with a due date counts.
    const QList<QHQueryRule> rules = taskGroup ? taskGroup->rules : QList<QHQueryRule>();
    const QHQueryExecutor::Moment moment { now, calendar };
    std::optional<QDateTime> earliest;
    for (const auto &task : tasks) {
        if (task->isComplete())
            continue;
        const std::optional<QDateTime> due = task->dateDue();
        if (!due)
            continue;
        const bool selected = std::all_of(rules.cbegin(), rules.cend(),
            [&](const QHQueryRule &rule) { return QHQueryExecutor::matchesTaskRule(rule, *task, moment); });
        if (selected && (!earliest || *due < *earliest))
            earliest = due;
    }
    if (!earliest)
        return std::nullopt;
    // Seen at 23:00 on the 10th, a task due at 01:00 on the 11th gives 1, not 0.
    return calendar.day(now).daysTo(calendar.day(*earliest));
}

QString label(const std::optional<qint64> &days)
{
    // Tests for presence, not value: a count of 0 goes on to "Today".
    if (!days)
        return QStringLiteral("\u2014");
    if (*days == 0)
        return QStringLiteral("Today");
    if (*days < 0)
        return QString::number(*days) + QStringLiteral("d (overdue)");
    return QString::number(*days) + u'd';
}

} // namespace QHDaysUntilDue
