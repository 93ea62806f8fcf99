#include "QHTaskRowReader.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Fixed text: the archived status is the one bound value.
constexpr const char *kTasksWithNotes
    = "SELECT t.\"id\", n.\"id\", n.\"title\", n.\"dailyDate\", t.\"text\", t.\"statusRaw\", t.\"priority\","
      " t.\"dateDue\", t.\"dateScheduled\", t.\"dateCompleted\", t.\"project\", t.\"projectIsInherited\","
      " t.\"contexts\", t.\"detail\", t.\"headingPath\", t.\"paragraphIndex\", n.\"isFavourite\", n.\"modifiedDate\""
      " FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\""
      " WHERE n.\"isTrashed\" = 0 AND n.\"status\" IS NOT ?1";

constexpr const char *kArchived = "archived";

QString text(const SQLite::Column &column)
{
    return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
}

std::optional<QString> optionalText(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return text(column);
}

std::optional<QDateTime> optionalDate(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(column.getInt64(), QTimeZone::utc());
}

QUuid uuid(const SQLite::Column &column)
{
    return QUuid::fromString(QAnyStringView(QByteArrayView(static_cast<const char *>(column.getBlob()), column.getBytes())));
}

// Stored as JSON arrays of texts; most are empty and need no parser.
QStringList stringList(const SQLite::Column &column)
{
    const QByteArrayView bytes(static_cast<const char *>(column.getBlob()), column.getBytes());
    if (column.isNull() || bytes == "[]")
        return {};
    QStringList list;
    for (const QJsonValue &value : QJsonDocument::fromJson(bytes.toByteArray()).array())
        list.append(value.toString());
    return list;
}

} // namespace

QList<QHTaskListItem> QHTaskRowReader::read(const QHModelStore &store, const QHCalendar &calendar)
{
    QList<QHTaskListItem> items;
    try {
        const std::unique_ptr<SQLite::Database> db = store.connect();
        SQLite::Statement statement(*db, kTasksWithNotes);
        statement.bind(1, kArchived);
        // Daily notes share their day among their tasks: each stored day is converted once.
        std::optional<qint64> lastStoredDay;
        QDateTime lastLocalDay;
        while (statement.executeStep()) {
            QHTaskListItem item;
            item.id = uuid(statement.getColumn(0));
            item.noteID = uuid(statement.getColumn(1));
            item.noteTitle = text(statement.getColumn(2));
            if (const SQLite::Column daily = statement.getColumn(3); !daily.isNull()) {
                const qint64 stored = daily.getInt64();
                if (lastStoredDay != stored) {
                    lastStoredDay = stored;
                    lastLocalDay = QHDailyNoteService::localDay(
                        QDateTime::fromMSecsSinceEpoch(stored, QTimeZone::utc()), calendar);
                }
                item.dailyDay = lastLocalDay;
            }
            item.text = text(statement.getColumn(4));
            item.statusRaw = statement.getColumn(5).getInt64();
            item.priority = statement.getColumn(6).getInt64();
            item.due = optionalDate(statement.getColumn(7));
            item.scheduled = optionalDate(statement.getColumn(8));
            item.done = optionalDate(statement.getColumn(9));
            item.project = optionalText(statement.getColumn(10));
            item.projectIsInherited = statement.getColumn(11).getInt64() != 0;
            item.contexts = stringList(statement.getColumn(12));
            item.comment = optionalText(statement.getColumn(13));
            item.headingPath = stringList(statement.getColumn(14));
            item.paragraphIndex = statement.getColumn(15).getInt64();
            item.noteIsFavourite = statement.getColumn(16).getInt64() != 0;
            item.noteModified = QDateTime::fromMSecsSinceEpoch(statement.getColumn(17).getInt64(), QTimeZone::utc());
            items.append(std::move(item));
        }
    } catch (const SQLite::Exception &error) {
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
    return items;
}
