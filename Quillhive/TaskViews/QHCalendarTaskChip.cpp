/*
 * Paints a task card as a small rounded chip onto the painter it is given, and renders the same
 * chip into a transparent pixmap for a drag. The look is worked out from the card and the current
 * time on each call, so nothing is kept between paints. The drag image goes through the ordinary
 * paint, unselected and unhovered, and then adds its badge on top.
 */
#include "QHCalendarTaskChip.h"

#include "Quillhive/TaskViews/QHTaskCalendarModel.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace QHCalendarTaskChip {

QRectF dotRect(const QRectF &chip)
{
    return QRectF(chip.left() + 3, chip.top(), 11, chip.height());
}

void paint(QPainter &painter, const QRectF &rect, const TaskCard &card, bool selected, bool hovered)
{
    const QHTaskCalendarModel::ChipLook look
        = QHTaskCalendarModel::chipLook(card, selected, QDateTime::currentDateTimeUtc(), QHCalendar::current());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so moving the frame in by half the border keeps all of it
    // inside the chip.
    const qreal inset = look.borderWidth / 2;
    const QRectF frame = rect.adjusted(inset, inset, -inset, -inset);
    QColor background = look.background;
    // Darkening a fully transparent fill would show nothing, so such a chip gets a faint wash of
    // its border colour instead.
    if (hovered && !selected)
        background = background.alpha() ? background.darker(104)
                                        : QColor(look.border.red(), look.border.green(), look.border.blue(), 20);
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.setBrush(background);
    painter.drawRoundedRect(frame, 3, 3);
    const QRectF dot = dotRect(rect);
    QHTaskCardStyle::paintSymbol(
        painter, look.dotSymbol, QRectF(dot.center().x() - 4, dot.center().y() - 4, 8, 8), look.dotColor);
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(look.textColor);
    // In a chip 100 wide starting at 0, the dot column ends at 14 and the words run from 16 to 97.
    const QRectF words(dot.right() + 2, rect.top(), rect.right() - 3 - dot.right() - 2, rect.height());
    const QString elided = QFontMetricsF(font).elidedText(card.text, Qt::ElideRight, words.width());
    painter.drawText(words, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, elided);
    painter.restore();
}

QPixmap dragImage(const TaskCard &card, const QSize &size, int count, qreal devicePixelRatio)
{
    QPixmap image(size * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), size), card, false, false);
    if (count >= 2) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(9);
        font.setBold(true);
        const QString text = QString::number(count);
        const QFontMetricsF metrics(font);
        const qreal width = metrics.horizontalAdvance(text);
        const qreal height = metrics.height();
        const QRectF badge(size.width() - width - 8, 0, width + 8, height + 2);
        // Needed again because paint() restored the painter's earlier hints.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QHEditorColors::systemRed());
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    return image;
}

} // namespace QHCalendarTaskChip
