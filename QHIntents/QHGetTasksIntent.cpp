/*
 * Answers the task questions of the intents by reading task rows from a collection's index. The
 * store first narrows the rows by status and due bounds, then the exact filter or window rule
 * decides each candidate, because the cutoff within a day is finer than those bounds. Overdue
 * Tasks and Today's Tasks go through the shared gathering of Get Tasks, while Get Tasks Due builds
 * its own query and has no limit. The sentences are made from the entities gathered.
 */
#include "QHGetTasksIntent.h"

#include "QHIntents/QHIntentIndex.h"

#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/Tasks/QHSpokenTask.h"

#include <QLocale>

#include <algorithm>

namespace {

// The start of the day `days` after today's, in the calendar.
QDateTime dayStart(const QHCalendar &calendar, const QDateTime &now, int days)
{
    // On the 10th, 0 gives the start of the 10th and 7 the start of the 17th. An invalid result is
    // replaced by the start of today.
    const QDateTime start = calendar.startOfDay(calendar.day(now).addDays(days));
    return start.isValid() ? start : calendar.startOfDay(now);
}

// What the store can narrow for a filter; the filter's own rule then decides each candidate.
QHTaskRowReader::Query candidates(QHTaskFilter::Case filter, const QDateTime &now, const QHCalendar &calendar)
{
    QHTaskRowReader::Query query;
    query.order = QHTaskRowReader::Query::Order::dueThenPriority;
    switch (filter) {
    case QHTaskFilter::Case::all:
        break;
    case QHTaskFilter::Case::open:
        query.statuses = QList<qint64> { 0, 1 };
        break;
    case QHTaskFilter::Case::overdue:
        query.statuses = QList<qint64> { 0, 1 };
        // Tomorrow's start is the bound, because a task due today can already be overdue once its
        // cutoff has passed. The filter's own rule removes those that are not overdue yet.
        query.dueBefore = dayStart(calendar, now, 1);
        break;
    case QHTaskFilter::Case::dueToday:
        query.dueFrom = dayStart(calendar, now, 0);
        query.dueBefore = dayStart(calendar, now, 1);
        break;
    case QHTaskFilter::Case::dueThisWeek:
        query.dueFrom = dayStart(calendar, now, 0);
        // The upper bound is exclusive: on the 10th the candidates are those due from the 10th to
        // the 16th.
        query.dueBefore = dayStart(calendar, now, 7);
        break;
    case QHTaskFilter::Case::done:
        query.statuses = QList<qint64> { 2 };
        break;
    }
    return query;
}

bool isOverdue(const QHTaskListItem &item, const QDateTime &now, const QHCalendar &calendar)
{
    return QHNoteFilters::passes(QHNoteFilters::TaskPredicate::overdue, item.statusRaw, item.due, now, calendar);
}

QHIntentDialog spoken(const QString &label, const QList<QHTaskEntity> &entities, bool sayDue, const QString &empty,
    const QDateTime &now)
{
    QList<QHSpokenTask::Item> items;
    for (const QHTaskEntity &entity : entities)
        items.append({ entity.text, entity.dueDate });
    const QHSpokenTask::Answer answer
        = QHSpokenTask::answer(label, items, sayDue, {}, empty, 10, now, QHCalendar::current(), QLocale());
    return { answer.full, answer.supporting };
}

} // namespace

QList<QHTaskEntity> QHGetTasksIntent::fetchTaskEntities(QHTaskFilter::Case filter, int limit,
    const std::optional<QHCollectionEntity> &collection, const std::optional<QString> &project,
    const std::optional<QString> &context, const QDateTime &now)
{
    const QHCollectionRecord record = QHIntentCollectionResolver::resolve(collection);
    const QHCalendar calendar = QHCalendar::current();
    // A missing project or context becomes an empty text, which below means no narrowing. The
    // project must match whole, apart from case: "garden" takes "Garden" but not "Garden/Beds".
    const QString wantedProject = project.value_or(QString()).toLower();
    const QString wantedContext = context.value_or(QString()).toLower();
    // A limit of 0 or below counts as 1, in step with the callback, which compares the size only
    // after it has appended.
    const qsizetype most = std::max(limit, 1);
    QList<QHTaskEntity> entities;
    // The store hands the candidates over in order; reading stops once the limit is reached.
    QHIntentIndex::context(record)->tasks(candidates(filter, now, calendar), [&](QHTaskListItem &&item) {
        // Returning true asks for the next candidate, so a task that is passed over does not use
        // up the limit.
        if (!QHNoteFilters::passes(filter, item.statusRaw, item.due, now, calendar))
            return true;
        if (!wantedProject.isEmpty() && item.project.value_or(QString()).toLower() != wantedProject)
            return true;
        if (!wantedContext.isEmpty()
            && std::none_of(item.contexts.cbegin(), item.contexts.cend(),
                [&](const QString &c) { return c.toLower() == wantedContext; }))
            return true;
        entities.append(QHTaskEntity::fromItem(item, isOverdue(item, now, calendar)));
        // With a limit of 2, the second task makes the size 2, the comparison fails and the
        // reading ends.
        return entities.size() < most;
    });
    return entities;
}

QHIntentResult QHGetTasksIntent::perform(const QDateTime &now) const
{
    return QHIntentResult::ofEntities(fetchTaskEntities(filter, limit, collection, project, context, now));
}

QHIntentResult QHGetOverdueTasksIntent::perform(const QDateTime &now) const
{
    // The sentence is built from this list, so it speaks of at most as many tasks as the limit
    // allows.
    const QList<QHTaskEntity> entities
        = QHGetTasksIntent::fetchTaskEntities(QHTaskFilter::Case::overdue, limit, collection, {}, {}, now);
    return QHIntentResult::ofEntities(entities,
        spoken(QStringLiteral("overdue"), entities, true, QStringLiteral("You have no overdue tasks. Nice work."), now));
}

QHIntentResult QHGetTodaysTasksIntent::perform(const QDateTime &now) const
{
    const QList<QHTaskEntity> entities
        = QHGetTasksIntent::fetchTaskEntities(QHTaskFilter::Case::dueToday, limit, collection, {}, {}, now);
    return QHIntentResult::ofEntities(
        entities, spoken(QStringLiteral("due today"), entities, false, QStringLiteral("Nothing due today."), now));
}

QHIntentResult QHGetTasksDueIntent::perform(const QDateTime &now) const
{
    const QHCollectionRecord record = QHIntentCollectionResolver::resolveDefault();
    const QHCalendar calendar = QHCalendar::current();
    const QHNoteFilters::DueWindow due = QHDueWindowOption::dueWindow(window, days);
    // The window ends at the start of this day, counted from today. On the 10th, tomorrow gives 2
    // and so ends before the 12th, the next 3 days end before the 13th, and the other windows end
    // before the 11th. A day count below 1 is raised to 1.
    const int endDays = due.kind == QHNoteFilters::DueWindow::Kind::tomorrow ? 2
        : due.kind == QHNoteFilters::DueWindow::Kind::nextDays              ? std::max(1, due.days)
                                                                            : 1;
    QHTaskRowReader::Query query;
    query.statuses = QList<qint64> { 0, 1 };
    query.dueBefore = dayStart(calendar, now, endDays);
    // Overdue tasks lie before today's end; the other windows start at today or tomorrow.
    if (due.kind != QHNoteFilters::DueWindow::Kind::overdue)
        query.dueFrom = dayStart(calendar, now, due.kind == QHNoteFilters::DueWindow::Kind::tomorrow ? 1 : 0);
    query.order = QHTaskRowReader::Query::Order::dueThenPriority;
    QList<QHTaskListItem> selected;
    for (const QHTaskListItem &item : QHIntentIndex::context(record)->tasks(query)) {
        if (QHNoteFilters::inWindow(due, item.statusRaw, item.due, now, calendar))
            selected.append(item);
    }
    // Stable, so tasks equal in due date and priority keep the order in which the store gave them.
    std::stable_sort(selected.begin(), selected.end(), [](const QHTaskListItem &a, const QHTaskListItem &b) {
        return QHNoteFilters::dueEarlier(a.due, a.priority, b.due, b.priority);
    });
    QList<QHTaskEntity> entities;
    for (const QHTaskListItem &item : selected)
        entities.append(QHTaskEntity::fromItem(item, isOverdue(item, now, calendar)));
    const QString label = QHDueWindowOption::label(window, days);
    return QHIntentResult::ofEntities(entities,
        spoken(label, entities, QHDueWindowOption::saysDue(window), QStringLiteral("Nothing ") + label + u'.', now));
}
