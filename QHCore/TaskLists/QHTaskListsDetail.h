#pragma once
// What the task lists' own files share and nobody else needs.

#include "QHCore/Days/QHCalendar.h"

#include <QString>

namespace QHTaskListsDetail {

// The day written with a localized template ("EEE d MMM", "LLLL", "y") in the user's locale.
QString formatDay(const QString &dateTemplate, const QDateTime &day, const QHCalendar &calendar);
// Plain string order: Unicode scalar values of the canonical forms, case-sensitive.
bool plainPrecedes(const QString &lhs, const QString &rhs);

} // namespace QHTaskListsDetail
