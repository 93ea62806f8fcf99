#pragma once
// The one direct reader of the index's tasks: every task joined to its note, read straight from
// SQLite on a connection of its own into task list items, leaving out the tasks of notes in the
// trash or the archive. The task lists, the task board and the item views read through it, off
// the main thread.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>

#include <optional>

class QHModelStore;

namespace SQLite {
class Database;
}

namespace QHTaskRowReader {

// Which tasks a reading asks for, narrowed in the store.
struct Query {
    // Only these tasks, whatever their note: of the trash and the archive too.
    std::optional<QSet<QUuid>> ids;
    // Only tasks of these status codes.
    std::optional<QList<qint64>> statuses;
    // Only tasks with a due date at or after this moment, and before that one.
    std::optional<QDateTime> dueFrom;
    std::optional<QDateTime> dueBefore;
    // Whose text holds the text once both are lower-cased in full.
    std::optional<QString> textContains;
    enum class Order {
        store,
        // Earlier due date first (none first), then larger priority, then the row.
        dueThenPriority,
        // Open tasks first, then the rest; each earlier due first (none last), then the row.
        openFirstThenDue,
        // Open tasks first, then the rest; each earlier due first (none last), then larger
        // priority, then the row.
        openFirstThenDueThenPriority,
    };
    Order order = Order::store;
    std::optional<int> limit;
};

// In the store's order. Throws QHModelError when the store cannot be read (busy while it is
// rebuilt, damaged, gone).
QList<QHTaskListItem> read(const QHModelStore &store, const QHCalendar &calendar = QHCalendar::current());
// The tasks the query names, on a connection the caller holds (a store opened read-only, say).
QList<QHTaskListItem> read(SQLite::Database &db, const Query &query, const QHCalendar &calendar = QHCalendar::current());
// The same handed over one by one, in order, until the visitor answers false: a caller that keeps
// the first few of a long ordered list reads no further.
void read(SQLite::Database &db, const Query &query, const std::function<bool(QHTaskListItem &&)> &visit,
    const QHCalendar &calendar = QHCalendar::current());

} // namespace QHTaskRowReader
