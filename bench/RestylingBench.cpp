// Restyling the row a typed character touched, in a code block of 5,000 lines whose lines were
// all coloured once: the line above keeps its memo, so a line near the end of the block costs what
// a line near its start costs. BM_TypingInCodeDeepAgainstShallow interleaves a character typed at
// line 4,000 with one typed at line 10 (each restyled, then undone untimed) and reports the ratio,
// which must stay at or below 2.

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

QHMutableAttributedString plainRendering(const QString &text, const ParagraphType &, int, const QHRenderContext &)
{
    return QHMutableAttributedString(text);
}

struct CodeNote {
    CodeNote()
        : editor(text())
    {
        for (qsizetype i = 0; i < editor.core().paragraphs().size(); ++i)
            editor.core().codeBlockContext(i);
    }

    static QString text()
    {
        QString text = QStringLiteral("```c\n");
        for (int i = 0; i < 5000; ++i)
            text += QStringLiteral("int value%1 = %1; /* a comment */\n").arg(i);
        return text + QStringLiteral("```\n");
    }

    // A digit typed inside code line `line` and the row restyled, timed; then undone.
    Clock::duration typeAt(int line)
    {
        const qsizetype at = editor.core().paragraphs().rangeAt(line).location + 5;
        const auto start = Clock::now();
        editor.edit({ at, 0 }, QStringLiteral("7"));
        editor.core().performReplacements({ at, 0 }, plainRendering);
        const Clock::duration spent = Clock::now() - start;
        editor.undoManager().undo();
        editor.undoManager().removeAllActions();
        editor.core().performReplacements({ at, 0 }, plainRendering);
        editor.core().setCodeRecolourFrom({});
        return spent;
    }

    QHHeadlessTextMutator editor;
};

void BM_TypingInCode(benchmark::State &state)
{
    CodeNote note;
    for (auto _ : state)
        state.SetIterationTime(std::chrono::duration<double>(note.typeAt(int(state.range(0)))).count());
    state.SetLabel(QStringLiteral("line %1").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_TypingInCode)->Arg(10)->Arg(4000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TypingInCodeDeepAgainstShallow(benchmark::State &state)
{
    CodeNote note;
    Clock::duration shallow {};
    Clock::duration deep {};
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            shallow += note.typeAt(10);
            deep += note.typeAt(4000);
        }
    }
    state.counters["ratio"] = double(deep.count()) / double(std::max<Clock::rep>(shallow.count(), 1));
}
BENCHMARK(BM_TypingInCodeDeepAgainstShallow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
