#pragma once
// The choices through which the actions show and take tasks: a task's status and priority, the
// task filter of Get Tasks and the due windows of Get Tasks Due. Each keeps its raw value, its
// title and its place in the list of all its cases.

#include "QHCore/Queries/QHNoteFilters.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace QHIntents {

// A task's status by its index code; a code outside 0-3 reads as not started.
enum class QHTaskStatus { notStarted, inProgress, done, cancelled };
// A task's priority by its index code; a code outside 0-3 reads as none.
enum class QHTaskPriority { none, low, medium, high };

QHTaskStatus taskStatus(qint64 statusRaw);
QHTaskPriority taskPriority(qint64 rawInt);
QString rawValue(QHTaskStatus status);
QString rawValue(QHTaskPriority priority);
QString title(QHTaskStatus status);
QString title(QHTaskPriority priority);
std::optional<QHTaskStatus> taskStatus(const QString &raw);
std::optional<QHTaskPriority> taskPriority(const QString &raw);

} // namespace QHIntents

// The filter of Get Tasks: each case is the note filters' task predicate of the same raw value.
struct QHTaskFilter {
    using Case = QHNoteFilters::TaskPredicate;
    static QList<Case> allCases();
    static QString rawValue(Case value) { return QHNoteFilters::rawValue(value); }
    static std::optional<Case> fromRawValue(const QString &raw) { return QHNoteFilters::taskPredicate(raw); }
    static QString title(Case value);
    static QString typeName() { return QStringLiteral("Task Filter"); }
};

// The due windows of Get Tasks Due.
struct QHDueWindowOption {
    enum class Case { overdue, today, tomorrow, thisWeek, nextDays };
    static QList<Case> allCases() { return { Case::overdue, Case::today, Case::tomorrow, Case::thisWeek, Case::nextDays }; }
    static QString rawValue(Case value);
    static std::optional<Case> fromRawValue(const QString &raw);
    static QString title(Case value);
    static QStringList synonyms(Case value);
    static QString typeName() { return QStringLiteral("Due"); }
    // The note filters' window it asks for, with the days of "nextDays".
    static QHNoteFilters::DueWindow dueWindow(Case value, int days);
    // What the answer calls the window: "overdue", "due today", "due in the next 3 days".
    static QString label(Case value, int days);
    // Whether each task's due day is said.
    static bool saysDue(Case value) { return value != Case::today && value != Case::tomorrow; }
};
