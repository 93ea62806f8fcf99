#pragma once
// The reminder actions over task lines: create a reminder (a task line written into today's daily
// note or a chosen note), change one (its line edited step by step in its note file), and create
// a list (a project), with the due dates and sentences they share.

#include "QHIntents/QHIntentResult.h"

#include "QHCore/Days/QHCalendar.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

struct QHTaskListItem;

// A due date as it is asked for: any of its parts may be missing, and a time alone names no day.
struct QHDueComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;

    // "2025-03-07", "2025-03-07T23:30" or "T23:30"; none for anything else.
    static std::optional<QHDueComponents> parse(const QString &text);
};

namespace QHSiriReminderFields {
// The due day at noon in the calendar, so that the day survives any zone arithmetic; none
// without year, month and day.
std::optional<QDateTime> dueDate(const QHDueComponents &components, const QHCalendar &calendar = QHCalendar::current());
// "2026-3-7" (missing parts as 0), for the log lines.
QString logDay(const QHDueComponents &components);
} // namespace QHSiriReminderFields

namespace QHSiriReminderText {
// A task line's text after its marker with new words: the title, then the task's due day,
// priority, own project (not an inherited one), contexts and the tokens a line keeps.
QString taskLine(const QString &title, const QHTaskListItem &task);
// The one sentence an update answers, about the task as it is after the update: completion
// first, then the due date, then the flag.
QString updateAnswer(const QHTaskListItem &task, std::optional<bool> isCompleted, std::optional<bool> isFlagged,
    bool dueChanged, const QDateTime &now = QDateTime::currentDateTime());
} // namespace QHSiriReminderText

struct QHSiriCreateReminderIntent {
    QString title;
    // A list's id: "project:" and a name, "note:" and a note's id, or "daily"; another id or
    // none writes into today's daily note.
    std::optional<QString> list;
    // Added as a comment under the task.
    std::optional<QString> note;
    // True writes a high priority.
    std::optional<bool> isFlagged;
    std::optional<QHDueComponents> dueDate;
    QHIntentResult perform() const;
};

struct QHSiriUpdateReminderIntent {
    QUuid target;
    std::optional<QString> title;
    std::optional<QString> note;
    // A time alone removes the due date.
    std::optional<QHDueComponents> dueDate;
    std::optional<bool> isCompleted;
    std::optional<bool> isFlagged;
    // Only a project list can be given; a note's or the daily list is refused.
    std::optional<QString> list;
    QHIntentResult perform() const;
};

struct QHSiriCreateListIntent {
    QString name;
    // Registers the project (spaces as "-") unless one of that name exists in any case, and
    // answers its list.
    QHIntentResult perform() const;
};
