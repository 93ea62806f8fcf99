/*
 * Copies an index row into the plain values a database view reads, keeping the row itself
 * alongside, and counts overdue tasks from the copied list against a moment the caller gives.
 */
#include "Quillhive/DatabaseViews/QHViewNote.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"

QHViewNote QHViewNote::from(const std::shared_ptr<QHNote> &note)
{
    QHViewNote view;
    view.id = note->id();
    view.title = note->title();
    view.creationDate = note->creationDate();
    view.modifiedDate = note->modifiedDate();
    view.isFavourite = note->isFavourite();
    view.activeTaskCount = note->activeTaskCount();
    view.doneTaskCount = note->doneTaskCount();
    view.size = note->size();
    view.lineCount = note->lineCount();
    for (const auto &tag : note->tags())
        view.tags.append(tag->text());
    view.userProperties = note->userProperties();
    view.tasks = note->tasks();
    view.row = note;
    return view;
}

qint64 QHViewNote::liveOverdueTaskCount(const QDateTime &now) const
{
    if (activeTaskCount <= 0)
        return 0;
    // Counts only tasks that were loaded: an active count of 3 with an empty list gives 0.
    return std::count_if(
        tasks.cbegin(), tasks.cend(), [&](const std::shared_ptr<QHTask> &task) { return task->isOverdue(now); });
}
