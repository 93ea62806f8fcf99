#pragma once
// The warning before a task is deleted from the task lists: what goes with it (its comments and
// the lines written under it) and the alert's texts, with a third way for a repeating task, which
// can skip one occurrence instead. Pure text work on values.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace QHTaskDeletion {

struct Extras {
    // Comment lines right under the task line, before the first other line of its block.
    int comments = 0;
    // The rest of the block after those comments, and how many of those lines are tasks.
    int linesUnder = 0;
    int tasksUnder = 0;
    bool isEmpty() const { return comments == 0 && linesUnder == 0; }
    friend bool operator==(const Extras &, const Extras &) = default;
};

struct Warning {
    QString title;
    QString message;
    QString deleteTitle;
    // Only for a repeating task.
    std::optional<QString> skipTitle;
    QString keepTitle;
    friend bool operator==(const Warning &, const Warning &) = default;
};

inline const QString keepTitle = QStringLiteral("Keep Task");
inline const QString deleteTitle = QStringLiteral("Delete Task");
inline const QString deleteRepeatingTitle = QStringLiteral("Delete and Stop Repeating");
inline const QString skipTitle = QStringLiteral("Skip This One");

// The lines [first, second) the task on the line takes with it: its line and its block.
std::pair<qsizetype, qsizetype> block(qsizetype ofTaskAt, const QStringList &lines);
Extras extras(qsizetype ofTaskAt, const QStringList &lines);
// The extras of the item's line in the note's body; none when the line is not found.
std::optional<Extras> extras(const QHTaskListItem &item, const QString &body);

Warning warning(const QHTaskListItem &item, const std::optional<Extras> &extras,
    const QHCalendar &calendar = QHCalendar::current());

} // namespace QHTaskDeletion
