#pragma once
// The context menu of one task: open its note, edit it, move it, set or clear its dates, set its
// priority and status, delete it. The caller decides what each command does. Main thread only.

#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QDateTime>

#include <functional>
#include <optional>

class QMenu;

namespace QHTaskRowMenu {

struct Actions {
    // Each of these three left empty disables its item (no move panel registered yet, say).
    std::function<void()> openInNote;
    std::function<void()> editTask;
    std::function<void()> moveToNote;
    // None clears the date.
    std::function<void(const std::optional<QDateTime> &)> schedule;
    std::function<void(const std::optional<QDateTime> &)> setDue;
    std::function<void(int)> setPriority;
    std::function<void(int)> setStatus;
    std::function<void()> deleteTask;
};

// Appends the items for the task to the menu; "Delete Task…" shows the Delete key when asked.
void menu(QMenu *menu, const QHTaskListItem &item, bool showsDeleteKey, const Actions &actions);

// The row menu's submenus, for menus of one task or of several: "Today", "Tomorrow" and "Next
// Week", then the clear item when there is a date to clear; the choices ticked at the current
// value, none ticked for none.
void addDates(QMenu *menu, const QString &title, const QString &clearTitle, bool hasDate,
    const std::function<void(const std::optional<QDateTime> &)> &set);
void addPriorities(
    QMenu *menu, const QString &title, std::optional<qint64> current, const std::function<void(int)> &set);
void addStatuses(QMenu *menu, const QString &title, std::optional<qint64> current, const std::function<void(int)> &set);

// The start of today plus the days, in the current calendar, worked out when asked; the current
// moment when the calendar has no such day.
QDateTime startOfToday(int plusDays);

} // namespace QHTaskRowMenu
