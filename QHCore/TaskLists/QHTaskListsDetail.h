#pragma once
// What the task lists' own files share and nobody else needs.

#include "QHCore/Days/QHCalendar.h"

#include <QString>

namespace QHTaskListsDetail {

// The day written with a localized template ("EEE d MMM", "LLLL", "y") in the user's locale.
QString formatDay(const QString &dateTemplate, const QDateTime &day, const QHCalendar &calendar);
// The calendar day of a task's date. Task dates repeat (most are the start of a day), so the days
// are kept per thread for the zone last asked about.
QDate dayOf(const QDateTime &instant, const QHCalendar &calendar);
// Today for one moment: its day and its 5 PM cutoff, worked out once per thread for a run of
// calls with the same moment and zone (a snapshot asks for every task several times).
struct Today {
    QDate day;
    QDateTime cutoff;
};
const Today &today(const QDateTime &now, const QHCalendar &calendar);
// What QHTaskDue::isOverdue answers, from the due day alone: a due day before today is overdue
// all day, today's from the cutoff on, a later one not yet.
bool isOverdue(const QDateTime &due, const QDateTime &now, const QHCalendar &calendar);

// The text without the spaces and tabs at its ends (the note format's own trim).
QString trimmedSpacesAndTabs(const QString &text);

// Plain string order: Unicode scalar values of the canonical forms, case-sensitive.
bool plainPrecedes(const QString &lhs, const QString &rhs);

} // namespace QHTaskListsDetail
