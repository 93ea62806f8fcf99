// The tasks of an open note: collectTaskInfo() and the task counts of the top heading, in notes of
// 5,000 and 50,000 lines whose first line is a heading over all the others, once with every
// foldable row visible and once with every row folded. BM_TasksLongAgainstShort times both sizes in
// the same run and reports the ratio, which must stay at most 12.

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Every heading of the corpus one rank lower, under one top heading.
QString noteUnderOneHeading(int lineCount)
{
    QString text = QHCorpus::noteOfLines(20240611, lineCount - 1);
    text.replace(QStringLiteral("\n# "), QStringLiteral("\n## "));
    if (text.startsWith(QStringLiteral("# ")))
        text.prepend(u'#');
    return QStringLiteral("# Top\n") + text;
}

struct Note {
    Note(int lineCount, bool folded)
        : editor(noteUnderOneHeading(lineCount))
    {
        if (folded) {
            editor.core().foldRows(1, editor.core().paragraphs().size() - 1);
            editor.undoManager().removeAllActions();
        }
    }
    void read(bool counts)
    {
        if (counts)
            benchmark::DoNotOptimize(editor.core().taskStats(0));
        else
            benchmark::DoNotOptimize(editor.core().collectTaskInfo());
    }
    QHHeadlessTextMutator editor;
};

const char *label(bool counts, bool folded)
{
    if (counts)
        return folded ? "top heading's counts, rows folded" : "top heading's counts";
    return folded ? "collectTaskInfo, rows folded" : "collectTaskInfo";
}

void BM_Tasks(benchmark::State &state)
{
    const bool counts = state.range(1) == 1;
    const bool folded = state.range(2) == 1;
    Note note(int(state.range(0)), folded);
    for (auto _ : state)
        note.read(counts);
    state.SetLabel(QStringLiteral("%1 lines, %2").arg(state.range(0)).arg(label(counts, folded)).toStdString());
}
BENCHMARK(BM_Tasks)->ArgsProduct({ { 5000, 50000 }, { 0, 1 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

void BM_TasksLongAgainstShort(benchmark::State &state)
{
    const bool counts = state.range(0) == 1;
    const bool folded = state.range(1) == 1;
    Note shortNote(5000, folded);
    Note longNote(50000, folded);
    Clock::duration inShort {};
    Clock::duration inLong {};
    for (auto _ : state) {
        const auto start = Clock::now();
        shortNote.read(counts);
        const auto middle = Clock::now();
        longNote.read(counts);
        inShort += middle - start;
        inLong += Clock::now() - middle;
    }
    state.counters["ratio"] = double(inLong.count()) / double(std::max<Clock::rep>(inShort.count(), 1));
    state.SetLabel(label(counts, folded));
}
BENCHMARK(BM_TasksLongAgainstShort)->ArgsProduct({ { 0, 1 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
