/*
 * Converts between index rows and task cards, and packs task ids into the drag payload. Both
 * fromItem forms end in the moving one, and listItem copies the same fields back, so a new field
 * belongs in both directions. calendarPlanned has no counterpart in a row and is lost on the way
 * through one.
 */
#include "TaskCard.h"

#include <QHashFunctions>

TaskCard TaskCard::fromItem(const QHTaskListItem &item)
{
    // The temporary copy selects the moving overload, so the caller's item stays whole.
    return fromItem(QHTaskListItem(item));
}

TaskCard TaskCard::fromItem(QHTaskListItem &&item)
{
    TaskCard card;
    card.taskID = item.id;
    card.noteID = item.noteID;
    card.noteTitle = std::move(item.noteTitle);
    card.text = std::move(item.text);
    card.statusRaw = item.statusRaw;
    card.priority = item.priority;
    card.dateDue = std::move(item.due);
    card.detail = std::move(item.comment);
    card.project = std::move(item.project);
    card.contexts = std::move(item.contexts);
    card.paragraphIndex = item.paragraphIndex;
    card.projectIsInherited = item.projectIsInherited;
    card.dateScheduled = std::move(item.scheduled);
    card.headingPath = std::move(item.headingPath);
    card.dailyDay = std::move(item.dailyDay);
    return card;
}

QHTaskListItem TaskCard::listItem() const
{
    QHTaskListItem item;
    item.id = taskID;
    item.noteID = noteID;
    item.noteTitle = noteTitle;
    item.dailyDay = dailyDay;
    item.text = text;
    item.statusRaw = statusRaw;
    item.priority = priority;
    item.due = dateDue;
    item.scheduled = dateScheduled;
    item.project = project;
    item.projectIsInherited = projectIsInherited;
    item.contexts = contexts;
    item.comment = detail;
    item.headingPath = headingPath;
    item.paragraphIndex = paragraphIndex;
    return item;
}

size_t qHash(const TaskCard &card, size_t seed)
{
    // Hashes only the id because operator== compares only the id, and equal cards must have equal
    // hashes.
    return qHash(card.taskID, seed);
}

namespace TaskCardDrag {

QByteArray encode(const QList<QUuid> &taskIDs)
{
    QStringList texts;
    texts.reserve(taskIDs.size());
    for (const QUuid &id : taskIDs)
        texts.append(id.toString(QUuid::WithoutBraces).toUpper());
    return texts.join(QLatin1Char(',')).toUtf8();
}

QList<QUuid> decode(const QByteArray &data)
{
    QList<QUuid> ids;
    for (const QByteArray &part : data.split(',')) {
        const QUuid id = QUuid::fromString(QLatin1String(part));
        // Malformed text parses to a null id. An empty payload splits into one empty part and so
        // gives an empty list.
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

} // namespace TaskCardDrag
