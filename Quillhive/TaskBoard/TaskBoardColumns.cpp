/*
 * Sorts cards into buckets of pointers, one per column, and turns each bucket into a column
 * through one shared helper that orders and copies it. Status and priority index their buckets by
 * the raw value, the due date grouping tests each card against the clock, and the week grouping
 * matches cards to its day targets. Columns are made even when empty, so a grouping keeps its
 * layout. The hidden counts are then worked out from the finished columns.
 */
#include "TaskBoardColumns.h"

#include "QHCore/TaskLists/QHTaskCardText.h"
#include "QHCore/TaskLists/QHTaskLists.h"
#include "QHCore/Tasks/QHTaskDue.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace TaskBoardColumns {

namespace {

using Tone = QHTaskCardText::Tone;

// The cards are sorted by their keys and copied once, in their order.
BoardColumn column(const QString &title, Tone tone, std::vector<const TaskCard *> cards, const TaskCardOrder &order)
{
    // Each key is made once per card, so the due date is not converted again at every comparison.
    std::vector<TaskCardOrder::Key> keys;
    keys.reserve(cards.size());
    for (const TaskCard *card : cards)
        keys.push_back(TaskCardOrder::key(*card));
    // Cards the order does not tell apart keep the order they came in, so the same input gives the
    // same column.
    std::stable_sort(keys.begin(), keys.end(), order);
    BoardColumn made;
    made.title = title;
    made.tone = tone;
    made.tasks.reserve(qsizetype(keys.size()));
    for (const TaskCardOrder::Key &key : keys)
        made.tasks.append(*key.card);
    return made;
}

} // namespace

QList<BoardColumn> statusColumns(const QList<TaskCard> &cards, TaskBoardSort sort)
{
    struct Entry {
        const char *title;
        Tone tone;
    };
    // The position in this table is the raw status, which also picks the bucket and becomes the
    // drop target, so the three must stay in step.
    static constexpr Entry entries[] { { "Not Started", Tone::blue }, { "In Progress", Tone::yellow },
        { "Done", Tone::green }, { "Cancelled", Tone::gray } };
    // The pointers lead into the caller's list, which must stay unchanged until column() has
    // copied the cards.
    std::vector<const TaskCard *> taken[4];
    for (const TaskCard &card : cards) {
        // The check keeps an unknown status from indexing outside the four buckets; such a card is
        // left out.
        if (card.statusRaw >= 0 && card.statusRaw < 4)
            taken[card.statusRaw].push_back(&card);
    }
    const TaskCardOrder order(sort);
    QList<BoardColumn> made;
    for (qint64 status = 0; status < 4; ++status) {
        BoardColumn next
            = column(QString::fromLatin1(entries[status].title), entries[status].tone, std::move(taken[status]), order);
        next.targetStatusRaw = status;
        made.append(std::move(next));
    }
    return made;
}

QList<BoardColumn> priorityColumns(const QList<TaskCard> &cards, TaskBoardSort sort)
{
    static constexpr const char *titles[] { "None", "Low", "Medium", "High" };
    std::vector<const TaskCard *> taken[4];
    for (const TaskCard &card : cards) {
        if (card.priority >= 0 && card.priority < 4)
            taken[card.priority].push_back(&card);
    }
    const TaskCardOrder order(sort);
    QList<BoardColumn> made;
    for (qint64 priority = 3; priority >= 0; --priority) {
        // High (3) gives tone 0, Medium (2) tone 1 and Low (1) tone 2, so this depends on the
        // order of the first three Tone values. None is gray.
        const Tone tone = priority >= 1 ? Tone(3 - priority) : Tone::gray;
        BoardColumn next = column(QString::fromLatin1(titles[priority]), tone, std::move(taken[priority]), order);
        next.targetPriorityRaw = priority;
        made.append(std::move(next));
    }
    return made;
}

QList<BoardColumn> dueDateColumns(
    const QList<TaskCard> &cards, TaskBoardSort sort, const QDateTime &now, const QHCalendar &calendar)
{
    enum Bucket { overdue, today, tomorrow, thisWeek, later };
    std::vector<const TaskCard *> buckets[5];
    const QDate day = calendar.day(now);
    for (const TaskCard &card : cards) {
        if (!card.dateDue || !card.isOpen())
            continue;
        const QDate due = calendar.day(*card.dateDue);
        Bucket bucket = later;
        // Overdue is tested first, so a card due today moves out of Today once its cutoff has
        // passed.
        if (now >= QHTaskDue::cutoff(*card.dateDue, calendar))
            bucket = overdue;
        else if (due == day)
            bucket = today;
        else if (due == day.addDays(1))
            bucket = tomorrow;
        else if (day < due && due < day.addDays(7))
            bucket = thisWeek;
        buckets[bucket].push_back(&card);
    }
    const TaskCardOrder order(sort);
    return { column(QStringLiteral("Overdue"), Tone::red, std::move(buckets[overdue]), order),
        column(QStringLiteral("Today"), Tone::yellow, std::move(buckets[today]), order),
        column(QStringLiteral("Tomorrow"), Tone::yellow, std::move(buckets[tomorrow]), order),
        column(QStringLiteral("This Week"), Tone::blue, std::move(buckets[thisWeek]), order),
        column(QStringLiteral("Later"), Tone::blue, std::move(buckets[later]), order) };
}

QList<BoardColumn> weekColumns(
    const QList<TaskCard> &cards, TaskBoardSort sort, const QDateTime &now, const QHCalendar &calendar)
{
    // The buckets below point into this list, so it must not change once they are being filled.
    QList<TaskCard> open;
    QHash<QUuid, TaskCard> byID;
    QList<QHTaskListItem> items;
    for (const TaskCard &card : cards) {
        if (!card.isOpen())
            continue;
        open.append(card);
        // When several cards share an ID, the first one stands for it in the Today list.
        if (!byID.contains(card.taskID))
            byID.insert(card.taskID, card);
        items.append(card.listItem());
    }
    // The Today column begins with what the task lists' Today tab shows, in its order.
    QList<TaskCard> todayCards;
    // Remembers what the Today list took, so that those cards are not placed a second time by
    // their plan.
    QSet<QUuid> onToday;
    for (const QHTaskLists::Section &section : QHTaskLists::sections(QHTaskLists::Tab::today, items, now, calendar)) {
        if (section.isDimmed)
            continue;
        for (const QHTaskListItem &item : section.items) {
            // The sections hold list items, so the full card is looked up again by its ID.
            if (const auto found = byID.constFind(item.id); found != byID.cend()) {
                todayCards.append(*found);
                onToday.insert(item.id);
            }
        }
    }
    const QDate today = calendar.day(now);
    const QList<QHWeekTarget> targets = QHWeekTarget::columns(today);
    std::vector<std::vector<const TaskCard *>> taken(targets.size());
    for (const TaskCard &card : std::as_const(open)) {
        // This holds even for a card whose own plan would put it in another column.
        if (onToday.contains(card.taskID))
            continue;
        // Targets match by kind and date together. A target without a column gives -1, and the
        // card is then in none.
        const qsizetype at = targets.indexOf(QHWeekTarget::of(card, today, calendar));
        if (at >= 0)
            taken[at].push_back(&card);
    }
    const TaskCardOrder order(sort);
    QList<BoardColumn> made;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QHWeekTarget &target = targets[i];
        QString title;
        Tone tone = Tone::blue;
        switch (target.kind()) {
        case QHWeekTarget::Kind::day: {
            const qint64 ahead = today.daysTo(target.date());
            // The title and tone come from the distance to today: 0 is Today, 1 is Tomorrow, and
            // from 2 on the short day is shown in blue.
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
        BoardColumn next = column(title, tone, std::move(taken[i]), order);
        // With a valid today the first target is today. The task lists' cards go in front and keep
        // their order whatever sort is chosen; only the cards after them are sorted.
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
    // The Done status column gives "Done|2"; a column without a target status ends in "|-1".
    return column.title + u'|' + QString::number(column.targetStatusRaw.value_or(-1));
}

QStringList keys(const QList<BoardColumn> &columns)
{
    QStringList made;
    for (const BoardColumn &column : columns)
        made.append(key(column));
    return made;
}

Hidden hidden(const QList<TaskCard> &filtered, const QList<BoardColumn> &columns)
{
    // Shown means being in a column's full list, so cards beyond the display limit do not count as
    // hidden.
    QSet<QUuid> shown;
    for (const BoardColumn &column : columns) {
        for (const TaskCard &card : column.tasks)
            shown.insert(card.taskID);
    }
    Hidden counts;
    for (const TaskCard &card : filtered) {
        if (shown.contains(card.taskID))
            continue;
        // Raw statuses from 2 up, Done and Cancelled, count as done. Every other card left out
        // counts as undated, whatever kept it out of the columns.
        if (card.statusRaw >= 2)
            ++counts.done;
        else
            ++counts.undated;
    }
    return counts;
}

} // namespace TaskBoardColumns
