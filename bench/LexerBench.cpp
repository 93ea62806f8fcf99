// Throughput of the paragraph token scanner and the inline lexer over a generated collection,
// beside cmark-gfm parsing the same text, and their growth on single pathological lines: a
// line of thousands of delimiters must cost about twice as much as one half as long.

#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Lexer/ParagraphTokenScanner.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Generates one corpus on first use and times the two lexers and cmark-gfm over it, then times the
// two lexers on lines made of one repeated unit at doubling sizes. main registers these benchmarks
// at run time and, for console output, runs them through a reporter that also collects figures for
// two closing tables. The reporter tells the runs apart by the Corpus/ and Line/ prefixes given at
// registration and looks up sizes in kSizes, so names, sizes and lookups must change together.
constexpr int kCorpusNotes = 500;
constexpr quint64 kCorpusSeed = 20240105;

// Holds the same notes as UTF-16 for the lexers and as UTF-8 for cmark-gfm, so that no conversion
// falls inside a timed loop. Both byte counts are of UTF-8, which keeps the MB/s of the corpus
// runs comparable.
struct Corpus {
    QList<QString> notes;
    std::vector<QByteArray> utf8;
    // Every line of every note, as the renderers lex them one paragraph at a time.
    QList<QString> lines;
    qint64 bytes = 0;
    // Leaves out the line breaks that split drops: a note "ab\ncd" adds 5 to bytes and 4 here.
    qint64 lineBytes = 0;
};

// Built by whichever corpus benchmark runs first, before its timed loop; a run filtered to the
// Line/ benchmarks never generates it.
const Corpus &corpus()
{
    static const Corpus instance = [] {
        Corpus c;
        for (QHCorpus::Note &note : QHCorpus::generate({ kCorpusNotes, kCorpusSeed })) {
            c.utf8.push_back(note.text.toUtf8());
            c.bytes += c.utf8.back().size();
            for (const QString &line : note.text.split(u'\n')) {
                c.lines.append(line);
                c.lineBytes += line.toUtf8().size();
            }
            // Moved last, since the conversion and the split above still read the text.
            c.notes.append(std::move(note.text));
        }
        return c;
    }();
    return instance;
}

// Counts the tokens up to and including the end token, so a text without other tokens gives 1. The
// loop stops only at Kind::end, and the count gives callers a value that keeps the scan from being
// optimized away.
qsizetype scanAll(const QString &text)
{
    ParagraphTokenScanner scanner(text);
    qsizetype count = 1;
    while (scanner.nextToken().kind != PToken::Kind::end)
        ++count;
    return count;
}

void corpusScanner(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        for (const QString &note : c.notes)
            benchmark::DoNotOptimize(scanAll(note));
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

void corpusInlineLexer(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        for (const QString &note : c.notes)
            benchmark::DoNotOptimize(Lexer::tokens(note).size());
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

void corpusInlineLexerByParagraph(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        for (const QString &line : c.lines)
            benchmark::DoNotOptimize(Lexer::tokens(line).size());
    }
    state.SetBytesProcessed(state.iterations() * c.lineBytes);
}

// Parsing only, with the extensions the note preview enables; rendering is not compared.
void corpusCmarkGfm(benchmark::State &state)
{
    // Must come before the lookups below, which find registered extensions only.
    cmark_gfm_core_extensions_ensure_registered();
    const char *extensionNames[] = { "table", "strikethrough", "autolink", "tagfilter", "tasklist" };
    std::vector<cmark_syntax_extension *> extensions;
    for (const char *name : extensionNames) {
        cmark_syntax_extension *extension = cmark_find_syntax_extension(name);
        if (!extension) {
            // Ends the run as an error instead of timing a parser that has less to do; the
            // reporter then leaves out the throughput table.
            state.SkipWithError((std::string("cmark-gfm has no extension ") + name).c_str());
            return;
        }
        extensions.push_back(extension);
    }
    const Corpus &c = corpus();
    for (auto _ : state) {
        for (const QByteArray &text : c.utf8) {
            // Extensions have to be attached before the text is fed, so each new parser gets them
            // again. The document returned by finish belongs to the caller and is freed apart from
            // the parser; both frees count in the time.
            cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
            for (cmark_syntax_extension *extension : extensions)
                cmark_parser_attach_syntax_extension(parser, extension);
            cmark_parser_feed(parser, text.constData(), size_t(text.size()));
            cmark_node *document = cmark_parser_finish(parser);
            benchmark::DoNotOptimize(document);
            cmark_node_free(document);
            cmark_parser_free(parser);
        }
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

// One line of `size` characters made by repeating `unit`: runs of delimiters and openers without
// closers are where a closer search per delimiter would turn quadratic.
QString pathologicalLine(const char *unit, qsizetype size)
{
    const QString piece = QString::fromLatin1(unit);
    QString line;
    line.reserve(size + piece.size());
    while (line.size() < size)
        line += piece;
    // For "**x" and 1000 characters, 334 pieces make 1002, and the cut leaves a single star at the
    // end.
    line.truncate(size);
    return line;
}

void pathologicalInlineLexer(benchmark::State &state, const char *unit)
{
    const QString line = pathologicalLine(unit, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Lexer::tokens(line).size());
    state.SetBytesProcessed(state.iterations() * line.size());
    state.SetComplexityN(state.range(0));
}

void pathologicalScanner(benchmark::State &state, const char *unit)
{
    const QString line = pathologicalLine(unit, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(scanAll(line));
    state.SetBytesProcessed(state.iterations() * line.size());
    state.SetComplexityN(state.range(0));
}

struct Pattern {
    const char *name;
    // Registered benchmarks keep this pointer and read it when they run, after registerBenchmarks
    // has returned; a string literal lives long enough, a temporary would not.
    const char *unit;
};
constexpr Pattern kPatterns[] = {
    { "stars", "*" },
    { "bold-openers", "**x" },
    { "brackets", "[" },
    { "link-openers", "[x" },
    { "backticks", "`" },
    { "code-openers", "`x" },
    { "tildes", "~~" },
    { "highlight-openers", "==a" },
    { "digits", "1" },
};
// The summary reads entry 0 as the smallest and entry 4 as the largest, so keep the order and
// adjust those indexes when the list changes.
constexpr int kSizes[] = { 1000, 2000, 4000, 8000, 16000 };

void registerBenchmarks()
{
    benchmark::RegisterBenchmark("Corpus/ParagraphTokenScanner", corpusScanner)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Corpus/InlineLexer", corpusInlineLexer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Corpus/InlineLexerByParagraph", corpusInlineLexerByParagraph)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Corpus/CmarkGfm", corpusCmarkGfm)->Unit(benchmark::kMillisecond);

    for (const auto &[name, unit] : kPatterns) {
        for (const char *kind : { "InlineLexer", "ParagraphTokenScanner" }) {
            const std::string title = std::string("Line/") + kind + "/" + name;
            benchmark::internal::Benchmark *b = std::strcmp(kind, "InlineLexer") == 0
                ? benchmark::RegisterBenchmark(title.c_str(), pathologicalInlineLexer, unit)
                : benchmark::RegisterBenchmark(title.c_str(), pathologicalScanner, unit);
            for (int size : kSizes)
                b->Arg(size);
            // The fit is to a straight line whatever the times are, so quadratic growth shows as a
            // large RMS and in the closing growth table, not as another order.
            b->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
        }
    }
}

// Prints every run as usual and keeps what the closing summary needs: throughput of the corpus
// runs, and the time of the smallest and largest size of each pathological line.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colour codes go to a terminal only; a pipe or a file gets the plain table.
    SummaryReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {
    }

    template <typename... Args> static std::string format(const char *pattern, Args... args)
    {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, pattern, args...);
        return buffer;
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // With repetitions the median stands for the runs; it is reported after them.
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            // The name without arguments, so the five sizes of a line share one entry and are told
            // apart by args, such as "1000".
            const std::string name = run.run_name.function_name;
            const auto bytes = run.counters.find("bytes_per_second");
            if (name.rfind("Corpus/", 0) == 0 && bytes != run.counters.end())
                m_throughput[name] = bytes->second.value;
            // The time is per iteration in the benchmark's own unit, which cancels out because the
            // summary uses only ratios of it.
            if (name.rfind("Line/", 0) == 0 && !run.run_name.args.empty())
                m_lineTimes[name][std::stoll(run.run_name.args)] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        const auto mbps = [](double bytesPerSecond) { return bytesPerSecond / (1024.0 * 1024.0); };
        const auto cmark = m_throughput.find("Corpus/CmarkGfm");
        // Each row is a ratio to cmark-gfm, so the table is left out when that benchmark was
        // filtered out or failed.
        if (cmark != m_throughput.end() && cmark->second > 0) {
            out << format("\nThroughput over %d generated notes, against cmark-gfm at %.1f MB/s:\n", kCorpusNotes,
                mbps(cmark->second));
            for (const auto &[name, value] : m_throughput) {
                if (name != cmark->first)
                    out << format(
                        "  %-32s %8.1f MB/s  %5.2fx cmark-gfm\n", name.c_str(), mbps(value), value / cmark->second);
            }
        }
        if (!m_lineTimes.empty()) {
            out << format("\nGrowth from %d to %d characters (linear: %.0fx):\n", kSizes[0], kSizes[4],
                double(kSizes[4]) / kSizes[0]);
            for (const auto &[name, times] : m_lineTimes) {
                const auto small = times.find(kSizes[0]);
                const auto large = times.find(kSizes[4]);
                // A filter can leave one of the sizes unrun. From 1000 to 16000 characters, linear
                // cost gives about 16x and quadratic cost about 256x.
                if (small != times.end() && large != times.end() && small->second > 0)
                    out << format("  %-48s %7.1fx\n", name.c_str(), large->second / small->second);
            }
        }
        out.flush();
    }

private:
    std::map<std::string, double> m_throughput;
    std::map<std::string, std::map<int64_t, double>> m_lineTimes;
};

} // namespace

int main(int argc, char **argv)
{
    // The summary is written after the console table only; other output formats get the
    // library's own reporter untouched.
    bool console = true;
    // Read before Initialize, which takes its own flags out of argv. The prefix is 19 characters
    // long, so argv[i] + 19 is the value; if the flag is repeated, the last one decides.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0)
            console = std::strcmp(argv[i] + 19, "console") == 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerBenchmarks();
    if (console) {
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
