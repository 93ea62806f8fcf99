// The force layout: the first placement, pins, centring, the iteration budget and reheating, and
// a step spread over threads landing where one thread lands.

#include "QHCore/Graph/QHForceLayout.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the layout both through computeLayout, which returns finished positions in one call, and
// through a stepper that is prepared and then stepped until step() returns false. Passing true as
// the last argument of prepare leaves the stepper converged, so tests that want movement from it
// call reheat first. The step that returns false may still have done work: it counts an iteration
// and centres the result. The helpers supply nodes, a chain of edges by list order and a separate
// reference iteration to compare exact positions with.
QList<GraphNode> nodes(int count, qint64 cluster = 0)
{
    QList<GraphNode> result;
    for (int i = 0; i < count; ++i)
        result.append(GraphNode(QUuid::createUuid(), QString::number(i), false, cluster, -1, 0, {}));
    return result;
}

// Links each node to the one before it, so n nodes give n - 1 edges; an empty or one-node list
// gives none because the index starts at 1.
QList<GraphEdge> chain(const QList<GraphNode> &nodes)
{
    QList<GraphEdge> edges;
    for (qsizetype i = 1; i < nodes.size(); ++i)
        edges.append({ nodes[i - 1].id, nodes[i].id });
    return edges;
}

// Needs at least one point, since an empty list would divide zero by zero.
QHGraphPoint mean(const QList<QHGraphPoint> &points)
{
    QHGraphPoint sum;
    for (const QHGraphPoint &p : points) {
        sum.x += p.x;
        sum.y += p.y;
    }
    return { sum.x / float(points.size()), sum.y / float(points.size()) };
}

// One iteration of direct repulsion as the plain pairwise loop on one thread adds it up.
void plainIteration(QList<QHGraphPoint> &p, const QList<std::pair<int, int>> &edges, float k, float t)
{
    const qsizetype n = p.size();
    // Forces are summed here and applied after both loops, so each one is computed from the
    // positions at the start of the iteration.
    QList<QHGraphPoint> d(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Starting at i + 1 meets each pair once; the push is added to one node and subtracted
        // from the other.
        for (qsizetype j = i + 1; j < n; ++j) {
            const float dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
            float d2 = dx * dx + dy * dy;
            // Closer than 1 apart counts as 1. Coincident nodes then get a zero push instead of a
            // division by zero.
            if (d2 <= 1)
                d2 = 1;
            const float f = k * k / d2;
            const float len = std::sqrt(d2);
            // The caller compares floats for exact equality, so regrouping these products or
            // reordering the sums could change the last bit and fail the test.
            const float vx = (dx / len) * f, vy = (dy / len) * f;
            d[i].x += vx;
            d[i].y += vy;
            d[j].x -= vx;
            d[j].y -= vy;
        }
    }
    for (const auto &[s, e] : edges) {
        const float dx = p[e].x - p[s].x, dy = p[e].y - p[s].y;
        float dist = std::sqrt(dx * dx + dy * dy);
        if (dist <= 0.01f)
            dist = 0.01f;
        // The pull grows with the square of the length. With k 100, a lone linked pair balances
        // where d² is 1000, about 31.6 apart: pull 1000 / 100 = 10, push 10000 / 1000 = 10.
        const float f = dist * dist / k;
        d[s].x += (dx / dist) * f;
        d[s].y += (dy / dist) * f;
        d[e].x -= (dx / dist) * f;
        d[e].y -= (dy / dist) * f;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const float len = std::sqrt(d[i].x * d[i].x + d[i].y * d[i].y);
        // A node without net force stays put; dividing by its zero length would give NaN.
        if (len > 0) {
            // The temperature caps the move: at t 100 a displacement of 250 moves the node 100,
            // one of 30 moves it 30.
            const float step = std::min(t, len);
            p[i].x += (d[i].x / len) * step;
            p[i].y += (d[i].y / len) * step;
        }
    }
}

} // namespace

TEST(ForceLayout, OneNodeEndsAtTheOrigin)
{
    const QList<GraphNode> one = nodes(1);
    EXPECT_EQ(QHForceLayout().computeLayout(one, {}), QList<QHGraphPoint> { QHGraphPoint {} });

    QHForceLayoutStepper stepper;
    stepper.prepare(one, {}, true);
    EXPECT_TRUE(stepper.isConverged());
    // Reheating gives even a single node one more iteration: the step is counted, yet it returns
    // false and leaves the node at the origin.
    stepper.reheat(1);
    EXPECT_FALSE(stepper.step());
    EXPECT_EQ(stepper.iteration(), 1);
    EXPECT_EQ(stepper.positions(), QList<QHGraphPoint> { QHGraphPoint {} });

    EXPECT_TRUE(QHForceLayout().computeLayout({}, {}).isEmpty());
    QHForceLayoutStepper none;
    // An empty graph is converged even though the last argument asks for a stepper that is not.
    none.prepare({}, {}, false);
    EXPECT_TRUE(none.isConverged());
    EXPECT_FALSE(none.step());
}

TEST(ForceLayout, APinnedNodeMovesOnlyByTheFinalCentring)
{
    QList<GraphNode> graph = nodes(6);
    for (int i = 0; i < 6; ++i)
        graph[i].position = { float(i * 7), float(i % 2) * 9 };
    const QHGraphPoint pin { 50, 50 };
    graph[2].position = pin;
    graph[2].isPinned = true;
    QHForceLayoutConfig config;
    config.maxIterations = 20;
    // A zero threshold keeps low energy from ending the run early, so the budget of 20 decides.
    config.energyThreshold = 0;

    QHForceLayoutStepper stepper(config);
    stepper.prepare(graph, chain(graph), true);
    stepper.reheat(1);
    while (true) {
        // The pin is not compared after the step that returns false, because that step also
        // centres the graph. The 19 steps before it are checked.
        if (!stepper.step())
            break;
        EXPECT_EQ(stepper.positions()[2], pin) << "iteration " << stepper.iteration();
    }
    EXPECT_EQ(stepper.iteration(), 20);
    // The last step moves the others once more, then shifts everything by the mean.
    const QHGraphPoint shift { stepper.positions()[2].x - pin.x, stepper.positions()[2].y - pin.y };
    // Without this the pin test would also pass if the centring had left the pinned node behind.
    EXPECT_NE(shift, (QHGraphPoint {}));
    const QHGraphPoint centred = mean(stepper.positions());
    EXPECT_NEAR(centred.x, 0, 1e-3f);
    EXPECT_NEAR(centred.y, 0, 1e-3f);
}

TEST(ForceLayout, ReheatingAStoppedLayoutOfAHundredNodesGivesTemperatureAHundredForNinetySteps)
{
    const QList<GraphNode> graph = nodes(100);
    QHForceLayoutConfig config;
    config.energyThreshold = 0;
    QHForceLayoutStepper stepper(config);
    stepper.prepare(graph, chain(graph), true);
    ASSERT_TRUE(stepper.isConverged());
    EXPECT_FALSE(stepper.step());

    stepper.reheat(0.1f, 90);
    EXPECT_FLOAT_EQ(stepper.temperature(), 100);
    // Starts at 1 because the last step returns false and is not counted by the loop: 89 true
    // results and that one make 90.
    int steps = 1;
    while (stepper.step())
        ++steps;
    EXPECT_EQ(steps, 90);
    EXPECT_EQ(stepper.iteration(), 90);
}

TEST(ForceLayout, NoIterationBudgetReturnsTheStartingPositionsCentred)
{
    struct Case {
        const char *name;
        qint64 maxIterations;
        bool oneNodePlaced;
    };
    const Case cases[] = {
        { "none, all at the origin", 0, false },
        { "a negative budget counts as none", -7, false },
        { "one node placed turns the rings off", 0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<GraphNode> graph = nodes(4);
        if (c.oneNodePlaced)
            graph[3].position = { 8, 4 };
        QHForceLayoutConfig config;
        config.maxIterations = c.maxIterations;
        const QList<QHGraphPoint> placed = QHForceLayout(config).computeLayout(graph, chain(graph));
        ASSERT_EQ(placed.size(), 4);
        if (c.oneNodePlaced) {
            // Three nodes at the origin and one at (8, 4) have the mean (2, 1). Subtracting it
            // gives (-2, -1) three times and (6, 3), all exact in float.
            const QList<QHGraphPoint> expected { { -2, -1 }, { -2, -1 }, { -2, -1 }, { 6, 3 } };
            EXPECT_EQ(placed, expected);
        } else {
            // One ring of radius √4 × 15 = 30, give or take the jitter of 2 and the centring.
            for (const QHGraphPoint &p : placed)
                EXPECT_NEAR(std::hypot(p.x, p.y), 30, 6);
        }

        QHForceLayoutStepper stepper(config);
        stepper.prepare(graph, chain(graph), false);
        EXPECT_EQ(stepper.iteration(), 0);
        EXPECT_FALSE(stepper.isConverged());
        // The budget does not stop the first step: it runs, counts as iteration 1 and then reports
        // that there is nothing more to do.
        EXPECT_FALSE(stepper.step());
        EXPECT_EQ(stepper.iteration(), 1);
    }
}

TEST(ForceLayout, SetPositionIgnoresAnIndexOutsideTheNodes)
{
    QList<GraphNode> graph = nodes(3);
    graph[0].position = { 1, 2 };
    QHForceLayoutStepper stepper;
    stepper.prepare(graph, {}, true);
    const QList<QHGraphPoint> before = stepper.positions();
    // 3 is the first index past the three nodes.
    for (qint64 index : { qint64(-1), qint64(3), qint64(100) })
        stepper.setPosition({ 9, 9 }, index, true);
    EXPECT_EQ(stepper.positions(), before);
    stepper.setPosition({ 9, 9 }, 1, true);
    EXPECT_EQ(stepper.positions()[1], (QHGraphPoint { 9, 9 }));
    // Moving a node does not wake a converged stepper; that takes a reheat.
    EXPECT_TRUE(stepper.isConverged());
}

TEST(ForceLayout, AStepSpreadOverThreadsLandsWhereThePlainPairwiseLoopLands)
{
    // Enough nodes that the repulsion is shared out, the jitter from a seeded source.
    QList<GraphNode> graph = nodes(700);
    for (qsizetype i = 0; i < graph.size(); ++i)
        graph[i].clusterID = i % 5;
    QHForceLayoutConfig config;
    config.energyThreshold = 0;
    QRandomGenerator random(42);
    QHForceLayoutStepper stepper(config, &random);
    stepper.prepare(graph, chain(graph), true);
    QList<QHGraphPoint> plain = stepper.positions();
    // A second generator with the same seed, not the first one reused, which would already have
    // advanced. Equal starts show that the seed alone decides the jitter.
    QRandomGenerator same(42);
    QHForceLayoutStepper twin(config, &same);
    twin.prepare(graph, chain(graph), true);
    EXPECT_EQ(twin.positions(), plain);

    QList<std::pair<int, int>> edges;
    // The same edges as chain(), by index and in the same order, so the attraction is added up in
    // the same sequence.
    for (int i = 1; i < 700; ++i)
        edges.append({ i - 1, i });
    stepper.reheat(0.2f);
    float t = stepper.temperature();
    for (int i = 0; i < 3; ++i) {
        // A step that returned false would also centre the positions, and the plain loop has no
        // centring to match it.
        ASSERT_TRUE(stepper.step());
        plainIteration(plain, edges, 100, t);
        // Cooling comes after the iteration, so the first one uses the temperature read straight
        // after the reheat.
        t *= config.coolingFactor;
        ASSERT_EQ(stepper.positions(), plain) << "step " << i;
    }
}
