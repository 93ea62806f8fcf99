/*
 * Turns a note's tasks into titled groups and words the texts shown with them, without keeping any
 * state. grouped() hands the list to one of three functions, which copy the tasks into groups,
 * leave out empty groups and put the member count in the title. Status and priority groups are
 * sorted here, while due-date groups keep the order of the input. Due dates are compared as text
 * throughout, which matches calendar order as long as they have the zero-padded form dayString()
 * produces.
 */
#include "QHTaskGroups.h"

#include <algorithm>

namespace {

QString counted(const QString &name, qsizetype count)
{
    return name + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

// Compares case-folded texts, so two that differ only in case count as equal and a stable sort
// leaves them in place.
bool textBefore(const TaskDisplayInfo &a, const TaskDisplayInfo &b)
{
    return QString::localeAwareCompare(a.text.toCaseFolded(), b.text.toCaseFolded()) < 0;
}

bool dueDateBefore(const TaskDisplayInfo &a, const TaskDisplayInfo &b)
{
    // Two tasks due on the same day compare as equal; their texts are not consulted.
    if (a.dueDate && b.dueDate)
        return *a.dueDate < *b.dueDate;
    // Exactly one has a date here, and the dated one goes first.
    if (a.dueDate || b.dueDate)
        return bool(a.dueDate);
    return textBefore(a, b);
}

} // namespace

bool QHTaskGroups::isFinished(const TaskDisplayInfo &task)
{
    return task.status == TaskStatus::done || task.status == TaskStatus::cancelled;
}

QString QHTaskGroups::header(const QList<TaskDisplayInfo> &tasks)
{
    if (tasks.isEmpty())
        return QStringLiteral("Tasks");
    // Cancelled tasks count as finished: one done, one cancelled and two open tasks give 2/4.
    const auto finished = std::count_if(tasks.begin(), tasks.end(), isFinished);
    return QStringLiteral("Tasks  %1/%2 done").arg(finished).arg(tasks.size());
}

void QHTaskGroups::sortByDueDate(QList<TaskDisplayInfo> &tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), dueDateBefore);
}

void QHTaskGroups::sortByText(QList<TaskDisplayInfo> &tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), textBefore);
}

QList<QHTaskGroup> QHTaskGroups::byStatus(const QList<TaskDisplayInfo> &tasks)
{
    // The order of this array is the order of the groups; a status missing from it would leave its
    // tasks out of the list.
    const std::pair<TaskStatus, QString> statuses[] = {
        { TaskStatus::notStarted, QStringLiteral("Not Started") },
        { TaskStatus::inProgress, QStringLiteral("In Progress") },
        { TaskStatus::done, QStringLiteral("Done") },
        { TaskStatus::cancelled, QStringLiteral("Cancelled") },
    };
    QList<QHTaskGroup> groups;
    for (const auto &[status, name] : statuses) {
        QList<TaskDisplayInfo> members;
        // A plain copy, because a lambda could not capture a structured binding before C++20.
        const TaskStatus wanted = status;
        std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(members),
            [wanted](const TaskDisplayInfo &task) { return task.status == wanted; });
        if (members.isEmpty())
            continue;
        sortByDueDate(members);
        groups.append({ counted(name, members.size()), members });
    }
    return groups;
}

QList<QHTaskGroup> QHTaskGroups::byPriority(const QList<TaskDisplayInfo> &tasks)
{
    // Matches without regard to case and keeps the input order. A task without a priority gets the
    // key "none", as does one whose priority is that very word.
    auto members = [&tasks](const QString &key) {
        QList<TaskDisplayInfo> found;
        for (const TaskDisplayInfo &task : tasks) {
            if ((task.priority ? task.priority->toLower() : QStringLiteral("none")) == key)
                found.append(task);
        }
        return found;
    };
    QList<QHTaskGroup> groups;
    for (const QString &key : { QStringLiteral("high"), QStringLiteral("medium"), QStringLiteral("low") }) {
        QList<TaskDisplayInfo> found = members(key);
        if (found.isEmpty())
            continue;
        sortByDueDate(found);
        // The key "high" with four tasks becomes "High (4)".
        groups.append({ counted(key.left(1).toUpper() + key.mid(1), found.size()), found });
    }
    QList<TaskDisplayInfo> none = members(QStringLiteral("none"));
    if (!none.isEmpty()) {
        // Sorted by text alone, even when some of these tasks have due dates.
        sortByText(none);
        groups.append({ counted(QStringLiteral("No Priority"), none.size()), none });
    }
    return groups;
}

QString QHTaskGroups::dayString(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// A task due today is not overdue, because the comparison is strict.
bool QHTaskGroups::isOverdue(const TaskDisplayInfo &task, const QDate &today)
{
    return task.dueDate && !isFinished(task) && *task.dueDate < dayString(today);
}

QList<QHTaskGroup> QHTaskGroups::byDueDate(const QList<TaskDisplayInfo> &tasks, const QDate &today)
{
    // The order is that of the groups on screen, and the values index both names and buckets, so a
    // new bucket goes before bucketCount and needs its name at the same place.
    enum Bucket { overdue, dueToday, thisWeek, later, noDate, bucketCount };
    const QString names[bucketCount] = { QStringLiteral("Overdue"), QStringLiteral("Today"),
        QStringLiteral("This Week"), QStringLiteral("Later"), QStringLiteral("No Date") };
    const QString todayString = dayString(today);
    // The seventh day ahead still belongs to This Week: with today the 10th, the 17th is in it and
    // the 18th is Later.
    const QDate weekAhead = today.addDays(7);
    // When no valid day lies a week ahead, today closes the week and any later date falls under
    // Later.
    const QString weekEnd = weekAhead.isValid() ? dayString(weekAhead) : todayString;
    QList<TaskDisplayInfo> buckets[bucketCount];
    for (const TaskDisplayInfo &task : tasks) {
        if (!task.dueDate)
            buckets[noDate].append(task);
        else if (*task.dueDate == todayString)
            buckets[dueToday].append(task);
        else if (*task.dueDate < todayString && !isFinished(task))
            buckets[overdue].append(task);
        else if (*task.dueDate > weekEnd)
            buckets[later].append(task);
        else
            buckets[thisWeek].append(task);
    }
    QList<QHTaskGroup> groups;
    for (int bucket = 0; bucket < bucketCount; ++bucket) {
        if (!buckets[bucket].isEmpty())
            groups.append({ counted(names[bucket], buckets[bucket].size()), buckets[bucket] });
    }
    return groups;
}

QList<QHTaskGroup> QHTaskGroups::grouped(
    const QList<TaskDisplayInfo> &tasks, QHTaskGrouping grouping, const QDate &today)
{
    switch (grouping) {
    case QHTaskGrouping::byStatus:
        return byStatus(tasks);
    case QHTaskGrouping::byPriority:
        return byPriority(tasks);
    case QHTaskGrouping::byDueDate:
        return byDueDate(tasks, today);
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

QString QHTaskGroups::firstLine(const TaskDisplayInfo &task)
{
    const qsizetype newline = task.text.indexOf(QLatin1Char('\n'));
    return newline < 0 ? task.text : task.text.left(newline);
}

// The parts keep a fixed order with two spaces between them, and the overdue mark depends on the
// given day.
QString QHTaskGroups::detailLine(const TaskDisplayInfo &task, const QDate &today)
{
    QStringList parts;
    if (task.scheduledDate)
        parts.append(QStringLiteral("scheduled:") + *task.scheduledDate);
    if (task.dueDate)
        parts.append(QStringLiteral("due:") + *task.dueDate
            + (isOverdue(task, today) ? QStringLiteral(" (overdue)") : QString()));
    if (task.priority)
        parts.append(QStringLiteral("priority:") + *task.priority);
    return parts.join(QStringLiteral("  "));
}
