#pragma once
// Turns a finished drawing into the PNG picture notes show: the part of the page to save, a pixel
// scale that suits both screens and print, the paper and its ruled lines, the strokes drawn by the
// caller, and the paper recorded in the picture. Works only on what it makes; any thread.

#include "QHCore/Drawings/QHDrawingPaper.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
struct QHInkDrawing;

namespace QHDrawingRenderer {

constexpr qreal renderScale = 3;
constexpr qreal minimumPrintPixels = 2000;
constexpr qreal maxPixelDimension = 6000;
constexpr qreal padding = 16;

struct Failure {
    enum class Kind { empty, renderFailed };
    Kind kind;
};

using DrawStep = std::function<void(QPainter &)>;

// Pixels per point for an area whose longer side measures the length in points.
qreal scale(qreal longerSide);
// The page area saved for the content: the content grown by the padding, or the sheet of a
// ruled paper on the page (with the content added when it reaches outside). Throws empty.
QRectF area(const QRectF &contentFrame, const std::optional<QRectF> &page, const QHDrawingPaper &paper);
// The rendered picture, always light; the step draws in page coordinates. Throws Failure.
QImage image(const QRectF &contentFrame, const std::optional<QRectF> &page, const QHDrawingPaper &paper,
    const DrawStep &draw);
// The same as PNG data with the paper recorded in it. Throws Failure.
QByteArray pngData(const QRectF &contentFrame, const std::optional<QRectF> &page, const QHDrawingPaper &paper,
    const DrawStep &draw);
// The strokes' bounds grown by the padding; none without strokes.
std::optional<QRectF> renderRect(const QHInkDrawing &drawing);
// PNG data of the strokes on white, without paper. Throws Failure.
QByteArray pngData(const QHInkDrawing &drawing);

} // namespace QHDrawingRenderer

// Where drawings can be edited: here, in our own stroke file; a stroke file of another platform
// leaves the drawing a picture.
namespace QHDrawingEditing {

constexpr bool paperKitEnabled = true;
constexpr bool drawsWithPaperKit = true;
QString unavailableMessage();
QString paperKitUnavailableMessage();

} // namespace QHDrawingEditing
