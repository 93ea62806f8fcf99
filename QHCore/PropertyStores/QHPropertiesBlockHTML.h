#pragma once
// A note's properties as a read-only HTML table for the rendered preview: the rows of its
// properties block model, values shown in the locale, selections as chips, ticks and stars, other
// keys muted. No scripts, no links.

#include "QHCore/PropertyStores/QHPropertiesBlockModel.h"

#include <QLocale>
#include <QString>

namespace QHPropertiesBlockHTML {

// Empty when the model has no rows.
QString html(const QHPropertiesBlockModel &model, const QLocale &locale);
// The style sheet of the table's classes.
extern const QString css;

} // namespace QHPropertiesBlockHTML
