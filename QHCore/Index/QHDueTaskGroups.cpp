#include "QHDueTaskGroups.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHModelStore.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <limits>

namespace {

// The statements are fixed text: every value they compare with is bound. The counts take ?1 to ?4
// as the ends of the overdue, today and upcoming ranges (the first below every date) and ?5 as the
// archived status. They are answered from the index of open tasks by due date: the open dated
// tasks of all notes range by range from the index alone, less those of the few notes in the trash
// or the archive. The first tasks of a range are taken in index order, each checked against its
// note, so that only they are read whole.
QString countInRange(const char *from, const char *to)
{
    return QStringLiteral("(SELECT COUNT(*) FROM tasks WHERE \"isComplete\" = 0 AND \"note_pk\" IS NOT NULL"
                          " AND \"dateDue\" >= %1 AND \"dateDue\" < %2)")
        .arg(QLatin1String(from), QLatin1String(to));
}
const QString kCountAll = QStringLiteral("SELECT ") + countInRange("?1", "?2") + u',' + countInRange("?2", "?3") + u','
    + countInRange("?3", "?4");
// The notes come first (CROSS JOIN keeps that order) and their tasks are found by note: the unary
// "+" keeps the planner from walking the due-date index for every one of them.
const QString kCountPutAway
    = QStringLiteral("SELECT COALESCE(SUM(t.\"dateDue\" < ?2), 0),"
                     " COALESCE(SUM(t.\"dateDue\" >= ?2 AND t.\"dateDue\" < ?3), 0),"
                     " COALESCE(SUM(t.\"dateDue\" >= ?3 AND t.\"dateDue\" < ?4), 0)"
                     " FROM (SELECT pk FROM notes WHERE \"isTrashed\" <> 0 OR \"status\" IS ?5) AS putAway"
                     " CROSS JOIN tasks t ON t.\"note_pk\" = putAway.pk WHERE +t.\"isComplete\" = 0");
const QString kFirstOfRange
    = QStringLiteral("SELECT t.\"id\", t.\"text\", t.\"dateDue\", t.\"priority\", n.\"id\", n.\"title\""
                     " FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\""
                     " WHERE t.\"isComplete\" = 0 AND t.\"dateDue\" >= ?1 AND t.\"dateDue\" < ?2"
                     " AND n.\"isTrashed\" = 0 AND n.\"status\" IS NOT ?4"
                     " ORDER BY t.\"dateDue\", t.\"note_pk\", t.pk LIMIT ?3");

// The status of an archived note, bound as text.
constexpr const char *kArchived = "archived";

qint64 milliseconds(const QDateTime &instant)
{
    return QHModelValues::encode(QHFieldType::date, instant).toLongLong();
}

QVariant column(SQLite::Statement &statement, int index, QHFieldType type)
{
    const SQLite::Column value = statement.getColumn(index);
    if (value.isInteger())
        return QHModelValues::decode(type, qint64(value.getInt64()));
    return QHModelValues::decode(type, QString::fromUtf8(static_cast<const char *>(value.getBlob()), value.getBytes()));
}

} // namespace

QHDueTaskGroups::Bounds QHDueTaskGroups::bounds(const QDateTime &now, const QHCalendar &calendar)
{
    const QDate today = calendar.day(now);
    Bounds bounds;
    bounds.todayEnd = calendar.startOfDay(today.addDays(1));
    bounds.upcomingEnd = calendar.startOfDay(today.addDays(8));
    bounds.overdueEnd = QHTaskDue::isOverdue(now, now, calendar) ? bounds.todayEnd : calendar.startOfDay(today);
    return bounds;
}

QHDueTaskGroups QHDueTaskGroups::read(const QHModelStore &store, const Bounds &bounds, int listedPerGroup)
{
    const qint64 edges[4] = { std::numeric_limits<qint64>::min(), milliseconds(bounds.overdueEnd),
        milliseconds(bounds.todayEnd), milliseconds(bounds.upcomingEnd) };
    QHDueTaskGroups groups;
    try {
        const std::unique_ptr<SQLite::Database> db = store.connect();
        for (const QString &sql : { kCountAll, kCountPutAway }) {
            SQLite::Statement counts(*db, sql.toStdString());
            for (int i = 0; i < 4; ++i)
                counts.bind(i + 1, static_cast<int64_t>(edges[i]));
            const bool putAway = sql == kCountPutAway;
            if (putAway)
                counts.bind(5, kArchived);
            if (counts.executeStep()) {
                for (int group = 0; group < 3; ++group)
                    groups.counts[group] += (putAway ? -1 : 1) * counts.getColumn(group).getInt64();
            }
        }

        SQLite::Statement first(*db, kFirstOfRange.toStdString());
        for (int group = 0; group < 3; ++group) {
            if (groups.counts[group] == 0)
                continue;
            first.reset();
            first.bind(1, static_cast<int64_t>(edges[group]));
            first.bind(2, static_cast<int64_t>(edges[group + 1]));
            first.bind(3, listedPerGroup);
            first.bind(4, kArchived);
            while (first.executeStep()) {
                Task task;
                task.id = column(first, 0, QHFieldType::uuid).toUuid();
                task.text = column(first, 1, QHFieldType::string).toString();
                task.dateDue = column(first, 2, QHFieldType::date).toDateTime();
                task.priority = column(first, 3, QHFieldType::int64).toLongLong();
                task.noteID = column(first, 4, QHFieldType::uuid).toUuid();
                task.noteTitle = column(first, 5, QHFieldType::string).toString();
                groups.tasks[group].append(std::move(task));
            }
        }
    } catch (const SQLite::Exception &error) {
        throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
    }
    return groups;
}
