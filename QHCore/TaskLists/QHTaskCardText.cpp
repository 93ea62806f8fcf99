/*
 * Turns a task item into the short texts of its card: coloured pills, the place it comes from, the
 * first line of its comment and the line shown after a repeating task moves on. The functions keep
 * no state; the current time, where one is needed, and the calendar are passed in, and comparisons
 * are made on calendar days, not times. The marks are worked out by the caller and decide which
 * planning and due pills appear. A cheaper test tells whether pills are expected without building
 * them, so its conditions must be changed along with those of the pills.
 */
#include "QHTaskCardText.h"

#include "QHCore/TaskLists/QHTaskListsDetail.h"
#include "QHPlatform/QHUnicode.h"

using QHTaskListsDetail::trimmedSpacesAndTabs;

namespace QHTaskCardText {

namespace {

const QString repeatSymbol = QStringLiteral("repeat");
const QString planSymbol = QStringLiteral("calendar.badge.clock");

} // namespace

QString day(const QDateTime &date, const QHCalendar &calendar)
{
    return QHTaskListsDetail::formatDay(QStringLiteral("EEE d MMM"), date, calendar);
}

QString shortDay(const QDateTime &date, const QHCalendar &calendar)
{
    return QHTaskListsDetail::formatDay(QStringLiteral("EEE d"), date, calendar);
}

// The order of the steps is the order of the pills: progress, planning, due, priority, contexts.
// At most one pill states the planned day and at most one the due day.
QList<Pill> pills(const QHTaskListItem &item, QHTaskLists::Marks marks, bool showsPlannedDay, const QDateTime &now,
    const QHCalendar &calendar)
{
    using Marks = QHTaskLists::Marks;
    QList<Pill> result;
    const bool open = item.isOpen();
    // A closed task gets the plain planning symbol even when its text still has a repeat rule.
    const QString scheduling = open && QHTaskLists::hasRepeatRule(item.text) ? repeatSymbol : planSymbol;
    const QDate today = calendar.day(now);

    if (marks.contains(Marks::inProgress))
        result.append({ QStringLiteral("In progress"), std::nullopt, Tone::yellow });
    if (marks.contains(Marks::lateToStart) && item.scheduled) {
        // Counts calendar days: planned at 23:00 on the 3rd and seen at 01:00 on the 4th, the task
        // is "1 day late"; on the 5th it is "2 days late". The lower bound keeps a planned day in
        // the future from giving a negative number.
        const qint64 late = std::max<qint64>(calendar.day(*item.scheduled).daysTo(today), 0);
        result.append({ QStringLiteral("Scheduled %1 \u00B7 %2 day%3 late")
                            .arg(day(*item.scheduled, calendar))
                            .arg(late)
                            .arg(late == 1 ? QString() : QStringLiteral("s")),
            scheduling, Tone::yellow });
    } else if (marks.contains(Marks::startsToday)) {
        // Reached also when the late mark is set but the item has no planned day, as the branch
        // above needs both.
        result.append({ QStringLiteral("Scheduled today"), scheduling, Tone::blue });
    } else if (showsPlannedDay && item.scheduled && open) {
        result.append({ QStringLiteral("Scheduled ") + day(*item.scheduled, calendar), scheduling, Tone::blue });
    }
    if (marks.contains(Marks::plannedAfterDue))
        result.append(
            { QStringLiteral("Scheduled after it's due"), QStringLiteral("exclamationmark.triangle"), Tone::yellow });
    if (open && item.due) {
        // Overdue is tested first and wins if both marks are set. With neither mark, a task due
        // tomorrow is yellow and one due on another day is blue.
        if (marks.contains(Marks::overdue)) {
            result.append(
                { QStringLiteral("Overdue \u00B7 ") + day(*item.due, calendar), QStringLiteral("flag.fill"), Tone::red });
        } else if (marks.contains(Marks::dueToday)) {
            result.append({ QStringLiteral("Due today"), QStringLiteral("flag.fill"), Tone::yellow });
        } else {
            const bool tomorrow = calendar.day(*item.due) == today.addDays(1);
            result.append({ QStringLiteral("Due ") + day(*item.due, calendar), QStringLiteral("flag"),
                tomorrow ? Tone::yellow : Tone::blue });
        }
    }
    switch (item.priority) {
    case 1:
        result.append({ QStringLiteral("Low"), std::nullopt, Tone::blue });
        break;
    case 2:
        result.append({ QStringLiteral("Medium"), std::nullopt, Tone::yellow });
        break;
    case 3:
        result.append({ QStringLiteral("High"), std::nullopt, Tone::red });
        break;
    default:
        break;
    }
    for (const QString &context : item.contexts)
        result.append({ u'@' + context, std::nullopt, Tone::purple });
    return result;
}

bool hasPills(const QHTaskListItem &item, QHTaskLists::Marks marks, bool showsPlannedDay)
{
    using Marks = QHTaskLists::Marks;
    // The overdue and due-today marks are left out because pills consults them only for an open
    // task with a due day, which the next test covers.
    if (marks.rawValue & (Marks::lateToStart | Marks::startsToday | Marks::inProgress | Marks::plannedAfterDue))
        return true;
    if (item.isOpen() && (item.due || (showsPlannedDay && item.scheduled)))
        return true;
    return (item.priority >= 1 && item.priority <= 3) || !item.contexts.isEmpty();
}

QString noteName(const QHTaskListItem &item, const QHCalendar &calendar)
{
    if (item.dailyDay)
        return QStringLiteral("Daily Note, ") + day(*item.dailyDay, calendar);
    return item.noteTitle;
}

QString place(const QHTaskListItem &item, bool inNoteGroup, const QHCalendar &calendar)
{
    QStringList parts;
    // Inside a note's own group the title is left out and a daily note is cut down to its day, so
    // the group's name is not repeated on each card.
    if (item.dailyDay)
        parts.append(inNoteGroup ? day(*item.dailyDay, calendar) : noteName(item, calendar));
    else if (!inNoteGroup)
        parts.append(item.noteTitle);
    const bool hasHead = !parts.isEmpty();
    parts.append(item.placeHeadings());
    QString result = parts.join(QStringLiteral(" \u203A "));
    // The leading arrow shows that the headings continue from the group's note. With title "Plan",
    // heading "Work" and project "Home", the result is "Plan › Work  ·  Home", or "› Work  ·
    // Home" in the note's group.
    if (!hasHead && !result.isEmpty())
        result.prepend(QStringLiteral("\u203A "));
    if (item.project && !item.project->isEmpty()) {
        if (!result.isEmpty())
            result += QStringLiteral("  \u00B7  ");
        result += *item.project;
    }
    // Reached with nothing to show for an ordinary note in its own group when the task has no
    // headings or project; the title then stands in.
    return result.isEmpty() ? item.noteTitle : result;
}

std::optional<QString> firstCommentLine(const QHTaskListItem &item)
{
    if (!item.comment)
        return std::nullopt;
    const QString &comment = *item.comment;
    qsizetype start = 0;
    while (start < comment.size()) {
        qsizetype end = start;
        while (end < comment.size() && !QHUnicode::isNewline(comment[end].unicode()))
            ++end;
        // Empty runs between line breaks are skipped, so a comment of two line breaks and " call"
        // gives "call". The first run that is not empty decides the result: if it holds only
        // spaces or tabs, there is none.
        if (end > start) {
            const QString line = trimmedSpacesAndTabs(comment.mid(start, end - start));
            if (line.isEmpty())
                return std::nullopt;
            return line;
        }
        start = end + 1;
    }
    return std::nullopt;
}

MovedOnLine movedOnLine(const QHTaskLists::MovedOn &move, const QDateTime &now, const QHCalendar &calendar)
{
    const bool cancelled = move.status == 3;
    QString text = cancelled ? QStringLiteral("Cancelled") : QStringLiteral("Done");
    // Without a next date the line only says that one was added. Otherwise today and tomorrow are
    // named, and any other day, including an earlier one, is written as a date.
    if (!move.next) {
        text += QStringLiteral(" \u00B7 next one added");
    } else {
        const QDate today = calendar.day(now);
        const QDate next = calendar.day(*move.next);
        text += QStringLiteral(" \u00B7 next one ");
        if (next == today)
            text += QStringLiteral("today");
        else if (next == today.addDays(1))
            text += QStringLiteral("tomorrow");
        else
            text += day(*move.next, calendar);
    }
    return { text, cancelled ? QStringLiteral("xmark.circle") : QStringLiteral("checkmark.circle.fill"),
        cancelled ? Tone::gray : Tone::green };
}

} // namespace QHTaskCardText
