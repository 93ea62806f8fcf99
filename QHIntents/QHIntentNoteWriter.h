#pragma once
// Writes of quillhive-intents into a collection's note files, beside a running application: each
// write first asks the application to save that note (so typing in it is on disk before the file
// is read) and afterwards to take the written file in. The rows an answer needs are read back
// from the written file; the application's index follows through its own reload.

#include "QHIntents/QHIntentIndex.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

struct QHCollectionEntity;

namespace QHIntentNoteWriter {

// What the running application said to a save request for a path.
enum class SaveAnswer { nobodyListens, saved, notSaved };
// Asks over the channel, waiting up to 5 seconds: no answer from an application that listens
// (a save still under way) and a failed save are both notSaved.
SaveAnswer askToSave(const QString &path);
// Asks the application to take the written file in, waiting up to 5 seconds; a missing answer
// is no error. Nothing is sent when no application listens.
void askToReload(const QString &path);
// Installs askToSave as the task editor's write hook of this process.
void installWriteHook();
// After a written change of the note file: a running application takes it in (askToReload);
// with none, this process hands the note to the search index itself. Either way the indexes this
// process built are read again by the next request.
void afterWrite(const QString &path, const QHCollectionRecord &collection);
// The note of the file, as the file reads now, written to the collection's search index; nothing
// for a note in the trash or a file that cannot be read. Waits for the write.
void indexNote(const QString &path, const QHCollectionRecord &collection);

// The live row of the note in the default collection whose file still holds that note: a row
// whose file now states another id (the note moved, another took its name) is not found.
// Throws QHIntentError::noteNotFound. `includeTrashed`: a note in the trash is found too.
QHIntentNoteRow noteRow(const QUuid &noteID, bool includeTrashed = false);
QHIntentNoteRow noteRow(const QHCollectionRecord &collection, const QUuid &noteID, bool includeTrashed = false);
// Whether the file's front matter states the id.
bool fileHoldsNote(const QString &path, const QUuid &noteID);
// The note's row as its file reads now; none when it cannot be read.
std::optional<QHIntentNoteRow> rowFromFile(const QString &path);

// How an answer names a note: its title in straight double quotes, or for a daily note its day
// ("today's daily note").
QString spokenName(const QHIntentNoteRow &row, const QDateTime &now);
// The task a written line became: of the entries in the note file whose hash is the line's, the
// one lowest in the note; none when there is none or the file cannot be read.
std::optional<QUuid> writtenTaskID(const QString &path, const QString &line);
// The task's row as the note's file holds it now, built from that file alone (the note's own
// title, day and inherited project); none when the file cannot be read or has no such task. A
// note that keeps no ids for its tasks is read by the task's line (its paragraph index, -1 for
// none), and the row keeps the id asked for.
std::optional<QHTaskListItem> taskFromFile(
    const QString &collectionRoot, const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex = -1);
// Runs one task edit of the task editor (which asks the application to save the note first, see
// installWriteHook) and waits for it: whether it wrote the change.
bool awaitTaskEdit(const std::function<void(std::function<void(bool)> done)> &edit);
// A new note file at the collection's root with the id given, taken in afterwards (afterWrite);
// answers its row as the file reads back, else as written. A read-only collection throws
// QHIntentError with `readOnlySentence`, any other failure with `failurePrefix` and the reason.
QHIntentNoteRow createNote(const QHCollectionRecord &collection, const QString &title, const QString &body,
    const QUuid &id, bool untitled, bool nameLocked, bool isFavourite, const QString &readOnlySentence,
    const QString &failurePrefix);

// The body with the text added at its end.
QString appendedBody(const QString &body, const QString &text, bool separatedByBlankLine);

// Adds the text, trimmed, to the end of the note's body; answers the note as written.
QHIntentNoteRow append(const QString &text, const QUuid &noteID, bool separatedByBlankLine);
// Adds the text, trimmed, to the end of the day's daily note of the collection (the default one
// for none), creating the note with the starting body the shared seed setting chooses.
QHIntentNoteRow appendToDailyNote(const QString &text, const QDateTime &date,
    const std::optional<QHCollectionEntity> &collection, bool separatedByBlankLine);

} // namespace QHIntentNoteWriter
