#pragma once
// How the inspector's Tasks tab groups a note's tasks: by status, by priority or by due date,
// each group titled with its count, and the finished count of the header. Pure functions over
// the tasks in document order; "today" is given so the due-date buckets can be checked on any day.

#include "QHCore/DocumentModel/QHDocumentValues.h"

#include <QDate>
#include <QList>
#include <QString>

struct QHTaskGroup {
    QString title;
    QList<TaskDisplayInfo> tasks;
};

enum class QHTaskGrouping { byStatus = 0, byPriority = 1, byDueDate = 2 };

namespace QHTaskGroups {
bool isFinished(const TaskDisplayInfo &task);
// "Tasks", or "Tasks  <finished>/<all> done".
QString header(const QList<TaskDisplayInfo> &tasks);
// Dated tasks first by date, then undated ones by text, ignoring case; ties keep document order.
void sortByDueDate(QList<TaskDisplayInfo> &tasks);
void sortByText(QList<TaskDisplayInfo> &tasks);
QList<QHTaskGroup> byStatus(const QList<TaskDisplayInfo> &tasks);
// Priorities other than high, medium and low are in no group.
QList<QHTaskGroup> byPriority(const QList<TaskDisplayInfo> &tasks);
QList<QHTaskGroup> byDueDate(const QList<TaskDisplayInfo> &tasks, const QDate &today);
QList<QHTaskGroup> grouped(const QList<TaskDisplayInfo> &tasks, QHTaskGrouping grouping, const QDate &today);
// A task's first line, and its "scheduled:", "due:" and "priority:" line (empty without any).
QString firstLine(const TaskDisplayInfo &task);
QString detailLine(const TaskDisplayInfo &task, const QDate &today);
// An open task due before today.
bool isOverdue(const TaskDisplayInfo &task, const QDate &today);
QString dayString(const QDate &day);
} // namespace QHTaskGroups
