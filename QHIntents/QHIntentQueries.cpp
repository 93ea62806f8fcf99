/*
 * Turns ids, typed text or a plain request for suggestions into entities. Collections are filtered
 * in memory from the shared registry, while notes and tasks are read through a query object handed
 * to the default collection's index. Note lookups end in noteEntities and task lookups in
 * taskEntities, so rows are converted the same way however they were asked for. Nothing is kept
 * here between calls: a lookup that reaches the index resolves the default collection anew.
 */
#include "QHIntentQueries.h"

#include "QHIntents/QHIntentIndex.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Queries/QHNoteFilters.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QSet>

#include <algorithm>

// ---- Collections ----

QList<QHCollectionEntity> QHCollectionQuery::entities(const QList<QUuid> &ids)
{
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    QList<QHCollectionEntity> found;
    // An id without a record adds nothing and raises no error, so the answer can be shorter than
    // the list asked for.
    for (const QHCollectionRecord &record : QHCollectionStore::shared().collections()) {
        if (wanted.contains(record.id))
            found.append(QHCollectionEntity::fromRecord(record));
    }
    return found;
}

QList<QHCollectionEntity> QHCollectionQuery::suggestedEntities()
{
    QList<QHCollectionRecord> records = QHCollectionStore::shared().collections();
    // The comparison only tells default from non-default, so the stable sort is what keeps the
    // others in order: A, B, C with C the default becomes C, A, B.
    std::stable_sort(records.begin(), records.end(),
        [](const QHCollectionRecord &a, const QHCollectionRecord &b) { return a.isDefault && !b.isDefault; });
    QList<QHCollectionEntity> entities;
    for (const QHCollectionRecord &record : records)
        entities.append(QHCollectionEntity::fromRecord(record));
    return entities;
}

QList<QHCollectionEntity> QHCollectionQuery::entities(const QString &matching)
{
    const QString needle = matching.toLower();
    QList<QHCollectionEntity> found;
    // Every name contains the empty string, so without this exit an empty text would match all
    // collections.
    if (needle.isEmpty())
        return found;
    for (const QHCollectionRecord &record : QHCollectionStore::shared().collections()) {
        if (record.name.toLower().contains(needle))
            found.append(QHCollectionEntity::fromRecord(record));
    }
    return found;
}

// ---- Notes ----

namespace {

QList<QHNoteEntity> noteEntities(const QHIntentNotes::Query &query)
{
    const QHCollectionRecord collection = QHIntentCollectionResolver::resolveDefault();
    QList<QHNoteEntity> entities;
    for (const QHIntentNoteRow &row : QHIntentIndex::context(collection)->notes(query))
        entities.append(QHNoteEntity::fromRow(row));
    return entities;
}

} // namespace

QList<QHNoteEntity> QHNoteQuery::entities(const QList<QUuid> &ids)
{
    // Leaves before the default collection is resolved, so an empty list cannot throw even when
    // there is no collection.
    if (ids.isEmpty())
        return {};
    QHIntentNotes::Query query;
    query.ids = QSet<QUuid>(ids.cbegin(), ids.cend());
    return noteEntities(query);
}

QList<QHNoteEntity> QHNoteQuery::suggestedEntities()
{
    QHIntentNotes::Query query;
    query.limit = 25;
    return noteEntities(query);
}

QList<QHNoteEntity> QHNoteQuery::entities(const QString &matching)
{
    QHIntentNotes::Query query;
    query.titleContains = matching;
    query.limit = 50;
    return noteEntities(query);
}

// ---- Tasks ----

namespace {

QList<QHTaskEntity> taskEntities(const QList<QHTaskListItem> &items, const QDateTime &now)
{
    const QHCalendar calendar = QHCalendar::current();
    QList<QHTaskEntity> entities;
    for (const QHTaskListItem &item : items) {
        // Overdue is worked out here against the caller's now and one calendar, so all items of an
        // answer are judged by the same moment.
        entities.append(QHTaskEntity::fromItem(
            item, QHNoteFilters::passes(QHNoteFilters::TaskPredicate::overdue, item.statusRaw, item.due, now, calendar)));
    }
    return entities;
}

std::shared_ptr<QHIntentNotes> defaultIndex()
{
    return QHIntentIndex::context(QHIntentCollectionResolver::resolveDefault());
}

} // namespace

QList<QHTaskEntity> QHTaskQuery::entities(const QList<QUuid> &ids, const QDateTime &now)
{
    if (ids.isEmpty())
        return {};
    QHTaskRowReader::Query query;
    query.ids = QSet<QUuid>(ids.cbegin(), ids.cend());
    return taskEntities(defaultIndex()->tasks(query), now);
}

QList<QHTaskEntity> QHTaskQuery::suggestedEntities(const QDateTime &now)
{
    constexpr int most = 50;
    const std::shared_ptr<QHIntentNotes> index = defaultIndex();
    QHTaskRowReader::Query open;
    open.statuses = QList<qint64> { 0, 1 };
    open.order = QHTaskRowReader::Query::Order::dueThenPriority;
    open.limit = most;
    QList<QHTaskListItem> items = index->tasks(open);
    // Done and cancelled tasks are read only while the open ones leave room.
    if (items.size() < most) {
        // The copy keeps the order and changes only statuses and limit: after 12 open tasks at
        // most 38 closed ones are asked for. They are appended, not merged, so a closed task due
        // earlier still follows the open ones.
        QHTaskRowReader::Query closed = open;
        closed.statuses = QList<qint64> { 2, 3 };
        closed.limit = most - int(items.size());
        items += index->tasks(closed);
    }
    return taskEntities(items, now);
}

QList<QHTaskEntity> QHTaskQuery::entities(const QString &matching, const QDateTime &now)
{
    // Two indexes close in on the text: " \tbuy milk " has size 11, start stops at 2 and end at
    // 10, leaving the 8 characters "buy milk". For blank text start meets end and the needle is
    // empty. Line breaks are not trimmed.
    qsizetype start = 0;
    qsizetype end = matching.size();
    while (start < end && (matching[start] == u' ' || matching[start] == u'\t'))
        ++start;
    while (end > start && (matching[end - 1] == u' ' || matching[end - 1] == u'\t'))
        --end;
    const QString needle = matching.mid(start, end - start);
    if (needle.isEmpty())
        return {};
    QHTaskRowReader::Query query;
    query.textContains = needle;
    query.order = QHTaskRowReader::Query::Order::openFirstThenDue;
    query.limit = 50;
    const QList<QHTaskListItem> found = defaultIndex()->tasks(query);
    return taskEntities(found, now);
}
