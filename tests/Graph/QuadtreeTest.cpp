// The quadtree's cells: which points a cell keeps, when it splits, the mass it counts, the
// repulsion it answers and the rectangles it searches.

#include "QHCore/Graph/Quadtree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds small trees over a 100 by 100 square, with room for 4 points in a leaf, and checks them
// through their public methods. A point enters by insert with its index and goes down to a leaf,
// while the cells on its way add it to their mass and centre of mass. Queries return the indices
// that the leaves hold, and repulsion uses the mass and centre of whole cells, so the two can
// disagree about a point that no leaf could keep.
const Quadtree::Rect kBounds { 0, 0, 100, 100 };

// The query appends to the list in the order it walks the tree; sorting makes the comparison
// independent of that order.
QList<qint64> found(const Quadtree &tree, const Quadtree::Rect &rect)
{
    QList<qint64> result;
    tree.query(rect, result);
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

TEST(Quadtree, KeepsPointsOnTheLeftAndTopEdgesAndIgnoresThoseOnTheRightAndBottom)
{
    struct Case {
        QHGraphPoint point;
        bool kept;
    };
    const Case cases[] = {
        { { 0, 0 }, true },
        { { 0, 99.99f }, true },
        { { 100, 50 }, false },
        { { 50, 100 }, false },
        { { -0.01f, 50 }, false },
    };
    for (const Case &c : cases) {
        Quadtree tree(kBounds, 4);
        tree.insert(7, c.point);
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        // A rejected point must not add to the mass either, or it would still push nodes while no
        // query could find it.
        EXPECT_EQ(tree.totalMass(), c.kept ? 1.0f : 0.0f);
        EXPECT_EQ(found(tree, kBounds), c.kept ? QList<qint64> { 7 } : QList<qint64> {});
    }
}

TEST(Quadtree, TheFifthPointSplitsALeafIntoTheChildrenThatContainThePoints)
{
    Quadtree tree(kBounds, 4);
    const QHGraphPoint points[] = { { 10, 10 }, { 60, 10 }, { 10, 60 }, { 60, 60 }, { 20, 20 } };
    for (int i = 0; i < 4; ++i)
        tree.insert(i, points[i]);
    // Four points fill the leaf exactly; a split needs one more.
    EXPECT_FALSE(tree.isDivided());
    EXPECT_EQ(tree.points().size(), 4);

    tree.insert(4, points[4]);
    ASSERT_TRUE(tree.isDivided());
    EXPECT_TRUE(tree.points().isEmpty());
    EXPECT_EQ(tree.totalMass(), 5.0f);
    // The x values 10, 60, 10, 60 and 20 add up to 160, and 160 / 5 = 32. The y values have the
    // same sum.
    EXPECT_FLOAT_EQ(tree.centerOfMass().x, 32);
    EXPECT_FLOAT_EQ(tree.centerOfMass().y, 32);
    // nw holds 0 and 4, ne 1, sw 2, se 3.
    const QList<qint64> expected[] = { { 0, 4 }, { 1 }, { 2 }, { 3 } };
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        QList<qint64> held;
        for (const Quadtree::Point &point : tree.child(quadrant)->points())
            held.append(point.index);
        // Compared unsorted: a child receives the points in insertion order, the old ones before
        // the fifth.
        EXPECT_EQ(held, expected[quadrant]) << "quadrant " << quadrant;
    }
}

TEST(Quadtree, CoincidentPointsSplitUntilNoCellHoldsThemYetEveryCellAboveCountsThem)
{
    Quadtree tree(kBounds, 4);
    // Six equal points exceed the capacity of 4, and no split can separate them.
    for (int i = 0; i < 6; ++i)
        tree.insert(i, { 30, 30 });
    EXPECT_EQ(tree.totalMass(), 6.0f);
    EXPECT_EQ(tree.centerOfMass(), (QHGraphPoint { 30, 30 }));
    // Down the chain of cells that contain the point, the last divided one has four children that
    // can hold nothing: its half width no longer moves the corner.
    const Quadtree *cell = &tree;
    int depth = 0;
    while (cell->isDivided()) {
        const Quadtree *next = nullptr;
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            if (cell->child(quadrant)->totalMass() > 0)
                next = cell->child(quadrant);
        }
        // None of the four children has mass, so this is the divided cell at the end of the chain.
        if (!next)
            break;
        EXPECT_EQ(next->totalMass(), 6.0f);
        cell = next;
        // Bounds the walk if the splitting went wrong. Floats near 30 are about 0.000002 apart, so
        // halving a width of 100 gets below that in under 30 levels.
        ASSERT_LT(++depth, 200);
    }
    ASSERT_TRUE(cell->isDivided());
    EXPECT_TRUE(cell->points().isEmpty());
    EXPECT_EQ(cell->bounds().x + cell->bounds().width * 0.5f, cell->bounds().x);
    // The mass at the root is still 6 here: the points are counted but can no longer be found.
    EXPECT_TRUE(found(tree, kBounds).isEmpty());
}

TEST(Quadtree, RepulsionOfAnEmptyTreeAndAtTheOnlyPointIsZero)
{
    Quadtree empty(kBounds, 4);
    EXPECT_EQ(empty.computeRepulsion({ 5, 5 }, 0.8f, 100), (QHGraphPoint {}));
    Quadtree one(kBounds, 4);
    one.insert(0, { 40, 40 });
    // With no distance there is no direction to push in, so a node is not repelled by its own
    // entry in the tree.
    EXPECT_EQ(one.computeRepulsion({ 40, 40 }, 0.8f, 100), (QHGraphPoint {}));
    // Elsewhere it pushes away with k² ÷ d²: 10000 ÷ 100 at distance 10.
    const QHGraphPoint away = one.computeRepulsion({ 50, 40 }, 0.8f, 100);
    EXPECT_FLOAT_EQ(away.x, 100);
    EXPECT_FLOAT_EQ(away.y, 0);
}

TEST(Quadtree, ThetaZeroOpensEveryCellAndAHugeThetaLetsTheRootAnswer)
{
    Quadtree tree(kBounds, 4);
    const QHGraphPoint points[] = { { 10, 10 }, { 60, 10 }, { 10, 60 }, { 60, 60 }, { 20, 20 }, { 90, 90 } };
    for (int i = 0; i < 6; ++i)
        tree.insert(i, points[i]);
    const QHGraphPoint at { 45, 30 };
    const float k = 10;

    // θ 0 reaches the four leaves, each one body at its centre of mass.
    const auto body = [&](const Quadtree &cell) {
        const float dx = at.x - cell.centerOfMass().x, dy = at.y - cell.centerOfMass().y;
        const float d2 = std::max(dx * dx + dy * dy, 1.0f);
        // The force k² × mass / d², divided once more by d to turn (dx, dy) into a direction. For
        // the point (60, 10) seen from (45, 30), dx is -15, dy 20 and d² 625, so the scale is 100
        // / 625 / 25 = 0.0064 and the push (-0.096, 0.128).
        const float scale = k * k * cell.totalMass() / d2 / std::sqrt(d2);
        return QHGraphPoint { dx * scale, dy * scale };
    };
    ASSERT_TRUE(tree.isDivided());
    QHGraphPoint leaves;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        // A divided child would be opened further at θ 0, and its single body would no longer be
        // the right term of the sum.
        ASSERT_FALSE(tree.child(quadrant)->isDivided());
        const QHGraphPoint part = body(*tree.child(quadrant));
        leaves.x += part.x;
        leaves.y += part.y;
    }
    const QHGraphPoint opened = tree.computeRepulsion(at, 0, k);
    EXPECT_FLOAT_EQ(opened.x, leaves.x);
    EXPECT_FLOAT_EQ(opened.y, leaves.y);

    const QHGraphPoint root = tree.computeRepulsion(at, 1e30f, k);
    EXPECT_FLOAT_EQ(root.x, body(tree).x);
    EXPECT_FLOAT_EQ(root.y, body(tree).y);
    // The two answers must differ, or a tree that ignored θ would pass both comparisons.
    EXPECT_GT(std::abs(root.x - opened.x), 1e-3f);
}

TEST(Quadtree, AQueryFindsPointsByTheHalfOpenRectangle)
{
    Quadtree tree(kBounds, 4);
    // Six points force a split, so the queries cross cells. For the rectangle from 10 to 20, the
    // points 1, 2 and 3 lie on its right or bottom edge and drop out; 0 on the corner and 4 inside
    // stay.
    const QHGraphPoint points[] = { { 10, 10 }, { 20, 10 }, { 10, 20 }, { 20, 20 }, { 15, 15 }, { 70, 70 } };
    for (int i = 0; i < 6; ++i)
        tree.insert(i, points[i]);
    struct Case {
        const char *name;
        Quadtree::Rect rect;
        QList<qint64> expected;
    };
    const Case cases[] = {
        { "the whole bounds", kBounds, { 0, 1, 2, 3, 4, 5 } },
        { "left and top edges in, right and bottom out", { 10, 10, 10, 10 }, { 0, 4 } },
        { "touching the bounds along an edge", { 100, 0, 50, 100 }, {} },
        { "touching the bounds at the top", { 0, -20, 100, 20 }, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(found(tree, c.rect), c.expected) << c.name;
    // Every index once.
    QList<qint64> all;
    tree.query(kBounds, all);
    EXPECT_EQ(all.size(), 6);
}
