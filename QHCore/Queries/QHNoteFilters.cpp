#include "QHNoteFilters.h"

#include "QHCore/Collections/QHCalendar.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Tasks/QHTaskDue.h"

bool QHNoteFilters::isOverdue(const QHTask &task, const QDateTime &now)
{
    const qint64 status = task.statusRaw();
    if (status != 0 && status != 1)
        return false;
    const auto due = task.dateDue();
    if (!due)
        return false;
    return now >= QHTaskDue::cutoff(*due, QHCalendar::current());
}
