/*
 * Renders a drawing into a bitmap and encodes it as PNG. The route with a paper takes its
 * rectangle from area, the route for ink alone from renderRect; in both, scale turns the longer
 * side into pixels per point and pixelSize checks the result before the bitmap is allocated. The
 * painter is then set up so that strokes and ruled lines are drawn in page coordinates. Only the
 * route with a paper records metadata, after encoding. Failures travel as thrown Failure values.
 */
#include "QHCore/Drawings/QHDrawingRenderer.h"

#include "QHCore/Drawings/QHInkDrawing.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace QHDrawingRenderer {

namespace {

// Pixel sizes beyond what a picture can hold fail rather than allocate.
constexpr qreal largestSide = 32768;

QSize pixelSize(const QRectF &area, qreal pixelsPerPoint)
{
    const qreal w = std::round(area.width() * pixelsPerPoint), h = std::round(area.height() * pixelsPerPoint);
    // Written as a negation so that NaN, which fails every comparison, is refused too. The test
    // runs on the floating-point values because converting one too large for int is undefined.
    if (!(w > 0 && h > 0) || w > largestSide || h > largestSide)
        throw Failure { Failure::Kind::renderFailed };
    return QSize(int(w), int(h));
}

QByteArray encode(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw Failure { Failure::Kind::renderFailed };
    return bytes;
}

} // namespace

qreal scale(qreal longerSide)
{
    if (!(longerSide > 0))
        return renderScale;
    // The print size may raise the scale above 3, and the largest dimension caps it, but never
    // below 1. A side of 400 points gives 5 (2000 pixels), 1000 gives 3, 3000 gives 2 (6000
    // pixels), and 8000 gives 1, so very large areas do exceed 6000 pixels.
    return std::min(std::max(maxPixelDimension / longerSide, 1.0), std::max(minimumPrintPixels / longerSide, renderScale));
}

QRectF area(const QRectF &contentFrame, const std::optional<QRectF> &page, const QHDrawingPaper &paper)
{
    if (!QHDrawingPaper::isFinite(contentFrame) || contentFrame.width() <= 0 || contentFrame.height() <= 0)
        throw Failure { Failure::Kind::empty };
    const QRectF grown = contentFrame.adjusted(-padding, -padding, padding, padding);
    if (paper.coversPage() && page) {
        // A sheet that holds the content is used as it is, without padding. When there is no
        // sheet, the grown content below is the result.
        if (const std::optional<QRectF> sheet = paper.sheet(contentFrame, *page))
            return sheet->contains(contentFrame) ? *sheet : sheet->united(grown);
    }
    return grown;
}

QImage image(const QRectF &contentFrame, const std::optional<QRectF> &page, const QHDrawingPaper &paper,
    const DrawStep &draw)
{
    const QRectF saved = area(contentFrame, page, paper);
    const qreal pixelsPerPoint = scale(std::max(saved.width(), saved.height()));
    QImage bitmap(pixelSize(saved, pixelsPerPoint), QImage::Format_RGB32);
    if (bitmap.isNull())
        throw Failure { Failure::Kind::renderFailed };
    // A new QImage has undefined pixels, so the fill must come first; it also gives plain paper
    // its tint.
    bitmap.fill(QHDrawingPaper::rgb(paper.colour).color());
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    // Qt applies the transform set last to the points first: a point is moved by the area's corner
    // in points, then scaled. With the corner at (84, 84) and scale 5, page point (100, 100) lands
    // on pixel (80, 80).
    painter.translate(-saved.topLeft());
    // The lines are laid out from the whole page, not from the saved area, so they keep their
    // place on it.
    if (paper.coversPage() && page)
        paper.drawLines(painter, *page, false, QHDrawingPaper::lineWidth);
    if (draw)
        draw(painter);
    painter.end();
    return bitmap;
}

QByteArray pngData(const QRectF &contentFrame, const std::optional<QRectF> &page, const QHDrawingPaper &paper,
    const DrawStep &draw)
{
    const std::optional<QByteArray> recorded = paper.withMetadata(encode(image(contentFrame, page, paper, draw)));
    if (!recorded)
        throw Failure { Failure::Kind::renderFailed };
    return *recorded;
}

std::optional<QRectF> renderRect(const QHInkDrawing &drawing)
{
    const QRectF bounds = drawing.bounds();
    // Tested before padding, which would turn empty bounds into a blank 32 by 32 area.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return std::nullopt;
    return bounds.adjusted(-padding, -padding, padding, padding);
}

QByteArray pngData(const QHInkDrawing &drawing)
{
    const std::optional<QRectF> saved = renderRect(drawing);
    if (!saved)
        throw Failure { Failure::Kind::empty };
    const qreal pixelsPerPoint = scale(std::max(saved->width(), saved->height()));
    QImage bitmap(pixelSize(*saved, pixelsPerPoint), QImage::Format_RGB32);
    if (bitmap.isNull())
        throw Failure { Failure::Kind::renderFailed };
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    painter.translate(-saved->topLeft());
    drawing.paint(painter);
    painter.end();
    return encode(bitmap);
}

} // namespace QHDrawingRenderer

namespace QHDrawingEditing {

QString unavailableMessage()
{
    return QStringLiteral("This drawing can't be edited here; it is shown as a picture.");
}

QString paperKitUnavailableMessage()
{
    return QStringLiteral("This drawing was made on another device and can't be edited here.");
}

} // namespace QHDrawingEditing
