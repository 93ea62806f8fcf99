#pragma once
// How many calendar days remain until the earliest due date among a note's open tasks (only those
// a view's task rules select, when it has any), and the short text a table cell shows for it.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Queries/QHSavedQuery.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QHTask;

namespace QHDaysUntilDue {

// Counted between the starts of the two days in the calendar, so neither the hour of the due date
// nor a daylight-saving change between them plays a part; negative for days past; none when no
// open task with a due date passes every rule.
std::optional<qint64> days(const QList<std::shared_ptr<QHTask>> &tasks, const std::optional<QHTaskRuleGroup> &taskGroup,
    const QDateTime &now, const QHCalendar &calendar);
// "—", "Today", "5d" or "-3d (overdue)".
QString label(const std::optional<qint64> &days);

} // namespace QHDaysUntilDue
