#include "QHIntentQueries.h"

#include "QHIntents/QHIntentIndex.h"

#include "QHCore/Collections/QHCollectionStore.h"

#include <QSet>

#include <algorithm>

// ---- Collections ----

QList<QHCollectionEntity> QHCollectionQuery::entities(const QList<QUuid> &ids)
{
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    QList<QHCollectionEntity> found;
    for (const QHCollectionRecord &record : QHCollectionStore::shared().collections()) {
        if (wanted.contains(record.id))
            found.append(QHCollectionEntity::fromRecord(record));
    }
    return found;
}

QList<QHCollectionEntity> QHCollectionQuery::suggestedEntities()
{
    QList<QHCollectionRecord> records = QHCollectionStore::shared().collections();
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
