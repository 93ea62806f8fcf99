#pragma once
// Task list items for the tests, made in the process's time zone.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/TaskLists/QHTaskLists.h"

#include <QStringList>
#include <QUuid>

#include <optional>

namespace QHTaskListsTest {

// Local wall-clock time in the process's zone, as an instant.
inline QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return *QHCalendar::current().moment(QDate(year, month, day), QTime(hour, minute, second));
}

// A stable id from a small number, so that failures read.
inline QUuid idOf(int n)
{
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline QHTaskListItem task(const QString &text, int id = 1, int note = 100)
{
    QHTaskListItem item;
    item.id = idOf(id);
    item.noteID = idOf(note);
    item.noteTitle = QStringLiteral("Note");
    item.text = text;
    item.noteModified = local(2025, 1, 1);
    return item;
}

inline QStringList ids(const QList<QHTaskLists::Section> &sections)
{
    QStringList result;
    for (const QHTaskLists::Section &section : sections)
        result.append(section.id);
    return result;
}

inline QStringList texts(const QList<QHTaskListItem> &items)
{
    QStringList result;
    for (const QHTaskListItem &item : items)
        result.append(item.text);
    return result;
}

} // namespace QHTaskListsTest
