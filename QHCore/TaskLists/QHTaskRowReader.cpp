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
      " FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\"";
constexpr const char *kLiveNotes = " WHERE n.\"isTrashed\" = 0 AND n.\"status\" IS NOT ?1";
constexpr const char *kTheseTasks = " WHERE t.\"id\" IN (SELECT value FROM json_each(?1))";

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
    try {
        const std::unique_ptr<SQLite::Database> db = store.connect();
        return read(*db, Query {}, calendar);
    } catch (const SQLite::Exception &error) {
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
}

QList<QHTaskListItem> QHTaskRowReader::read(SQLite::Database &db, const Query &query, const QHCalendar &calendar)
{
    QList<QHTaskListItem> items;
    try {
        std::string sql = kTasksWithNotes;
        sql += query.ids ? kTheseTasks : kLiveNotes;
        if (query.statuses) {
            sql += " AND t.\"statusRaw\" IN (";
            for (qsizetype i = 0; i < query.statuses->size(); ++i)
                sql += (i ? ", " : "") + std::to_string(query.statuses->at(i));
            sql += ")";
        }
        if (query.dueBefore)
            sql += " AND t.\"dateDue\" < ?2";
        if (query.textContains)
            sql += " AND qh_folded_contains(t.\"text\", ?4)";
        if (query.order == Query::Order::dueThenPriority)
            sql += " ORDER BY t.\"dateDue\", t.\"priority\" DESC, t.pk";
        else if (query.order == Query::Order::openFirstThenDue)
            sql += " ORDER BY t.\"statusRaw\" NOT IN (0, 1), t.\"dateDue\" IS NULL, t.\"dateDue\", t.pk";
        if (query.limit)
            sql += " LIMIT ?3";
        SQLite::Statement statement(db, sql);
        if (query.ids) {
            QJsonArray ids;
            for (const QUuid &id : *query.ids)
                ids.append(id.toString(QUuid::WithoutBraces).toUpper());
            statement.bind(1, QJsonDocument(ids).toJson(QJsonDocument::Compact).toStdString());
        } else {
            statement.bind(1, kArchived);
        }
        if (query.dueBefore)
            statement.bind(2, static_cast<int64_t>(query.dueBefore->toMSecsSinceEpoch()));
        if (query.limit)
            statement.bind(3, std::max(0, *query.limit));
        if (query.textContains)
            statement.bind(4, QHModelStore::folded(*query.textContains).toStdString());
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
