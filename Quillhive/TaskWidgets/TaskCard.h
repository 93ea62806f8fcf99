#pragma once
// One task of the index as the board, the calendar and the other task views hold it: a snapshot
// that is never written back (edits go through the task file editor, after which the views
// reload), known by its task alone, and the drag payload that carries cards between views.

#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct TaskCard {
    QUuid taskID;
    QUuid noteID;
    QString noteTitle;
    QString text;
    // 0 not started, 1 in progress, 2 done, 3 cancelled; 2 and above are closed.
    qint64 statusRaw = 0;
    // 0 none, 1 low, 2 medium, 3 high.
    qint64 priority = 0;
    std::optional<QDateTime> dateDue;
    // The task's comment lines.
    std::optional<QString> detail;
    // A slash separates a parent project from a sub-project.
    std::optional<QString> project;
    // In lower case, as the index keeps them.
    QStringList contexts;
    // Where the task line stood in its note: the file editor's locator of last resort.
    qint64 paragraphIndex = 0;
    bool projectIsInherited = false;
    std::optional<QDateTime> dateScheduled;
    QStringList headingPath;
    std::optional<QDateTime> dailyDay;
    // Set only on the copies the task calendar places on a day by their scheduled date.
    bool calendarPlanned = false;

    static TaskCard fromItem(const QHTaskListItem &item);
    // Takes the item's texts and lists over, for the many rows of a fetch.
    static TaskCard fromItem(QHTaskListItem &&item);
    // The card as a row of the task lists, for the shared task editors and menus.
    QHTaskListItem listItem() const;

    bool isOpen() const { return statusRaw < 2; }

    // One card per task: two snapshots of a task are the same card whatever they hold.
    friend bool operator==(const TaskCard &a, const TaskCard &b) { return a.taskID == b.taskID; }
};

size_t qHash(const TaskCard &card, size_t seed = 0);

namespace TaskCardDrag {

inline const QString mimeType = QStringLiteral("application/x-com.quillhive.taskcard");

// The task ids as UUID texts joined by ",".
QByteArray encode(const QList<QUuid> &taskIDs);
// The parts between the commas that are UUIDs, in order; anything else is left out.
QList<QUuid> decode(const QByteArray &data);

} // namespace TaskCardDrag
