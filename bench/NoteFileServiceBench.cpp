// The in-memory file index over generated collections of 1,000 and 10,000 notes: the time of a
// build, and the process's peak memory after it.

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <memory>

namespace {

// One generated collection per size, kept for the whole run.
QString collection(int notes)
{
    static QMap<int, std::shared_ptr<QTemporaryDir>> folders;
    auto &folder = folders[notes];
    if (!folder) {
        folder = std::make_shared<QTemporaryDir>();
        QHCorpus::writeCollection(folder->path(), { notes, 42 });
    }
    return folder->path();
}

void BM_FileIndexBuild(benchmark::State &state)
{
    const QString folder = collection(int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        const auto store = QHFileIndex::build(folder);
        QHModelContext context(store);
        rows = context.fetchCount<QHNote>();
        benchmark::DoNotOptimize(rows);
    }
    struct rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["notes"] = double(rows);
    state.counters["peakRSS_MiB"] = double(usage.ru_maxrss) / 1024.0;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_FileIndexBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
