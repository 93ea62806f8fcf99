#pragma once
// When a task becomes overdue: at 17:00 of its due day in the user's calendar, whatever time its
// due date carries, so that every list, mark, card and count draws the line at the same moment.

#include "QHCore/Days/QHCalendar.h"

#include <QDateTime>

namespace QHTaskDue {

inline constexpr int overdueHour = 17;

// 17:00:00 on the day the due date falls on in the calendar; the first moment after a
// daylight-saving gap that swallows that hour; the due date itself when no such moment exists.
QDateTime cutoff(const QDateTime &due, const QHCalendar &calendar);
// True from the cutoff on.
bool isOverdue(const QDateTime &due, const QDateTime &now, const QHCalendar &calendar);

} // namespace QHTaskDue
