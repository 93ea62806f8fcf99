// The graph view at 1440 × 900, offscreen, on a graph laid out by the stepper's warm-up with three
// links per note.
//   BM_GraphFrame/N: one simulation tick as the view runs it (a layout step, the viewport tree, the
//   fit and the painting), median of the runs, against the sum of its floors timed alone in the same
//   run: a plain stepper's step, a plain quadtree over the positions and one disc image blitted at
//   every position. paintMs is the view's painting alone.
//   BM_GraphHover/N: one hover hit test at a random point of the view.

#include "QHBenchMain.h"

#include "QHCore/Graph/QHForceLayout.h"
#include "QHCore/Graph/Quadtree.h"
#include "Quillhive/GraphView/QHGraphView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Both cases lay out a generated graph once, give it to a view and then time the view in a loop.
// The frame case keeps a second stepper, started from the same positions, beside the view; each
// iteration runs the view's tick and painting first and the floor's step, tree and discs after.
// The hover case runs no ticks and only asks the view for the node at a point. Samples are kept
// per iteration, so that medians can be reported.
constexpr quint32 kSeed = 104;
constexpr QSize kViewSize { 1440, 900 };

// The list is taken by value, so sorting leaves the caller's order alone. An even count yields the
// upper middle value: 4, 1, 3, 2 gives 3, and 40 samples give the 21st smallest.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    // Taken from nanoseconds because a hit test can last well under the whole millisecond that
    // elapsed() counts in.
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Graph {
    QList<GraphNode> nodes;
    QList<GraphEdge> edges;
    QList<QHGraphPoint> positions;

    explicit Graph(int n)
    {
        QRandomGenerator random(kSeed);
        for (int i = 0; i < n; ++i)
            nodes.append(GraphNode(QUuid::createUuid(), QStringLiteral("Note %1").arg(i), i == 0, i % 50, -1, 0, {}));
        QHash<QUuid, qint64> degrees;
        for (int i = 0; i < n * 3; ++i) {
            const GraphEdge edge { nodes[int(random.bounded(quint32(n)))].id, nodes[int(random.bounded(quint32(n)))].id };
            edges.append(edge);
            // Both ends count, so a repeated link counts again and a self-link adds two to its
            // node.
            ++degrees[edge.sourceID];
            ++degrees[edge.targetID];
        }
        // Degrees are complete only once all links are drawn; a node without links gets 0.
        for (GraphNode &node : nodes)
            node.degree = degrees.value(node.id);
        // A source of its own makes the layout's random sequence independent of how many numbers
        // the links used up.
        QRandomGenerator layoutRandom(kSeed);
        QHForceLayoutStepper warmUp(QHGraphView::layoutConfig(), &layoutRandom);
        warmUp.prepare(nodes, edges, false);
        // No step is called here: these are the positions prepare() itself leaves.
        positions = warmUp.positions();
    }
};

void BM_GraphFrame(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Graph graph(n);
    QHGraphView view;
    view.resize(kViewSize);
    view.setGraph(graph.nodes, graph.edges);
    // The generation is asked for after setGraph, so the positions go in under the number current
    // for this graph.
    view.applyLayout(graph.positions, view.layoutGeneration());
    QImage canvas(kViewSize, QImage::Format_ARGB32_Premultiplied);
    QImage floorCanvas(kViewSize, QImage::Format_ARGB32_Premultiplied);

    QRandomGenerator random(kSeed);
    QHForceLayoutStepper plainStepper(QHGraphView::layoutConfig(), &random);
    // Position i belongs to node i. A copy is filled because the graph is const.
    QList<GraphNode> placed = graph.nodes;
    for (int i = 0; i < n; ++i)
        placed[i].position = graph.positions[i];
    plainStepper.prepare(placed, graph.edges, true);
    QImage disc(10, 10, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first. The disc then reaches from 1.3
    // to 8.7, leaving room for its smoothed edge.
    disc.fill(Qt::transparent);
    {
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 120, 200));
        p.drawEllipse(QPointF(5, 5), 3.7, 3.7);
    }

    QList<double> frames, floors, paints, stepFloors, treeFloors, discFloors;
    for (auto _ : state) {
        // Warm for every run, so that each tick does a whole step.
        view.stepper().reheat(0.1f, 1'000'000);
        // The same reheat as the view's, so that the two steps stay comparable.
        plainStepper.reheat(0.1f, 1'000'000);

        QElapsedTimer timer;
        timer.start();
        view.simulationTick();
        const double tickMS = msSince(timer);
        {
            // The painter is set up before its timer starts, so paintMs covers the paintGraph call
            // alone.
            QPainter painter(&canvas);
            QElapsedTimer paintTimer;
            paintTimer.start();
            view.paintGraph(painter);
            paints.append(msSince(paintTimer));
        }
        const double frameMS = tickMS + paints.last();

        // This timer now runs through all three floor parts and gives their total, while partTimer
        // is restarted for the discs.
        timer.restart();
        benchmark::DoNotOptimize(plainStepper.step());
        stepFloors.append(msSince(timer));
        QElapsedTimer partTimer;
        partTimer.start();
        // The reference is good for the whole iteration because the plain stepper does not step
        // again before the next one. Finding the bounds counts towards the tree's time.
        const QList<QHGraphPoint> &plain = plainStepper.positions();
        float minX = plain[0].x, maxX = plain[0].x, minY = plain[0].y, maxY = plain[0].y;
        for (const QHGraphPoint &p : plain) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        Quadtree tree({ minX - 50, minY - 50, maxX - minX + 100, maxY - minY + 100 }, 4);
        for (qsizetype i = 0; i < plain.size(); ++i)
            tree.insert(i, plain[i]);
        treeFloors.append(msSince(partTimer));
        partTimer.restart();
        {
            QPainter painter(&floorCanvas);
            painter.fillRect(floorCanvas.rect(), Qt::white);
            // The smaller ratio makes the whole box fit: a padded box of 1440 × 1800 gives min(1,
            // 0.5) = 0.5.
            const double scale = std::min(kViewSize.width() / double(maxX - minX + 100),
                kViewSize.height() / double(maxY - minY + 100));
            for (const QHGraphPoint &p : plain) {
                // The middle of the bounds lands in the middle of the view, and 5 is half the
                // disc: a point there is drawn at (715, 445). Rounding keeps each blit on whole
                // pixels.
                painter.drawImage(QPointF(std::round((p.x - (minX + maxX) / 2) * scale + kViewSize.width() / 2.0 - 5),
                                      std::round((p.y - (minY + maxY) / 2) * scale + kViewSize.height() / 2.0 - 5)),
                    disc);
            }
        }
        discFloors.append(msSince(partTimer));
        const double floorMS = msSince(timer);
        frames.append(frameMS);
        floors.append(floorMS);
        state.SetIterationTime(frameMS / 1000);
    }
    const double frame = median(frames);
    const double floor = median(floors);
    state.counters["frameMs"] = frame;
    state.counters["floorMs"] = floor;
    // A ratio of two medians. The medians of the parts may come from different iterations, so they
    // need not add up to floorMs.
    state.counters["ratio"] = floor > 0 ? frame / floor : 0;
    state.counters["paintMs"] = median(paints);
    state.counters["stepFloorMs"] = median(stepFloors);
    state.counters["treeFloorMs"] = median(treeFloors);
    state.counters["discFloorMs"] = median(discFloors);
    state.counters["fitScale"] = view.fitScale();
}
BENCHMARK(BM_GraphFrame)->Arg(10000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_GraphHover(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Graph graph(n);
    QHGraphView view;
    view.resize(kViewSize);
    view.setGraph(graph.nodes, graph.edges);
    view.applyLayout(graph.positions, view.layoutGeneration());
    QRandomGenerator random(kSeed);
    QList<double> hits;
    qint64 found = 0;
    for (auto _ : state) {
        // Whole pixels inside the view, x from 0 to 1439 and y from 0 to 899, drawn before the
        // timer starts.
        const QPointF at(random.bounded(kViewSize.width()), random.bounded(kViewSize.height()));
        QElapsedTimer timer;
        timer.start();
        const std::optional<qsizetype> hit = view.nodeIndex(at, QHGraphView::hitRadius);
        const double ms = msSince(timer);
        found += hit.has_value();
        hits.append(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["hitMs"] = median(hits);
    // The share of points that met a node: 500 hits in 2,000 tests give 0.25. It shows how far
    // hitMs speaks for hits or for misses.
    state.counters["hitShare"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_GraphHover)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv)
{
    // The cases create a view and paint, so the runner gets a factory for a QApplication. argc is
    // passed by reference because Qt keeps referring to it for as long as the application lives.
    return qhRunBenchmarks(argc, argv, {}, [](int &argc, char **argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    });
}
