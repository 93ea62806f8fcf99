#pragma once
// What a cell editor of a database table turns a property value into: the checkbox's next value,
// a rating read from and written to its text, the choices a select popover opens with and the
// text its choices become. Pure functions over plain values.

#include "QHCore/Properties/QHPropertyType.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace QHDatabaseCellEditors {

// "false" for a stored "true" exactly, "true" for anything else and for no value.
QString toggledCheckbox(const std::optional<QString> &current);
// An optional sign and decimal digits read as a whole number; 0 for anything else.
int ratingValue(const QString &text);
// Empty (the key removed) for 0, else the number in decimal.
QString ratingText(int rating);

// The values a select property holds now: a multi-select's items, a single-select's text split
// at every comma and trimmed of blanks, empty pieces dropped.
QStringList selectedValues(QHPropertyType type, const QString &current);
// The values that are not among the options, in their order.
QStringList extraValues(const QStringList &values, const QStringList &options);
// The text of the chosen options: in the options' order; a multi-select keeps the extras after
// them and the list form of the value it opened with (none when the key was missing); a
// single-select joins its options with ", " and drops the extras. Empty when nothing is left.
QString selectText(QHPropertyType type, const QStringList &options, const QSet<QString> &chosen,
    const QStringList &extras, const std::optional<QString> &openedWith);

} // namespace QHDatabaseCellEditors
