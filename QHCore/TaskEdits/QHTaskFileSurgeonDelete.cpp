// Deleting a task from its note file with everything under it, and the rows of what went.

#include "QHTaskFileSurgeon.h"

namespace {

using Surgeon = QHTaskFileSurgeon;

Surgeon::Edit deleteEdit(const QUuid &taskID, qint64 fallbackParagraphIndex)
{
    // The tasks whose entries went with the lines, found by the change and dropped from the index
    // after the write (both run in the one pool job of the edit).
    auto removed = std::make_shared<QList<QUuid>>();
    return { taskID, fallbackParagraphIndex,
        [removed](QHTaskFileMap &map, qsizetype line) {
            *removed = map.removeTask(line);
            return Surgeon::Change::changed();
        },
        [taskID, removed](QHModelContext &context, const QHTaskFileMap &) {
            Surgeon::deleteIndexedTasks(context, QList<QUuid> { taskID } + *removed);
        },
        false, std::nullopt };
}

} // namespace

void QHTaskFileSurgeon::deleteTask(
    const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, Completion done)
{
    edit(path, deleteEdit(taskID, fallbackParagraphIndex), std::move(done));
}

void QHTaskFileSurgeon::deleteTask(
    const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, Completion done)
{
    editNote(noteID, deleteEdit(taskID, fallbackParagraphIndex), std::move(done));
}
