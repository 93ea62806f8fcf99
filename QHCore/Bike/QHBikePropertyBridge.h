#pragma once
// How a note property of the collection's schema lives on outline rows: the one attribute name a
// property name maps to, the names no property may take, which properties can group rows, and
// how a property's values are labelled and which it declares.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace QHBikePropertyBridge {

inline const QString namePrefix = QStringLiteral("data-qh-");
// The outliner's own names and ours that the outline reader consumes.
const QSet<QString> &reservedNames();
// Single-select, checkbox and rating.
const QSet<QHPropertyType> &columnableTypes();

// "data-qh-" and the name lower-cased, letters and numbers kept, spaces, "_" and "-" joined into
// single hyphens, the rest dropped; none when nothing is left, it starts with a number, or the
// result is reserved.
std::optional<QString> attributeName(const QString &forPropertyName);
bool isColumnable(const QHPropertyDefinition &definition);
// The name, lower-cased, begins with "data-qh-".
bool isQuillhiveOwned(const QString &attributeName);
// A rating as stars (at most five, so no value makes a huge label), a checkbox as "Yes" or
// "No", anything else as written.
QString displayLabel(const QString &value, const QHPropertyDefinition &of);
QStringList declaredValues(const QHPropertyDefinition &of);

} // namespace QHBikePropertyBridge
