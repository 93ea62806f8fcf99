/*
 * Renders a bundled SVG into a transparent image and recolours it by its coverage. drawn does the
 * rendering; templateImage calls it with black on a square canvas, and icon tints that mask.
 * Failures travel as null images or pixmaps through the whole chain.
 */
#include "QHSymbolImage.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <cmath>

namespace {

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

} // namespace

QIcon QHSymbolImage::icon(const QString &name, const QColor &color)
{
    const QPixmap mask = templateImage(name, 15, qApp ? qApp->devicePixelRatio() : 1.0);
    if (mask.isNull())
        return {};
    return QIcon(tinted(mask, color.isValid() ? color : QApplication::palette().color(QPalette::WindowText)));
}

bool QHSymbolImage::exists(const QString &name)
{
    // A name with a slash could point to another resource folder, so it counts as unknown.
    return !name.isEmpty() && !name.contains(u'/') && QFile::exists(resourcePath(name));
}

QImage QHSymbolImage::drawn(
    const QString &name, const QSizeF &canvas, const QRectF &rect, const QColor &color, qreal devicePixelRatio)
{
    if (!exists(name) || canvas.isEmpty())
        return {};
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    // Rounded up so that a fractional canvas is not cut off: 15 logical pixels at ratio 1.5 make
    // 22.5, hence 23. The lower bound keeps a tiny canvas from giving an empty image.
    QImage image(std::max(1, int(std::ceil(canvas.width() * devicePixelRatio))),
        std::max(1, int(std::ceil(canvas.height() * devicePixelRatio))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, rect);
    // Whatever colours the file uses, a symbol is one colour: only its coverage counts.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), canvas), color);
    return image;
}

QPixmap QHSymbolImage::templateImage(const QString &name, qreal side, qreal devicePixelRatio)
{
    if (side <= 0)
        return {};
    return QPixmap::fromImage(drawn(name, QSizeF(side, side), QRectF(0, 0, side, side), Qt::black, devicePixelRatio));
}

QPixmap QHSymbolImage::tinted(const QPixmap &templateImage, const QColor &color)
{
    if (templateImage.isNull())
        return templateImage;
    // The pixmap is implicitly shared; painting detaches the copy, so the caller's mask keeps its
    // colour.
    QPixmap result = templateImage;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Measured in logical pixels, because the painter already applies the pixmap's ratio.
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color);
    return result;
}
