#pragma once
// The board's columns for each grouping, made from the cards that passed the filters: which
// columns there are, their titles and tones, what a drop on them means, and their cards in the
// board's order. Plain values; the clock and calendar are the caller's, so any thread may build.

#include "QHCore/Days/QHCalendar.h"
#include "Quillhive/TaskBoard/BoardColumn.h"
#include "Quillhive/TaskBoard/TaskBoardOrder.h"

#include <QDateTime>
#include <QList>

namespace TaskBoardColumns {

// A column shows this many cards; the rest are counted below them.
inline constexpr int cardsShown = 200;

// Four columns by status (0 to 3), a card of another status in none.
QList<BoardColumn> statusColumns(const QList<TaskCard> &cards, TaskBoardSort sort);
// High, Medium, Low, None; a card of another priority in none.
QList<BoardColumn> priorityColumns(const QList<TaskCard> &cards, TaskBoardSort sort);
// Overdue (from the due day's 5 PM on), Today, Tomorrow, This Week, Later: open dated cards only.
QList<BoardColumn> dueDateColumns(
    const QList<TaskCard> &cards, TaskBoardSort sort, const QDateTime &now, const QHCalendar &calendar);
// Today (the task lists' Today first, in their order), Tomorrow, the next five days, Later and No
// date, by the scheduled day else the due day: open cards only.
QList<BoardColumn> weekColumns(
    const QList<TaskCard> &cards, TaskBoardSort sort, const QDateTime &now, const QHCalendar &calendar);
QList<BoardColumn> columns(TaskBoardGrouping grouping, const QList<TaskCard> &cards, TaskBoardSort sort,
    const QDateTime &now, const QHCalendar &calendar);

// What tells one column from another when the views are kept in line: the title and the status.
QString key(const BoardColumn &column);
QStringList keys(const QList<BoardColumn> &columns);

// The filtered cards no column shows, finished ones and the others.
struct Hidden {
    int undated = 0;
    int done = 0;
    friend bool operator==(const Hidden &, const Hidden &) = default;
};
Hidden hidden(const QList<TaskCard> &filtered, const QList<BoardColumn> &columns);

} // namespace TaskBoardColumns
