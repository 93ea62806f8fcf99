#pragma once
// ISO 8601 internet date-times (RFC 3339) as our JSON files store them: UTC, whole seconds and
// a trailing "Z" when written; "Z" or a ±hh:mm offset, and no fraction, when read.

#include <QDateTime>
#include <QString>

#include <optional>

namespace QHInternetDateTime {

// "2025-01-02T03:04:05Z"; a fraction of a second is dropped.
QString format(const QDateTime &instant);
// The instant the whole text names, in UTC; none for any other shape, a fraction included, and
// for an instant outside the years 1 to 9999 in UTC, which format() could not write back.
std::optional<QDateTime> parse(QStringView text);

} // namespace QHInternetDateTime
