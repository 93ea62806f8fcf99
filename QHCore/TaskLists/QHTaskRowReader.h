#pragma once
// The one direct reader of the index's tasks: every task joined to its note, read straight from
// SQLite on a connection of its own into task list items, leaving out the tasks of notes in the
// trash or the archive. The task lists, the task board and the item views read through it, off
// the main thread.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QList>

class QHModelStore;

namespace QHTaskRowReader {

// In the store's order. Throws QHModelError when the store cannot be read (busy while it is
// rebuilt, damaged, gone).
QList<QHTaskListItem> read(const QHModelStore &store, const QHCalendar &calendar = QHCalendar::current());

} // namespace QHTaskRowReader
