// A link's title matched to its note as the stand-alone editor window does before it makes a
// missing note. BM_TitleMatchAgainstFewNotes: the match in an index of 10,000 notes timed against
// the same match in one of 100, interleaved in one run; reports the ratio (at most 2) and the
// large index's time per match.

#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHTitleIndex.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

// An index store of its own holding the notes "Note 0" … "Note n-1" and, last, the one matched.
std::unique_ptr<QHModelContext> storeOf(int notes)
{
    auto context = QHModelContainer::shared().newContext(QUuid::createUuid());
    context->beginBulkWrites();
    for (int i = 0; i < notes - 1; ++i)
        context->insert(QHNote::create(QStringLiteral("Note %1").arg(i)));
    context->insert(QHNote::create(QStringLiteral("Meeting Notes.2024")));
    context->save();
    context->endBulkWrites();
    return context;
}

double matchMS(QHModelContext &context)
{
    QElapsedTimer timer;
    timer.start();
    const std::shared_ptr<QHNote> found = QHTitleIndex::firstLinkMatch(QStringLiteral("meeting notes"), context);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!found)
        qFatal("the title did not match");
    return ms;
}

void BM_TitleMatchAgainstFewNotes(benchmark::State &state)
{
    const std::unique_ptr<QHModelContext> large = storeOf(10'000);
    const std::unique_ptr<QHModelContext> small = storeOf(100);
    qhRunAgainstSmall(
        state, [&] { return matchMS(*large); }, [&] { return matchMS(*small); });
}
BENCHMARK(BM_TitleMatchAgainstFewNotes)->UseManualTime()->Iterations(500);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
