#include "QHNoteTaskItems.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"
#include "QHPlatform/QHUuidText.h"

#include <QHash>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <array>

namespace QHNoteTaskItems {

namespace {

// The notes that hold properties, by id; the tasks' notes are looked up here.
QHash<QUuid, QMap<QString, QString>> noteProperties(const QHModelStore &store)
{
    QHash<QUuid, QMap<QString, QString>> byNote;
    try {
        const std::unique_ptr<SQLite::Database> db = store.connect();
        SQLite::Statement statement(*db,
            "SELECT id, userPropertiesJSON FROM notes WHERE isTrashed = 0 AND userPropertiesJSON IS NOT NULL"
            " AND userPropertiesJSON <> '{}' AND userPropertiesJSON <> ''");
        while (statement.executeStep()) {
            const SQLite::Column id = statement.getColumn(0);
            const SQLite::Column json = statement.getColumn(1);
            QMap<QString, QString> properties = QHNote::stringMapFromJSON(
                QByteArray(static_cast<const char *>(json.getBlob()), json.getBytes()));
            if (!properties.isEmpty()) {
                byNote.insert(QUuid::fromString(QByteArrayView(static_cast<const char *>(id.getBlob()), id.getBytes())),
                    std::move(properties));
            }
        }
    } catch (const SQLite::Exception &error) {
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
    return byNote;
}

} // namespace

QHItem item(const QHTaskListItem &task, const QMap<QString, QString> &noteProperties)
{
    static const std::array<QString, 4> statuses { QStringLiteral("todo"), QStringLiteral("started"),
        QStringLiteral("done"), QStringLiteral("canceled") };
    static const std::array<QString, 3> priorities { QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1") };
    QHItem item;
    item.id = QStringLiteral("task:") + QHUuidText::canonical(task.id);
    item.text = task.text;
    if (quint64(task.statusRaw) < statuses.size())
        item.status = statuses[size_t(task.statusRaw)];
    item.isTask = true;
    if (task.due)
        item.due = QHDateOnly::localString(*task.due);
    if (task.priority >= 1 && task.priority <= 3)
        item.priority = priorities[size_t(task.priority - 1)];
    if (task.done)
        item.doneDate = QHDateOnly::localMinute().string(*task.done);
    item.properties = noteProperties;
    item.source = QHItem::Source::noteTask(task.noteID, task.id);
    item.context.append(task.noteTitle);
    item.context.append(task.placeHeadings());
    item.lineIndex = task.paragraphIndex;
    return item;
}

QList<QHItem> read(const QHModelStore &store, const QHCalendar &calendar)
{
    const QList<QHTaskListItem> tasks = QHTaskRowReader::read(store, calendar);
    const QHash<QUuid, QMap<QString, QString>> properties = noteProperties(store);
    const QMap<QString, QString> none;
    QList<QHItem> items;
    items.reserve(tasks.size());
    for (const QHTaskListItem &task : tasks)
        items.append(item(task, properties.value(task.noteID, none)));
    return items;
}

} // namespace QHNoteTaskItems
