// A manuscript of 300 notes (150,000 words, each note with an 800 × 600 picture of its own from
// the attachments) bound to PDF (pagination with running footers and page numbers, printing, the
// outline) against printing the same HTML without pagination, in the same run: `pdf_to_print`.

#include "QHCore/Bind/QHBindEngine.h"
#include "QHCore/Bind/QHBindPDFRenderer.h"
#include "Quillhive/Bind/QHWebEngineHtmlRenderer.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "bench/QHBenchMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// Makes one manuscript on first use, binds it to HTML once, and then times two ways of turning
// that HTML into PDF. The notes, the picture files and the HTML are ready before the timed loop,
// so bind_ms covers the rendering of the PDF and not the binding of the Markdown. The web engine
// renderer is installed as the shared one for the length of the benchmark and taken out at its
// end. Process-wide settings are made in main before the application exists.
constexpr int kNotes = 300;
constexpr int kWordsPerNote = 500;

const QStringList &words()
{
    static const QStringList list = QStringLiteral(
        "the road ran on past orchard and old mill while light held a little longer over fields where "
        "lanterns swung in wind as she counted every step toward house with its shutters closed against night")
                                        .split(u' ');
    return list;
}

struct Manuscript {
    QString root;
    QHBindSpec spec;
    QString html;
};

// The lambda runs on the first call only, and its result is kept in a static, so later calls get
// the same files and HTML at no cost.
const Manuscript &manuscript()
{
    static const Manuscript made = [] {
        Manuscript m;
        m.root = QDir::homePath() + QStringLiteral("/Documents/Quillhive");
        QDir().mkpath(m.root + QStringLiteral("/.attachments"));
        QList<QHBindNoteInput> notes;
        for (int n = 0; n < kNotes; ++n) {
            QImage picture(800, 600, QImage::Format_RGB32);
            // 37 shares no factor with 360, so the 300 hues all differ. The rectangle drawn below
            // also moves, from x 100 up to 299, and with its width of 300 stays inside the 800
            // pixels.
            picture.fill(QColor::fromHsv((n * 37) % 360, 120, 230));
            QPainter painter(&picture);
            painter.fillRect(100 + n % 200, 100, 300, 200, Qt::darkBlue);
            painter.end();
            picture.save(m.root + QStringLiteral("/.attachments/picture-%1.png").arg(n));
            QString body = QStringLiteral("# Chapter of the road %1\n\n").arg(n);
            int written = 0;
            int paragraph = 0;
            // 500 words in paragraphs of 60 make eight full paragraphs and a ninth of 20. The
            // inner loop tests the total as well, which stops the ninth at the exact count.
            while (written < kWordsPerNote) {
                QStringList sentence;
                // The list has 35 words and 13 shares no factor with 35, so 35 words in a row are
                // all different. Note 0 takes entries 0, 13, 26, then 39 % 35 = 4.
                for (int w = 0; w < 60 && written < kWordsPerNote; ++w, ++written)
                    sentence << words()[(n * 7 + written * 13) % words().size()];
                body += sentence.join(u' ') + QStringLiteral(".\n\n");
                if (++paragraph == 4)
                    body += QStringLiteral("![A picture](attachments/picture-%1.png)\n\n").arg(n);
            }
            notes.append({ QStringLiteral("Chapter of the road %1").arg(n), body, QHBindNoteRole::chapter });
        }
        m.spec = QHBindSpec::iOSStandardManuscript();
        m.spec.headerFooter.footerCenter = QStringLiteral("Page {page} of {pagecount}");
        m.spec.frontMatter.tableOfContents.include = true;
        m.html = QHBindEngine::bind(notes, m.spec, QStringLiteral("novel"), QStringLiteral("A. B. Sample"),
            QDateTime::currentDateTimeUtc(), QLocale(QLocale::English, QLocale::UnitedStates), {});
        return m;
    }();
    return made;
}

void BM_BindPDF(benchmark::State &state)
{
    const Manuscript &m = manuscript();
    auto renderer = std::make_shared<QHWebEngineHtmlRenderer>();
    // The budget is for users' machines; the benchmark measures whatever it takes.
    renderer->printTimeoutMS = 600000;
    QHHtmlRenderer::setShared(renderer);
    qint64 pages = 0;
    double bindMS = 0;
    double printMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray pdf = QHBindPDFRenderer::renderPDF(m.html, m.spec, { m.root, false });
        bindMS += timer.elapsed();
        // The first pattern also matches inside "/Type /Pages", the nodes of the page tree, so
        // those are subtracted: three pages under one node give 4 - 1 = 3. The search reads raw
        // bytes, so it relies on uncompressed objects spelled with exactly this spacing.
        pages = pdf.count("/Type /Page") - pdf.count("/Type /Pages");
        timer.restart();
        QHHtmlRenderer::PrintRequest request;
        request.html = m.html;
        request.widthIn = m.spec.page.widthIn;
        request.heightIn = m.spec.page.heightIn;
        request.attachmentsFolder = m.root + QStringLiteral("/.attachments");
        request.paginate = false;
        const QHHtmlRenderer::PrintResult plain = renderer->printToPdf(request);
        printMS += timer.elapsed();
        if (plain.pdf.isEmpty())
            state.SkipWithError("printing without pagination gave no PDF");
        state.SetIterationTime(bindMS / 1000.0);
    }
    state.counters["bind_ms"] = bindMS / double(state.iterations());
    state.counters["print_ms"] = printMS / double(state.iterations());
    state.counters["pdf_to_print"] = printMS > 0 ? bindMS / printMS : 0;
    state.counters["pages"] = double(pages);
    QHHtmlRenderer::setShared(nullptr);
}
// bindMS is a running sum, and it equals the time of the iteration because there is just one.
BENCHMARK(BM_BindPDF)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The web engine's sandbox refuses to start as root (containers, build machines).
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs custom URL schemes registered before the application object is created,
    // which is why the application is made later, by the factory passed below.
    QHAttachmentSchemeHandler::registerScheme();
    return qhRunBenchmarks(argc, argv, {}, [](int &argc, char **argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    });
}
