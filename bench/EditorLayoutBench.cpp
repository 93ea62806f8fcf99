// The editor layout on long notes, drawn into an offscreen picture of 620 x 800 points.
// BM_OpenLongNote: a 50,000-line note's first frame; reports the paragraphs laid out
// ("laid_out") and "within_screenful" (1 when at most a screenful plus the layout margin).
// BM_PageScrollAgainstSmallNote: one page scrolled and drawn in a 50,000-line note against a
// 500-line note, interleaved in one run; reports the ratio (at most 2), the paragraphs laid out
// per page ("laid_per_page") and "only_new" (1 when a page lays out no more than the paragraphs
// it brings into view). BM_EditRelaysOneParagraph: a character typed in a shown paragraph of the
// long note; reports the paragraphs laid out per edit ("relaid", 1).
// BM_NeatTableFirstMeasureAndSlices: a 20-column, 200-row table measured at a new width: the main
// thread's time before the first answer ("first_ms", a screenful of rows), the longest turn of the
// event loop that measures the rest ("longest_slice_ms", at most a frame), the whole ("whole_ms")
// and the table measured at once ("at_once_ms"). BM_NeatTableScreenfulLargeAgainstSmall: the
// first screenful of a note holding a 2,000-row table drawn against one holding a 20-row table;
// reports the ratio (near 1 when only the rows shown are drawn).

#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/QHNeatTableMeasurement.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr qreal kWidth = 620;
constexpr qreal kPage = 800;

// Realistic note lines: headings, nested lists, tasks, tables, code blocks, links and tags.
QString noteOfLines(int lines)
{
    return QHCorpus::noteOfLines(37, lines);
}

// Answers from the model's core, as the editor's model does.
class CoreSource : public macOSLayoutManagerDataSource {
public:
    explicit CoreSource(macOSDocumentModel &model)
        : m_model(model)
    {
    }
    const QHParagraphList &paragraphs() const override { return m_model.core()->paragraphs(); }
    std::optional<qsizetype> paragraphIndex(QHRange forRange) const override
    {
        return m_model.core()->findParagraphIndex(forRange);
    }
    bool hasChildren(qsizetype at) const override { return m_model.core()->hasChildren(at); }
    bool childrenFolded(qsizetype at) const override
    {
        return at < paragraphs().size() && m_model.core()->childrenFolded(at);
    }
    bool suppressesGutterControls() const override { return false; }
    TaskCounts taskCounts(qsizetype forParagraph) const override
    {
        const TaskSummary summary = m_model.core()->taskStats(forParagraph);
        return { summary.total, summary.complete };
    }
    std::optional<QString> estimateTotalText(qsizetype) const override { return std::nullopt; }
    bool hasTaskComments(qsizetype) const override { return false; }
    void flushPendingDisplayRefresh() override { }
    void setNeedsFullDisplayRefresh() override { }
    std::optional<QUrl> bikedPackageURL() const override { return std::nullopt; }
    QMap<QString, QString> attachmentModes(qsizetype) const override { return {}; }
    bool isHoisted() const override { return m_model.core()->isHoisted(); }
    std::optional<QUuid> hoistedRootID() const override { return m_model.core()->hoistedRootID(); }
    bool isMeaningfullyHoistable(qsizetype at) const override { return m_model.core()->isMeaningfullyHoistable(at); }
    bool hasVisibleChits(qsizetype) const override { return false; }
    QList<QHBikeAttributeChits::Chit> chits(qsizetype) const override { return {}; }

private:
    macOSDocumentModel &m_model;
};

struct OpenNote {
    explicit OpenNote(const QString &text)
    {
        document.documentText = text;
        model->attachToDocument(&document, [] { return qsizetype(0); });
        while (model->presentationPending())
            QCoreApplication::processEvents();
        source = std::make_shared<CoreSource>(*model);
        layout.setHidesMarkdown(true);
        layout.setContainerWidth(kWidth);
        layout.setTextStorage(&model->storage());
        layout.setDataSource(source);
    }
    ~OpenNote()
    {
        layout.setTextStorage(nullptr);
        model->detachFromDocument();
    }

    // Draws the page whose top is at y.
    void drawPage(qreal y)
    {
        QPainter painter(&image);
        painter.translate(0, -y);
        const QRectF page(0, y, kWidth, kPage);
        painter.fillRect(page, Qt::white);
        layout.draw(&painter, page);
    }

    QHDocument document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    std::shared_ptr<CoreSource> source;
    macOSLayoutManager layout;
    QImage image { int(kWidth), int(kPage), QImage::Format_ARGB32_Premultiplied };
};

// The most paragraphs a page and the margin above and below it can hold: one line each, at the
// smallest line height of the default font.
qsizetype screenfulBound(const macOSLayoutManager &layout)
{
    const qreal line = QFontMetricsF(layout.defaultFont()).height() * 0.5;
    return qsizetype((kPage + 2 * 256) / line) + 2;
}

void BM_OpenLongNote(benchmark::State &state)
{
    const QString text = noteOfLines(50000);
    qint64 laid = 0;
    qsizetype bound = 0;
    for (auto _ : state) {
        OpenNote note(text);
        QElapsedTimer timer;
        timer.start();
        note.drawPage(0);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        laid = note.layout.paragraphLayoutCount();
        bound = screenfulBound(note.layout);
    }
    state.counters["laid_out"] = double(laid);
    state.counters["within_screenful"] = laid <= bound ? 1 : 0;
}
BENCHMARK(BM_OpenLongNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PageScrollAgainstSmallNote(benchmark::State &state)
{
    OpenNote large(noteOfLines(50000));
    OpenNote small(noteOfLines(500));
    qreal largeY = 0;
    qreal smallY = 0;
    large.drawPage(0);
    small.drawPage(0);
    double largeMS = 0;
    double smallMS = 0;
    qint64 laid = 0;
    qint64 pages = 0;
    bool onlyNew = true;
    const auto scroll = [](OpenNote &note, qreal &y) {
        y += kPage;
        // Back at the top, the text is laid out afresh, so every page scrolled lays out the
        // paragraphs it brings into view, in either note.
        if (y + kPage > note.layout.documentHeight()) {
            y = 0;
            note.layout.invalidateLayout({ 0, note.model->storage().length() });
        }
        const qint64 before = note.layout.paragraphLayoutCount();
        QElapsedTimer timer;
        timer.start();
        note.drawPage(y);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        return std::pair(ms, note.layout.paragraphLayoutCount() - before);
    };
    for (auto _ : state) {
        const auto [l, newlyLaid] = scroll(large, largeY);
        largeMS += l;
        laid += newlyLaid;
        ++pages;
        onlyNew = onlyNew && newlyLaid <= screenfulBound(large.layout);
        smallMS += scroll(small, smallY).first;
        state.SetIterationTime(l / 1000.0);
    }
    state.counters["ratio"] = smallMS > 0 ? largeMS / smallMS : 0;
    state.counters["large_ms"] = largeMS / double(state.iterations());
    state.counters["laid_per_page"] = pages > 0 ? double(laid) / double(pages) : 0;
    state.counters["only_new"] = onlyNew ? 1 : 0;
}
BENCHMARK(BM_PageScrollAgainstSmallNote)->UseManualTime()->Iterations(40);

void BM_EditRelaysOneParagraph(benchmark::State &state)
{
    OpenNote note(noteOfLines(50000));
    note.drawPage(0);
    qint64 relaid = 0;
    for (auto _ : state) {
        const qint64 before = note.layout.paragraphLayoutCount();
        note.model->storage().replaceCharacters({ 5, 0 }, QStringLiteral("x"));
        relaid += note.layout.paragraphLayoutCount() - before;
        state.PauseTiming();
        note.model->storage().replaceCharacters({ 5, 1 }, QString());
        state.ResumeTiming();
    }
    state.counters["relaid"] = state.iterations() > 0 ? double(relaid) / double(state.iterations()) : 0;
}
BENCHMARK(BM_EditRelaysOneParagraph)->Iterations(50);

// A Markdown table of rows data rows and columns columns, each cell a few words.
QString tableOf(int rows, int columns)
{
    QString text = QStringLiteral("Above the table\n\n|");
    for (int c = 0; c < columns; ++c)
        text += QStringLiteral(" Column %1 |").arg(c);
    text += QStringLiteral("\n|");
    for (int c = 0; c < columns; ++c)
        text += QStringLiteral(" --- |");
    text += u'\n';
    for (int r = 0; r < rows; ++r) {
        text += u'|';
        for (int c = 0; c < columns; ++c)
            text += QStringLiteral(" cell %1 of row %2 with **words** |").arg(c).arg(r);
        text += u'\n';
    }
    return text + QStringLiteral("\nBelow the table\n");
}

std::optional<QList<QHNeatTableLayout::Row>> tableRows(OpenNote &note)
{
    return note.layout.neatTableRows(note.model->storage().string().indexOf(u'|'));
}

void BM_NeatTableFirstMeasureAndSlices(benchmark::State &state)
{
    OpenNote note(tableOf(200, 20));
    const QList<QHNeatTableLayout::Row> rows = tableRows(note).value_or(QList<QHNeatTableLayout::Row> {});
    if (rows.isEmpty()) {
        state.SkipWithError("no table rows");
        return;
    }
    double firstMS = 0;
    double longestSliceMS = 0;
    double wholeMS = 0;
    double atOnceMS = 0;
    qreal width = 400;
    for (auto _ : state) {
        // A width not measured before misses the cache.
        width += 1;
        // Nothing else waits in the event loop: its turns measure the table alone.
        QCoreApplication::processEvents();
        const qsizetype cached = note.layout.neatTableCacheSize();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(note.layout.neatTableLayout(rows, width));
        const double first = double(timer.nsecsElapsed()) / 1e6;
        double whole = first;
        while (note.layout.neatTableCacheSize() == cached) {
            timer.restart();
            QCoreApplication::processEvents();
            const double slice = double(timer.nsecsElapsed()) / 1e6;
            longestSliceMS = std::max(longestSliceMS, slice);
            whole += slice;
        }
        timer.restart();
        QHNeatTableMeasurement atOnce(rows, note.model->storage().attributedString(),
            macOSLayoutManager::neatTableCellFont(), width - 2 * note.layout.textContainer().lineFragmentPadding());
        atOnce.measureAll();
        atOnceMS += double(timer.nsecsElapsed()) / 1e6;
        firstMS += first;
        wholeMS += whole;
        state.SetIterationTime(first / 1000.0);
    }
    const double iterations = double(state.iterations());
    state.counters["first_ms"] = firstMS / iterations;
    state.counters["longest_slice_ms"] = longestSliceMS;
    state.counters["whole_ms"] = wholeMS / iterations;
    state.counters["at_once_ms"] = atOnceMS / iterations;
}
BENCHMARK(BM_NeatTableFirstMeasureAndSlices)->UseManualTime()->Iterations(5);

void BM_NeatTableScreenfulLargeAgainstSmall(benchmark::State &state)
{
    OpenNote large(tableOf(2000, 4));
    OpenNote small(tableOf(20, 4));
    large.drawPage(0);
    small.drawPage(0);
    const auto draw = [](OpenNote &note) {
        QElapsedTimer timer;
        timer.start();
        note.drawPage(0);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    qhRunAgainstSmall(
        state, [&] { return draw(large); }, [&] { return draw(small); });
}
BENCHMARK(BM_NeatTableScreenfulLargeAgainstSmall)->UseManualTime()->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
