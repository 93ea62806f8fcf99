// Note HTML: htmlBody of corpus notes of 1,000 and 10,000 lines against cmark-gfm alone on the
// same text in the same run (the "ratio" counter: the dialect's passes and the allow list cost that
// many times the library's own work; goal at most 2). "floor" is the part no pass can remove: the
// library parsing and rendering the text the dialect's passes make of the note, with the allow list
// over its raw HTML, against the same yardstick. Measured on a loaded 15-core machine: ratio 3.9–4.6
// while the passes ran the regular-expression engine over the page, 2.0–2.7 with linear scans;
// floor 1.2–1.4. And pasted HTML of unclosed elements converting back to
// Markdown from 1,000 to 16,000 openers; linear growth shows as an unchanged time "per_opener".

#include "bench/QHBenchMain.h"
#include "QHCore/Rendering/QHHTMLToMarkdown.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr quint64 kCorpusSeed = 20240105;

// Whole corpus notes, front matter included, joined until the text has `lines` lines.
QString corpusNote(qsizetype lines)
{
    QStringList out;
    for (int index = 0; out.size() < lines; ++index) {
        for (const QString &line : QHCorpus::generateNote(kCorpusSeed, index).text.split(u'\n')) {
            if (out.size() == lines)
                break;
            out.append(line);
        }
    }
    return out.join(u'\n');
}

// The Markdown htmlBody hands the library: the note after the passes that run before it.
QString dialectMarkdown(const QString &note, const QHMarkdownToHTML::SharingOptions &options)
{
    using M = QHMarkdownToHTML;
    const QString text = M::escapeUnsafeTags(M::separateBlocks(M::normalizeIndentation(M::stripFrontMatter(note))));
    return M::renderFootnotes(M::renderLines(text, options, {}, false));
}

void htmlBodyAgainstLibrary(benchmark::State &state)
{
    const QString note = corpusNote(state.range(0));
    const QHMarkdownToHTML::SharingOptions &options = QHMarkdownToHTML::SharingOptions::preview();
    const QString dialect = dialectMarkdown(note, options);
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    double ours = 0;
    double library = 0;
    double floor = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(QHMarkdownToHTML::htmlBody(note, options).size());
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(QHMarkdownToHTML::renderCommonMark(note, true).size());
        const auto end = Clock::now();
        benchmark::DoNotOptimize(QHMarkdownToHTML::renderCommonMark(dialect, true, true).size());
        const double body = seconds(start, middle);
        ours += body;
        library += seconds(middle, end);
        floor += seconds(end, Clock::now());
        state.SetIterationTime(body);
    }
    state.counters["ratio"] = library > 0 ? ours / library : 0;
    state.counters["floor"] = library > 0 ? floor / library : 0;
    state.counters["library_ms"] = library * 1000 / double(state.iterations());
}

QString repeated(const char *unit, qsizetype count)
{
    QString text;
    const QString piece = QString::fromLatin1(unit);
    text.reserve(piece.size() * count);
    for (qsizetype i = 0; i < count; ++i)
        text += piece;
    return text;
}

void unclosed(benchmark::State &state, const char *unit)
{
    const QString html = QStringLiteral("<table><tr>") + repeated(unit, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QHHTMLToMarkdown::convert(html).size());
    state.counters["per_opener"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}

void unclosedInBody(benchmark::State &state, const char *unit)
{
    const QString note = repeated(unit, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QHMarkdownToHTML::htmlBody(note, QHMarkdownToHTML::SharingOptions::preview()).size());
    state.counters["per_opener"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}

void registerBenchmarks()
{
    for (int lines : { 1000, 10000 }) {
        benchmark::RegisterBenchmark("Note/HtmlBodyAgainstLibrary", htmlBodyAgainstLibrary)
            ->Arg(lines)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    const std::pair<const char *, const char *> pasted[] = {
        { "td", "<td>x" },
        { "b", "<b>x" },
        { "pre", "<pre>x" },
        { "comment", "<!--x" },
        { "p", "<p>x" },
    };
    for (const auto &[name, unit] : pasted) {
        benchmark::RegisterBenchmark((std::string("Paste/Unclosed/") + name).c_str(), unclosed, unit)
            ->RangeMultiplier(2)
            ->Range(1000, 16000)
            ->Complexity(benchmark::oN)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Note/UnclosedComments", unclosedInBody, "<!-- x ")
        ->RangeMultiplier(2)
        ->Range(1000, 16000)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, registerBenchmarks);
}
