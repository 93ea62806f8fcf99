// Coloured code: a 10,000-line block of each highlighter family rendered as code lines, the
// highlighter's state carried from line to line, against the same lines rendered as plain
// paragraphs in the same run (the "ratio" counter: code time over plain time).

#include "bench/QHBenchMain.h"
#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHCodeHighlighter.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Renders the same lines twice per iteration with one renderer, first as code and then as plain
// paragraphs, and reports the code half as the iteration's time. Each family's short sample is
// repeated to the full length before timing starts. The highlighter works line by line, so the
// code half passes the state at the end of one line to the next and has to go through the lines in
// order. Benchmarks are registered at run time, one for each entry in the table.
constexpr int kLines = 10000;

struct Family {
    const char *name;
    const char *language;
    const char *sample;
};

// Comments and triple-quoted strings that run over several lines are closed within their sample,
// so the next copy starts outside them. A new sample should keep to that.
const Family kFamilies[] = {
    { "code", "swift",
        "/* A counter\n   over lines */\n@MainActor final class Counter {\n    var value: Int = 0x1F // start\n"
        "    func add(_ n: Int) -> Int { value += n; return value }\n    let text = \"\"\"\n    many \"words\"\n    "
        "\"\"\"\n}\n" },
    { "json", "json",
        "{\n  \"name\": \"quill\",\n  \"count\": -12.5e2,\n  /* note\n   */\n  \"ok\": [true, null]\n}\n" },
    { "markup", "xml",
        "<!-- a\n   comment -->\n<note id=\"n1\"\n      lang='en'>\n  <title>Plans &amp; ideas</title>\n</note>\n" },
    { "css", "scss",
        "// styles\n.card, #main:hover {\n  color: #333;\n  margin: -2px 0 !important;\n  @include "
        "rounded(4px);\n}\n" },
    { "yaml", "yaml", "---\nname: quillhive\nlist:\n  - \"a b\": 1\n  - on: yes # c\nanchor: &base *ref\n" },
    { "ini", "ini", "; settings\n[general]\nname = Quill\nflag = TRUE\ntext = \"\"\"\nmore\"\"\"\n" },
    { "diff", "diff", "diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1,2 +1,2 @@\n-old line\n+new line\n same\n" },
};

// Whole copies are added until there are enough lines, then the surplus is cut. The JSON sample
// has 7 lines, so 1,429 copies give 10,003 and the last 3 go. A sample needs at least one
// non-empty line, or the loop would not end.
QStringList block(const char *sample)
{
    const QStringList unit = QString::fromUtf8(sample).split(u'\n', Qt::SkipEmptyParts);
    QStringList lines;
    while (lines.size() < kLines)
        lines += unit;
    return lines.mid(0, kLines);
}

QHBatchRenderer renderer()
{
    QHBatchRenderer::Configuration c;
    c.bodyFont = QFont(QStringLiteral("Sans"), 14);
    c.codeFont = QFont(QStringLiteral("Monospace"), 13);
    c.bodyColor = QColor(0x20, 0x20, 0x20);
    c.codeBlockIndent = 30;
    return QHBatchRenderer(c);
}

void highlightedAgainstPlain(benchmark::State &state, const Family &family)
{
    const QHBatchRenderer paragraphs = renderer();
    const QStringList lines = block(family.sample);
    const QString language = QString::fromLatin1(family.language);
    using Clock = std::chrono::steady_clock;
    double coded = 0;
    double plain = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // A fresh context for each iteration, so that the state left by the last line of one pass
        // does not colour the first line of the next.
        QHRenderContext context = QHRenderContext::codeBlockContent();
        context.codeLanguage = language;
        for (const QString &line : lines) {
            benchmark::DoNotOptimize(paragraphs.render(line, ParagraphType::undefined(), 0, context).length());
            // This follows the render, which needs the state at the line's start. The Swift
            // sample's second line is a comment only because the first left one open. The call
            // lies inside the timed half, so finding the state counts as part of the cost of code.
            context.codeLineState = QHCodeHighlighter::endState(line, language, context.codeLineState);
        }
        const auto middle = Clock::now();
        for (const QString &line : lines)
            benchmark::DoNotOptimize(
                paragraphs.render(line, ParagraphType::undefined(), 0, QHRenderContext::defaultContext()).length());
        const auto end = Clock::now();
        const double code = std::chrono::duration<double>(middle - start).count();
        coded += code;
        plain += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(code);
    }
    state.counters["ratio"] = plain > 0 ? coded / plain : 0;
    state.counters["plain_ms"] = plain * 1000 / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * lines.size());
}

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, [] {
        for (const Family &family : kFamilies) {
            // The name joins prefix and family, as in Block10k/json, which lets one family be
            // picked with a benchmark filter.
            benchmark::RegisterBenchmark((std::string("Block10k/") + family.name).c_str(), highlightedAgainstPlain, family)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    });
}
