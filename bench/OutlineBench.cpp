// Cost of opening and saving a long outline: a generated outline of 10,000 rows (about 1.2 MB)
// loaded for editing and bound to the editor's paragraphs, and written back with the editor's line ids and lengths, each
// against one pass of the XML reader over the same bytes in the same run. The floor shows what
// the save cannot go below: cmark-gfm rendering 10,000 rows one at a time. The autosave's part
// on the main thread (copying the record and the editor's lines) is timed on its own.

#include "QHCore/Outlines/QHBikeDocument.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QElapsedTimer>
#include <QXmlStreamReader>

namespace {

constexpr int kRows = 10000;

const QStringList &rowTexts()
{
    static const QStringList texts = [] {
        QStringList out;
        const QStringList words { "plan", "the", "garden", "*beds*", "before", "**spring**", "and", "order",
            "seeds", "`early`", "with", "notes", "about", "soil", "water", "light" };
        for (int i = 0; i < kRows; ++i) {
            QString text;
            for (int w = 0; w < 5 + i % 5; ++w) {
                if (w)
                    text += u' ';
                text += words[(i * 7 + w * 3) % words.size()];
            }
            out << text;
        }
        return out;
    }();
    return texts;
}

// Headings every 100 rows, children two levels deep, tasks, a few attributes.
const QByteArray &outline()
{
    static const QByteArray bytes = [] {
        const QHBikeDocument::Loaded plain
            = QHBikeDocument::load(QByteArrayLiteral("<html><body><ul id=\"r\"><li><p></p></li></ul></body></html>"), false);
        QString markdown;
        for (int i = 0; i < kRows; ++i) {
            if (i % 100 == 0)
                markdown += QStringLiteral("# Section %1\n").arg(i / 100);
            else if (i % 10 == 3)
                markdown += QStringLiteral("\t- [ ] ") + rowTexts()[i] + u'\n';
            else
                markdown += QString(i % 3, u'\t') + rowTexts()[i] + u'\n';
        }
        markdown.chop(1);
        QHBikeDocument::BikeRoundTrip record = plain.roundTrip;
        const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(markdown);
        for (int i = 0; i < paragraphs.size(); i += 7)
            record.setExtraAttribute(QStringLiteral("data-estimate"), QStringLiteral("PT30M"), paragraphs[i].id, false);
        return QHBikeDocument::serializeUpdating(paragraphs, record);
    }();
    return bytes;
}

double xmlPassMS(const QByteArray &bytes)
{
    QElapsedTimer timer;
    timer.start();
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    qsizetype tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Editor {
    QString markdown;
    QHBikeDocument::BikeRoundTrip record;
    QList<QUuid> ids;
    QList<qint64> lengths;
};

Editor openForEditing(const QByteArray &bytes)
{
    QHBikeDocument::Loaded loaded = QHBikeDocument::load(bytes, true);
    Editor editor { std::move(loaded.markdown), std::move(loaded.roundTrip), {}, {} };
    const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(editor.markdown);
    editor.record.bind(paragraphs);
    for (const Paragraph &paragraph : paragraphs) {
        editor.ids << paragraph.id;
        editor.lengths << paragraph.range.length + 1;
    }
    editor.lengths.last() -= 1;
    return editor;
}

// The editor makes its paragraphs from the Markdown as it does for any note; the outline's part of
// an open is its load for editing and the binding of its record to those paragraphs.
void BM_OpenOutlineForEditing(benchmark::State &state)
{
    const QByteArray &bytes = outline();
    const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(QHBikeDocument::load(bytes, false).markdown);
    double openMS = 0;
    double xmlMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QHBikeDocument::Loaded loaded = QHBikeDocument::load(bytes, true);
        loaded.roundTrip.bind(paragraphs);
        // Freed after the clock stops: an open keeps what it made.
        openMS += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(loaded);
        xmlMS += xmlPassMS(bytes);
    }
    state.counters["open_to_xml"] = openMS / xmlMS;
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_OpenOutlineForEditing)->Unit(benchmark::kMillisecond);

void BM_SaveOutline(benchmark::State &state)
{
    const QByteArray &bytes = outline();
    Editor editor = openForEditing(bytes);
    double saveMS = 0;
    double xmlMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(QHBikeDocument::serialize(editor.markdown, editor.ids, editor.lengths, editor.record));
        saveMS += double(timer.nsecsElapsed()) / 1e6;
        xmlMS += xmlPassMS(bytes);
    }
    state.counters["save_to_xml"] = saveMS / xmlMS;
}
BENCHMARK(BM_SaveOutline)->Unit(benchmark::kMillisecond);

// The floor of a save: every row rendered by cmark-gfm on its own.
void BM_CmarkRowsFloor(benchmark::State &state)
{
    const QByteArray &bytes = outline();
    cmark_gfm_core_extensions_ensure_registered();
    QList<QByteArray> rows;
    for (const QString &text : rowTexts())
        rows << text.toUtf8();
    double cmarkMS = 0;
    double xmlMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &row : rows) {
            cmark_parser *parser = cmark_parser_new(CMARK_OPT_UNSAFE);
            for (const char *name : { "strikethrough", "autolink" })
                if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
                    cmark_parser_attach_syntax_extension(parser, extension);
            cmark_parser_feed(parser, row.constData(), size_t(row.size()));
            cmark_node *document = cmark_parser_finish(parser);
            char *html = cmark_render_html(document, CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
            benchmark::DoNotOptimize(html);
            cmark_get_default_mem_allocator()->free(html);
            cmark_node_free(document);
            cmark_parser_free(parser);
        }
        cmarkMS += double(timer.nsecsElapsed()) / 1e6;
        xmlMS += xmlPassMS(bytes);
    }
    state.counters["cmark_rows_to_xml"] = cmarkMS / xmlMS;
}
BENCHMARK(BM_CmarkRowsFloor)->Unit(benchmark::kMillisecond);

// What an autosave does before it leaves the main thread: the record copied, the editor's ids
// and lengths gathered.
void BM_AutosaveMainThreadPart(benchmark::State &state)
{
    Editor editor = openForEditing(outline());
    const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(editor.markdown);
    double worstMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QHBikeDocument::BikeRoundTrip copy = editor.record;
        QList<QUuid> ids;
        QList<qint64> lengths;
        ids.reserve(paragraphs.size());
        lengths.reserve(paragraphs.size());
        for (const Paragraph &paragraph : paragraphs) {
            ids << paragraph.id;
            lengths << paragraph.range.length + 1;
        }
        copy.paraToRow.detach();
        benchmark::DoNotOptimize(copy);
        benchmark::DoNotOptimize(ids);
        worstMS = std::max(worstMS, double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["worst_ms"] = worstMS;
}
BENCHMARK(BM_AutosaveMainThreadPart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
