/*
 * Resolves the chosen collection and lists its notes with one index query, running the tag and
 * recency tests as a callback on rows.
 */
#include "QHListNotesIntent.h"

#include "QHIntents/QHIntentIndex.h"


QHIntentResult QHListNotesIntent::perform(const QDateTime &now) const
{
    const QHCollectionRecord record = QHIntentCollectionResolver::resolve(collection);
    const std::shared_ptr<QHIntentNotes> notes = QHIntentIndex::context(record);
    const bool tagged = tag && !tag->isEmpty();
    const std::optional<QDateTime> cutoff = QHNoteFilters::cutoffDate(recency, now);

    QHIntentNotes::Query query;
    query.favouritesOnly = favouritesOnly;
    query.readTags = tagged;
    // A limit of 0 or -5 becomes 1.
    query.limit = std::max(limit, 1);
    if (tagged || cutoff) {
        // Captures locals by reference, so the query must not be used after this call returns.
        query.keep = [&](const QHIntentNoteRow &row) {
            if (cutoff && row.modifiedDate < *cutoff)
                return false;
            return !tagged || QHNoteFilters::hasTag(row.tags, *tag, tagMatch);
        };
    }
    QList<QHNoteEntity> entities;
    for (const QHIntentNoteRow &row : notes->notes(query))
        entities.append(QHNoteEntity::fromRow(row));
    return QHIntentResult::ofEntities(entities);
}
