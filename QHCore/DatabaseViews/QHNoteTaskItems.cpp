/*
 * Builds view items from the tasks in the store, joining each task with the properties of its note
 * in memory. The tasks and the notes' properties are read separately, then makeItem turns each
 * task into an item. One formatter cache serves the whole run, since many tasks fall on the same
 * days.
 */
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
    // Notes with nothing to offer are left out, by the query for null, empty and "{}" texts and by
    // the check below for JSON that yields no entries. A note absent from the result therefore
    // simply has no properties.
    QHash<QUuid, QMap<QString, QString>> byNote;
    try {
        const std::unique_ptr<SQLite::Database> db = store.connect();
        SQLite::Statement statement(*db,
            "SELECT id, userPropertiesJSON FROM notes WHERE isTrashed = 0 AND userPropertiesJSON IS NOT NULL"
            " AND userPropertiesJSON <> '{}' AND userPropertiesJSON <> ''");
        while (statement.executeStep()) {
            const SQLite::Column id = statement.getColumn(0);
            const SQLite::Column json = statement.getColumn(1);
            // The byte array copies the column's bytes, which SQLite keeps valid only until the
            // statement steps on.
            QMap<QString, QString> properties
                = QHNote::stringMapFromJSON(QByteArray(static_cast<const char *>(json.getBlob()), json.getBytes()));
            if (!properties.isEmpty()) {
                byNote.insert(QUuid::fromString(QByteArrayView(static_cast<const char *>(id.getBlob()), id.getBytes())),
                    std::move(properties));
            }
        }
    } catch (const SQLite::Exception &error) {
        // SQLite errors are rethrown as the model's own error with code and message kept, so
        // callers of read need not know about the database library.
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
    return byNote;
}

// The local day and minute texts of task dates. Tasks share their days, so each day is written by
// the day formatter once; a minute is that day's text and the wall-clock time, as the minute
// formatter writes it.
class StampTexts {
public:
    // The day is taken from the wall clock of the formatter's own calendar. Another calendar could
    // file an instant near midnight under the wrong day, and the cached text would then be wrong
    // for later tasks as well.
    QString day(const QDateTime &instant) { return dayText(m_local.calendar().wallClock(instant).date(), instant); }
    QString minute(const QDateTime &instant)
    {
        const QDateTime wall = m_local.calendar().wallClock(instant);
        const QTime time = wall.time();
        // Hour and minute are padded to two digits, so five past nine ends in "T09:05"; seconds
        // are dropped.
        const QChar zero(u'0');
        return dayText(wall.date(), instant) + u'T' + QString::number(time.hour()).rightJustified(2, zero) + u':'
            + QString::number(time.minute()).rightJustified(2, zero);
    }

private:
    QString dayText(QDate day, const QDateTime &instant)
    {
        // The first instant seen on a day supplies the text for all later ones, which holds as
        // long as the formatter's text depends on the day alone.
        auto found = m_days.constFind(day);
        if (found == m_days.cend())
            found = m_days.insert(day, m_local.string(instant));
        return *found;
    }
    const QHDateOnly::Formatter &m_local = QHDateOnly::local();
    QHash<QDate, QString> m_days;
};

QHItem makeItem(const QHTaskListItem &task, const QMap<QString, QString> &noteProperties, StampTexts &stamps)
{
    static const std::array<QString, 4> statuses { QStringLiteral("todo"), QStringLiteral("started"),
        QStringLiteral("done"), QStringLiteral("canceled") };
    static const std::array<QString, 3> priorities { QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1") };
    QHItem item;
    item.id = QStringLiteral("task:") + QHUuidText::canonical(task.id);
    item.text = task.text;
    // The unsigned cast turns a negative status into a huge number, so one comparison rejects both
    // ends of the range and the item's status stays as it was constructed.
    if (quint64(task.statusRaw) < statuses.size())
        item.status = statuses[size_t(task.statusRaw)];
    item.isTask = true;
    if (task.due)
        item.due = stamps.day(*task.due);
    // The scale is reversed: a task priority of 3 takes index 2 and becomes "1", and 1 becomes
    // "3". Values outside 1 to 3 leave the item without a priority from the task.
    if (task.priority >= 1 && task.priority <= 3)
        item.priority = priorities[size_t(task.priority - 1)];
    if (task.done)
        item.doneDate = stamps.minute(*task.done);
    item.properties = noteProperties;
    item.source = QHItem::Source::noteTask(task.noteID, task.id);
    item.context.append(task.noteTitle);
    item.context.append(task.placeHeadings());
    item.lineIndex = task.paragraphIndex;
    return item;
}

} // namespace

// The cache lives for this one call; for many tasks, read shares one between them.
QHItem item(const QHTaskListItem &task, const QMap<QString, QString> &noteProperties)
{
    StampTexts stamps;
    return makeItem(task, noteProperties, stamps);
}

QList<QHItem> read(const QHModelStore &store, const QHCalendar &calendar)
{
    const QList<QHTaskListItem> tasks = QHTaskRowReader::read(store, calendar);
    const QHash<QUuid, QMap<QString, QString>> properties = noteProperties(store);
    const QMap<QString, QString> none;
    StampTexts stamps;
    QList<QHItem> items;
    items.reserve(tasks.size());
    // A task whose note is not in the hash gets the empty map and is still listed.
    for (const QHTaskListItem &task : tasks)
        items.append(makeItem(task, properties.value(task.noteID, none), stamps));
    return items;
}

} // namespace QHNoteTaskItems
