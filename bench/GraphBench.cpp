// The note graph at the sizes of a large collection: the global graph of 100,000 notes read from a
// real store against plain SQLite reading the same ids, titles and link rows; one layout step at
// 10,000 nodes and 30,000 links against a plain one-thread Barnes-Hut pass over the same nodes;
// and the one-shot layout of 2,000 nodes. Each reports its times in milliseconds and, where
// timed against plain code, their "ratio" (ours ÷ plain).

#include "bench/QHBenchMain.h"
#include "bench/QHPlainSQLite.h"
#include "QHCore/Graph/QHForceLayout.h"
#include "QHCore/Graph/QHGraphBuilder.h"
#include "QHCore/Graph/Quadtree.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Every case builds its input from this one seed and hands its own measured time to the library.
// The first case fills a store once, then lets the builder and two plain queries read it in turn.
// The second advances a stepper and a hand-written pass from the same starting positions, each on
// its own data afterwards. The third runs whole layouts of a smaller graph with nothing to compare
// against. Milliseconds are summed over the loop and divided by the iteration count at the end.
constexpr quint32 kSeed = 103;

// Notes with three links each to other notes (one in twenty unresolved) and one of twenty tags.
struct GraphIndex {
    // The order of these members matters: the path needs the folder, and the store needs the path.
    // Destruction runs backwards, so this reference to the store goes before the folder is
    // deleted.
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("bench.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    explicit GraphIndex(int notes)
    {
        QHModelContext context(store);
        QRandomGenerator random(kSeed);
        QList<std::shared_ptr<QHTag>> tags;
        for (int i = 0; i < 20; ++i) {
            tags.append(QHTag::create(QStringLiteral("tag%1").arg(i)));
            context.insert(tags.last());
        }
        QList<QUuid> ids;
        QList<std::shared_ptr<QHNote>> made;
        for (int i = 0; i < notes; ++i) {
            auto note = QHNote::create(QStringLiteral("Note %1").arg(i), QStringLiteral("A body that the graph never reads.\n").repeated(10));
            // Of 100,000 notes 1,000 are trashed. Each multiple of 100 is also a multiple of 20,
            // so all trashed notes carry tag0.
            note->setIsTrashed(i % 100 == 0);
            note->addTag(tags[i % 20]);
            context.insert(note);
            ids.append(note->id());
            made.append(note);
        }
        // Links need a second loop because a target may come later in the list than its source, so
        // every id must exist first.
        for (int i = 0; i < notes; ++i) {
            for (int l = 0; l < 3; ++l) {
                const int target = int(random.bounded(quint32(notes)));
                // The draw is 0 to 19 and only 0 leaves the link unresolved. Such a row has no
                // target id but still names the target's title. Nothing stops a note from linking
                // to itself or twice to the same target.
                const bool resolved = random.bounded(20) != 0;
                auto row = QHBackLink::create(QStringLiteral("line"), 0, resolved ? std::optional<QUuid>(ids[target]) : std::nullopt,
                    QStringLiteral("Note %1").arg(target));
                row->setNote(made[i]);
                context.insert(row);
            }
        }
        // The plain queries are given only the path, so the rows must be saved before the first
        // read.
        context.save();
    }
};

// The join tests only the source note: links from trashed notes and unresolved links drop out,
// while a link pointing to a trashed note is still read.
qint64 plainGraphRows(const QString &path)
{
    static const char *const queries[] = {
        "SELECT \"id\", \"title\" FROM notes WHERE \"isTrashed\" = 0",
        "SELECT b.note_pk, b.\"targetNoteID\" FROM backlinks b JOIN notes ON notes.pk = b.note_pk"
        " WHERE notes.\"isTrashed\" = 0 AND b.\"targetNoteID\" IS NOT NULL",
    };
    return readAllRows(path, queries);
}

void BM_GraphBuild(benchmark::State &state)
{
    // Being static, the store is filled on the first call only, with that call's size. A second
    // Arg would go on measuring the first size.
    static const GraphIndex index(int(state.range(0)));
    QHModelContext context(index.store);
    double ourMS = 0;
    double plainMS = 0;
    qint64 nodes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The returned graph is a temporary that dies at the end of this statement, so freeing it
        // is part of the measured time.
        nodes = QHGraphBuilder::global(context, std::nullopt, std::nullopt, QHGraphBuilder::defaultCap).nodes.size();
        const double ours = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        benchmark::DoNotOptimize(plainGraphRows(index.path));
        plainMS += double(timer.nsecsElapsed()) / 1e6;
        ourMS += ours;
        // The library expects seconds. Only the builder's share is passed, which keeps the plain
        // read out of the reported time.
        state.SetIterationTime(ours / 1e3);
    }
    const double runs = double(state.iterations());
    state.counters["ourMs"] = ourMS / runs;
    state.counters["plainMs"] = plainMS / runs;
    state.counters["ratio"] = plainMS > 0 ? ourMS / plainMS : 0;
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_GraphBuild)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A graph of n nodes in 50 clusters and `links` random links, ring-placed from a seeded source.
struct LayoutGraph {
    QList<GraphNode> nodes;
    QList<GraphEdge> edges;

    // The ids differ from run to run, but links are chosen by index from the seeded source, so the
    // shape of the graph stays the same.
    LayoutGraph(int n, int links)
    {
        QRandomGenerator random(kSeed);
        for (int i = 0; i < n; ++i)
            nodes.append(GraphNode(QUuid::createUuid(), QString(), false, i % 50, -1, 0, {}));
        for (int i = 0; i < links; ++i)
            edges.append({ nodes[int(random.bounded(quint32(n)))].id, nodes[int(random.bounded(quint32(n)))].id });
    }
};

// One iteration as a plain loop on one thread: the tree, every node's repulsion from it, the
// links' pull and the bounded moves.
void plainBarnesHutPass(QList<QHGraphPoint> &p, const QList<std::pair<int, int>> &links, float k, float t)
{
    // The list must not be empty, since the first point starts the bounds. They are taken afresh
    // on each pass because the nodes have moved.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const QHGraphPoint &point : p) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    // Ten units are added on each side: x from 0 to 100 gives a box from -10 to 110. The box keeps
    // a size even when all points coincide.
    Quadtree tree({ minX - 10, minY - 10, maxX - minX + 20, maxY - minY + 20 }, 4);
    for (qsizetype i = 0; i < p.size(); ++i)
        tree.insert(i, p[i]);
    QList<QHGraphPoint> d(p.size());
    for (qsizetype i = 0; i < p.size(); ++i)
        d[i] = tree.computeRepulsion(p[i], 0.8f, k);
    // The pull on each end is the squared distance over k: with k = 100, a link 200 long has f = 2
    // and pulls with 400. Both ends get opposite amounts, so a self-link adds nothing.
    for (const auto &[s, e] : links) {
        const float dx = p[e].x - p[s].x, dy = p[e].y - p[s].y;
        const float dist = std::max(std::sqrt(dx * dx + dy * dy), 0.01f);
        const float f = dist / k;
        d[s].x += dx * f;
        d[s].y += dy * f;
        d[e].x -= dx * f;
        d[e].y -= dy * f;
    }
    // Nodes move only after all forces are known, so every force comes from the old positions.
    // With t = 100, a displacement of (300, 400) has length 500 and is cut to (60, 80). Zero
    // length is skipped to avoid dividing by it.
    for (qsizetype i = 0; i < p.size(); ++i) {
        const float len = std::sqrt(d[i].x * d[i].x + d[i].y * d[i].y);
        if (len > 0) {
            const float step = std::min(t, len);
            p[i].x += d[i].x / len * step;
            p[i].y += d[i].y / len * step;
        }
    }
}

void BM_LayoutStep(benchmark::State &state)
{
    const int n = int(state.range(0));
    const LayoutGraph graph(n, n * 3);
    QHForceLayoutConfig config;
    config.barnesHutThreshold = 400;
    // With a zero energy threshold and an iteration limit far above the 30 timed steps, neither
    // should end the layout while it is measured.
    config.energyThreshold = 0;
    config.maxIterations = 1'000'000;
    QRandomGenerator random(kSeed);
    QHForceLayoutStepper stepper(config, &random);
    stepper.prepare(graph.nodes, graph.edges, true);
    stepper.reheat(0.1f);
    // Copied before the first step, so both sides start alike; from then on each moves its own
    // points.
    QList<QHGraphPoint> plain = stepper.positions();
    // The plain pass works on list indexes, so ids are translated here, outside the timing. Every
    // link end comes from the node list, so no lookup falls back to 0.
    QHash<QUuid, int> index;
    for (int i = 0; i < n; ++i)
        index.insert(graph.nodes[i].id, i);
    QList<std::pair<int, int>> links;
    for (const GraphEdge &edge : graph.edges)
        links.append({ index.value(edge.sourceID), index.value(edge.targetID) });

    double stepMS = 0;
    double plainMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(stepper.step());
        const double ours = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        plainBarnesHutPass(plain, links, 100, 100);
        plainMS += double(timer.nsecsElapsed()) / 1e6;
        stepMS += ours;
        state.SetIterationTime(ours / 1e3);
    }
    const double runs = double(state.iterations());
    state.counters["stepMs"] = stepMS / runs;
    state.counters["plainMs"] = plainMS / runs;
    state.counters["ratio"] = plainMS > 0 ? stepMS / plainMS : 0;
}
BENCHMARK(BM_LayoutStep)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OneShotLayout(benchmark::State &state)
{
    const int n = int(state.range(0));
    const LayoutGraph graph(n, n * 3);
    QHForceLayoutConfig config;
    config.barnesHutThreshold = 400;
    const QHForceLayout layout(config);
    double layoutMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The callback ignores the positions it is given, so the time holds no work on them.
        benchmark::DoNotOptimize(layout.computeLayout(graph.nodes, graph.edges, [](const QList<QHGraphPoint> &) {}));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        layoutMS += ms;
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["layoutMs"] = layoutMS / double(state.iterations());
}
BENCHMARK(BM_OneShotLayout)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
