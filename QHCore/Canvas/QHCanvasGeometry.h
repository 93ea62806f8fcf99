#pragma once
// The geometry of boards: shape outlines and the rectangles their text sits in, the sides and
// anchors connectors leave and enter by, connector curves, arrow heads and distances for hit
// tests. Pure functions of their arguments; any thread may use them. Board coordinates, y down.

#include "QHCore/Canvas/QHCanvasDocument.h"

#include <QHash>
#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

enum class QHCanvasSide { top, right, bottom, left };

namespace QHCanvasSides {
const QList<QHCanvasSide> &allCases();
QString rawValue(QHCanvasSide side);
// Exact match, case included.
std::optional<QHCanvasSide> fromRawValue(const QString &raw);
QPointF normal(QHCanvasSide side);
} // namespace QHCanvasSides

// A cubic Bézier connector between two cards.
struct QHCanvasCurve {
    QPointF start;
    QPointF control1;
    QPointF control2;
    QPointF end;

    QPointF point(qreal t) const;
    QPointF midpoint() const { return point(0.5); }
    QPainterPath path() const;
    // The least distance to 24 chords of the curve.
    qreal distance(const QPointF &p) const;

    friend bool operator==(const QHCanvasCurve &, const QHCanvasCurve &) = default;
};

namespace QHCanvasGeometry {

QPainterPath outline(QHCanvasShape shape, const QRectF &rect);
QRectF textArea(QHCanvasShape shape, const QRectF &rect);
// Node id to the shape the node is drawn as; a later node with the same id wins.
QHash<QString, QHCanvasShape> shapes(const QList<QHCanvasNode> &nodes);

struct FacingSides {
    QHCanvasSide from;
    QHCanvasSide to;
    friend bool operator==(const FacingSides &, const FacingSides &) = default;
};
FacingSides sidesFacing(const QRectF &a, const QRectF &b);
QPointF anchor(const QRectF &rect, QHCanvasSide side);
// Where the line from the side's midpoint towards the centre enters the shape's outline, within
// 0.1 points.
QPointF anchor(const QRectF &rect, QHCanvasSide side, std::optional<QHCanvasShape> shape);
// How far control points reach out from the ends: 0.42 of the span, within 24...170.
qreal reach(const QPointF &start, const QPointF &end);
QHCanvasCurve curve(const QPointF &start, const QPointF &startNormal, const QPointF &end,
    const std::optional<QPointF> &endNormal);
// None when either end node has no frame.
std::optional<QHCanvasCurve> curve(
    const QHCanvasEdge &edge, const QHash<QString, QRectF> &frames, const QHash<QString, QHCanvasShape> &shapes);
QPainterPath arrowHead(const QPointF &tip, const QPointF &from, qreal length);
qreal distance(const QPointF &p, const QPointF &a, const QPointF &b);
std::optional<QRectF> bounds(const QList<QRectF> &rects);
// Wholly inside, touching edges included.
bool group(const QRectF &frame, const QRectF &rect);

} // namespace QHCanvasGeometry
