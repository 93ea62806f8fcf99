/*
 * Fills a task's context menu with commands that run closures given by the caller; nothing here
 * edits a task itself. The full menu is put together from the date, priority and status submenu
 * builders, which can also be called on their own with any title and setter. Current values are
 * read from the task while the menu is being built, to set check marks and decide on the clear
 * entries, whereas dates are worked out only when an entry is chosen.
 */
#include "QHTaskRowMenu.h"

#include "QHCore/Days/QHCalendar.h"
#include "Quillhive/TaskViews/QHClosureMenuItem.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"

#include <QMenu>

namespace {

// One choice of a submenu: the value is both compared with the task's current one and handed to
// the setter.
struct Entry {
    const char *title;
    int value;
};
constexpr Entry priorities[] { { "High", 3 }, { "Medium", 2 }, { "Low", 1 }, { "None", 0 } };
constexpr Entry statuses[] { { "Not Started", 0 }, { "In Progress", 1 }, { "Done", 2 }, { "Cancelled", 3 } };

// The handler is taken by value, so the caller's own function stays intact and can still be tested
// for being empty after the call.
QHClosureMenuItem *add(QMenu *menu, const QString &title, std::function<void()> handler)
{
    auto *item = new QHClosureMenuItem(title, std::move(handler), menu);
    menu->addAction(item);
    return item;
}

// Checks the entry equal to the current value: 2 among the priorities checks Medium. With no
// current value, or one outside the table, nothing is checked. Each closure copies the setter
// because it runs after this function has returned.
void addChecked(QMenu *menu, const QString &title, std::optional<qint64> current, const Entry (&entries)[4],
    bool withIcons, const std::function<void(int)> &set)
{
    QMenu *choices = menu->addMenu(title);
    for (const Entry &entry : entries) {
        const int value = entry.value;
        QHClosureMenuItem *item = add(choices, QString::fromLatin1(entry.title), [set, value] { set(value); });
        item->setCheckable(true);
        item->setChecked(current == value);
        if (withIcons)
            item->setIcon(QHTaskCardStyle::priorityIcon(value));
    }
}

} // namespace

namespace QHTaskRowMenu {

void addDates(QMenu *menu, const QString &title, const QString &clearTitle, bool hasDate,
    const std::function<void(const std::optional<QDateTime> &)> &set)
{
    QMenu *dates = menu->addMenu(title);
    // Next Week means seven days from today, so on a Wednesday it gives the following Wednesday.
    const std::pair<const char *, int> days[] { { "Today", 0 }, { "Tomorrow", 1 }, { "Next Week", 7 } };
    for (const auto &[dayTitle, plusDays] : days)
        add(dates, QString::fromLatin1(dayTitle), [set, plusDays] { set(startOfToday(plusDays)); });
    // The clear entry appears only when there is a date to remove, and passes an empty optional to
    // the setter.
    if (hasDate)
        add(dates, clearTitle, [set] { set(std::nullopt); });
}

void addPriorities(
    QMenu *menu, const QString &title, std::optional<qint64> current, const std::function<void(int)> &set)
{
    addChecked(menu, title, current, priorities, true, set);
}

void addStatuses(QMenu *menu, const QString &title, std::optional<qint64> current, const std::function<void(int)> &set)
{
    addChecked(menu, title, current, statuses, false, set);
}

QDateTime startOfToday(int plusDays)
{
    const QHCalendar calendar = QHCalendar::current();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Days are added to the calendar date, not as 24-hour spans to the time, so a daylight saving
    // change in between cannot shift the result off the start of the day.
    const QDate day = calendar.day(now).addDays(plusDays);
    const QDateTime start = calendar.startOfDay(day);
    return start.isValid() ? start : now;
}

// Appends to the menu without emptying it, so a caller that reuses a menu must clear it first.
void menu(QMenu *menu, const QHTaskListItem &item, bool showsDeleteKey, const Actions &actions)
{
    // A command its caller cannot do yet (no editor or move panel registered) shows disabled.
    add(menu, QStringLiteral("Open in Note"), actions.openInNote)->setEnabled(bool(actions.openInNote));
    add(menu, QStringLiteral("Edit Task\u2026"), actions.editTask)->setEnabled(bool(actions.editTask));
    add(menu, QStringLiteral("Move to Note\u2026"), actions.moveToNote)->setEnabled(bool(actions.moveToNote));
    menu->addSeparator();
    addDates(menu, QStringLiteral("Schedule"), QStringLiteral("Clear Schedule"), item.scheduled.has_value(),
        actions.schedule);
    addDates(menu, QStringLiteral("Due Date"), QStringLiteral("Clear Due Date"), item.due.has_value(), actions.setDue);
    addPriorities(menu, QStringLiteral("Priority"), item.priority, actions.setPriority);
    addStatuses(menu, QStringLiteral("Status"), item.statusRaw, actions.setStatus);
    menu->addSeparator();
    QHClosureMenuItem *remove = add(menu, QStringLiteral("Delete Task\u2026"), actions.deleteTask);
    if (showsDeleteKey) {
        // Shown beside the item and taken only while the menu is open; the list's own key
        // handling deletes otherwise.
        remove->setShortcut(QKeySequence(Qt::Key_Delete));
        remove->setShortcutContext(Qt::WidgetShortcut);
    }
}

} // namespace QHTaskRowMenu
