#pragma once
// The queries that find the entities an action's parameters name: by id, suggested, and by text.

#include "QHIntents/QHIntentEntities.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace QHCollectionQuery {
// The registered collections with these ids, in registry order, each once.
QList<QHCollectionEntity> entities(const QList<QUuid> &ids);
// Every registered collection, the default first, the rest in registry order.
QList<QHCollectionEntity> suggestedEntities();
// The collections whose lower-cased name holds the lower-cased text; an empty text finds none.
QList<QHCollectionEntity> entities(const QString &matching);
} // namespace QHCollectionQuery

// Notes of the default collection's index, never from the trash; throw QHIntentError when no
// collection can be resolved.
namespace QHNoteQuery {
// The live notes with these ids; an empty list answers at once.
QList<QHNoteEntity> entities(const QList<QUuid> &ids);
// The 25 newest live notes.
QList<QHNoteEntity> suggestedEntities();
// The 50 newest live notes whose title holds the text (both lower-cased, the text not trimmed).
QList<QHNoteEntity> entities(const QString &matching);
} // namespace QHNoteQuery

// Tasks of the default collection's index; throw QHIntentError when no collection can be resolved.
namespace QHTaskQuery {
// The tasks with these ids, whatever their status or their note's place; an empty list answers at once.
QList<QHTaskEntity> entities(const QList<QUuid> &ids, const QDateTime &now = QDateTime::currentDateTime());
// Up to 50 tasks of live notes: the open ones first, then done and cancelled ones, earliest due first.
QList<QHTaskEntity> suggestedEntities(const QDateTime &now = QDateTime::currentDateTime());
// Up to 50 tasks of live notes whose text holds the text (lower-cased, trimmed of spaces and tabs):
// open ones first, each group earliest due first and undated last.
QList<QHTaskEntity> entities(const QString &matching, const QDateTime &now = QDateTime::currentDateTime());
} // namespace QHTaskQuery
