/*
 * Works out a board column's colour from its tone at each call, storing nothing.
 */
#include "BoardColumn.h"

#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"

QColor BoardColumn::color() const
{
    return QHTaskCardStyle::toneTextColor(tone, QHTaskCardStyle::isDark());
}
