#pragma once
// The queries that find reminders (tasks of the default collection's index) and their lists: by
// id, suggested, and by text. Suggestions and text matches show nothing while the user keeps
// notes from search and assistant commands; lookups by id always answer.

#include "QHIntents/QHReminderEntities.h"
#include "QHIntents/QHSiriNoteEntity.h"

#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUuid>

#include <optional>

class QHIntentNotes;

namespace QHSiriReminderRows {
// The row of a task by its id, whatever its note's place; none when no task has it.
std::optional<QHTaskListItem> row(const QUuid &id, const QHIntentNotes &index);
} // namespace QHSiriReminderRows

namespace QHSiriReminderQuery {
// The reminders of these ids, each once, in the index's order; an empty list answers at once.
// Tasks of notes in the trash or the archive are answered too.
QList<QHSiriReminderEntity> entities(const QList<QUuid> &ids);
// The first 50 open tasks of live notes: earlier due first (undated first), higher priority first.
QList<QHSiriReminderEntity> suggestedEntities();
// Up to 50 tasks of live notes whose text holds the text (lower-cased, trimmed of white space
// but not of line breaks): open ones first, each group earlier due first and undated last, then
// higher priority first.
QList<QHSiriReminderEntity> entities(const QString &matching);
// The text a match looks for: lower-cased, white space but not line breaks trimmed.
QString needle(const QString &text);
} // namespace QHSiriReminderQuery

namespace QHSiriReminderListQuery {
// A project list for every known project (registered or named by tasks and tags, not archived
// nor below an archived one, in name order), then the daily list.
QList<QHSiriReminderListEntity> allLists();
// The lists of these ids, in their order (a repeated id answers twice): the known ones, any
// "project:" list, and a note's own list for "note:" and the id of a note of the default
// collection (in the trash too); other ids are left out. Never throws.
QList<QHSiriReminderListEntity> entities(const QStringList &ids);
// The lists whose name holds the text; when none does and the text is not blank, one project
// list named by the trimmed text in its own case.
QList<QHSiriReminderListEntity> matchingLists(const QString &text);
QList<QHSiriReminderListEntity> suggestedEntities();
} // namespace QHSiriReminderListQuery

// The search index of lists: search indexing is not available here, so a run indexes nothing,
// stores nothing and returns at once.
namespace QHSiriReminderLists {
bool isIndexingAvailable();
void refresh(bool force);
} // namespace QHSiriReminderLists
