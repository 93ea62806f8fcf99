#pragma once
// The task lines of the collection's notes as items of a view over items: one item per task of a
// note that is neither trashed nor archived, read through the one direct task reader, with the
// note's own properties. Off the main thread.

#include "QHCore/DatabaseViews/QHItem.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QList>
#include <QMap>

class QHModelStore;

namespace QHNoteTaskItems {

// In the store's order. Throws QHModelError when the store cannot be read.
QList<QHItem> read(const QHModelStore &store, const QHCalendar &calendar = QHCalendar::current());

// "task:<id>"; the status word of the task's state; the due day and the done minute in the local
// zone; "1" for a high priority through "3" for a low one; the note's title then the headings
// above the task as its context.
QHItem item(const QHTaskListItem &task, const QMap<QString, QString> &noteProperties);

} // namespace QHNoteTaskItems
