// Matching a link title against 20,000 notes: the index query on titles that following a link and
// checking it use, against fetching every note row and comparing in memory. Each pair is timed
// interleaved in one run; reports "query_ms", "fetch_all_ms" and their "ratio" (query / fetch-all).

#include "bench/QHBenchMain.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Links/QHTitleIndex.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNotes = 20000;

void fillIndex()
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    for (int i = 0; i < kNotes; ++i)
        context->insert(QHNote::create(QStringLiteral("Note %1").arg(i), QStringLiteral("Body of note %1\n").arg(i).repeated(20)));
    context->insert(QHNote::create(QStringLiteral("Plan.old")));
    context->save();
}

// The same rule as the title index: the title in any case, or it followed by "." and more.
qsizetype fetchAllMatches(const QString &title)
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QString key = title.toLower();
    qsizetype found = 0;
    for (const auto &note : context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("isTrashed"), false), {}, {} })) {
        const QString candidate = note->title().toLower();
        if (candidate == key || candidate.startsWith(key + u'.'))
            ++found;
    }
    return found;
}

qsizetype queryMatches(const QString &title)
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QHLinkTitleMatches matches = QHTitleIndex::linkMatches(title, *context);
    return matches.exact.size() + matches.withExtension.size();
}

void BM_LinkTitleQueryAgainstFetchAll(benchmark::State &state)
{
    static const bool filled = (fillIndex(), true);
    Q_UNUSED(filled)
    double queryMS = 0;
    double fetchMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(queryMatches(QStringLiteral("plan")));
        const double query = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        benchmark::DoNotOptimize(fetchAllMatches(QStringLiteral("plan")));
        const double fetch = double(timer.nsecsElapsed()) / 1e6;
        queryMS += query;
        fetchMS += fetch;
        state.SetIterationTime(query / 1e3);
    }
    const double runs = double(state.iterations());
    state.counters["query_ms"] = queryMS / runs;
    state.counters["fetch_all_ms"] = fetchMS / runs;
    state.counters["ratio"] = fetchMS > 0 ? queryMS / fetchMS : 0;
}
BENCHMARK(BM_LinkTitleQueryAgainstFetchAll)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
