#pragma once
// The type sizes every view of the properties block shares: the editor's body font a notch
// smaller, its line height and the height of a one-line row. Each view keeps a copy; the block
// hands its own to its rows on every update and takes a fresh one when it is rebuilt.

#include <QColor>
#include <QFont>
#include <QPixmap>

struct QHPropertiesBlockStyle {
    QFont font;
    // The font's line height, rounded up to a whole pixel.
    qreal lineHeight = 0;
    // lineHeight + 12: the header, the add row and a one-line property row.
    qreal rowHeight = 0;

    // From the editor's body font, read anew on each call.
    static QHPropertiesBlockStyle current();
    static QHPropertiesBlockStyle forBodyFont(const QFont &bodyFont);
    // round(0.88 × the body size), halves away from zero, kept within 12 … 18.
    static int blockFontSize(qreal bodySize);

    // The font's size in logical pixels.
    qreal pointSize() const;
};

// The theme's colours the block's chrome draws with, read when drawing.
namespace QHPropertiesBlockColors {
QColor lightText();
QColor bodyText();
QColor linkText();
QColor accentText();
QColor warning();
// The colour at the alpha, for hover fills, hairlines and chip outlines.
QColor faded(const QColor &color, qreal alpha);
// A symbol in one colour, drawn once per name, size, colour and pixel ratio; null for a name
// without an icon.
QPixmap symbol(const QString &name, qreal side, const QColor &color, qreal devicePixelRatio);
} // namespace QHPropertiesBlockColors
