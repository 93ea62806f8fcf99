/*
 * Computes where shapes, connectors and their arrow heads lie, from plain rectangles and with y
 * growing downwards. An edge becomes a curve in steps: a side is chosen for each end, the anchor
 * on that side is moved onto the drawn outline if the node has a shape, and control points are set
 * out along the sides' normals. The same outline thus serves as the path of a shape and as the
 * test for where a connector meets it. Distances to a curve are measured on short chords.
 */
#include "QHCore/Canvas/QHCanvasGeometry.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Fractions of the box's width and height; side is taken off on the left and on the right.
struct Inset {
    qreal side, top, bottom;
};

Inset textInset(QHCanvasShape shape)
{
    switch (shape) {
    case QHCanvasShape::rectangle:
        return { 0.06, 0.08, 0.08 };
    case QHCanvasShape::ellipse:
        return { 0.15, 0.15, 0.15 };
    case QHCanvasShape::triangle:
        return { 0.25, 0.45, 0.05 };
    case QHCanvasShape::diamond:
        return { 0.25, 0.25, 0.25 };
    case QHCanvasShape::parallelogram:
        return { 0.2, 0.08, 0.08 };
    case QHCanvasShape::star:
        return { 0.3, 0.32, 0.22 };
    case QHCanvasShape::bubble:
        return { 0.08, 0.08, 0.26 };
    case QHCanvasShape::arrow:
        return { 0.06, 0.3, 0.3 };
    case QHCanvasShape::heart:
        return { 0.22, 0.2, 0.3 };
    }
    // Every shape returns above; this line serves only a value outside the enum, which then gets
    // the whole box.
    return { 0, 0, 0 };
}

qreal length(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

const QList<QHCanvasSide> &QHCanvasSides::allCases()
{
    static const QList<QHCanvasSide> sides { QHCanvasSide::top, QHCanvasSide::right, QHCanvasSide::bottom,
        QHCanvasSide::left };
    return sides;
}

QString QHCanvasSides::rawValue(QHCanvasSide side)
{
    switch (side) {
    case QHCanvasSide::top:
        return QStringLiteral("top");
    case QHCanvasSide::right:
        return QStringLiteral("right");
    case QHCanvasSide::bottom:
        return QStringLiteral("bottom");
    case QHCanvasSide::left:
        return QStringLiteral("left");
    }
    return {};
}

std::optional<QHCanvasSide> QHCanvasSides::fromRawValue(const QString &raw)
{
    // The comparison is exact, so "Top" is no side, and curve() then falls back on the facing one.
    for (QHCanvasSide side : allCases())
        if (rawValue(side) == raw)
            return side;
    return std::nullopt;
}

// Unit vectors pointing out of the box; y grows downwards, so top is -1.
QPointF QHCanvasSides::normal(QHCanvasSide side)
{
    switch (side) {
    case QHCanvasSide::top:
        return { 0, -1 };
    case QHCanvasSide::right:
        return { 1, 0 };
    case QHCanvasSide::bottom:
        return { 0, 1 };
    case QHCanvasSide::left:
        return { -1, 0 };
    }
    return {};
}

// The cubic Bézier formula: t = 0 gives start, t = 1 gives end, and the control points only pull
// the curve towards them.
QPointF QHCanvasCurve::point(qreal t) const
{
    const qreal u = 1 - t;
    return u * u * u * start + 3 * u * u * t * control1 + 3 * u * t * t * control2 + t * t * t * end;
}

QPainterPath QHCanvasCurve::path() const
{
    QPainterPath p;
    p.moveTo(start);
    p.cubicTo(control1, control2, end);
    return p;
}

qreal QHCanvasCurve::distance(const QPointF &p) const
{
    // The curve is replaced by 24 straight chords and the nearest one counts. This is an
    // approximation, which can be slightly off where the curve bends sharply.
    qreal best = std::numeric_limits<qreal>::max();
    QPointF previous = start;
    for (int i = 1; i <= 24; ++i) {
        const QPointF next = point(qreal(i) / 24);
        best = std::min(best, QHCanvasGeometry::distance(p, previous, next));
        previous = next;
    }
    return best;
}

QPainterPath QHCanvasGeometry::outline(QHCanvasShape shape, const QRectF &rect)
{
    const qreal x0 = rect.x(), y0 = rect.y(), w = rect.width(), h = rect.height();
    // Shapes are written in fractions of the box, so one set of numbers fits any size: (0.5, 0) is
    // the middle of the top edge.
    const auto at = [&](qreal fx, qreal fy) { return QPointF(x0 + fx * w, y0 + fy * h); };
    const auto polygon = [&](std::initializer_list<std::pair<qreal, qreal>> points) {
        QPainterPath path;
        bool first = true;
        for (const auto &[fx, fy] : points) {
            if (first)
                path.moveTo(at(fx, fy));
            else
                path.lineTo(at(fx, fy));
            first = false;
        }
        path.closeSubpath();
        return path;
    };
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    switch (shape) {
    case QHCanvasShape::rectangle: {
        // The radius is capped at 8 and at half the shorter side: a box of 100 by 50 gets 8, one
        // of 40 by 10 gets 5.
        const qreal r = std::min(std::min(w, h) * 0.5, 8.0);
        path.addRoundedRect(rect, r, r);
        break;
    }
    case QHCanvasShape::ellipse:
        path.addEllipse(rect);
        break;
    case QHCanvasShape::triangle:
        path = polygon({ { 0.5, 0 }, { 1, 1 }, { 0, 1 } });
        break;
    case QHCanvasShape::diamond:
        path = polygon({ { 0.5, 0 }, { 1, 0.5 }, { 0.5, 1 }, { 0, 0.5 } });
        break;
    case QHCanvasShape::parallelogram:
        path = polygon({ { 0.2, 0 }, { 1, 0 }, { 0.8, 1 }, { 0, 1 } });
        break;
    case QHCanvasShape::star: {
        // Ten corners, 36 degrees apart, starting straight up; even ones lie at radius 0.5 and odd
        // ones at 0.2. With the middle at 0.53 the top point is at 0.03 of the height, just below
        // the box's edge.
        for (int k = 0; k < 10; ++k) {
            const qreal a = k * M_PI / 5 - M_PI / 2;
            const qreal r = k % 2 == 0 ? 0.5 : 0.2;
            const QPointF p = at(0.5 + r * std::cos(a), 0.53 + r * std::sin(a));
            if (k == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        path.closeSubpath();
        break;
    }
    case QHCanvasShape::bubble: {
        // The body takes the upper 80 percent of the box, so the radius is limited by that height
        // and not by the full one.
        const qreal r = std::min(std::min(w, 0.8 * h) * 0.5, 14.0);
        path.addRoundedRect(QRectF(x0, y0, w, 0.8 * h), r, r);
        // The tail starts at 0.78, a little inside the body that ends at 0.8. Winding fill keeps
        // this overlap filled, where the odd-even rule would leave a gap.
        path.addPath(polygon({ { 0.22, 0.78 }, { 0.42, 0.78 }, { 0.2, 1 } }));
        break;
    }
    case QHCanvasShape::arrow:
        path = polygon({ { 0, 0.25 }, { 0.62, 0.25 }, { 0.62, 0 }, { 1, 0.5 }, { 0.62, 1 }, { 0.62, 0.75 }, { 0, 0.75 } });
        break;
    case QHCanvasShape::heart:
        // Starts at the lower tip, runs up the left side to the notch at 0.22 and comes back down
        // the mirrored right side.
        path.moveTo(at(0.5, 1));
        path.cubicTo(at(0.5, 0.9), at(0, 0.62), at(0, 0.3));
        path.cubicTo(at(0, 0.02), at(0.38, 0), at(0.5, 0.22));
        path.cubicTo(at(0.62, 0), at(1, 0.02), at(1, 0.3));
        path.cubicTo(at(1, 0.62), at(0.5, 0.9), at(0.5, 1));
        path.closeSubpath();
        break;
    }
    // Set again because the polygon cases replace the whole path, and with it the fill rule chosen
    // before the switch.
    path.setFillRule(Qt::WindingFill);
    return path;
}

QRectF QHCanvasGeometry::textArea(QHCanvasShape shape, const QRectF &rect)
{
    // A triangle in a box of 100 by 100 at (0, 0) gives an area of 50 by 50 at (25, 45), low down
    // where the shape is wide.
    const Inset inset = textInset(shape);
    return QRectF(rect.x() + inset.side * rect.width(), rect.y() + inset.top * rect.height(),
        (1 - 2 * inset.side) * rect.width(), (1 - inset.top - inset.bottom) * rect.height());
}

// Nodes without a drawn shape are left out, and curve() anchors those on their plain box.
QHash<QString, QHCanvasShape> QHCanvasGeometry::shapes(const QList<QHCanvasNode> &nodes)
{
    QHash<QString, QHCanvasShape> map;
    for (const QHCanvasNode &node : nodes)
        if (const auto shape = node.drawnShape())
            map.insert(node.id, *shape);
    return map;
}

QHCanvasGeometry::FacingSides QHCanvasGeometry::sidesFacing(const QRectF &a, const QRectF &b)
{
    const qreal dx = b.center().x() - a.center().x();
    const qreal dy = b.center().y() - a.center().y();
    // The larger distance between the centres decides: 200 across and 50 down gives right to left.
    // A tie goes to the vertical pair, and equal centres give top to bottom.
    if (std::abs(dy) < std::abs(dx))
        return dx > 0 ? FacingSides { QHCanvasSide::right, QHCanvasSide::left }
                      : FacingSides { QHCanvasSide::left, QHCanvasSide::right };
    return dy > 0 ? FacingSides { QHCanvasSide::bottom, QHCanvasSide::top }
                  : FacingSides { QHCanvasSide::top, QHCanvasSide::bottom };
}

QPointF QHCanvasGeometry::anchor(const QRectF &rect, QHCanvasSide side)
{
    switch (side) {
    case QHCanvasSide::top:
        return { rect.center().x(), rect.top() };
    case QHCanvasSide::right:
        return { rect.right(), rect.center().y() };
    case QHCanvasSide::bottom:
        return { rect.center().x(), rect.bottom() };
    case QHCanvasSide::left:
        return { rect.left(), rect.center().y() };
    }
    return rect.center();
}

// Moves the anchor from the box's side towards the centre until it meets the outline. For a
// triangle in a box of 100 by 100, the right anchor (100, 50) ends near (75, 50), on the slanted
// edge.
QPointF QHCanvasGeometry::anchor(const QRectF &rect, QHCanvasSide side, std::optional<QHCanvasShape> shape)
{
    const QPointF p = anchor(rect, side);
    // Beyond this point both sizes exceed 1, so l is above 0.5 and the division by it below is
    // sound.
    if (!shape || rect.width() <= 1 || rect.height() <= 1)
        return p;
    const QPointF v = rect.center() - p;
    const qreal l = length(v);
    const QPainterPath path = outline(*shape, rect);
    // Tested half a unit inside, since a point exactly on the edge is unreliable to test. Where
    // the outline touches the box here, as an ellipse does, the plain anchor stands.
    if (path.contains(p + v * std::min(0.5 / l, 1.0)))
        return p;
    // Coarse steps find the first point inside, then halving narrows the crossing, with lo outside
    // and hi inside, to 0.1 units or less. With l = 50 a step is about 2.08 units and five
    // halvings bring it to 0.065.
    for (int i = 1; i <= 24; ++i) {
        if (!path.contains(p + v * (qreal(i) / 24)))
            continue;
        qreal lo = qreal(i - 1) / 24;
        qreal hi = qreal(i) / 24;
        while (l * (hi - lo) > 0.1) {
            const qreal mid = (lo + hi) / 2;
            if (path.contains(p + v * mid))
                hi = mid;
            else
                lo = mid;
        }
        return p + v * hi;
    }
    // No step met the shape, so the anchor stays on the box.
    return p;
}

qreal QHCanvasGeometry::reach(const QPointF &start, const QPointF &end)
{
    // The control points' distance grows with the gap but stays within limits: 100 units give 42,
    // 30 give 24 instead of 12.6, and 500 give 170 instead of 210.
    return std::clamp(length(end - start) * 0.42, 24.0, 170.0);
}

QHCanvasCurve QHCanvasGeometry::curve(
    const QPointF &start, const QPointF &startNormal, const QPointF &end, const std::optional<QPointF> &endNormal)
{
    const qreal r = reach(start, end);
    // An end without a direction of its own has its control point halfway between the two ends.
    return { start, start + startNormal * r, endNormal ? end + *endNormal * r : (start + end) / 2, end };
}

std::optional<QHCanvasCurve> QHCanvasGeometry::curve(
    const QHCanvasEdge &edge, const QHash<QString, QRectF> &frames, const QHash<QString, QHCanvasShape> &shapes)
{
    const auto from = frames.constFind(edge.fromNode);
    const auto to = frames.constFind(edge.toNode);
    // An edge whose node has no frame in the map yields no curve, so callers have to expect none.
    if (from == frames.constEnd() || to == frames.constEnd())
        return std::nullopt;
    const FacingSides facing = sidesFacing(*from, *to);
    // A missing side and an unknown name both fall back on the facing side, each end by itself.
    const QHCanvasSide startSide
        = (edge.fromSide ? QHCanvasSides::fromRawValue(*edge.fromSide) : std::nullopt).value_or(facing.from);
    const QHCanvasSide endSide = (edge.toSide ? QHCanvasSides::fromRawValue(*edge.toSide) : std::nullopt).value_or(facing.to);
    const auto shapeOf = [&](const QString &id) -> std::optional<QHCanvasShape> {
        const auto it = shapes.constFind(id);
        return it == shapes.constEnd() ? std::nullopt : std::optional(*it);
    };
    const QPointF start = anchor(*from, startSide, shapeOf(edge.fromNode));
    const QPointF end = anchor(*to, endSide, shapeOf(edge.toNode));
    const qreal r = reach(start, end);
    // The normals belong to the chosen sides even where the anchor moved inwards onto a shape, so
    // the curve leaves at a right angle to the box's side.
    return QHCanvasCurve { start, start + QHCanvasSides::normal(startSide) * r, end + QHCanvasSides::normal(endSide) * r, end };
}

QPainterPath QHCanvasGeometry::arrowHead(const QPointF &tip, const QPointF &from, qreal length)
{
    // The direction of travel at the tip; the two wings lie behind it, 0.42 radians to either
    // side. With the tip at (100, 0), from at (0, 0) and length 10, they end near (90.9, 4.1) and
    // (90.9, -4.1). The length parameter hides the helper function of that name here.
    const qreal theta = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip - length * QPointF(std::cos(theta - 0.42), std::sin(theta - 0.42)));
    path.lineTo(tip - length * QPointF(std::cos(theta + 0.42), std::sin(theta + 0.42)));
    path.closeSubpath();
    return path;
}

qreal QHCanvasGeometry::distance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const qreal squared = QPointF::dotProduct(d, d);
    if (squared > 0) {
        // The foot of the perpendicular, held within the segment. From (0, 0) to (10, 0), the
        // point (5, 3) is 3 away, while (13, 4) has t cut from 1.3 to 1 and is 5 away.
        const qreal t = std::clamp(QPointF::dotProduct(p - a, d) / squared, 0.0, 1.0);
        return length(p - (a + t * d));
    }
    // Both ends coincide, so there is no direction to project on and dividing by squared would
    // fail.
    return length(p - a);
}

std::optional<QRectF> QHCanvasGeometry::bounds(const QList<QRectF> &rects)
{
    // None, rather than an empty rectangle, tells wrapInFrame that there is nothing to surround.
    if (rects.isEmpty())
        return std::nullopt;
    QRectF united = rects.first();
    for (qsizetype i = 1; i < rects.size(); ++i)
        united = united.united(rects[i]);
    return united;
}

bool QHCanvasGeometry::group(const QRectF &frame, const QRectF &rect)
{
    // True when rect lies wholly in frame; touching edges count as inside, so a rectangle also
    // contains itself.
    return rect.left() >= frame.left() && rect.top() >= frame.top() && rect.right() <= frame.right()
        && rect.bottom() <= frame.bottom();
}
