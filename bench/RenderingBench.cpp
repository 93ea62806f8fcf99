// Paragraph rendering: a whole batch of corpus lines rendered in parallel against the same lines
// rendered one by one in the same run (the "speedup" counter), and the cost per character of the
// reference and comment scans on lines of openers without closers, from 1,000 to 16,000
// characters; linear growth shows as an unchanged time "per_char".

#include "bench/QHBenchMain.h"
#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHCore/Rendering/QHInlineImage.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "bench/corpus/QHCorpusLines.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Inputs and a renderer with fixed settings are built outside the timed loops, and counters are
// derived from what the loops measure. The corpus cases turn generated notes into render inputs
// and time both ways of rendering them back to back in each iteration. The line cases fill one
// long line from a short unit, and perCharacter runs a scan or a full rendering over it.
// registerBenchmarks ties these functions to names and sizes, and main hands it to the runner as a
// callback.
constexpr quint64 kCorpusSeed = 20240105;

// Qt wants a QGuiApplication before a QFont is made, so this is called from benchmark bodies, not
// while they are being registered.
QHBatchRenderer makeRenderer()
{
    QHBatchRenderer::Configuration c;
    c.bodyFont = QFont(QStringLiteral("Sans"), 14);
    c.boldFont = c.bodyFont;
    c.boldFont.setBold(true);
    c.italicFont = c.bodyFont;
    c.italicFont.setItalic(true);
    // Copied from the bold font, so italic is the one trait left to add.
    c.boldItalicFont = c.boldFont;
    c.boldItalicFont.setItalic(true);
    c.codeFont = QFont(QStringLiteral("Monospace"), 13);
    c.boldCodeFont = c.codeFont;
    c.boldCodeFont.setBold(true);
    c.taskFont = QFont(QStringLiteral("Sans"), 15);
    c.headingFonts
        = { QFont(QStringLiteral("Sans"), 28), QFont(QStringLiteral("Sans"), 22), QFont(QStringLiteral("Sans"), 18) };
    c.commentFont = c.codeFont;
    c.footnoteFont = QFont(QStringLiteral("Sans"), 10);
    c.bodyColor = QColor(0x20, 0x20, 0x20);
    c.headingColor = Qt::black;
    c.lightTextColor = Qt::gray;
    c.doneTaskColor = Qt::darkGray;
    c.linkColor = Qt::blue;
    c.tagColor = Qt::darkGreen;
    c.delimiterColor = Qt::lightGray;
    c.unorderedOffset = 12;
    c.blockQuoteOffset = 10;
    c.taskOffset = 20;
    c.doneTaskOffset = 22;
    c.spaceWidth = 4;
    c.strikethroughTasks = true;
    c.allowsRelativeLinks = true;
    c.cursorPointer = QStringLiteral("pointingHand");
    return QHBatchRenderer(c);
}

// The first `count` lines of generated notes, as the editor's model would hand them over.
QList<QHBatchRenderInput> corpusInputs(qsizetype count)
{
    QList<QHBatchRenderInput> inputs;
    // Draws as many notes as the count needs; a count of 0 draws none and gives an empty list.
    for (int index = 0; inputs.size() < count; ++index) {
        // Locations restart with each note: lines of 5, 7 and 4 characters get 0, 5 and 12.
        qsizetype location = 0;
        for (const QHCorpus::Line &line : QHCorpus::lines(QHCorpus::generateNote(kCorpusSeed, index).text)) {
            // Without this check the last note would be taken whole and the batch could exceed the
            // count.
            if (inputs.size() == count)
                break;
            inputs.append({ line.text, line.type, line.tabLevel, { location, line.text.size() }, line.context });
            location += line.text.size();
        }
    }
    return inputs;
}

// Manual time is the parallel batch's; the same lines rendered one by one in the same iteration
// give the speed-up.
void parallelAgainstSequential(benchmark::State &state)
{
    const QHBatchRenderer renderer = makeRenderer();
    const QList<QHBatchRenderInput> inputs = corpusInputs(state.range(0));
    using Clock = std::chrono::steady_clock;
    double parallel = 0;
    double sequential = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The returned list is a temporary that dies at the end of this statement, so freeing it
        // counts as parallel time. The braces below do the same for the sequential list, which is
        // freed before the end is read.
        benchmark::DoNotOptimize(QHBatchRenderer::renderParallel(inputs, renderer).size());
        const auto middle = Clock::now();
        {
            // Kept, as the batch's results are, until all are done.
            QList<QHMutableAttributedString> results;
            results.reserve(inputs.size());
            for (const QHBatchRenderInput &input : inputs)
                results.append(renderer.render(input.plainText, input.type, input.tabLevel, input.context));
            benchmark::DoNotOptimize(results.size());
        }
        const auto end = Clock::now();
        const double batch = std::chrono::duration<double>(middle - start).count();
        parallel += batch;
        sequential += std::chrono::duration<double>(end - middle).count();
        // Under UseManualTime this alone is the iteration's reported time, which keeps the
        // sequential pass out of it.
        state.SetIterationTime(batch);
    }
    // A ratio of totals over the iterations: 0.2 s parallel against 0.8 s sequential gives 4.
    state.counters["speedup"] = parallel > 0 ? sequential / parallel : 0;
    state.counters["sequential_ms"] = sequential * 1000 / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * inputs.size());
}

// The size counts characters, not repeats: "![" for size 5 grows to 6 and is cut to "![![!". The
// unit must not be empty, or the loop would not end for a positive size.
QString repeated(const char *unit, qsizetype size)
{
    const QString piece = QString::fromLatin1(unit);
    QString line;
    while (line.size() < size)
        line += piece;
    line.truncate(size);
    return line;
}

template <typename Work> void perCharacter(benchmark::State &state, const char *unit, Work work)
{
    const QString line = repeated(unit, state.range(0));
    for (auto _ : state)
        work(line);
    // Inverting the rate turns characters per second into time per character: 1,000 characters in
    // 50 microseconds give 50 nanoseconds.
    state.counters["per_char"] = benchmark::Counter(
        double(line.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The linear fit asked for by Complexity needs the size of each run.
    state.SetComplexityN(state.range(0));
}

void references(benchmark::State &state, const char *unit)
{
    perCharacter(
        state, unit, [](const QString &line) { benchmark::DoNotOptimize(QHInlineImageParser::parseAll(line)); });
}

void comments(benchmark::State &state, const char *unit)
{
    perCharacter(state, unit,
        [](const QString &line) { benchmark::DoNotOptimize(QHCommentStripper::stripWriterComments(line)); });
}

void rendered(benchmark::State &state, const char *unit)
{
    // The lambda borrows this renderer by reference, which holds because perCharacter finishes
    // before it goes out of scope.
    const QHBatchRenderer renderer = makeRenderer();
    perCharacter(state, unit, [&](const QString &line) {
        benchmark::DoNotOptimize(
            renderer.render(line, ParagraphType::undefined(), 0, QHRenderContext::defaultContext()).length());
    });
}

void registerBenchmarks()
{
    for (int count : { 200, 1000, 10000 }) {
        benchmark::RegisterBenchmark("Corpus/RenderParallel", parallelAgainstSequential)
            ->Arg(count)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    using Function = void (*)(benchmark::State &, const char *);
    struct Case {
        const char *kind;
        Function function;
        const char *line;
        const char *unit;
    };
    const Case cases[] = {
        { "References", references, "brackets", "[" },
        { "Render", rendered, "brackets", "[" },
        { "References", references, "picture-openers", "![" },
        { "Render", rendered, "picture-openers", "![" },
        { "StripComments", comments, "comment-openers", "<!--" },
        { "Render", rendered, "comment-openers", "<!--" },
    };
    for (const Case &c : cases) {
        // The unit pointer is used when the benchmark runs, after this array is gone; it stays
        // valid because it points to a string literal. Range adds the powers of two between its
        // ends, giving 1000, 1024, 2048, 4096, 8192 and 16000.
        benchmark::RegisterBenchmark((std::string("Line/") + c.kind + "/" + c.line).c_str(), c.function, c.unit)
            ->RangeMultiplier(2)
            ->Range(1000, 16000)
            ->Complexity(benchmark::oN)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, registerBenchmarks);
}
