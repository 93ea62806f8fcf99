// Loading and saving a generated 5 MB board (13,000 nodes, 6,700 edges) against reading the file
// with QJsonDocument and writing its compact form, measured in the same run (goal: each "ratio"
// at most 1.5), and the floors under them.

#include "bench/QHBenchMain.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"
#include "QHCore/NoteFormat/QHFileWrite.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Builds one large board on first use, writes it to a temporary file and lets the benchmarks below
// share it. Each iteration times the whiteboard code and then its QJsonDocument counterpart with
// the same timer, adds both up in seconds, and report() turns the sums into counters. Saving moves
// the shared state on: the document in memory, the file and the bytes last written have to change
// together, so plain and floor writes go to files of their own.
struct Board {
    QTemporaryDir dir;
    QString path;
    QHCanvasDocument document;
    Board()
    {
        path = dir.path() + QStringLiteral("/Big.canvas");
        for (int i = 0; i < 13000; ++i) {
            QHCanvasNode node;
            node.id = QString::asprintf("%016x", i);
            // A hundred columns: card 12,999 lands at x = 99 * 320 = 31,680 and y = 129 * 220 =
            // 28,380. The steps exceed the card size, so no two cards overlap.
            node.x = (i % 100) * 320;
            node.y = (i / 100) * 220;
            node.width = 300;
            node.height = 180;
            node.text = QStringLiteral("Card %1: notes about the garden, the weather and the plans for the week "
                                       "ahead, with a few more words to make it longer and longer still, ")
                            .arg(i)
                + QString(150, u'x');
            if (i % 5 == 0)
                node.color = QStringLiteral("3");
            node.extras[QStringLiteral("styleAttributes")] = QHCanvasJSON::Object { { QStringLiteral("border"), QStringLiteral("dashed") } };
            document.nodes.append(node);
        }
        for (int i = 0; i < 6700; ++i) {
            QHCanvasEdge edge;
            // An "e" and 15 hex digits make 16 characters like a node id, yet never equal one,
            // since node ids here begin with 0.
            edge.id = QString::asprintf("e%015x", i);
            // The edges form a chain, the last from node 6,699 to node 6,700, so the nodes must be
            // appended first.
            edge.fromNode = document.nodes[i].id;
            edge.toNode = document.nodes[i + 1].id;
            edge.fromSide = QStringLiteral("right");
            edge.toSide = QStringLiteral("left");
            edge.label = QStringLiteral("leads to");
            document.edges.append(edge);
        }
        QFile file(path);
        // A failed write answers -1 and so fails the size test too; a board that came out too
        // small would make the timings meaningless.
        if (!file.open(QIODevice::WriteOnly) || file.write(document.encoded()) < 4000000)
            std::abort();
    }
};

Board &board()
{
    // Made at the first call, which each benchmark does before its timed loop.
    static Board made;
    return made;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Empty bytes would parse at once into a null document and pass for a very fast reference.
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

void report(benchmark::State &state, double ours, double plain)
{
    // Both sums are in seconds: 0.5 s over 5 iterations gives 100 ms.
    state.counters["ourMs"] = 1000 * ours / double(state.iterations());
    state.counters["plainMs"] = 1000 * plain / double(state.iterations());
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}

void BM_Load(benchmark::State &state)
{
    Board &b = board();
    double ours = 0, plain = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto loaded = QHWhiteboardStore::load(b.path);
        ours += timer.nsecsElapsed() / 1e9;
        // Checked between the two timed stretches, so it counts for neither side.
        if (loaded.document.nodes.size() != 13000)
            std::abort();
        timer.restart();
        const QJsonDocument json = QJsonDocument::fromJson(readAll(b.path));
        plain += timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(json);
    }
    report(state, ours, plain);
}

void BM_Save(benchmark::State &state)
{
    Board &b = board();
    // Parsed once up front, so the reference pays only for writing JSON, not for reading it.
    const QJsonDocument json = QJsonDocument::fromJson(readAll(b.path));
    const QString plainPath = b.dir.path() + QStringLiteral("/Plain.canvas");
    QByteArray lastBytes = readAll(b.path);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        // The copy and the moved card come before the timer starts; the move makes the document
        // differ from the one saved last.
        QHCanvasDocument edited = b.document;
        edited.nodes[state.iterations() % 13000].x += 1;
        QElapsedTimer timer;
        timer.start();
        // The previous document goes in with the bytes that were saved for it, and the answered
        // bytes serve the next turn.
        lastBytes = QHWhiteboardStore::save(edited, b.document, lastBytes, b.path, b.dir.path()).bytes;
        ours += timer.nsecsElapsed() / 1e9;
        timer.restart();
        QHFileWrite::atomically(json.toJson(QJsonDocument::Compact), plainPath);
        plain += timer.nsecsElapsed() / 1e9;
        // Keeps the shared document in step with lastBytes and the file at b.path for the next
        // save.
        b.document = edited;
    }
    report(state, ours, plain);
}

// The floors: reading and parsing the JSON alone (no nodes and edges made of it), and encoding
// with a plain write (no look at the file first, no guard on the write).
void BM_LoadFloor(benchmark::State &state)
{
    Board &b = board();
    double ours = 0, plain = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QHCanvasJSON parsed = QHCanvasDocument::parseJSON(readAll(b.path));
        ours += timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(parsed);
        timer.restart();
        const QJsonDocument json = QJsonDocument::fromJson(readAll(b.path));
        plain += timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(json);
    }
    report(state, ours, plain);
}

void BM_SaveFloor(benchmark::State &state)
{
    Board &b = board();
    const QJsonDocument json = QJsonDocument::fromJson(readAll(b.path));
    const QString ourPath = b.dir.path() + QStringLiteral("/Floor.canvas");
    const QString plainPath = b.dir.path() + QStringLiteral("/Plain.canvas");
    double ours = 0, plain = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Written beside the board's own file, which must keep matching the shared document.
        QHFileWrite::atomically(b.document.encoded(), ourPath);
        ours += timer.nsecsElapsed() / 1e9;
        timer.restart();
        QHFileWrite::atomically(json.toJson(QJsonDocument::Compact), plainPath);
        plain += timer.nsecsElapsed() / 1e9;
    }
    report(state, ours, plain);
}

} // namespace

// Without manual time the printed time covers both sides of an iteration; only the counters tell
// them apart.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
