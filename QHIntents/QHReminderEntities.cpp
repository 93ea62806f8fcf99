/*
 * Maps task rows to reminders and to the lists they belong to, and both to JSON. A list is known
 * by a text id, which the factories build and target() takes apart again, so the two sides must
 * agree on the prefixes and on the form of the UUID. Reminders are made from a task row in one
 * step, with their list chosen on the way, and hold no link back to the index.
 */
#include "QHReminderEntities.h"

#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/Tasks/QHSpokenTask.h"

#include <QJsonArray>

namespace {

// These three texts are the whole id format, shared by the factories and target(). Changing one
// makes ids that a caller has kept unreadable.
const QString kProjectPrefix = QStringLiteral("project:");
const QString kNotePrefix = QStringLiteral("note:");
const QString kDaily = QStringLiteral("daily");

// Pairs the two lists by position, so titles must have an entry for each raw value, in the same
// order; at() requires a valid index.
std::optional<QString> titleOf(const QString &rawValue, const QStringList &rawValues, const QStringList &titles)
{
    const qsizetype at = rawValues.indexOf(rawValue);
    if (at < 0)
        return std::nullopt;
    return titles.at(at);
}

} // namespace

QStringList QHSiriReminderListType::rawValues()
{
    return { standard };
}

std::optional<QString> QHSiriReminderListType::title(const QString &rawValue)
{
    return titleOf(rawValue, rawValues(), { QStringLiteral("Standard") });
}

QStringList QHSiriReminderLocationTriggerEvent::rawValues()
{
    return { QStringLiteral("arrive"), QStringLiteral("depart") };
}

std::optional<QString> QHSiriReminderLocationTriggerEvent::title(const QString &rawValue)
{
    return titleOf(rawValue, rawValues(), { QStringLiteral("Arriving"), QStringLiteral("Leaving") });
}

// ---- Lists ----

std::optional<QHSiriReminderListEntity::Target> QHSiriReminderListEntity::target(const QString &id)
{
    if (id == kDaily)
        return Target { Target::Kind::daily, {}, {} };
    // Whatever follows the prefix is the name, colons included: "project:a:b" gives "a:b".
    if (id.startsWith(kProjectPrefix))
        return Target { Target::Kind::project, id.mid(kProjectPrefix.size()), {} };
    if (id.startsWith(kNotePrefix)) {
        // Exactly a UUID: no braces, no white space.
        const QString rest = id.mid(kNotePrefix.size());
        const QUuid note = QUuid::fromString(rest);
        // The length test is needed because QUuid also reads the form with braces, which has 38
        // characters; 32 digits and 4 hyphens make 36. The null UUID is refused as well.
        if (rest.size() != 36 || note.isNull())
            return std::nullopt;
        return Target { Target::Kind::note, {}, note };
    }
    return std::nullopt;
}

QHSiriReminderListEntity QHSiriReminderListEntity::project(const QString &name)
{
    return { kProjectPrefix + name, name };
}

QHSiriReminderListEntity QHSiriReminderListEntity::daily()
{
    return { kDaily, QStringLiteral("Daily Note") };
}

QHSiriReminderListEntity QHSiriReminderListEntity::noteList(const QUuid &noteID, const QString &title)
{
    // Upper case without braces gives each note a single spelling. mergeByID() compares ids as
    // plain text, so a second spelling would list the note twice.
    return { kNotePrefix + noteID.toString(QUuid::WithoutBraces).toUpper(), title };
}

QHSiriReminderListEntity QHSiriReminderListEntity::list(const QHTaskListItem &item)
{
    // An empty project counts as none, so the task falls to its note or the daily list.
    if (item.project && !item.project->isEmpty())
        return project(*item.project);
    if (!item.dailyDay)
        return noteList(item.noteID, item.noteTitle);
    return daily();
}

void QHSiriReminderListEntity::mergeByID(
    const QList<QHSiriReminderListEntity> &lists, QHash<QString, QHSiriReminderListEntity> &into)
{
    for (const QHSiriReminderListEntity &list : lists) {
        // The test is needed because QHash::insert() would replace the entry already there.
        if (!into.contains(list.id))
            into.insert(list.id, list);
    }
}

QJsonObject QHSiriReminderListEntity::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name }, { QStringLiteral("type"), type } };
}

// ---- Reminders ----

QHSiriReminderEntity QHSiriReminderEntity::fromItem(const QHTaskListItem &item, const QHCalendar &calendar)
{
    QHSiriReminderEntity entity;
    entity.id = item.id;
    entity.title = QHSpokenTask::words(item.text);
    if (item.comment && !item.comment->isEmpty())
        entity.note = *item.comment;
    if (item.due)
        entity.dueDate = calendar.day(*item.due);
    entity.isCompleted = !item.isOpen();
    // Only priority 3 sets the flag. For lower ones it stays without a value, and toJson() then
    // leaves the key out instead of writing false.
    if (item.priority == 3)
        entity.isFlagged = true;
    entity.completionDate = item.done;
    entity.list = QHSiriReminderListEntity::list(item);
    return entity;
}

QJsonObject QHSiriReminderEntity::toJson() const
{
    // These keys are present in each reminder, tags and urls as empty arrays; the optional ones
    // below appear only when they have a value.
    QJsonObject object {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("title"), title },
        { QStringLiteral("tags"), QJsonArray() },
        { QStringLiteral("urls"), QJsonArray() },
        { QStringLiteral("isCompleted"), isCompleted },
        { QStringLiteral("list"), list.toJson() },
    };
    if (note)
        object.insert(QStringLiteral("note"), *note);
    if (dueDate)
        object.insert(QStringLiteral("dueDate"), dueDate->toString(QStringLiteral("yyyy-MM-dd")));
    if (isFlagged)
        object.insert(QStringLiteral("isFlagged"), *isFlagged);
    if (completionDate)
        object.insert(QStringLiteral("completionDate"), qhIntentDate(*completionDate));
    return object;
}
