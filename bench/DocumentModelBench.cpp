// One keystroke in an open note, with the document core following it: a typed character and a
// Return in the middle of notes of 1,000, 10,000 and 100,000 lines, each taken back again so that
// the note keeps its size. Timed as the whole keystroke (the storage edit, typing undo and the
// core) and as the core's share of it. In the note of 100,000 lines either must cost at most twice
// what it costs in the note of 1,000; BM_KeystrokeLongAgainstShort times both in the same run and
// reports the ratios.
//
// Folding: Fold All then Unfold All, the commands, each one storage batch and one undo step, and a
// heading in the middle hoisted and unhoisted, in notes of 5,000 and 50,000 lines;
// BM_ViewChangesLongAgainstShort times both sizes in the same run and reports the ratios, which
// must stay at most 12. Opening the note level by level instead (one pass of the unfold engine per
// level, as the guards do) is timed alone by BM_ViewChange. The fold commands likewise: fold to
// level 2 then unfold all, and a deletion that opens the folds it covers (see
// BM_FoldCommandsLongAgainstShort).
//
// Also the line alignment that keeps identities across a rebuild: at its cap (2,000 lines reversed
// against 2,000, a full edit script) it must cost more than past it (2,000 against 2,001 and
// 20,000 against 20,000, where the changed lines count as one block).

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Times the core's handling of each edit.
class TimedCore : public QHDocumentCore {
public:
    EditHandling handleStorageEdit(
        bool charactersEdited, QHRange editedRange, qsizetype changeInLength, bool keepRowIdentity) override
    {
        const auto start = Clock::now();
        const EditHandling handling
            = QHDocumentCore::handleStorageEdit(charactersEdited, editedRange, changeInLength, keepRowIdentity);
        spent += Clock::now() - start;
        return handling;
    }

    Clock::duration spent {};
};

QString noteOfLines(int lineCount)
{
    return QHCorpus::noteOfLines(20240611, lineCount);
}

// A note in a headless editor, with the caret inside a body line in the middle of the note.
struct Note {
    explicit Note(int lineCount)
        : editor(noteOfLines(lineCount))
    {
        auto timed = std::make_unique<TimedCore>();
        core = timed.get();
        editor.setCore(std::move(timed));
        const QString text = editor.string();
        caret = text.indexOf(u'\n', text.size() / 2) + 1;
        while (caret < text.size() && !text.at(caret).isLetter())
            caret = text.indexOf(u'\n', caret) + 1;
        caret = std::min<qsizetype>(caret + 3, text.size());
    }

    // Types the text at the caret, or takes it back with backspace.
    void keystroke(const QString &typed)
    {
        if (typedLast)
            editor.edit({ caret - typed.size(), typed.size() }, QString());
        else
            editor.edit({ caret, 0 }, typed);
        caret += typedLast ? -typed.size() : typed.size();
        typedLast = !typedLast;
    }

    QHHeadlessTextMutator editor;
    TimedCore *core = nullptr;
    qsizetype caret = 0;
    bool typedLast = false;
};

QString keyOf(int key)
{
    return key == 0 ? QStringLiteral("e") : QStringLiteral("\n");
}

void BM_Keystroke(benchmark::State &state)
{
    Note note(int(state.range(0)));
    const QString typed = keyOf(int(state.range(1)));
    const auto spentBefore = note.core->spent;
    for (auto _ : state)
        note.keystroke(typed);
    const double coreSeconds = std::chrono::duration<double>(note.core->spent - spentBefore).count();
    state.counters["core_us"] = benchmark::Counter(coreSeconds * 1e6 / double(state.iterations()));
    state.SetLabel(QStringLiteral("%1 lines, %2")
                       .arg(state.range(0))
                       .arg(state.range(1) == 0 ? "character" : "Return")
                       .toStdString());
}
BENCHMARK(BM_Keystroke)->ArgsProduct({ { 1000, 10000, 100000 }, { 0, 1 } })->Unit(benchmark::kMicrosecond);

// Keystrokes in the short and the long note, interleaved so that both meet the same machine load.
void BM_KeystrokeLongAgainstShort(benchmark::State &state)
{
    Note shortNote(1000);
    Note longNote(100000);
    const QString typed = keyOf(int(state.range(0)));
    Clock::duration inShort {};
    Clock::duration inLong {};
    const auto coreShort = shortNote.core->spent;
    const auto coreLong = longNote.core->spent;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            const auto start = Clock::now();
            shortNote.keystroke(typed);
            const auto middle = Clock::now();
            longNote.keystroke(typed);
            inShort += middle - start;
            inLong += Clock::now() - middle;
        }
    }
    const auto ratio = [](Clock::duration a, Clock::duration b) {
        return double(a.count()) / double(std::max<Clock::rep>(b.count(), 1));
    };
    state.counters["ratio"] = ratio(inLong, inShort);
    state.counters["core_ratio"] = ratio(longNote.core->spent - coreLong, shortNote.core->spent - coreShort);
    state.SetLabel(state.range(0) == 0 ? "character" : "Return");
}
BENCHMARK(BM_KeystrokeLongAgainstShort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Folds everything, then opens it all again, with the commands.
void foldAllThenUnfoldAll(QHHeadlessTextMutator &editor)
{
    editor.core().foldAll();
    editor.core().unfoldAll();
    editor.undoManager().removeAllActions();
}

// Folds everything, then opens it level by level, one pass of the unfold engine each.
void foldAllThenUnfoldLevelByLevel(QHHeadlessTextMutator &editor)
{
    editor.core().foldAllRows();
    for (int pass = 0; pass < 100 && editor.core().paragraphs().foldedRowCount() > 0; ++pass)
        editor.core().unfoldAllRowsOnce();
}

// Hoists the heading nearest the middle of the note and leaves it again.
void hoistAndUnhoist(QHHeadlessTextMutator &editor)
{
    const QHParagraphList &rows = editor.core().paragraphs();
    qsizetype middle = rows.size() / 2;
    while (middle < rows.size() && !editor.core().isMeaningfullyHoistable(middle))
        ++middle;
    editor.core().hoist(middle);
    editor.core().unhoist();
    editor.undoManager().removeAllActions();
}

void BM_ViewChange(benchmark::State &state)
{
    QHHeadlessTextMutator editor(noteOfLines(int(state.range(0))));
    const int change = int(state.range(1));
    for (auto _ : state) {
        if (change == 0)
            foldAllThenUnfoldAll(editor);
        else if (change == 1)
            hoistAndUnhoist(editor);
        else
            foldAllThenUnfoldLevelByLevel(editor);
    }
    const char *labels[] = { "fold all, unfold all", "hoist, unhoist", "fold all, unfold level by level" };
    state.SetLabel(QStringLiteral("%1 lines, %2").arg(state.range(0)).arg(labels[change]).toStdString());
}
BENCHMARK(BM_ViewChange)->ArgsProduct({ { 5000, 50000 }, { 0, 1, 2 } })->Unit(benchmark::kMillisecond);

void BM_ViewChangesLongAgainstShort(benchmark::State &state)
{
    QHHeadlessTextMutator shortNote(noteOfLines(5000));
    QHHeadlessTextMutator longNote(noteOfLines(50000));
    const auto change = state.range(0) == 0 ? foldAllThenUnfoldAll : hoistAndUnhoist;
    Clock::duration inShort {};
    Clock::duration inLong {};
    for (auto _ : state) {
        const auto start = Clock::now();
        change(shortNote);
        const auto middle = Clock::now();
        change(longNote);
        inShort += middle - start;
        inLong += Clock::now() - middle;
    }
    state.counters["ratio"] = double(inLong.count()) / double(std::max<Clock::rep>(inShort.count(), 1));
    state.SetLabel(state.range(0) == 0 ? "fold all, unfold all" : "hoist, unhoist");
}
BENCHMARK(BM_ViewChangesLongAgainstShort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The fold commands: fold to level 2 and unfold all, each one undo step, at 5,000 and 50,000
// lines; and a deletion over a list of 100 and 1,000 items folded two levels deep, which opens
// what it covers one nesting level per pass. Long against short must stay at most 12.
void foldToLevelThenUnfoldAll(QHHeadlessTextMutator &editor)
{
    editor.core().foldToLevel(2);
    editor.core().unfoldAll();
    editor.undoManager().removeAllActions();
}

void BM_FoldCommand(benchmark::State &state)
{
    QHHeadlessTextMutator editor(noteOfLines(int(state.range(0))));
    for (auto _ : state)
        foldToLevelThenUnfoldAll(editor);
    state.SetLabel(QStringLiteral("%1 lines, fold to level 2, unfold all").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_FoldCommand)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

QString foldedList(int items)
{
    QString text;
    for (int i = 0; i < items; ++i)
        text += QStringLiteral("- item %1\n\t- child %1\n\t\t- grandchild %1\n").arg(i);
    return text + QStringLiteral("end\n");
}

// Folds every item and child again (untimed by the caller), then opens what deleting the list
// would take.
QHRange deletionAcrossFolds(QHHeadlessTextMutator &editor)
{
    return editor.core().unfoldFoldsForDeletion({ 0, editor.length() - 4 });
}

void refoldList(QHHeadlessTextMutator &editor)
{
    editor.core().foldAllRows();
    editor.undoManager().removeAllActions();
}

void BM_DeletionAcrossFolds(benchmark::State &state)
{
    QHHeadlessTextMutator editor(foldedList(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        refoldList(editor);
        state.ResumeTiming();
        benchmark::DoNotOptimize(deletionAcrossFolds(editor));
    }
    state.SetLabel(QStringLiteral("%1 folded rows").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_DeletionAcrossFolds)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FoldCommandsLongAgainstShort(benchmark::State &state)
{
    const bool deletion = state.range(0) == 1;
    QHHeadlessTextMutator shortNote(deletion ? foldedList(100) : noteOfLines(5000));
    QHHeadlessTextMutator longNote(deletion ? foldedList(1000) : noteOfLines(50000));
    Clock::duration inShort {};
    Clock::duration inLong {};
    for (auto _ : state) {
        if (deletion) {
            refoldList(shortNote);
            refoldList(longNote);
        }
        const auto start = Clock::now();
        if (deletion)
            benchmark::DoNotOptimize(deletionAcrossFolds(shortNote));
        else
            foldToLevelThenUnfoldAll(shortNote);
        const auto middle = Clock::now();
        if (deletion)
            benchmark::DoNotOptimize(deletionAcrossFolds(longNote));
        else
            foldToLevelThenUnfoldAll(longNote);
        inShort += middle - start;
        inLong += Clock::now() - middle;
    }
    state.counters["ratio"] = double(inLong.count()) / double(std::max<Clock::rep>(inShort.count(), 1));
    state.SetLabel(deletion ? "deletion across 1,000 against 100 folded rows" : "fold to level 2, unfold all");
}
BENCHMARK(BM_FoldCommandsLongAgainstShort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

QStringList numbered(int count, bool reversed)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("line %1\n").arg(reversed ? count - 1 - i : i));
    return lines;
}

void BM_LineAlignment(benchmark::State &state)
{
    const int oldCount = int(state.range(0));
    const int newCount = int(state.range(1));
    const QStringList old = numbered(oldCount, false);
    QStringList now = numbered(oldCount, true);
    while (now.size() < newCount)
        now.append(QStringLiteral("added\n"));
    for (auto _ : state)
        benchmark::DoNotOptimize(QHDocumentCore::alignParagraphLines(old, now));
    state.SetLabel(QStringLiteral("%1 reversed against %2").arg(oldCount).arg(newCount).toStdString());
}
BENCHMARK(BM_LineAlignment)
    ->Args({ 2000, 2000 })
    ->Args({ 2000, 2001 })
    ->Args({ 20000, 20000 })
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
