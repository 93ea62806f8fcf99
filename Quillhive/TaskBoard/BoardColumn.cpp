#include "BoardColumn.h"

#include "Quillhive/TaskViews/QHTaskCardStyle.h"

QColor BoardColumn::color() const
{
    return QHTaskCardStyle::toneTextColor(tone, QHTaskCardStyle::isDark());
}
