#pragma once
// Named symbols drawn from the icons bundled with the application (":/symbols/<name>.svg"), the
// stand-in for the system's symbol images. Symbol names are stored values; a name without an
// icon has no image, and callers choose their fallback.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

class QHSymbolImage {
public:
    static bool exists(const QString &name);
    // The symbol as a mask, opaque where it is drawn, in a square of the given side in logical
    // pixels at the device pixel ratio; a null pixmap for a name without an icon. Views tint it.
    static QPixmap templateImage(const QString &name, qreal side, qreal devicePixelRatio);
    // The mask filled with one colour.
    static QPixmap tinted(const QPixmap &templateImage, const QColor &color);
    // The symbol as a toolbar shows it: 15 points, in the colour (the palette's window text when
    // none is given), at the application's pixel ratio; a null icon for a name without an icon.
    static QIcon icon(const QString &name, const QColor &color = QColor());
    // A transparent canvas (logical size, at the device pixel ratio) with the symbol drawn in the
    // colour into the rectangle, which need not fall on whole pixels; a null image for a name
    // without an icon.
    static QImage drawn(
        const QString &name, const QSizeF &canvas, const QRectF &rect, const QColor &color, qreal devicePixelRatio);
};
