#pragma once
// The kinds of note property, stored in schema and template files by their raw text; the order
// of allCases is the order in which the kinds are listed everywhere.

#include <QList>
#include <QString>

#include <optional>

enum class QHPropertyType {
    text,
    number,
    date,
    dateTime,
    checkbox,
    singleSelect,
    multiSelect,
    url,
    email,
    phone,
    rating,
    derived,
    project,
};

namespace QHPropertyTypes {

const QList<QHPropertyType> &allCases();
QString rawValue(QHPropertyType type);
// Exact and case-sensitive: "Text" names no kind.
std::optional<QHPropertyType> fromRawValue(const QString &text);
QString displayName(QHPropertyType type);
// The name of the symbol image shown beside a property of the kind.
QString blockSymbol(QHPropertyType type);

} // namespace QHPropertyTypes
