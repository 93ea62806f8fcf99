#pragma once
// A row's due date: a local calendar day written "yyyy-MM-dd", without time or zone.

#include <QDateTime>
#include <QString>

#include <optional>

namespace QHBikeDueDate {

// The start of the local day named by the value's first ten characters; none when they name none.
std::optional<QDateTime> date(const QString &from);
// The local day the instant falls on.
QString attributeValue(const QDateTime &from);

} // namespace QHBikeDueDate
