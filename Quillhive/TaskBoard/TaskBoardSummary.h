#pragma once
// The line under the board's control strip that says what the columns show: how many cards and
// how they stand to projects, the grouping, every filter, the sort, what is left out and the
// cap. Uses the user's project words and the user's way of writing a list.

#include "Quillhive/TaskBoard/BoardColumn.h"
#include "Quillhive/TaskBoard/TaskBoardColumns.h"
#include "Quillhive/TaskBoard/TaskBoardFilters.h"
#include "Quillhive/TaskBoard/TaskBoardOrder.h"

#include <QList>
#include <QString>

namespace TaskBoardSummary {

inline const QString separator = QStringLiteral("  \u00B7  ");

// The name of a status from 0 to 3; empty for any other.
QString statusName(qint64 status);

QString line(const QList<BoardColumn> &columns, TaskBoardColumns::Hidden hidden, const TaskBoardFilters &filters,
    TaskBoardGrouping grouping, TaskBoardSort sort);

} // namespace TaskBoardSummary
