// Moving rows as the editor's commands do, with the document core following every edit.
//
// A list item in the middle of a note of 1,000 and of 10,000 rows moved down and back up: each
// move plans over the whole note's row units, so a move costs what the note costs.
//
// In a Bike outline a heading moved down past half of an outline of 1,000 and of 10,000 rows: the
// long outline may cost at most twelve times the short one. BM_BikeHeadingDownLongAgainstShort
// reports that ratio; the undo that puts each outline back is not timed.

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

QString listNote(int rowCount)
{
    QString text;
    for (int i = 0; i < rowCount; ++i)
        text += i % 3 == 2 ? QStringLiteral("\t- child %1\n").arg(i) : QStringLiteral("- item %1\n").arg(i);
    return text;
}

// A heading whose section is half the outline, then another heading with the other half.
QString bikeOutline(int rowCount)
{
    QString text = QStringLiteral("# First\n");
    for (int i = 0; i < rowCount / 2 - 1; ++i)
        text += QStringLiteral("- row %1\n").arg(i);
    text += QStringLiteral("# Second\n");
    for (int i = 0; i < rowCount / 2 - 1; ++i)
        text += QStringLiteral("- row %1\n").arg(i);
    return text;
}

void BM_MoveDownAndUp(benchmark::State &state)
{
    QHHeadlessTextMutator editor(listNote(int(state.range(0))));
    const QString text = editor.string();
    const qsizetype middle = text.indexOf(QStringLiteral("\n- "), text.size() / 2) + 1;
    for (auto _ : state) {
        editor.core().moveRows({ middle, 0 }, QHRowMoveDirection::down, QHRowMoveRule::note);
        const qsizetype caret = editor.selectedRange().location;
        editor.core().moveRows({ caret, 0 }, QHRowMoveDirection::up, QHRowMoveRule::note);
        editor.undoManager().removeAllActions();
    }
    state.SetLabel(QStringLiteral("%1 rows").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_MoveDownAndUp)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first heading moved down past the second, timed; then undone untimed.
Clock::duration bikeHeadingDown(QHHeadlessTextMutator &editor)
{
    const auto start = Clock::now();
    editor.core().moveRows({ 0, 0 }, QHRowMoveDirection::down, QHRowMoveRule::bikeOutline);
    const Clock::duration spent = Clock::now() - start;
    editor.undoManager().undo();
    editor.undoManager().removeAllActions();
    return spent;
}

void BM_BikeHeadingDown(benchmark::State &state)
{
    QHHeadlessTextMutator editor(bikeOutline(int(state.range(0))));
    for (auto _ : state)
        state.SetIterationTime(std::chrono::duration<double>(bikeHeadingDown(editor)).count());
    state.SetLabel(QStringLiteral("%1 rows").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_BikeHeadingDown)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BikeHeadingDownLongAgainstShort(benchmark::State &state)
{
    QHHeadlessTextMutator shortOutline(bikeOutline(1000));
    QHHeadlessTextMutator longOutline(bikeOutline(10000));
    Clock::duration inShort {};
    Clock::duration inLong {};
    for (auto _ : state) {
        inShort += bikeHeadingDown(shortOutline);
        inLong += bikeHeadingDown(longOutline);
    }
    state.counters["ratio"] = double(inLong.count()) / double(std::max<Clock::rep>(inShort.count(), 1));
}
BENCHMARK(BM_BikeHeadingDownLongAgainstShort)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
