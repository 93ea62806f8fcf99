#pragma once
// The row that opens every widget section: a chevron in the accent colour, the title, a count
// when there is one above 0, and at the trailing end, when asked for, the pencil that makes a new
// note. Painted, like everything in the widgets, with the painter and fonts of QHWidgetStyle.

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QUrl>

#include <optional>

// The one colour of the widgets' own: the chevrons, the pencil and the due captions.
const QColor &widgetAccent();

namespace QHChevron {
// A downward chevron of the given point size, centred in the box.
void paint(QPainter &painter, const QRectF &box, qreal size);
} // namespace QHChevron

struct QHSectionHeader {
    QString title;
    std::optional<qint64> count;
    bool showsNewNote = false;

    // The height of the row: the pencil's frame.
    static constexpr int kHeight = 20;
    static QUrl newNoteLink();
    // "New note", shown over the pencil.
    static QString newNoteHelp();

    // Paints the row along the top of the rectangle; the pencil's frame, where it clicks, when shown.
    std::optional<QRect> paint(QPainter &painter, const QRect &row, const QPalette &palette) const;
    // The count's text, or none when the row shows no count.
    std::optional<QString> countText() const;
};
