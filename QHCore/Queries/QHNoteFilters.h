#pragma once
// Filters over index rows that callers have already fetched: tasks by a simple predicate or a due
// window, the earliest modification a recent note may have, a note's tag and a text query, and
// the overdue test of a task shared by the note rows' live overdue counts and the task queries.
// Nothing here fetches, writes or caches.

#include "QHCore/Days/QHCalendar.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QHNote;
class QHTask;

namespace QHNoteFilters {

// Kept and exchanged as their names ("all", "open", …); any other text is no value.
enum class TaskPredicate { all, open, overdue, dueToday, dueThisWeek, done };
enum class RecencyWindow { any, today, last7Days, last30Days };
enum class TagMatch { exact, subtree };

QString rawValue(TaskPredicate predicate);
QString rawValue(RecencyWindow window);
QString rawValue(TagMatch match);
std::optional<TaskPredicate> taskPredicate(const QString &raw);
std::optional<RecencyWindow> recencyWindow(const QString &raw);
std::optional<TagMatch> tagMatch(const QString &raw);

// Open tasks with a due date: the overdue ones, or those not overdue that fall due today,
// tomorrow or within the next days (fewer than 2 count as 1).
struct DueWindow {
    enum class Kind { overdue, today, tomorrow, nextDays };
    Kind kind = Kind::today;
    int days = 0;

    static DueWindow overdue() { return { Kind::overdue, 0 }; }
    static DueWindow today() { return { Kind::today, 0 }; }
    static DueWindow tomorrow() { return { Kind::tomorrow, 0 }; }
    static DueWindow nextDays(int count) { return { Kind::nextDays, count }; }
    friend bool operator==(const DueWindow &a, const DueWindow &b)
    {
        return a.kind == b.kind && (a.kind != Kind::nextDays || a.days == b.days);
    }
};

// Open or in progress, with a due date whose 17:00 cutoff in the user's calendar is at or
// before now. No note gate: a task of a trashed or archived note can be overdue.
bool isOverdue(const QHTask &task, const QDateTime &now);

// The tasks of live notes (a note, not trashed, status not exactly "archived") that pass, in
// input order; days are the user's calendar's.
QList<std::shared_ptr<QHTask>> filter(
    const QList<std::shared_ptr<QHTask>> &tasks, TaskPredicate predicate, const QDateTime &now);
// The open tasks of live notes in the window, earlier due first, then larger priority, else in
// input order; days and cutoffs are the given calendar's.
QList<std::shared_ptr<QHTask>> tasks(
    const QList<std::shared_ptr<QHTask>> &tasks, DueWindow window, const QDateTime &now, const QHCalendar &calendar);
// The rules of the two above for one task of a live note, from its status code and due date.
bool passes(TaskPredicate predicate, qint64 statusRaw, const std::optional<QDateTime> &due, const QDateTime &now,
    const QHCalendar &calendar);
bool inWindow(DueWindow window, qint64 statusRaw, const std::optional<QDateTime> &due, const QDateTime &now,
    const QHCalendar &calendar);
// The order of the due windows: earlier due first (no date first), then larger priority.
bool dueEarlier(const std::optional<QDateTime> &dueA, qint64 priorityA, const std::optional<QDateTime> &dueB, qint64 priorityB);
// The earliest modification date a recent note may have; none for any time.
std::optional<QDateTime> cutoffDate(RecencyWindow window, const QDateTime &now);
// Whether a tag of the note is the name, or (subtree) lies below it, ignoring case. The name is
// taken as given: no trimming, a "#" stays.
bool hasTag(const QHNote &note, const QString &name, TagMatch match);
// The same over the texts of a note's tags.
bool hasTag(const QStringList &tagTexts, const QString &name, TagMatch match);
// Whether the title, else the text, holds the query ignoring case.
bool matches(const QHNote &note, const QString &query);

} // namespace QHNoteFilters
