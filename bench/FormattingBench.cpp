// The formatting commands of the document core as the editor plays them.
//
// Bold toggled at a caret inside a word of a line in the middle of a note, in notes of 1,000 and
// 100,000 lines: the command reads only the rows it touches, so in the long note it must cost at
// most twice what it costs in the short one. BM_ToggleBoldLongAgainstShort interleaves both sizes
// and reports the ratio; the undo that puts each line back is not timed.

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

QString plainNote(int lineCount)
{
    QString text;
    for (int i = 0; i < lineCount; ++i)
        text += QStringLiteral("Line %1 with a few words of text\n").arg(i);
    return text;
}

struct Note {
    explicit Note(int lineCount)
        : editor(plainNote(lineCount))
    {
        const QString text = editor.string();
        // Inside "with" of a line in the middle.
        caret = text.indexOf(QStringLiteral("with"), text.size() / 2) + 2;
    }

    // Bold on, timed, then undone.
    Clock::duration toggleBold()
    {
        editor.setSelectedRange({ caret, 0 });
        const auto start = Clock::now();
        editor.core().toggleStyle(TextStyle::bold, { caret, 0 });
        const Clock::duration spent = Clock::now() - start;
        editor.undoManager().undo();
        editor.undoManager().removeAllActions();
        return spent;
    }

    QHHeadlessTextMutator editor;
    qsizetype caret = 0;
};

void BM_ToggleBold(benchmark::State &state)
{
    Note note(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(std::chrono::duration<double>(note.toggleBold()).count());
    state.SetLabel(QStringLiteral("%1 lines").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_ToggleBold)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ToggleBoldLongAgainstShort(benchmark::State &state)
{
    Note shortNote(1000);
    Note longNote(100000);
    Clock::duration inShort {};
    Clock::duration inLong {};
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            inShort += shortNote.toggleBold();
            inLong += longNote.toggleBold();
        }
    }
    state.counters["ratio"] = double(inLong.count()) / double(std::max<Clock::rep>(inShort.count(), 1));
}
BENCHMARK(BM_ToggleBoldLongAgainstShort)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
