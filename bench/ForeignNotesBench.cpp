// The cold index of a collection that other applications wrote: 10,000 generated notes of which
// 90% carry a front matter block of another application (and lists indented with spaces), beside
// the same notes with our block everywhere. The foreign collection may cost at most 1.2 times the
// other, measured in the same run.

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

namespace {

constexpr int kNotes = 10'000;
constexpr quint64 kSeed = 20240105;
constexpr int kForeignPercent = 90;
constexpr double kLimit = 1.2;

struct Collection {
    QTemporaryDir folder;

    explicit Collection(int foreignPercent)
    {
        QString error;
        if (!QHCorpus::writeCollection(folder.path(), { kNotes, kSeed, foreignPercent }, &error))
            qFatal("corpus: %s", qPrintable(error));
    }
};

// Seconds for one cold build of the file index, and the notes it holds.
std::pair<double, qint64> build(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    const auto store = QHFileIndex::build(folder);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QHModelContext context(store);
    return { seconds, context.fetchCount<QHNote>() };
}

void BM_ColdIndexOfForeignNotes(benchmark::State &state)
{
    const Collection ours(0);
    const Collection foreign(kForeignPercent);
    double oursBest = std::numeric_limits<double>::max();
    double foreignBest = std::numeric_limits<double>::max();
    qint64 oursNotes = 0;
    qint64 foreignNotes = 0;
    for (auto _ : state) {
        // Alternating, the best of each, so that a busy moment of the machine weighs on neither.
        for (int round = 0; round < 2; ++round) {
            const auto [oursSeconds, oursCount] = build(ours.folder.path());
            const auto [foreignSeconds, foreignCount] = build(foreign.folder.path());
            oursBest = std::min(oursBest, oursSeconds);
            foreignBest = std::min(foreignBest, foreignSeconds);
            oursNotes = oursCount;
            foreignNotes = foreignCount;
        }
    }
    const double ratio = foreignBest / oursBest;
    state.counters["ours_s"] = oursBest;
    state.counters["foreign_s"] = foreignBest;
    state.counters["foreign_to_ours"] = ratio;
    state.counters["notes_ours"] = double(oursNotes);
    state.counters["notes_foreign"] = double(foreignNotes);
    if (oursNotes != kNotes || foreignNotes != kNotes)
        state.SkipWithError("a note of the generated collections is missing from the index");
    else if (ratio > kLimit)
        state.SkipWithError("indexing the notes other applications wrote costs more than 1.2 times our own");
}

BENCHMARK(BM_ColdIndexOfForeignNotes)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
