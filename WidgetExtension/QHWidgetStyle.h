#pragma once
// How the widgets draw: the system font at the sizes they ask for (taken as logical pixels, the
// unit of the widgets' own sizes), the palette's text as primary colour and at 55 % and 30 % for
// secondary and tertiary text, the overdue red, single lines cut at their end, and the painted
// dot and ring of a task row.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QString>

namespace QHWidgetStyle {

QFont font(qreal size, QFont::Weight weight = QFont::Normal);
QColor primary(const QPalette &palette);
QColor secondary(const QPalette &palette);
QColor tertiary(const QPalette &palette);
// #FF3B30.
QColor overdueRed();

// The text on one line from the left of the box, cut with an ellipsis where it is too wide, its
// baseline where the font puts it in the box's height, centred.
void drawLine(QPainter &painter, const QRect &box, const QFont &font, const QColor &colour, const QString &text);
// The text's width on one line.
int width(const QFont &font, const QString &text);
// The line height of the font.
int lineHeight(const QFont &font);

// A task's dot: filled, or a ring, of the given size, centred in the box.
void paintDot(QPainter &painter, const QRectF &box, qreal size, bool filled, const QColor &colour);
// A pencil over a square, the new-note symbol, of the given size, centred in the box.
void paintPencilSquare(QPainter &painter, const QRectF &box, qreal size, const QColor &colour);

} // namespace QHWidgetStyle
