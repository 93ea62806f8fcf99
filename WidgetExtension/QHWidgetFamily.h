#pragma once
// The sizes a widget comes in, as the user picks them on the command line: each family's name,
// its words in messages and its size in logical pixels.

#include <QSize>
#include <QString>

#include <optional>

enum class QHWidgetFamily { small, medium, large, extraLarge, extraLargePortrait };

namespace QHWidgetFamilies {

// "small", "medium", "large", "extra-large", "extra-large-portrait".
QString name(QHWidgetFamily family);
std::optional<QHWidgetFamily> fromName(const QString &name);
// "small", "medium", "large", "extra large", "extra large portrait".
QString words(QHWidgetFamily family);
// 170 × 170, 364 × 170, 364 × 382, 764 × 382, 382 × 764.
QSize size(QHWidgetFamily family);

} // namespace QHWidgetFamilies
