// Status and done edits: the checkbox of a task in its note file, or in the note's open editor.

#include "QHTaskFileSurgeon.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"

namespace {

QHTaskFileSurgeon::ChangeFunction statusChange(int status, const QDateTime &now, const QHCalendar &calendar)
{
    return [status, now, calendar](QHTaskFileMap &map, qsizetype line) {
        return map.setStatus(line, status, now, calendar) ? QHTaskFileSurgeon::Change::changed()
                                                          : QHTaskFileSurgeon::Change::unchanged();
    };
}

QHTaskFileSurgeon::IndexUpdate statusRow(const QUuid &taskID, int status, const QDateTime &now, bool keepDoneDate)
{
    return [taskID, status, now, keepDoneDate](QHModelContext &context, const QHTaskFileMap &) {
        QHTaskFileSurgeon::updateIndexedStatus(context, taskID, status, now, keepDoneDate);
    };
}

bool isReadOnly(const QString &path)
{
    try {
        QHNoteFileService::ensureCollectionWritable(path);
        return false;
    } catch (const QHNoteFileError &) {
        return true;
    }
}

} // namespace

void QHTaskFileSurgeon::setStatus(
    const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, int status, Completion done)
{
    // An open note of a read-only collection could show the change but never save it.
    if (isReadOnly(path)) {
        refuse(done, readOnlyReason);
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Edit edit { taskID, fallbackParagraphIndex, statusChange(status, now, QHCalendar::current()),
        statusRow(taskID, status, now, false), true, std::nullopt };
    offerToOpenNote(path, taskID, status, [path, edit, done](bool taken) {
        if (taken)
            finishInOpenNote(path, edit.updateIndex, done);
        else
            QHTaskFileSurgeon::edit(path, edit, done);
    });
}

void QHTaskFileSurgeon::setStatus(
    const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, int status, Completion done)
{
    resolveNote(
        noteID, std::nullopt, [taskID, fallbackParagraphIndex, status, done](const std::optional<QString> &path) {
            if (path)
                setStatus(*path, taskID, fallbackParagraphIndex, status, done);
            else
                refuse(done, QHNoteWriteReport::notWrittenReason);
        });
}

void QHTaskFileSurgeon::markDone(
    const QUuid &noteID, const QUuid &taskID, const std::optional<QUuid> &collectionID, Completion done)
{
    const std::optional<QUuid> active = QHCollectionStore::shared().activeCollectionID();
    if (!collectionID || collectionID == active) {
        setStatus(noteID, taskID, -1, 2, std::move(done));
        return;
    }
    // A note of another collection: no open editor is asked, its own store follows, and a done
    // day the row has already stays.
    resolveNote(noteID, collectionID, [taskID, collectionID, done](const std::optional<QString> &path) {
        if (!path) {
            refuse(done, QHNoteWriteReport::notWrittenReason);
            return;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        edit(*path,
            { taskID, -1, statusChange(2, now, QHCalendar::current()), statusRow(taskID, 2, now, true), false,
                collectionID },
            done);
    });
}
