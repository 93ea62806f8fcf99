#include "QHNoteFilters.h"

#include "QHCore/Index/QHTask.h"

bool QHNoteFilters::isOverdue(const QHTask &task, const QDateTime &now)
{
    return task.isOverdue(now);
}
