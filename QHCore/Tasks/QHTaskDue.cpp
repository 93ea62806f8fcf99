/*
 * Moves any due date to the cutoff hour of its calendar day and compares the current moment with
 * that, the cutoff included.
 */
#include "QHTaskDue.h"

QDateTime QHTaskDue::cutoff(const QDateTime &due, const QHCalendar &calendar)
{
    return calendar.moment(calendar.day(due), QTime(overdueHour, 0)).value_or(due);
}

bool QHTaskDue::isOverdue(const QDateTime &due, const QDateTime &now, const QHCalendar &calendar)
{
    return now >= cutoff(due, calendar);
}
