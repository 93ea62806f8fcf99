// Cost of comparing and merging long notes: 10,000 lines of generated Markdown against a copy
// with 1 %, 10 % or every line changed, and one line of 10,000 characters with changed words.
// A diff of such a note is meant to stay well below the time the window can be held up.

#include "QHCore/Diff/QHLineDiff.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

constexpr int kLines = 10000;

// Lines of realistic notes, taken note after note until there are enough.
const QStringList &noteLines()
{
    static const QStringList lines = [] {
        QStringList out;
        for (int index = 0; out.size() < kLines; ++index)
            out += QHCorpus::generateNote(20240611, index).text.split('\n');
        return out.mid(0, kLines);
    }();
    return lines;
}

// The same lines with every n-th percent of them reworded in place, spread over the note.
QString changed(int percent)
{
    QStringList lines = noteLines();
    QRandomGenerator random(percent);
    const int count = kLines * percent / 100;
    for (int i = 0; i < count; ++i) {
        const int at = percent == 100 ? i : random.bounded(kLines);
        lines[at] = QStringLiteral("edited %1 on the other device: ").arg(i) + lines[at];
    }
    return lines.join('\n');
}

void BM_DiffTenThousandLines(benchmark::State &state)
{
    const QString mine = noteLines().join('\n');
    const QString theirs = changed(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QHLineDiff::diff(mine, theirs));
    state.SetLabel(QStringLiteral("%1 % changed").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_DiffTenThousandLines)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_MergeTenThousandLines(benchmark::State &state)
{
    const QString mine = noteLines().join('\n');
    const QString theirs = changed(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QHLineDiff::merge(mine, theirs));
}
BENCHMARK(BM_MergeTenThousandLines)->Arg(10)->Unit(benchmark::kMillisecond);

// Lines moved about rather than rewritten keep many lines in common, the expensive case for
// the line script.
void BM_DiffTenThousandLinesShuffled(benchmark::State &state)
{
    const QString mine = noteLines().join('\n');
    QStringList shuffled = noteLines();
    QRandomGenerator random(7);
    for (int i = 0; i < kLines / 10; ++i)
        shuffled.swapItemsAt(random.bounded(kLines), random.bounded(kLines));
    const QString theirs = shuffled.join('\n');
    for (auto _ : state)
        benchmark::DoNotOptimize(QHLineDiff::diff(mine, theirs));
}
BENCHMARK(BM_DiffTenThousandLinesShuffled)->Unit(benchmark::kMillisecond);

void BM_DiffLongLine(benchmark::State &state)
{
    QString mine, theirs;
    QRandomGenerator random(11);
    const QStringList words { "alpha", "beta", "gamma", "delta", "épsilon", "zeta", "eta", "théta", "iota", "kappa" };
    while (mine.size() < 10000) {
        const QString word = words[random.bounded(int(words.size()))];
        mine += word + ' ';
        theirs += (random.bounded(100) < state.range(0) ? word.toUpper() : word) + ' ';
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(QHLineDiff::diff(mine, theirs));
    state.SetLabel(QStringLiteral("%1 % of words changed").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_DiffLongLine)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
