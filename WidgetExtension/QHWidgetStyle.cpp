/*
 * Supplies the fonts, colours, text lines and symbols the widgets are painted with. Colours are
 * taken from the palette at each call, so a changed palette shows at the next paint. width and
 * drawLine belong together: a caller measures with the first to size the box that the second cuts
 * to. The two symbol painters restore the painter's state, but drawLine leaves its font and pen
 * set.
 */
#include "QHWidgetStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainterPath>

#include <cmath>

QFont QHWidgetStyle::font(qreal size, QFont::Weight weight)
{
    QFont made = QApplication::font();
    // Pixels rather than points keep the text in step with the fixed pixel sizes of the widgets,
    // whatever the screen's resolution. The setter takes whole numbers, hence the rounding.
    made.setPixelSize(qRound(size));
    made.setWeight(weight);
    return made;
}

QColor QHWidgetStyle::primary(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

QColor QHWidgetStyle::secondary(const QPalette &palette)
{
    QColor colour = primary(palette);
    // Only the opacity changes, so the shade on screen depends on what was painted beneath.
    colour.setAlphaF(0.55f);
    return colour;
}

QColor QHWidgetStyle::tertiary(const QPalette &palette)
{
    QColor colour = primary(palette);
    colour.setAlphaF(0.30f);
    return colour;
}

QColor QHWidgetStyle::overdueRed()
{
    return QColor(0xFF, 0x3B, 0x30);
}

void QHWidgetStyle::drawLine(
    QPainter &painter, const QRect &box, const QFont &font, const QColor &colour, const QString &text)
{
    // Callers pass a width of 0 when a row has no room left; the painter is then not touched.
    if (box.width() <= 0)
        return;
    const QFontMetrics metrics(font);
    // One line: breaks inside the text would start new lines.
    QString line = text;
    line.replace(u'\n', u' ')
        .replace(u'\r', u' ')
        .replace(QChar::LineSeparator, u' ')
        .replace(QChar::ParagraphSeparator, u' ');
    // Cut after the breaks are replaced, so that the measured text is the text drawn; a "\r\n"
    // counts as two spaces.
    const QString shown = metrics.elidedText(line, Qt::ElideRight, box.width());
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// An advance of 41.2 becomes 42 + 1 = 43. The spare pixel gives drawLine some slack, as it cuts
// with whole-pixel metrics.
int QHWidgetStyle::width(const QFont &font, const QString &text)
{
    // Whole pixels up from the exact advance, which the cutting of a line compares against.
    return text.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

int QHWidgetStyle::lineHeight(const QFont &font)
{
    return QFontMetrics(font).height();
}

void QHWidgetStyle::paintDot(QPainter &painter, const QRectF &box, qreal size, bool filled, const QColor &colour)
{
    // The symbol font draws a circle of about 0.85 of its size.
    const qreal diameter = size * 0.85;
    const QRectF circle(box.center().x() - diameter / 2, box.center().y() - diameter / 2, diameter, diameter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(circle);
    } else {
        const qreal stroke = qMax(1.0, size / 8);
        painter.setPen(QPen(colour, stroke));
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the ring is drawn half a stroke further in and its outer
        // edge meets that of the filled dot. At size 16 the stroke is 2, and the path shrinks from
        // 13.6 to 11.6 across.
        painter.drawEllipse(circle.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    }
    painter.restore();
}

void QHWidgetStyle::paintPencilSquare(QPainter &painter, const QRectF &box, qreal size, const QColor &colour)
{
    const qreal side = size * 0.9;
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const qreal stroke = qMax(1.5, size / 9);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The square, open at its top right where the pencil comes in.
    QPainterPath frame;
    // At size 16 the side is 14.4 and the gap about 6.5. The path starts that far left of the top
    // right corner, runs round by the left and bottom, and ends that far below the corner, never
    // closing.
    const qreal gap = side * 0.45;
    frame.moveTo(square.right() - gap, square.top());
    frame.lineTo(square.left() + side * 0.2, square.top());
    frame.quadTo(square.topLeft(), QPointF(square.left(), square.top() + side * 0.2));
    frame.lineTo(square.left(), square.bottom() - side * 0.2);
    frame.quadTo(square.bottomLeft(), QPointF(square.left() + side * 0.2, square.bottom()));
    frame.lineTo(square.right() - side * 0.2, square.bottom());
    frame.quadTo(square.bottomRight(), QPointF(square.right(), square.bottom() - side * 0.2));
    frame.lineTo(square.right(), square.top() + gap);
    painter.drawPath(frame);
    // The pencil: a slanted line from the top right corner towards the middle, with its tip.
    const QPointF from(square.right() + side * 0.08, square.top() - side * 0.08);
    // Slightly left of and below the centre, so the line crosses the gap and ends inside the
    // square.
    const QPointF to(square.center().x() - side * 0.08, square.center().y() + side * 0.08);
    painter.drawLine(from, to);
    painter.restore();
}
