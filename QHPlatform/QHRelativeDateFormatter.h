#pragma once
// "2 hr. ago", "in 3 days", "2 hours ago": how long before or after a moment a date lies, in the largest whole
// unit that fits (years down to seconds), with abbreviated or full units in the user's language (ICU's
// relative date-time format; English where the locale is the bare C one).

#include <QDateTime>
#include <QString>

namespace QHRelativeDateFormatter {

// Abbreviated units; any thread.
QString abbreviated(const QDateTime &date, const QDateTime &relativeTo);
// Full unit names ("2 days ago"); any thread.
QString full(const QDateTime &date, const QDateTime &relativeTo);

} // namespace QHRelativeDateFormatter
