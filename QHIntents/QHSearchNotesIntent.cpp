/*
 * Answers a note search with the entities found and a sentence about them. A blank query is met
 * with a request for text before any collection is resolved. Otherwise one pass over the rows
 * fills entities and titles together, so both keep the same order.
 */
#include "QHSearchNotesIntent.h"

#include "QHIntents/QHIntentIndex.h"

#include "QHCore/Tasks/QHSpokenTask.h"

QHIntentResult QHSearchNotesIntent::perform() const
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        const QString ask = QStringLiteral("Please give me something to search for.");
        return QHIntentResult::ofEntities(QList<QHNoteEntity> {}, QHIntentDialog { ask, ask });
    }
    const QHCollectionRecord record = QHIntentCollectionResolver::resolve(collection);
    QHIntentNotes::Query rows;
    rows.titleOrTextContains = trimmed;
    // A limit of 0 or below becomes 1; 25 stays 25.
    rows.limit = std::max(limit, 1);
    QList<QHNoteEntity> entities;
    QStringList titles;
    for (const QHIntentNoteRow &row : QHIntentIndex::context(record)->notes(rows)) {
        entities.append(QHNoteEntity::fromRow(row));
        titles.append(row.title);
    }
    const QHSpokenTask::Answer answer = QHSpokenTask::noteAnswer(titles, trimmed, 5);
    return QHIntentResult::ofEntities(entities, QHIntentDialog { answer.full, answer.supporting });
}
