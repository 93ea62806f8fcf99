/*
 * Checks the pure geometry behind whiteboard drawing: shape outlines and their text areas, the
 * points where edges meet cards, and the curves, arrow heads and distances built from those
 * points. Expected values are mostly worked out by hand on round frames such as 100 by 100. Where
 * no simple formula is at hand, the test walks along a line in small steps and compares the point
 * it finds with the one the code gives. The calls take frames, nodes and edges and return values,
 * so the tests need no set-up order.
 */
#include "QHCore/Canvas/QHCanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The radius of a rounded corner, from where the diagonal from the top-left corner enters it.
qreal cornerRadius(const QPainterPath &path, const QPointF &corner)
{
    // A corner arc of radius r crosses the diagonal at t = r * (1 - 1/sqrt 2), so dividing gives r
    // back: for r = 8 the walk stops near t = 2.34. A step of 0.005 adds at most about 0.017 to
    // the radius, inside the 0.05 the callers allow.
    for (qreal t = 0; t < 20; t += 0.005)
        if (path.contains(corner + QPointF(t, t)))
            return t / (1 - 1 / std::sqrt(2.0));
    // A diagonal that stays outside the path for 20 units gives -1, which no expected radius can
    // match.
    return -1;
}

QHCanvasNode node(const QString &id, const QString &type, std::optional<QString> shape = std::nullopt)
{
    QHCanvasNode n;
    n.id = id;
    n.type = type;
    n.qhShape = shape;
    return n;
}

} // namespace

TEST(QHCanvasGeometry, OutlinesKeepTheirCornersAndPoints)
{
    // The radius is held to half the short side, so a box 12 high gets 6; the larger box below
    // gets the full 8.
    EXPECT_NEAR(cornerRadius(QHCanvasGeometry::outline(QHCanvasShape::rectangle, QRectF(0, 0, 100, 12)), { 0, 0 }), 6, 0.05);
    EXPECT_NEAR(cornerRadius(QHCanvasGeometry::outline(QHCanvasShape::rectangle, QRectF(0, 0, 300, 200)), { 0, 0 }), 8, 0.05);

    const QPainterPath bubble = QHCanvasGeometry::outline(QHCanvasShape::bubble, QRectF(0, 0, 200, 100));
    EXPECT_NEAR(cornerRadius(bubble, { 0, 0 }), 14, 0.05);
    // The body of a bubble 100 high ends between 79 and 85; below it there is just the tail, whose
    // tip lies a fifth of the way along the bottom edge, at (40, 100).
    EXPECT_TRUE(bubble.contains(QPointF(100, 79)));
    EXPECT_FALSE(bubble.contains(QPointF(100, 85)));
    bool tip = false;
    for (int i = 0; i < bubble.elementCount(); ++i)
        tip = tip || QPointF(bubble.elementAt(i)) == QPointF(40, 100);
    EXPECT_TRUE(tip);

    const QPainterPath star = QHCanvasGeometry::outline(QHCanvasShape::star, QRectF(0, 0, 100, 100));
    // Element 0 is the top point and element 1 the inner corner after it. The numbers fit a centre
    // of (50, 53) with radii 50 and 20: 50 + 20 sin 36° = 61.76 and 53 - 20 cos 36° = 36.82.
    EXPECT_NEAR(star.elementAt(0).x, 50, 1e-9);
    EXPECT_NEAR(star.elementAt(0).y, 3, 1e-9);
    EXPECT_NEAR(star.elementAt(1).x, 61.76, 0.01);
    EXPECT_NEAR(star.elementAt(1).y, 36.82, 0.01);

    EXPECT_EQ(QHCanvasGeometry::textArea(QHCanvasShape::triangle, QRectF(0, 0, 200, 100)), QRectF(50, 45, 100, 50));
    // The text is inset by 8 at the left, top and right, while 26 stay free at the bottom, where
    // the tail is.
    EXPECT_EQ(QHCanvasGeometry::textArea(QHCanvasShape::bubble, QRectF(10, 20, 100, 100)), QRectF(18, 28, 84, 66));
}

TEST(QHCanvasGeometry, ShapeMapHoldsDrawnShapesOnly)
{
    QHCanvasNode list = node("list", "text", "star");
    list.extras["qh-list"] = QHCanvasJSON::Object { { "tab", "today" } };
    QHCanvasNode first = node("same", "text", "star");
    QHCanvasNode second = node("same", "text", "ellipse");
    // Left out are the node with no shape, the file card and the task list, although the last two
    // name one. "Heart" is no known name, since case counts, and falls back to a rectangle. For a
    // repeated id the later node wins.
    const auto map = QHCanvasGeometry::shapes({ node("plain", "text"), node("file", "file", "star"), list,
        node("heart", "text", "Heart"), first, second });
    EXPECT_FALSE(map.contains("plain"));
    EXPECT_FALSE(map.contains("file"));
    EXPECT_FALSE(map.contains("list"));
    EXPECT_EQ(map.value("heart"), QHCanvasShape::rectangle);
    EXPECT_EQ(map.value("same"), QHCanvasShape::ellipse);
}

TEST(QHCanvasGeometry, FacingSidesAndAnchors)
{
    using S = QHCanvasSide;
    const QRectF a(0, 0, 100, 100);
    // The larger distance between centres picks the axis. In the fourth case both are 200 and the
    // vertical axis wins; with equal centres the answer is top to bottom.
    const struct {
        QRectF b;
        S from, to;
    } cases[] = {
        { QRectF(300, 150, 100, 100), S::right, S::left },
        { QRectF(-300, 150, 100, 100), S::left, S::right },
        { QRectF(100, 300, 100, 100), S::bottom, S::top },
        { QRectF(200, 200, 100, 100), S::bottom, S::top },
        { QRectF(0, 0, 100, 100), S::top, S::bottom },
    };
    for (const auto &c : cases) {
        const auto facing = QHCanvasGeometry::sidesFacing(a, c.b);
        EXPECT_EQ(facing.from, c.from);
        EXPECT_EQ(facing.to, c.to);
    }

    EXPECT_EQ(QHCanvasGeometry::anchor(a, S::top, std::nullopt), QPointF(50, 0));
    // On an outline one unit wide the anchor must still land on the frame's edge, at half its
    // height.
    EXPECT_EQ(QHCanvasGeometry::anchor(QRectF(0, 0, 1, 50), S::left, QHCanvasShape::ellipse), QPointF(0, 25));
    for (QHCanvasShape shape : { QHCanvasShape::rectangle, QHCanvasShape::ellipse, QHCanvasShape::diamond })
        EXPECT_EQ(QHCanvasGeometry::anchor(a, S::top, shape), QPointF(50, 0));
    const QPointF left = QHCanvasGeometry::anchor(a, S::left, QHCanvasShape::triangle);
    // The triangle's left edge runs from (50, 0) to (0, 100), so halfway down it lies at x = 25,
    // inside the frame.
    EXPECT_NEAR(left.x(), 25, 0.1);
    EXPECT_NEAR(left.y(), 50, 1e-9);

    // Where the outline really begins along the line to the centre, found by small steps.
    for (const auto &[shape, side] : { std::pair { QHCanvasShape::heart, S::left }, std::pair { QHCanvasShape::star, S::right },
             std::pair { QHCanvasShape::bubble, S::bottom } }) {
        const QRectF frame(10, 20, 130, 90);
        const QPainterPath outline = QHCanvasGeometry::outline(shape, frame);
        // Without a shape the anchor is the middle of the frame's side, which is where the search
        // towards the centre begins.
        const QPointF p = QHCanvasGeometry::anchor(frame, side);
        QPointF entry = p;
        // The longest way to the centre is 65, so one step moves at most 0.0065, far below the 0.1
        // allowed between the two results.
        for (qreal t = 0; t <= 1; t += 0.0001)
            if (outline.contains(p + (frame.center() - p) * t)) {
                entry = p + (frame.center() - p) * t;
                break;
            }
        const QPointF found = QHCanvasGeometry::anchor(frame, side, shape);
        EXPECT_LE(std::hypot(found.x() - entry.x(), found.y() - entry.y()), 0.1) << int(shape);
    }

    EXPECT_EQ(QHCanvasSides::fromRawValue("Top"), std::nullopt);
    EXPECT_EQ(QHCanvasSides::fromRawValue("left"), S::left);
}

TEST(QHCanvasGeometry, CurvesReachesAndDistances)
{
    // Reach is 0.42 of the distance, kept between 24 and 170: distance 10 would give 4.2, 100
    // gives 42 and 1000 would give 420.
    EXPECT_EQ(QHCanvasGeometry::reach({ 0, 0 }, { 10, 0 }), 24);
    EXPECT_NEAR(QHCanvasGeometry::reach({ 0, 0 }, { 100, 0 }), 42, 1e-9);
    EXPECT_EQ(QHCanvasGeometry::reach({ 0, 0 }, { 1000, 0 }), 170);

    // With no direction at the far end, the second control point is the midpoint of the two ends.
    const QHCanvasCurve free = QHCanvasGeometry::curve({ 0, 0 }, { 1, 0 }, { 100, 40 }, std::nullopt);
    EXPECT_EQ(free.control2, QPointF(50, 20));
    EXPECT_EQ(free.distance(free.start), 0);

    QHCanvasEdge edge;
    edge.fromNode = "a";
    edge.toNode = "b";
    const QHash<QString, QRectF> frames { { "a", QRectF(0, 0, 100, 100) }, { "b", QRectF(300, 0, 100, 100) } };
    // Frame "b" is absent, so there is no place to end and no curve comes back.
    EXPECT_FALSE(QHCanvasGeometry::curve(edge, { { "a", frames["a"] } }, {}));
    // Neither name is a valid side, so the side is chosen from the frames as if none were set:
    // right of a to left of b. The ends are 200 apart, and 0.42 * 200 = 84 is how far each control
    // point reaches out.
    for (const char *side : { "TOP", "middle" }) {
        edge.fromSide = QString::fromLatin1(side);
        const auto curve = QHCanvasGeometry::curve(edge, frames, {});
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->start, QPointF(100, 50));
        EXPECT_EQ(curve->end, QPointF(300, 50));
        EXPECT_NEAR(curve->control1.x(), 100 + 84, 1e-9);
        EXPECT_NEAR(curve->control2.x(), 300 - 84, 1e-9);
    }
    edge.fromSide = "bottom";
    EXPECT_EQ(QHCanvasGeometry::curve(edge, frames, {})->start, QPointF(50, 100));

    // The tip comes first in the path; the next point lies 9 back from it, turned 0.42 radians off
    // the line.
    const QPainterPath head = QHCanvasGeometry::arrowHead({ 10, 0 }, { 0, 0 }, 9);
    EXPECT_EQ(QPointF(head.elementAt(0)), QPointF(10, 0));
    EXPECT_NEAR(head.elementAt(1).x, 10 - 9 * std::cos(0.42), 1e-9);
    EXPECT_NEAR(head.elementAt(1).y, 9 * std::sin(0.42), 1e-9);

    // A segment of no length is measured as a point. Beyond an end the distance goes to that end,
    // (3, 4) away from (10, 0), and beside the segment it is the perpendicular.
    EXPECT_EQ(QHCanvasGeometry::distance({ 3, 4 }, { 0, 0 }, { 0, 0 }), 5);
    EXPECT_EQ(QHCanvasGeometry::distance({ 13, 4 }, { 0, 0 }, { 10, 0 }), 5);
    EXPECT_EQ(QHCanvasGeometry::distance({ 5, 4 }, { 0, 0 }, { 10, 0 }), 4);

    EXPECT_FALSE(QHCanvasGeometry::bounds({}));
    EXPECT_EQ(QHCanvasGeometry::bounds({ QRectF(0, 0, 10, 10), QRectF(20, 5, 10, 10) }), QRectF(0, 0, 30, 15));
    EXPECT_TRUE(QHCanvasGeometry::group(QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10)));
    // The second rectangle reaches to 11 and sticks out by one, while equal rectangles above still
    // count as inside.
    EXPECT_FALSE(QHCanvasGeometry::group(QRectF(0, 0, 10, 10), QRectF(1, 1, 10, 10)));
}
