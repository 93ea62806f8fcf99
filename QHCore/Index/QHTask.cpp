#include "QHTask.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/Tasks/QHTaskCreatedDates.h"

namespace {

QHFieldDescription field(const char *name, QHFieldType type, QVariant defaultValue = {}, bool optional = false)
{
    QHFieldDescription f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.defaultValue = std::move(defaultValue);
    f.isOptional = optional;
    return f;
}

} // namespace

const QHEntityDescription &QHTask::schemaMetadata()
{
    static const QHEntityDescription description = [] {
        QHEntityDescription d;
        d.name = QStringLiteral("QHTask");
        d.table = QStringLiteral("tasks");
        QHFieldDescription id = field("id", QHFieldType::uuid);
        id.isUnique = true;
        QHFieldDescription note = field("note", QHFieldType::toOne, {}, true);
        note.destination = QStringLiteral("QHNote");
        note.inverse = QStringLiteral("tasks");
        d.fields = { id, field("text", QHFieldType::string, QString()),
            field("isComplete", QHFieldType::boolean, false), field("dateCompleted", QHFieldType::date, {}, true),
            field("dateDue", QHFieldType::date, {}, true), field("priority", QHFieldType::int64, qint64(0)),
            field("project", QHFieldType::string, {}, true), field("projectIsInherited", QHFieldType::boolean, false),
            field("contexts", QHFieldType::stringList, QStringList()),
            field("paragraphIndex", QHFieldType::int64, qint64(0)), field("statusRaw", QHFieldType::int64, qint64(0)),
            field("detail", QHFieldType::string, {}, true), field("dateScheduled", QHFieldType::date, {}, true),
            field("headingPath", QHFieldType::stringList, QStringList()),
            field("dateCreated", QHFieldType::date, {}, true),
            field("dateCreatedIsFromNote", QHFieldType::boolean, false), note };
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
    if (const auto created = dateCreated())
        return { created, dateCreatedIsFromNote() };
    if (const auto owner = note())
        return { QHTaskCreatedDates::noteDay(owner->creationDate(), owner->dailyDate()), true };
    return { std::nullopt, false };
}
