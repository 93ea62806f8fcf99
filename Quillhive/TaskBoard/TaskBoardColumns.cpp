#include "TaskBoardColumns.h"

#include "QHCore/TaskLists/QHTaskCardText.h"
#include "QHCore/TaskLists/QHTaskLists.h"
#include "QHCore/Tasks/QHTaskDue.h"

#include <QSet>

#include <algorithm>

namespace TaskBoardColumns {

namespace {

using Tone = QHTaskCardText::Tone;

BoardColumn column(const QString &title, Tone tone, QList<TaskCard> cards, TaskBoardSort sort)
{
    std::stable_sort(cards.begin(), cards.end(), TaskCardOrder(sort));
    BoardColumn made;
    made.title = title;
    made.tone = tone;
    made.tasks = std::move(cards);
    return made;
}

} // namespace

QList<BoardColumn> statusColumns(const QList<TaskCard> &cards, TaskBoardSort sort)
{
    struct Entry {
        const char *title;
        Tone tone;
    };
    static constexpr Entry entries[] { { "Not Started", Tone::blue }, { "In Progress", Tone::yellow },
        { "Done", Tone::green }, { "Cancelled", Tone::gray } };
    QList<BoardColumn> made;
    for (qint64 status = 0; status < 4; ++status) {
        QList<TaskCard> taken;
        for (const TaskCard &card : cards) {
            if (card.statusRaw == status)
                taken.append(card);
        }
        BoardColumn next = column(QString::fromLatin1(entries[status].title), entries[status].tone, taken, sort);
        next.targetStatusRaw = status;
        made.append(std::move(next));
    }
    return made;
}

QList<BoardColumn> priorityColumns(const QList<TaskCard> &cards, TaskBoardSort sort)
{
    static constexpr const char *titles[] { "None", "Low", "Medium", "High" };
    QList<BoardColumn> made;
    for (qint64 priority = 3; priority >= 0; --priority) {
        QList<TaskCard> taken;
        for (const TaskCard &card : cards) {
            if (card.priority == priority)
                taken.append(card);
        }
        const Tone tone = priority >= 1 ? Tone(3 - priority) : Tone::gray;
        BoardColumn next = column(QString::fromLatin1(titles[priority]), tone, taken, sort);
        next.targetPriorityRaw = priority;
        made.append(std::move(next));
    }
    return made;
}

QList<BoardColumn> dueDateColumns(
    const QList<TaskCard> &cards, TaskBoardSort sort, const QDateTime &now, const QHCalendar &calendar)
{
    enum Bucket { overdue, today, tomorrow, thisWeek, later };
    QList<TaskCard> buckets[5];
    const QDate day = calendar.day(now);
    for (const TaskCard &card : cards) {
        if (!card.dateDue || !card.isOpen())
            continue;
        const QDate due = calendar.day(*card.dateDue);
        Bucket bucket = later;
        if (now >= QHTaskDue::cutoff(*card.dateDue, calendar))
            bucket = overdue;
        else if (due == day)
            bucket = today;
        else if (due == day.addDays(1))
            bucket = tomorrow;
        else if (day < due && due < day.addDays(7))
            bucket = thisWeek;
        buckets[bucket].append(card);
    }
    return { column(QStringLiteral("Overdue"), Tone::red, buckets[overdue], sort),
        column(QStringLiteral("Today"), Tone::yellow, buckets[today], sort),
        column(QStringLiteral("Tomorrow"), Tone::yellow, buckets[tomorrow], sort),
        column(QStringLiteral("This Week"), Tone::blue, buckets[thisWeek], sort),
        column(QStringLiteral("Later"), Tone::blue, buckets[later], sort) };
}

QList<BoardColumn> weekColumns(
    const QList<TaskCard> &cards, TaskBoardSort sort, const QDateTime &now, const QHCalendar &calendar)
{
    QList<TaskCard> open;
    QHash<QUuid, TaskCard> byID;
    QList<QHTaskListItem> items;
    for (const TaskCard &card : cards) {
        if (!card.isOpen())
            continue;
        open.append(card);
        if (!byID.contains(card.taskID))
            byID.insert(card.taskID, card);
        items.append(card.listItem());
    }
    // The Today column begins with what the task lists' Today tab shows, in its order.
    QList<TaskCard> todayCards;
    QSet<QUuid> onToday;
    for (const QHTaskLists::Section &section : QHTaskLists::sections(QHTaskLists::Tab::today, items, now, calendar)) {
        if (section.isDimmed)
            continue;
        for (const QHTaskListItem &item : section.items) {
            if (const auto found = byID.constFind(item.id); found != byID.cend()) {
                todayCards.append(*found);
                onToday.insert(item.id);
            }
        }
    }
    const QDate today = calendar.day(now);
    const QList<QHWeekTarget> targets = QHWeekTarget::columns(today);
    QList<QList<TaskCard>> taken(targets.size());
    for (const TaskCard &card : std::as_const(open)) {
        if (onToday.contains(card.taskID))
            continue;
        const qsizetype at = targets.indexOf(QHWeekTarget::of(card, today, calendar));
        if (at >= 0)
            taken[at].append(card);
    }
    QList<BoardColumn> made;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QHWeekTarget &target = targets[i];
        QString title;
        Tone tone = Tone::blue;
        switch (target.kind()) {
        case QHWeekTarget::Kind::day: {
            const qint64 ahead = today.daysTo(target.date());
            title = ahead == 0 ? QStringLiteral("Today")
                : ahead == 1   ? QStringLiteral("Tomorrow")
                               : QHTaskCardText::shortDay(calendar.startOfDay(target.date()), calendar);
            tone = ahead <= 1 ? Tone::yellow : Tone::blue;
            break;
        }
        case QHWeekTarget::Kind::later:
            title = QStringLiteral("Later");
            break;
        case QHWeekTarget::Kind::noDate:
            title = QStringLiteral("No date");
            tone = Tone::gray;
            break;
        }
        BoardColumn next = column(title, tone, taken[i], sort);
        if (i == 0)
            next.tasks = todayCards + next.tasks;
        next.weekTarget = target;
        made.append(std::move(next));
    }
    return made;
}

QList<BoardColumn> columns(TaskBoardGrouping grouping, const QList<TaskCard> &cards, TaskBoardSort sort,
    const QDateTime &now, const QHCalendar &calendar)
{
    switch (grouping) {
    case TaskBoardGrouping::byStatus:
        return statusColumns(cards, sort);
    case TaskBoardGrouping::byPriority:
        return priorityColumns(cards, sort);
    case TaskBoardGrouping::byDueDate:
        return dueDateColumns(cards, sort, now, calendar);
    case TaskBoardGrouping::byWeek:
        return weekColumns(cards, sort, now, calendar);
    }
    return {};
}

QString key(const BoardColumn &column)
{
    return column.title + u'|' + QString::number(column.targetStatusRaw.value_or(-1));
}

QStringList keys(const QList<BoardColumn> &columns)
{
    QStringList made;
    for (const BoardColumn &column : columns)
        made.append(key(column));
    return made;
}

QList<TaskCard> shownCards(const QList<BoardColumn> &columns)
{
    QList<TaskCard> shown;
    for (const BoardColumn &column : columns)
        shown += column.tasks;
    return shown;
}

Hidden hidden(const QList<TaskCard> &filtered, const QList<BoardColumn> &columns)
{
    QSet<QUuid> shown;
    for (const BoardColumn &column : columns) {
        for (const TaskCard &card : column.tasks)
            shown.insert(card.taskID);
    }
    Hidden counts;
    for (const TaskCard &card : filtered) {
        if (shown.contains(card.taskID))
            continue;
        if (card.statusRaw >= 2)
            ++counts.done;
        else
            ++counts.undated;
    }
    return counts;
}

} // namespace TaskBoardColumns
