// The task lists over a real index of 10,000 and 100,000 tasks: the direct fetch until the rows
// are made, and the snapshot of the six tabs, marks and Today count made of those rows. Each is
// timed beside plain SQLite stepping the same join in the same run, and "ratio" is the figure to
// watch (goals: fetch at most 2, snapshot at most 1.5). The snapshot's floor, the collator's sort
// keys of every task's note title and a stable sort of them, is printed beside it as "keysRatio".

#include "bench/QHBenchMain.h"
#include "bench/QHBenchTaskIndex.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"
#include "QHPlatform/QHNameOrder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

namespace {

using QHBenchTaskIndex::index;
using QHBenchTaskIndex::Index;
using QHBenchTaskIndex::plainJoinMS;

template <class Work> double timedMS(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_Fetch(benchmark::State &state)
{
    const Index &built = index(int(state.range(0)));
    double fetchMS = 0;
    double joinMS = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const double ms = timedMS([&] { rows = QHTaskRowReader::read(*built.store).size(); });
        fetchMS += ms;
        joinMS += plainJoinMS(built.path);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["rows"] = double(rows);
    state.counters["fetch_ms"] = fetchMS / double(state.iterations());
    state.counters["join_ms"] = joinMS / double(state.iterations());
    state.counters["ratio"] = joinMS > 0 ? fetchMS / joinMS : 0;
}
BENCHMARK(BM_Fetch)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Snapshot(benchmark::State &state)
{
    const Index &built = index(int(state.range(0)));
    const QList<QHTaskListItem> items = QHTaskRowReader::read(*built.store);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    double snapshotMS = 0;
    double keysMS = 0;
    double joinMS = 0;
    for (auto _ : state) {
        const double ms = timedMS([&] { benchmark::DoNotOptimize(QHTaskListsModel::Snapshot::make(items, now)); });
        snapshotMS += ms;
        keysMS += timedMS([&] {
            const QCollator collator = QHNameOrder::localizedStandard();
            std::vector<QCollatorSortKey> keys;
            keys.reserve(items.size());
            for (const QHTaskListItem &item : items)
                keys.push_back(collator.sortKey(item.noteTitle));
            std::vector<qsizetype> order(keys.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(
                order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
            benchmark::DoNotOptimize(order.data());
        });
        joinMS += plainJoinMS(built.path);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["rows"] = double(items.size());
    state.counters["snapshot_ms"] = snapshotMS / double(state.iterations());
    state.counters["join_ms"] = joinMS / double(state.iterations());
    state.counters["ratio"] = joinMS > 0 ? snapshotMS / joinMS : 0;
    state.counters["keysRatio"] = joinMS > 0 ? keysMS / joinMS : 0;
}
BENCHMARK(BM_Snapshot)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
