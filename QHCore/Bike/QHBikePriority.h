#pragma once
// A row's priority: "1" is high, "2" medium, "3" low.

#include <QList>
#include <QString>

#include <optional>

enum class QHBikePriority { high = 1, medium = 2, low = 3 };

namespace QHBikePriorities {

// The whole value as a decimal number (an optional sign, no blanks): 1, 2 or 3; none otherwise.
std::optional<QHBikePriority> fromAttributeValue(const QString &value);
std::optional<QHBikePriority> fromRawValue(int rawValue);
inline int rawValue(QHBikePriority priority) { return int(priority); }
inline QString attributeValue(QHBikePriority priority) { return QString::number(rawValue(priority)); }
QString displayName(QHBikePriority priority);
// High, medium, low.
const QList<QHBikePriority> &allCases();

} // namespace QHBikePriorities
