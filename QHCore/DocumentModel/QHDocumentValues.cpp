/*
 * Turns status numbers into TaskStatus values and those into words, and fills a TaskSummary either
 * from four separate counts or from a total and a complete count. Both ways leave total equal to
 * the sum of the four status counts.
 */
#include "QHCore/DocumentModel/QHDocumentValues.h"

#include <algorithm>

namespace QHTaskStatus {

std::optional<TaskStatus> fromRawValue(int rawValue)
{
    // The cast below checks nothing itself, so this bound has to grow with the enumeration.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return TaskStatus(rawValue);
}

QList<TaskStatus> allCases()
{
    return { TaskStatus::notStarted, TaskStatus::inProgress, TaskStatus::done, TaskStatus::cancelled };
}

QString label(TaskStatus status)
{
    switch (status) {
    case TaskStatus::notStarted:
        return QStringLiteral("Not Started");
    case TaskStatus::inProgress:
        return QStringLiteral("In Progress");
    case TaskStatus::done:
        return QStringLiteral("Done");
    case TaskStatus::cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

} // namespace QHTaskStatus

TaskSummary TaskSummary::byStatus(int notStarted, int inProgress, int done, int cancelled, int overdue)
{
    TaskSummary summary;
    summary.notStarted = notStarted;
    summary.inProgress = inProgress;
    summary.done = done;
    summary.cancelled = cancelled;
    summary.overdue = overdue;
    summary.total = notStarted + inProgress + done + cancelled;
    summary.complete = done + cancelled;
    return summary;
}

TaskSummary TaskSummary::fromTotal(int total, int complete, int overdue)
{
    TaskSummary summary;
    // A total of 5 with 2 complete gives 3 not started. A total of 2 with 5 complete gives 0, and
    // the total becomes 5. The complete ones all go under done, as nothing tells how many were
    // cancelled.
    summary.notStarted = std::max(total - complete, 0);
    summary.done = complete;
    summary.complete = complete;
    summary.overdue = overdue;
    summary.total = complete + summary.notStarted;
    return summary;
}
