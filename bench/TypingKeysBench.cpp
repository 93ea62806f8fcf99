// The typing keys as the editor plays them, with the document core following every edit.
//
// A space typed in a line in the middle of a note and taken back with Backspace, in notes of 1,000
// and 100,000 lines: in the long note a key must cost at most twice what it costs in the short one.
// BM_SpaceAndBackspaceLongAgainstShort interleaves both sizes in one run and reports the ratio.
//
// Return at the end of the first item of an ordered list of 1,000 and of 10,000 items: the whole
// list below is renumbered, so the key costs what the list costs, and the long list may cost at most
// twelve times the short one. BM_ReturnInListLongAgainstShort reports that ratio; the undo that
// puts each list back is not timed.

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

QString orderedList(int itemCount)
{
    QString text;
    for (int i = 1; i <= itemCount; ++i)
        text += QStringLiteral("%1. item\n").arg(i);
    return text;
}

// A plain note with the caret inside a line in its middle.
struct Note {
    explicit Note(int lineCount)
        : editor(plainNote(lineCount))
    {
        const QString text = editor.string();
        caret = text.indexOf(u'\n', text.size() / 2) + 5;
    }

    // A space, then Backspace over it: the note keeps its text.
    void spaceAndBackspace()
    {
        editor.setSelectedRange({ caret, 0 });
        if (editor.core().handleSpace({ caret, 0 }))
            editor.edit({ caret, 0 }, QStringLiteral(" "));
        const QHRange typed { caret, 1 };
        if (editor.core().handleSingleDelete(typed))
            editor.edit(typed, QString());
    }

    QHHeadlessTextMutator editor;
    qsizetype caret = 0;
};

void BM_SpaceAndBackspace(benchmark::State &state)
{
    Note note(int(state.range(0)));
    for (auto _ : state)
        note.spaceAndBackspace();
    state.SetLabel(QStringLiteral("%1 lines").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_SpaceAndBackspace)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SpaceAndBackspaceLongAgainstShort(benchmark::State &state)
{
    Note shortNote(1000);
    Note longNote(100000);
    Clock::duration inShort {};
    Clock::duration inLong {};
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i) {
            const auto start = Clock::now();
            shortNote.spaceAndBackspace();
            const auto middle = Clock::now();
            longNote.spaceAndBackspace();
            inShort += middle - start;
            inLong += Clock::now() - middle;
        }
    }
    state.counters["ratio"] = double(inLong.count()) / double(std::max<Clock::rep>(inShort.count(), 1));
}
BENCHMARK(BM_SpaceAndBackspaceLongAgainstShort)->Unit(benchmark::kMicrosecond);

// Return at the end of the first item, as the editor does it; answers how long it took, then
// undoes it untimed.
Clock::duration returnAtTop(QHHeadlessTextMutator &editor)
{
    const qsizetype caret = editor.string().indexOf(u'\n');
    editor.setSelectedRange({ caret, 0 });
    const auto start = Clock::now();
    if (!editor.core().handleReturn({ caret, 0 })) {
        editor.undoManager().beginUndoGrouping(QStringLiteral("Return"));
        editor.edit({ caret, 0 }, QStringLiteral("\n"), QStringLiteral("Return"));
        editor.core().beginNewParagraph();
        editor.undoManager().endUndoGrouping();
    }
    const Clock::duration spent = Clock::now() - start;
    editor.undoManager().undo();
    editor.undoManager().removeAllActions();
    return spent;
}

void BM_ReturnInList(benchmark::State &state)
{
    QHHeadlessTextMutator editor(orderedList(int(state.range(0))));
    for (auto _ : state)
        state.SetIterationTime(std::chrono::duration<double>(returnAtTop(editor)).count());
    state.SetLabel(QStringLiteral("%1 items").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_ReturnInList)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReturnInListLongAgainstShort(benchmark::State &state)
{
    QHHeadlessTextMutator shortList(orderedList(1000));
    QHHeadlessTextMutator longList(orderedList(10000));
    Clock::duration inShort {};
    Clock::duration inLong {};
    for (auto _ : state) {
        inShort += returnAtTop(shortList);
        inLong += returnAtTop(longList);
    }
    state.counters["ratio"] = double(inLong.count()) / double(std::max<Clock::rep>(inShort.count(), 1));
}
BENCHMARK(BM_ReturnInListLongAgainstShort)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
