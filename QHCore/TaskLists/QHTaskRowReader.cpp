/*
 * Reads task rows joined with their notes from the SQLite store and turns them into QHTaskListItem
 * values. The store overload opens a connection and passes an empty Query on; the list overload
 * collects what the visiting overload hands out. The visiting overload builds the conditions from
 * the Query, then either streams the rows in store order or sorts keys first and fetches rows by
 * page. The SQL text and the bind step must agree on the parameters ?1 to ?5. SQLite errors leave
 * as QHModelError.
 */
#include "QHTaskRowReader.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Fixed text: the archived status is the one bound value.
constexpr const char *kTasksWithNotes
    = "SELECT t.\"id\", n.\"id\", n.\"title\", n.\"dailyDate\", t.\"text\", t.\"statusRaw\", t.\"priority\","
      " t.\"dateDue\", t.\"dateScheduled\", t.\"dateCompleted\", t.\"project\", t.\"projectIsInherited\","
      " t.\"contexts\", t.\"detail\", t.\"headingPath\", t.\"paragraphIndex\", n.\"isFavourite\", n.\"modifiedDate\", t.pk"
      " FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\"";
// Uses the same join and the aliases t and n of the full select, so one condition text fits both.
constexpr const char *kKeysOfTasks = "SELECT t.pk FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\"";
// The keys travel as one JSON array in a single parameter, so one prepared statement serves pages
// of different lengths.
constexpr const char *kTheseRows = " WHERE t.pk IN (SELECT value FROM json_each(?1))";
// IS NOT treats NULL as an ordinary value, so a note without a status passes; with <> the
// comparison would be NULL and the row would be lost.
constexpr const char *kLiveNotes = " WHERE n.\"isTrashed\" = 0 AND n.\"status\" IS NOT ?1";
// Replaces the test for live notes, so tasks asked for by id are found in trashed and archived
// notes too.
constexpr const char *kTheseTasks = " WHERE t.\"id\" IN (SELECT value FROM json_each(?1))";

constexpr const char *kArchived = "archived";

QString text(const SQLite::Column &column)
{
    // A NULL column comes out as an empty text; optionalText keeps the difference.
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
    // Text that does not parse as a JSON array gives an empty list, and an element that is no
    // string gives an empty text.
    for (const QJsonValue &value : QJsonDocument::fromJson(bytes.toByteArray()).array())
        list.append(value.toString());
    return list;
}

} // namespace

QList<QHTaskListItem> QHTaskRowReader::read(const QHModelStore &store, const QHCalendar &calendar)
{
    try {
        const std::unique_ptr<SQLite::Database> db = store.connect();
        // The inner read already converts its SQLite errors; the catch here is for a failing
        // connect().
        return read(*db, Query {}, calendar);
    } catch (const SQLite::Exception &error) {
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
}

QList<QHTaskListItem> QHTaskRowReader::read(SQLite::Database &db, const Query &query, const QHCalendar &calendar)
{
    QList<QHTaskListItem> items;
    read(
        db, query,
        [&items](QHTaskListItem &&item) {
            items.append(std::move(item));
            return true;
        },
        calendar);
    return items;
}

void QHTaskRowReader::read(
    SQLite::Database &db, const Query &query, const std::function<bool(QHTaskListItem &&)> &visit, const QHCalendar &calendar)
{
    try {
        // Both variants start with WHERE and use ?1, so later conditions can be appended with AND.
        std::string where = query.ids ? kTheseTasks : kLiveNotes;
        if (query.statuses) {
            where += " AND t.\"statusRaw\" IN (";
            // The statuses are numbers and are written straight into the SQL. An empty list gives
            // IN (), which SQLite accepts and which matches no row.
            for (qsizetype i = 0; i < query.statuses->size(); ++i)
                where += (i ? ", " : "") + std::to_string(query.statuses->at(i));
            where += ")";
        }
        // Together the two bounds form a range that includes dueFrom and excludes dueBefore. A
        // task without a due date fails either test, because a comparison with NULL is not true.
        if (query.dueBefore)
            where += " AND t.\"dateDue\" < ?2";
        if (query.dueFrom)
            where += " AND t.\"dateDue\" >= ?5";
        // SQLite has no such function built in, so it has to be registered on the connection
        // before the statement is prepared.
        if (query.textContains)
            where += " AND qh_folded_contains(t.\"text\", ?4)";
        // t.pk comes last to make the order unambiguous. NOT IN (0, 1) is 0 for open tasks and so
        // puts them first; IS NULL moves undated tasks behind dated ones, where SQLite would
        // otherwise sort NULL first.
        if (query.order == Query::Order::dueThenPriority)
            where += " ORDER BY t.\"dateDue\", t.\"priority\" DESC, t.pk";
        else if (query.order == Query::Order::openFirstThenDue)
            where += " ORDER BY t.\"statusRaw\" NOT IN (0, 1), t.\"dateDue\" IS NULL, t.\"dateDue\", t.pk";
        else if (query.order == Query::Order::openFirstThenDueThenPriority)
            where += " ORDER BY t.\"statusRaw\" NOT IN (0, 1), t.\"dateDue\" IS NULL, t.\"dateDue\", t.\"priority\" DESC, t.pk";
        if (query.limit)
            where += " LIMIT ?3";
        // Binds a parameter just when its condition was added above, since an index beyond the
        // statement's highest parameter is an error.
        const auto bind = [&query](SQLite::Statement &statement) {
            if (query.ids) {
                QJsonArray ids;
                // The text comparison in SQLite is case-sensitive by default, so the ids are
                // written in upper case without braces.
                for (const QUuid &id : *query.ids)
                    ids.append(id.toString(QUuid::WithoutBraces).toUpper());
                statement.bind(1, QJsonDocument(ids).toJson(QJsonDocument::Compact).toStdString());
            } else {
                statement.bind(1, kArchived);
            }
            if (query.dueBefore)
                statement.bind(2, static_cast<int64_t>(query.dueBefore->toMSecsSinceEpoch()));
            // SQLite reads a negative LIMIT as no limit, so -1 is raised to 0 and yields no rows.
            if (query.limit)
                statement.bind(3, std::max(0, *query.limit));
            if (query.textContains)
                statement.bind(4, QHModelStore::folded(*query.textContains).toStdString());
            if (query.dueFrom)
                statement.bind(5, static_cast<int64_t>(query.dueFrom->toMSecsSinceEpoch()));
        };
        // Daily notes share their day among their tasks: each stored day is converted once.
        std::optional<qint64> lastStoredDay;
        QDateTime lastLocalDay;
        const auto itemOf = [&](SQLite::Statement &row) {
            QHTaskListItem item;
            // The column numbers follow the select list of kTasksWithNotes and have to change with
            // it; column 18, the key, is read by the paged loop below.
            item.id = uuid(row.getColumn(0));
            item.noteID = uuid(row.getColumn(1));
            item.noteTitle = text(row.getColumn(2));
            if (const SQLite::Column daily = row.getColumn(3); !daily.isNull()) {
                const qint64 stored = daily.getInt64();
                if (lastStoredDay != stored) {
                    lastStoredDay = stored;
                    lastLocalDay = QHDailyNoteService::localDay(
                        QDateTime::fromMSecsSinceEpoch(stored, QTimeZone::utc()), calendar);
                }
                item.dailyDay = lastLocalDay;
            }
            item.text = text(row.getColumn(4));
            item.statusRaw = row.getColumn(5).getInt64();
            item.priority = row.getColumn(6).getInt64();
            item.due = optionalDate(row.getColumn(7));
            item.scheduled = optionalDate(row.getColumn(8));
            item.done = optionalDate(row.getColumn(9));
            item.project = optionalText(row.getColumn(10));
            item.projectIsInherited = row.getColumn(11).getInt64() != 0;
            item.contexts = stringList(row.getColumn(12));
            item.comment = optionalText(row.getColumn(13));
            item.headingPath = stringList(row.getColumn(14));
            item.paragraphIndex = row.getColumn(15).getInt64();
            item.noteIsFavourite = row.getColumn(16).getInt64() != 0;
            item.noteModified = QDateTime::fromMSecsSinceEpoch(row.getColumn(17).getInt64(), QTimeZone::utc());
            return item;
        };
        if (query.order == Query::Order::store) {
            std::string inStoreOrder = kTasksWithNotes;
            inStoreOrder += where;
            SQLite::Statement statement(db, inStoreOrder);
            bind(statement);
            while (statement.executeStep()) {
                if (!visit(itemOf(statement)))
                    break;
            }
            return;
        }
        // An ordered reading sorts only the rows' keys, then reads the rows a page at a time in that
        // order, so a caller that keeps the first few reads no further.
        std::vector<qint64> keys;
        {
            std::string keysInOrder = kKeysOfTasks;
            keysInOrder += where;
            SQLite::Statement order(db, keysInOrder);
            bind(order);
            while (order.executeStep())
                keys.push_back(order.getColumn(0).getInt64());
        }
        constexpr std::size_t page = 200;
        std::string rowsOfKeys = kTasksWithNotes;
        rowsOfKeys += kTheseRows;
        SQLite::Statement rows(db, rowsOfKeys);
        // 450 keys are read as 0 to 199, 200 to 399 and 400 to 449.
        for (std::size_t start = 0; start < keys.size(); start += page) {
            const std::size_t end = std::min(keys.size(), start + page);
            QJsonArray pageKeys;
            for (std::size_t i = start; i < end; ++i)
                pageKeys.append(keys[i]);
            // SQLite refuses to bind to a statement that has been stepped and not reset.
            rows.reset();
            rows.bind(1, QJsonDocument(pageKeys).toJson(QJsonDocument::Compact).toStdString());
            // The IN condition promises no order, so the page is gathered by key and then handed
            // out in the order of keys.
            QHash<qint64, QHTaskListItem> found;
            while (rows.executeStep())
                found.insert(rows.getColumn(18).getInt64(), itemOf(rows));
            for (std::size_t i = start; i < end; ++i) {
                auto item = found.find(keys[i]);
                // A key whose row is no longer found is skipped; a visitor that returns false ends
                // the whole reading, not just the page.
                if (item != found.end() && !visit(std::move(*item)))
                    return;
            }
        }
    } catch (const SQLite::Exception &error) {
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
}
