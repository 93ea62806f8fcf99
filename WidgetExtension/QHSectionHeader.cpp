/*
 * Paints a section's header row by sharing out its width from both ends. The pencil, when asked
 * for, takes the trailing 24 pixels, the chevron the leading edge, the count reserves its room
 * next, and the title gets what is left. The rectangle that paint returns is the very frame the
 * pencil was drawn in, so a caller can lay a link over it. Text is measured and cut by
 * QHWidgetStyle.
 */
#include "QHSectionHeader.h"

#include "QHWidgetStyle.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPainterPath>

const QColor &widgetAccent()
{
    static const QColor accent = QColor::fromRgbF(0.897f, 0.518f, 0.277f, 1.0f);
    return accent;
}

void QHChevron::paint(QPainter &painter, const QRectF &box, qreal size)
{
    // A heavy chevron: about two thirds of its size wide and a third high.
    const qreal halfWidth = size * 0.32;
    const qreal height = size * 0.32;
    const QPointF centre = box.center();
    QPainterPath path;
    path.moveTo(centre.x() - halfWidth, centre.y() - height / 2);
    path.lineTo(centre.x(), centre.y() + height / 2);
    path.lineTo(centre.x() + halfWidth, centre.y() - height / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the chevron: size 12 gives about 2.2, and below 8.25 the floor of 1.5
    // takes over.
    painter.setPen(QPen(widgetAccent(), qMax(1.5, size / 5.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

QUrl QHSectionHeader::newNoteLink()
{
    return QUrl(QStringLiteral("quillhive://new"));
}

QString QHSectionHeader::newNoteHelp()
{
    return QCoreApplication::translate("QHSectionHeader", "New note");
}

std::optional<QString> QHSectionHeader::countText() const
{
    if (!count || *count < 1)
        return std::nullopt;
    return QLocale().toString(*count);
}

std::optional<QRect> QHSectionHeader::paint(QPainter &painter, const QRect &row, const QPalette &palette) const
{
    constexpr int kSpacing = 4;
    constexpr int kChevron = 12;
    const QRect line(row.left(), row.top(), row.width(), kHeight);
    std::optional<QRect> pencil;
    // QRect::right() is the last pixel inside, so 1 is added for the edge after it: a row at 14,
    // 336 wide, gives 350 and a pencil from 326.
    int right = line.right() + 1;
    if (showsNewNote) {
        pencil = QRect(right - 24, line.top(), 24, kHeight);
        QHWidgetStyle::paintPencilSquare(painter, *pencil, 16, widgetAccent());
        // The spacer before it is at least 4 points.
        right = pencil->left() - kSpacing;
    }
    int x = line.left();
    QHChevron::paint(painter, QRectF(x, line.top(), kChevron, kHeight), kChevron);
    x += kChevron + kSpacing;
    const QFont titleFont = QHWidgetStyle::font(12, QFont::Bold);
    const std::optional<QString> number = countText();
    const QFont countFont = QHWidgetStyle::font(11, QFont::DemiBold);
    // The count keeps its room; the title is cut before it.
    const int countWidth = number ? QHWidgetStyle::width(countFont, *number) : 0;
    // With that row and pencil, right is 322 and x is 30; a count 10 wide leaves 322 - 30 - 14 =
    // 278. In a row too narrow the room stops at 0, for which drawLine paints nothing.
    const int titleRoom = qMax(0, right - x - (number ? countWidth + kSpacing : 0));
    const int titleWidth = qMin(titleRoom, QHWidgetStyle::width(titleFont, title));
    QHWidgetStyle::drawLine(
        painter, QRect(x, line.top(), titleWidth, kHeight), titleFont, QHWidgetStyle::primary(palette), title);
    // An empty title adds no gap, so the count starts right where the title would have.
    x += titleWidth + (title.isEmpty() ? 0 : kSpacing);
    if (number) {
        QHWidgetStyle::drawLine(painter, QRect(x, line.top(), qMin(countWidth, qMax(0, right - x)), kHeight), countFont,
            QHWidgetStyle::secondary(palette), *number);
    }
    return pencil;
}
