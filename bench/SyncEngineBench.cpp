// The folder engine's full scan of a generated collection, with how long the engine's state was
// held from other callers, and a reconcile over known references when nothing changed.

#include "bench/QHBenchMain.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

namespace {

const QString &collection(int noteCount)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &folder = folders[noteCount];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        QHCorpus::writeCollection(folder->path(), { noteCount, 7 });
    }
    static std::map<int, QString> paths;
    return paths[noteCount] = folder->path();
}

void BM_FullScan(benchmark::State &state)
{
    const QString root = collection(int(state.range(0)));
    qint64 longestWait = 0;
    for (auto _ : state) {
        QHSyncEngine engine(root);
        // A reader that keeps asking for the engine's status measures how long the scan keeps it waiting.
        std::atomic_bool scanning = true;
        std::atomic<qint64> worst = 0;
        std::thread reader([&] {
            while (scanning) {
                QElapsedTimer wait;
                wait.start();
                benchmark::DoNotOptimize(engine.status());
                worst = std::max<qint64>(worst, wait.nsecsElapsed());
            }
        });
        benchmark::DoNotOptimize(engine.discoverDocuments());
        scanning = false;
        reader.join();
        longestWait = std::max<qint64>(longestWait, worst);
    }
    state.counters["blocked_ms"] = double(longestWait) / 1e6;
}
BENCHMARK(BM_FullScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReconcileUnchanged(benchmark::State &state)
{
    const QString root = collection(int(state.range(0)));
    QHSyncTimings timings;
    timings.reconcileThrottle = 0;
    QHSyncEngine engine(root, timings);
    engine.discoverDocuments();
    for (auto _ : state)
        engine.reconcile();
    state.counters["references"] = double(engine.cachedReferences().size());
}
BENCHMARK(BM_ReconcileUnchanged)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
