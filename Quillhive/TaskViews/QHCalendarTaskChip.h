#pragma once
// One task drawn as a one-line chip of the task calendar, in a day cell or a day's full list: a
// status dot and the task's words in the look of its state. Chips are painted items, not widgets;
// whoever draws them does the hit-testing with the rectangles given here. Main thread only.

#include "Quillhive/TaskWidgets/TaskCard.h"

#include <QPixmap>
#include <QRectF>

class QPainter;

namespace QHCalendarTaskChip {

// The status dot's rectangle inside a chip's.
QRectF dotRect(const QRectF &chip);
void paint(QPainter &painter, const QRectF &rect, const TaskCard &card, bool selected, bool hovered);
// What a drag of the chip shows under the pointer: the chip, with a red badge counting the
// cards when there are two or more.
QPixmap dragImage(const TaskCard &card, const QSize &size, int count, qreal devicePixelRatio);

} // namespace QHCalendarTaskChip
