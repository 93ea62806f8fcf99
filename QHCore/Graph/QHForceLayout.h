#pragma once
// The force-directed layout of a note graph: every pair of nodes repels, every edge pulls its ends
// together, and a temperature that cools each iteration bounds each move. QHForceLayout places a
// whole graph in one call off the main thread; QHForceLayoutStepper keeps the state on the main
// thread and runs one iteration a call, so that the view can animate, pin dragged nodes and warm
// the layout up again. From barnesHutThreshold nodes on, the repulsion comes from a quadtree.

#include "QHCore/Graph/QHGraphSnapshot.h"

#include <QList>

#include <functional>
#include <optional>

class QRandomGenerator;

struct QHForceLayoutConfig {
    // A negative count runs no iteration.
    qint64 maxIterations = 300;
    float barnesHutTheta = 0.8f;
    // The layout ends once the mean squared move per node falls below this.
    float energyThreshold = 0.01f;
    float coolingFactor = 0.95f;
    qint64 barnesHutThreshold = 2000;
    // The ideal edge length grows with its square root.
    float edgeLengthFactor = 1.0f;
};

class QHForceLayout {
public:
    // The jitter of the first placement comes from the random source (the shared one unless a
    // caller passes its own, which must outlive the layout and not be used on two threads at once).
    explicit QHForceLayout(QHForceLayoutConfig config = {}, QRandomGenerator *random = nullptr);

    const QHForceLayoutConfig &config() const { return m_config; }

    // The positions after the whole layout, one per node, centred on the origin. onProgress gets
    // the positions at most every 33 ms, on the calling thread, and is not kept.
    QList<QHGraphPoint> computeLayout(const QList<GraphNode> &nodes, const QList<GraphEdge> &edges,
        const std::function<void(const QList<QHGraphPoint> &)> &onProgress = {}) const;

private:
    QHForceLayoutConfig m_config;
    QRandomGenerator *m_random;
};

// For the main thread only; the repulsion of a step is spread over the thread pool, with the
// same positions as one thread would reach.
class QHForceLayoutStepper {
public:
    explicit QHForceLayoutStepper(QHForceLayoutConfig config = {}, QRandomGenerator *random = nullptr);

    // Loads a graph; unless it is already settled, runs a warm-up of at most 50 iterations.
    void prepare(const QList<GraphNode> &nodes, const QList<GraphEdge> &edges, bool alreadySettled);
    // One iteration: true while the layout goes on, false once it has stopped (also for the
    // iteration that stops it, which centres the positions).
    bool step();
    // Places one node and sets its pin; an index outside the nodes is ignored. The layout reacts
    // only after reheat.
    void setPosition(QHGraphPoint position, qint64 index, bool pinned);
    // A new temperature of factor × √(edgeLengthFactor × n × 10000) and a budget of that many
    // more steps (without steps: up to maxIterations); the layout runs again.
    void reheat(float factor, std::optional<qint64> steps = std::nullopt);

    const QList<QHGraphPoint> &positions() const { return m_positions; }
    bool isConverged() const { return m_isConverged; }
    qint64 iteration() const { return m_iteration; }
    // The largest move of the next iteration.
    float temperature() const { return m_temperature; }

private:
    QHForceLayoutConfig m_config;
    QRandomGenerator *m_random;
    QList<QHGraphPoint> m_positions;
    QList<bool> m_pinned;
    QList<std::pair<qsizetype, qsizetype>> m_edgeIndices;
    qsizetype m_n = 0;
    float m_k = 100;
    float m_temperature = 100;
    qint64 m_iteration = 0;
    qint64 m_iterationLimit = 0;
    bool m_isConverged = false;
};
