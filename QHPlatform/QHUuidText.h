#pragma once
// UUIDs as note files and links write them: 36 characters, groups of 8, 4, 4, 4 and 12
// hexadecimal digits joined by hyphens, upper case when written, either case when read, no braces.

#include <QString>
#include <QUuid>

#include <optional>

namespace QHUuidText {

// The UUID the whole text names; none for anything else (braces, spaces or missing hyphens).
std::optional<QUuid> parse(QStringView text);
QString canonical(const QUuid &id);

} // namespace QHUuidText
