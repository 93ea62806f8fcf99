#pragma once
// The short texts of a task card: the pills under the task's words (scheduling, due day,
// priority, contexts), the line that says where the task lives, the first line of its comment
// and the caption of a finished repeating task whose next one was added. Days are written as the
// user's locale writes "EEE d MMM". The tones are in QHTaskCardTone.h.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/TaskLists/QHTaskLists.h"
#include "QHCore/Tasks/QHTaskCardTone.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace QHTaskCardText {

struct Pill {
    QString text;
    // A symbol drawn before the text.
    std::optional<QString> symbol;
    Tone tone = Tone::blue;
    friend bool operator==(const Pill &, const Pill &) = default;
};

QList<Pill> pills(const QHTaskListItem &item, QHTaskLists::Marks marks, bool showsPlannedDay, const QDateTime &now,
    const QHCalendar &calendar = QHCalendar::current());
// Whether pills would give any, without making their texts.
bool hasPills(const QHTaskListItem &item, QHTaskLists::Marks marks, bool showsPlannedDay);
// The note, its headings and the project; inside its note's group the note is left out.
QString place(const QHTaskListItem &item, bool inNoteGroup, const QHCalendar &calendar = QHCalendar::current());
// The note title, or "Daily Note, " and the day.
QString noteName(const QHTaskListItem &item, const QHCalendar &calendar = QHCalendar::current());
std::optional<QString> firstCommentLine(const QHTaskListItem &item);

struct MovedOnLine {
    QString text;
    QString symbol;
    Tone tone = Tone::green;
    friend bool operator==(const MovedOnLine &, const MovedOnLine &) = default;
};
MovedOnLine movedOnLine(
    const QHTaskLists::MovedOn &move, const QDateTime &now, const QHCalendar &calendar = QHCalendar::current());

// The day as the cards write it.
QString day(const QDateTime &date, const QHCalendar &calendar = QHCalendar::current());
// The day as the user's locale writes "EEE d", for a day of the coming week.
QString shortDay(const QDateTime &date, const QHCalendar &calendar = QHCalendar::current());

} // namespace QHTaskCardText
