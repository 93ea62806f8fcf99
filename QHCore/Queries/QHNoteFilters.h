#pragma once
// Filters over index rows that callers have already fetched. Here: the overdue test of a task,
// shared by the note rows' live overdue counts and the task queries.

#include <QDateTime>

class QHTask;

namespace QHNoteFilters {

// Open or in progress, with a due date whose 17:00 cutoff in the user's calendar is at or
// before now. No note gate: a task of a trashed or archived note can be overdue.
bool isOverdue(const QHTask &task, const QDateTime &now);

} // namespace QHNoteFilters
