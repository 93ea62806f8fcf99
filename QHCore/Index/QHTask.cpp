/*
 * Ties a task row to its table and works out the two answers that need more than one field: the
 * day a task was created and whether it is overdue. The description is built once, and the
 * accessors reach its fields by the numbers of the Field enum. A created task has no note until
 * setNote is called, which matters to createdDay, since that falls back on the note.
 */
#include "QHTask.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHCore/Tasks/QHTaskDue.h"

const QHEntityDescription &QHTask::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHTask");
        d.table = QStringLiteral("tasks");
        QHFieldDescription id = qhField("id", QHFieldType::uuid);
        id.isUnique = true;
        QHFieldDescription note = qhField("note", QHFieldType::toOne, {}, true);
        note.destination = QStringLiteral("QHNote");
        note.inverse = QStringLiteral("tasks");
        // These stand in the order of the Field enum; a new field has to take the same place in
        // both, or accessors would reach a neighbour's value.
        d.fields = { id, qhField("text", QHFieldType::string, QString()),
            qhField("isComplete", QHFieldType::boolean, false), qhField("dateCompleted", QHFieldType::date, {}, true),
            qhField("dateDue", QHFieldType::date, {}, true), qhField("priority", QHFieldType::int64, qint64(0)),
            qhField("project", QHFieldType::string, {}, true), qhField("projectIsInherited", QHFieldType::boolean, false),
            qhField("contexts", QHFieldType::stringList, QStringList()),
            qhField("paragraphIndex", QHFieldType::int64, qint64(0)), qhField("statusRaw", QHFieldType::int64, qint64(0)),
            qhField("detail", QHFieldType::string, {}, true), qhField("dateScheduled", QHFieldType::date, {}, true),
            qhField("headingPath", QHFieldType::stringList, QStringList()),
            qhField("dateCreated", QHFieldType::date, {}, true),
            qhField("dateCreatedIsFromNote", QHFieldType::boolean, false), note };
        // Open tasks by due date with their note, so due lists are counted from the index alone.
        d.indexes = { { QStringLiteral("isComplete"), QStringLiteral("dateDue"), QStringLiteral("note") } };
        return d;
    }();
    return description;
}

QHTask::QHTask(const QHEntityDescription &entity)
    : QHModelRow(entity)
{
}

std::shared_ptr<QHTask> QHTask::create(const QUuid &id, const QString &text, qint64 paragraphIndex)
{
    auto task = std::make_shared<QHTask>(schemaMetadata());
    // Defaults come first, so that the three given values are the ones that stay.
    task->applyDefaults();
    task->setId(id);
    task->setText(text);
    task->setParagraphIndex(paragraphIndex);
    return task;
}

std::shared_ptr<QHNote> QHTask::note() const
{
    return std::static_pointer_cast<QHNote>(toOne(fNote));
}

void QHTask::setNote(const std::shared_ptr<QHNote> &note)
{
    setToOne(fNote, note);
}

QHTask::CreatedDay QHTask::createdDay() const
{
    // A stored day keeps its stored flag, since it may itself have been taken from the note when
    // the row was filled.
    if (const auto created = dateCreated())
        return { created, dateCreatedIsFromNote() };
    if (const auto owner = note())
        return { QHTaskCreatedDates::noteDay(owner->creationDate(), owner->dailyDate()), true };
    return { std::nullopt, false };
}

bool QHTask::isOverdue(const QDateTime &now) const
{
    const qint64 status = statusRaw();
    // Any other status ends it here, however old the due date; isComplete is not consulted.
    if (status != 0 && status != 1)
        return false;
    const auto due = dateDue();
    return due && QHTaskDue::isOverdue(*due, now, QHCalendar::current());
}
