/*
 * Moves graph nodes step by step until they hardly move or the iteration budget is spent. Each
 * iterate() call first sums the push between nodes and the pull along edges from unchanged
 * positions, then moves the unpinned nodes by at most the current temperature. computeLayout()
 * repeats this in one call; the stepper keeps the same state in its members, where prepare() must
 * come before step(), and reheat() restarts a stopped run. Both share the starting placement and
 * centre the positions when the iterations end.
 */
#include "QHForceLayout.h"

#include "QHCore/Graph/Quadtree.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using EdgeIndices = QList<std::pair<qsizetype, qsizetype>>;

// Below this many nodes the repulsion is summed on the calling thread alone.
constexpr qsizetype kParallelFrom = 256;
constexpr qsizetype kChunk = 128;

qint64 iterationBudget(const QHForceLayoutConfig &config)
{
    return std::max<qint64>(0, config.maxIterations);
}

// The count cancels out and leaves 100 × √edgeLengthFactor, so 100 by default. A count of 0 would
// give 0/0; both callers turn an empty graph away first.
float idealLength(qsizetype n, const QHForceLayoutConfig &config)
{
    const float count = float(n);
    return std::sqrt((count * 10000.0f * config.edgeLengthFactor) / count);
}

// When two nodes share an id the later one stands for it.
EdgeIndices edgePairs(const QList<GraphNode> &nodes, const QList<GraphEdge> &edges)
{
    QHash<QUuid, qsizetype> index;
    index.reserve(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i)
        index.insert(nodes[i].id, i);
    EdgeIndices pairs;
    pairs.reserve(edges.size());
    for (const GraphEdge &edge : edges) {
        const auto source = index.constFind(edge.sourceID);
        const auto target = index.constFind(edge.targetID);
        if (source != index.constEnd() && target != index.constEnd())
            pairs.append({ *source, *target });
    }
    return pairs;
}

// A closed interval: the largest draw gives 2 exactly.
float jitter(QRandomGenerator &random)
{
    return float(double(random.generate()) / 4294967295.0 * 4.0 - 2.0);
}

// When nothing is placed yet: clusters on a ring around the origin, each cluster's nodes on a
// small ring around its point.
void placeOnRingsIfUnplaced(QList<QHGraphPoint> &positions, const QList<GraphNode> &nodes, QRandomGenerator &random)
{
    // One node off the origin is enough to keep all positions as given.
    const bool unplaced = std::all_of(
        positions.cbegin(), positions.cend(), [](const QHGraphPoint &p) { return p.x == 0 && p.y == 0; });
    if (!unplaced)
        return;
    // The map walks the clusters in id order, so the same graph and the same seed give each node
    // the same jitter.
    std::map<qint64, QList<qsizetype>> clusters;
    for (qsizetype i = 0; i < nodes.size(); ++i)
        clusters[nodes[i].clusterID].append(i);
    const qsizetype clusterCount = qsizetype(clusters.size());
    // With 9 nodes in 3 clusters of 3, the ring radius is 3 × 30 = 90 and each member ring has a
    // radius of √3 × 15, about 26. A lone cluster is placed around the origin itself.
    const float ringRadius = clusterCount > 1 ? std::sqrt(float(nodes.size())) * 30.0f : 0.0f;
    const float divisor = clusterCount > 1 ? float(clusterCount) : 1.0f;
    qsizetype group = 0;
    for (const auto &[cluster, members] : clusters) {
        const float theta = float(group) * 6.283185f / divisor;
        const qsizetype m = members.size();
        const float memberRadius = m > 1 ? std::sqrt(float(m)) * 15.0f : 0.0f;
        for (qsizetype j = 0; j < m; ++j) {
            const float phi = float(j) * 6.283185f / float(m);
            const float jx = jitter(random);
            const float jy = jitter(random);
            positions[members[j]] = { jx + ringRadius * std::cos(theta) + memberRadius * std::cos(phi),
                jy + ringRadius * std::sin(theta) + memberRadius * std::sin(phi) };
        }
        ++group;
    }
}

// Every node's sum runs over the others in index order, whichever thread adds it up, so the
// positions are the same on one thread and on many.
template <class PerNode> void forEachNode(qsizetype n, PerNode perNode)
{
    if (n < kParallelFrom) {
        for (qsizetype i = 0; i < n; ++i)
            perNode(i);
        return;
    }
    QList<qsizetype> starts;
    for (qsizetype start = 0; start < n; start += kChunk)
        starts.append(start);
    // blockingMap() returns only when all chunks are done, so the captured references stay valid.
    // perNode may write only to slot i, since other threads fill other slots at the same time.
    QtConcurrent::blockingMap(starts, [n, &perNode](qsizetype start) {
        const qsizetype end = std::min(n, start + kChunk);
        for (qsizetype i = start; i < end; ++i)
            perNode(i);
    });
}

// Adds each node's push to displacement, by direct sums below barnesHutThreshold and through the
// quadtree from there on. displacement must not share its data with another list here, as writing
// through operator[] would then detach it from several threads at once.
void addRepulsion(const QList<QHGraphPoint> &p, QList<QHGraphPoint> &displacement, float k,
    const QHForceLayoutConfig &config)
{
    const qsizetype n = p.size();
    if (n < config.barnesHutThreshold) {
        const float k2 = k * k;
        forEachNode(n, [&](qsizetype i) {
            QHGraphPoint sum;
            const QHGraphPoint own = p[i];
            for (qsizetype j = 0; j < n; ++j) {
                if (j == i)
                    continue;
                const float dx = own.x - p[j].x;
                const float dy = own.y - p[j].y;
                float d2 = dx * dx + dy * dy;
                // Distances up to 1 count as 1, which bounds the push at k². For k = 100, nodes 10
                // apart push with 10000 / 100 = 100. Two nodes on the same point have dx = dy = 0
                // and do not push each other.
                if (d2 <= 1)
                    d2 = 1;
                const float f = k2 / d2;
                const float d = std::sqrt(d2);
                sum.x += (dx / d) * f;
                sum.y += (dy / d) * f;
            }
            displacement[i].x += sum.x;
            displacement[i].y += sum.y;
        });
        return;
    }
    // p must not be empty here. The margin of 10 on each side gives the tree an area even when all
    // nodes share a point or a line.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const QHGraphPoint &point : p) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    Quadtree tree({ minX - 10, minY - 10, (maxX - minX) + 20, (maxY - minY) + 20 }, 4);
    for (qsizetype i = 0; i < n; ++i)
        tree.insert(i, p[i]);
    const float theta = config.barnesHutTheta;
    forEachNode(n, [&](qsizetype i) {
        const QHGraphPoint force = tree.computeRepulsion(p[i], theta, k);
        displacement[i].x += force.x;
        displacement[i].y += force.y;
    });
}

// One iteration; answers the sum of the squared moves.
float iterate(QList<QHGraphPoint> &p, const QList<bool> &pinned, const EdgeIndices &edges, float k, float t,
    const QHForceLayoutConfig &config)
{
    const qsizetype n = p.size();
    QList<QHGraphPoint> displacement(n);
    addRepulsion(p, displacement, k, config);
    for (const auto &[s, e] : edges) {
        const float dx = p[e].x - p[s].x;
        const float dy = p[e].y - p[s].y;
        float dist = std::sqrt(dx * dx + dy * dy);
        if (dist <= 0.01f)
            dist = 0.01f;
        // The pull grows with the square of the length: at k = 100 an edge of length 200 pulls
        // with 400. For a linked pair on its own, pull and direct push balance where d² / k = k² /
        // d², at about 32.
        const float f = dist * dist / k;
        const QHGraphPoint v { (dx / dist) * f, (dy / dist) * f };
        displacement[s].x += v.x;
        displacement[s].y += v.y;
        displacement[e].x -= v.x;
        displacement[e].y -= v.y;
    }
    float energy = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // A pinned node stays put, but it has pushed and pulled the others above.
        if (pinned[i])
            continue;
        const QHGraphPoint d = displacement[i];
        const float length2 = d.x * d.x + d.y * d.y;
        // Written as a negation so that a NaN also leaves the node where it is.
        if (!(length2 > 0))
            continue;
        const float length = std::sqrt(length2);
        // The direction is kept and the length capped: a displacement of (30, 40) at t = 10 moves
        // the node by (6, 8) and adds 100 to the energy.
        const float stepLength = std::min(t, length);
        const QHGraphPoint move { (d.x / length) * stepLength, (d.y / length) * stepLength };
        p[i].x += move.x;
        p[i].y += move.y;
        energy += move.x * move.x + move.y * move.y;
    }
    return energy;
}

// Pinned nodes shift with the rest, so the distances between nodes stay as they were.
void centre(QList<QHGraphPoint> &positions)
{
    if (positions.isEmpty())
        return;
    QHGraphPoint sum;
    for (const QHGraphPoint &p : std::as_const(positions)) {
        sum.x += p.x;
        sum.y += p.y;
    }
    const float n = float(positions.size());
    const QHGraphPoint mean { sum.x / n, sum.y / n };
    for (QHGraphPoint &p : positions) {
        p.x -= mean.x;
        p.y -= mean.y;
    }
}

void startingState(const QList<GraphNode> &nodes, QList<QHGraphPoint> &positions, QList<bool> &pinned,
    QRandomGenerator &random)
{
    positions.resize(nodes.size());
    pinned.resize(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        positions[i] = nodes[i].position;
        pinned[i] = nodes[i].isPinned;
    }
    placeOnRingsIfUnplaced(positions, nodes, random);
}

} // namespace

QHForceLayout::QHForceLayout(QHForceLayoutConfig config, QRandomGenerator *random)
    : m_config(config)
    , m_random(random ? random : QRandomGenerator::global())
{
}

QList<QHGraphPoint> QHForceLayout::computeLayout(const QList<GraphNode> &nodes, const QList<GraphEdge> &edges,
    const std::function<void(const QList<QHGraphPoint> &)> &onProgress) const
{
    if (nodes.isEmpty())
        return {};
    const EdgeIndices pairs = edgePairs(nodes, edges);
    QList<QHGraphPoint> positions;
    QList<bool> pinned;
    startingState(nodes, positions, pinned, *m_random);
    const float k = idealLength(nodes.size(), m_config);
    // Starts at 200 for k = 100. With the default cooling it is about 0.096 in the 150th
    // iteration, so the mean squared move is then below the default threshold of 0.01 and the loop
    // ends there at the latest.
    float t = 2 * k;
    const float n = float(nodes.size());
    QElapsedTimer clock;
    clock.start();
    qint64 lastReport = 0;
    const qint64 budget = iterationBudget(m_config);
    for (qint64 i = 0; i < budget; ++i) {
        const float energy = iterate(positions, pinned, pairs, k, t, m_config);
        const qint64 now = clock.nsecsElapsed();
        // These positions are not centred yet, and a run shorter than 33 ms reports nothing.
        if (float(now - lastReport) / 1000000.0f > 33) {
            if (onProgress)
                onProgress(positions);
            lastReport = now;
        }
        if (energy / n < m_config.energyThreshold)
            break;
        t = m_config.coolingFactor * t;
    }
    centre(positions);
    return positions;
}

QHForceLayoutStepper::QHForceLayoutStepper(QHForceLayoutConfig config, QRandomGenerator *random)
    : m_config(config)
    , m_random(random ? random : QRandomGenerator::global())
{
}

void QHForceLayoutStepper::prepare(const QList<GraphNode> &nodes, const QList<GraphEdge> &edges, bool alreadySettled)
{
    m_n = nodes.size();
    if (m_n == 0) {
        m_positions.clear();
        m_pinned.clear();
        m_edgeIndices.clear();
        m_isConverged = true;
        return;
    }
    m_edgeIndices = edgePairs(nodes, edges);
    startingState(nodes, m_positions, m_pinned, *m_random);
    m_k = idealLength(m_n, m_config);
    m_temperature = 2 * m_k;
    m_iteration = 0;
    m_iterationLimit = iterationBudget(m_config);
    // Set before the warm-up, since step() returns at once while it is true. A settled graph keeps
    // its starting positions, uncentred, until reheat().
    m_isConverged = alreadySettled;
    if (alreadySettled)
        return;
    // A third of the budget, at most 50: a budget of 300 gives 50, one of 90 gives 30. These steps
    // count in m_iteration.
    const qint64 warmUp = std::min<qint64>(iterationBudget(m_config) / 3, 50);
    for (qint64 i = 0; i < warmUp; ++i)
        step();
}

bool QHForceLayoutStepper::step()
{
    // The test of m_n also covers an empty graph after reheat(), which clears m_isConverged.
    if (m_isConverged || m_n <= 0)
        return false;
    const float energy = iterate(m_positions, m_pinned, m_edgeIndices, m_k, m_temperature, m_config);
    m_temperature = m_config.coolingFactor * m_temperature;
    ++m_iteration;
    if (energy / float(m_n) < m_config.energyThreshold || m_iteration >= m_iterationLimit) {
        m_isConverged = true;
        centre(m_positions);
    }
    return !m_isConverged;
}

void QHForceLayoutStepper::setPosition(QHGraphPoint position, qint64 index, bool pinned)
{
    if (index < 0 || index >= m_n)
        return;
    // A running layout uses the new place in its next step; a stopped one stays stopped.
    m_positions[index] = position;
    m_pinned[index] = pinned;
}

void QHForceLayoutStepper::reheat(float factor, std::optional<qint64> steps)
{
    // Unlike the starting value in prepare(), this grows with the node count: a factor of 0.1 and
    // 400 nodes give 0.1 × 2000 = 200.
    m_temperature = factor * std::sqrt(m_config.edgeLengthFactor * (float(m_n) * 10000.0f));
    // m_iteration runs on from prepare(): at iteration 120, a call with 60 steps sets the limit to
    // 180, while a call without steps limits the total, including the 120 already done.
    m_iterationLimit = steps ? m_iteration + *steps : iterationBudget(m_config);
    m_isConverged = false;
}
