/*
 * Turns a bound manuscript's HTML into PDF bytes. renderPDF drives the work: a long document is
 * cut by splitAtPageBreaks, printPage adds the page policy and the pagination scripts to each
 * piece, and the shared renderer prints the pieces as one batch. Once the pieces are laid out, a
 * callback takes their page counts and answers with one counterScript per piece, so the page
 * numbers run on. joined then merges the printed pieces in order, and the outline is built from
 * the uncut HTML. Failures found here are thrown as QHBindPDFError.
 */
#include "QHBindPDFRenderer.h"

#include "QHCore/Bind/QHBindPDFOutline.h"
#include "QHCore/Rendering/QHHighlightJS.h"
#include "QHCore/Rendering/QHHtmlRenderer.h"
#include "QHCore/Rendering/QHPagePolicy.h"

#include <QDir>
#include <QLoggingCategory>

// qpdf's own smart pointers are not used here: its headers are taken in their newest form.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(bindPDF, "quillhive.bind.pdf")

// Paginates the body once it is parsed; the counts let the caller tell a long manuscript that is
// still moving from one that is stuck.
const char *const paginationScript = R"(
window.__qhPaged = { done: false, pages: 0, error: '' };
(function() {
  if (typeof PagedModule === 'undefined' || !PagedModule.Previewer) {
    window.__qhPaged.error = 'Paged.js is missing';
    window.__qhPaged.done = true;
    return;
  }
  var previewer = new PagedModule.Previewer();
  previewer.on('page', function() { window.__qhPaged.pages += 1; });
  previewer.preview().then(function(flow) {
    window.__qhPaged.pages = flow.total;
    window.__qhPaged.done = true;
  }, function(e) {
    window.__qhPaged.error = String(e && e.message ? e.message : e);
    window.__qhPaged.done = true;
  });
})();
)";

} // namespace

QString QHBindPDFError::errorDescription() const
{
    // A message that ends its own sentence gets no second full stop.
    const QString ending = m_message.endsWith(u'.') ? QString() : QStringLiteral(".");
    switch (m_case) {
    case Case::webViewLoadFailed:
        return QStringLiteral("Bind PDF: the web engine failed to load the HTML \u2014 ") + m_message + ending;
    case Case::pdfGenerationFailed:
        return QStringLiteral("Bind PDF: the web engine could not produce the PDF \u2014 ") + m_message + ending;
    case Case::timeout:
        return QStringLiteral("Bind PDF: the web engine took longer than the 60-second budget to render. The "
                              "manuscript may be very large or the CSS may have a layout loop.");
    case Case::notAvailable:
        break;
    }
    return QStringLiteral("Bind PDF: PDF manuscripts cannot be made here (no web engine).");
}

namespace QHBindPDFRenderer {

QString pagedScript()
{
    // Empty when no reader is set. printPage then leaves the scripts out and renderPDF prints the
    // manuscript whole, so the empty string is the one sign that pagination is off.
    return QHHighlightJS::reader() ? QHHighlightJS::reader()(QStringLiteral("paged.min"), QStringLiteral("js"))
                                   : QString();
}

QString printPage(const QString &html, bool showExternalImages)
{
    const QString paged = pagedScript();
    QString scripts;
    // The library has to come first: the second script looks for PagedModule as soon as it runs.
    if (!paged.isEmpty())
        scripts = QStringLiteral("<script>") + paged + QStringLiteral("</script>\n<script>")
            + QLatin1String(paginationScript) + QStringLiteral("</script>\n");
    QStringList images { QStringLiteral("quillhive-asset:"), QStringLiteral("data:") };
    if (showExternalImages)
        images << QStringLiteral("http:") << QStringLiteral("https:");
    // The hashes are taken from the very string that is inserted further down. Any change to
    // scripts after this point would leave the policy refusing them.
    const QString meta = QHPagePolicy::metaElement(QHPagePolicy::policy(QHPagePolicy::scriptHashes(scripts), images));
    // The page is read as UTF-8 whatever the document says, so the scripts match their hashes.
    const QString top = QStringLiteral("<meta charset=\"utf-8\">\n") + meta;
    QString page = html;
    // Only a bare head tag without attributes is matched; otherwise both elements go to the very
    // start of the page. They stand ahead of the head's other content because a policy in a meta
    // element does not cover what comes before it.
    const qsizetype head = page.indexOf(QStringLiteral("<head>"));
    if (head >= 0)
        page.insert(head + 6, u'\n' + top);
    else
        page.prepend(top + u'\n');
    if (!scripts.isEmpty()) {
        const qsizetype bodyEnd = page.lastIndexOf(QStringLiteral("</body>"));
        if (bodyEnd >= 0)
            page.insert(bodyEnd, scripts);
        else
            page += scripts;
    }
    return page;
}

QStringList splitAtPageBreaks(const QString &html, int parts)
{
    static const QString pageBreak = QStringLiteral("\n<div class=\"bind-pagebreak\"></div>\n");
    const qsizetype bodyStart = html.indexOf(QStringLiteral("<body>"));
    const qsizetype bodyEnd = html.lastIndexOf(QStringLiteral("</body>"));
    // The document stays whole when fewer than two parts are asked for, or when a bare body tag or
    // its closing tag is not found. This also keeps the division by parts below from meeting zero.
    if (parts < 2 || bodyStart < 0 || bodyEnd < bodyStart)
        return { html };
    const qsizetype contentStart = bodyStart + 6;
    // The breaks that stand on a line of their own at the top level of the body.
    QList<qsizetype> breaks;
    for (qsizetype at = html.indexOf(pageBreak, contentStart); at >= 0 && at < bodyEnd;
         at = html.indexOf(pageBreak, at + pageBreak.size()))
        breaks.append(at);
    if (breaks.isEmpty())
        return { html };
    // With 600 characters of content and three parts, wanted is 200 and the cuts aim at 200 and
    // 400. Of breaks at 90, 120, 310 and 480, the first is short of 100 and passed over, 120 cuts,
    // 310 is past 300 and cuts, and 480 is left alone because two cuts already make three parts.
    const qsizetype wanted = (bodyEnd - contentStart) / parts;
    QList<std::pair<qsizetype, qsizetype>> pieces;
    qsizetype start = contentStart;
    // Each cut at the first break past halfway to the next target size.
    for (const qsizetype at : breaks) {
        const qsizetype target = contentStart + (pieces.size() + 1) * wanted;
        if (at >= target - wanted / 2 && qsizetype(pieces.size()) < parts - 1) {
            pieces.append({ start, at });
            // The cut is the break: the next part starts on a page of its own.
            start = at + pageBreak.size();
        }
    }
    // Whatever follows the last cut, however long, is the final part. With no cut made, this is
    // the whole body and the document is returned as it came.
    pieces.append({ start, bodyEnd });
    if (pieces.size() < 2)
        return { html };
    const QString head = html.left(contentStart);
    const QString tail = html.mid(bodyEnd);
    // Only the manuscript's own first page is a first page.
    QString laterHead = head;
    if (const qsizetype first = laterHead.indexOf(QStringLiteral("@page :first {")); first >= 0) {
        // The rule is taken to end at the first closing brace on a line of its own; the 3 covers
        // that brace and the newlines around it. Without such a line the rule stays in the later
        // heads.
        const qsizetype end = laterHead.indexOf(QStringLiteral("\n}\n"), first);
        if (end >= 0)
            laterHead.remove(first, end + 3 - first);
    }
    QStringList documents;
    // Each piece stops just before the newline that opens its page break, so one is put back ahead
    // of the closing tags.
    for (qsizetype i = 0; i < pieces.size(); ++i)
        documents << (i == 0 ? head : laterHead) + html.mid(pieces[i].first, pieces[i].second - pieces[i].first) + u'\n'
                + tail;
    return documents;
}

QString counterScript(int firstPage, int pageCount)
{
    // The counter is set one below firstPage because each page raises it before showing it: a part
    // that starts on page 13 of 30 gets 12 and 30. The script yields false when the page holds no
    // Paged.js output.
    return QStringLiteral("(function() { var pages = document.querySelector('.pagedjs_pages'); if (!pages) return "
                          "false; pages.style.setProperty('--pagedjs-page-count', '%2'); "
                          "pages.style.setProperty('counter-reset', 'page %1 pages %2'); return true; })()")
        .arg(firstPage - 1)
        .arg(pageCount);
}

QByteArray joined(const QList<QByteArray> &pdfs)
{
    if (pdfs.size() == 1)
        return pdfs.first();
    try {
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        // The parts stay open until the whole is written: their pages are copied from them.
        std::vector<std::unique_ptr<QPDF>> parts;
        for (const QByteArray &pdf : pdfs) {
            auto part = std::make_unique<QPDF>();
            part->setSuppressWarnings(true);
            // qpdf reads from these bytes without copying them, so pdfs has to outlive the parts
            // as well; as the caller's list, it does.
            part->processMemoryFile("part.pdf", pdf.constData(), size_t(pdf.size()));
            for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(*part).getAllPages())
                outPages.addPage(page, false);
            parts.push_back(std::move(part));
        }
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        // The empty array is the failure signal: renderPDF turns it into pdfGenerationFailed.
        return {};
    }
}

namespace {

void throwFailure(const QHHtmlRenderer::PrintResult &result)
{
    using Failure = QHHtmlRenderer::PrintResult::Failure;
    switch (result.failure) {
    case Failure::loadFailed:
        throw QHBindPDFError(QHBindPDFError::Case::webViewLoadFailed, result.message);
    case Failure::printFailed:
        throw QHBindPDFError(QHBindPDFError::Case::pdfGenerationFailed, result.message);
    case Failure::timeout:
        throw QHBindPDFError(QHBindPDFError::Case::timeout);
    case Failure::none:
        break;
    }
    if (result.pdf.isEmpty())
        throw QHBindPDFError(QHBindPDFError::Case::pdfGenerationFailed, QStringLiteral("Printing returned no PDF."));
}

} // namespace

QByteArray renderPDF(const QString &html, const QHBindSpec &spec, const Options &options)
{
    const std::shared_ptr<QHHtmlRenderer> renderer = QHHtmlRenderer::shared();
    if (!renderer)
        throw QHBindPDFError(QHBindPDFError::Case::notAvailable);
    // Without the script nothing is cut either: counterScript works on the container Paged.js
    // makes, so separate parts could not be renumbered.
    const bool paginate = !pagedScript().isEmpty();
    if (!paginate)
        qCWarning(bindPDF) << "Paged.js is not part of this build: the manuscript is printed without running headers, "
                              "footers or page numbers";
    // A long manuscript is paginated in parts side by side, cut where it breaks pages anyway; the
    // parts number their pages on from each other once all are laid out.
    const QStringList documents = paginate && html.size() > options.partsAbove
        ? splitAtPageBreaks(html, options.parallelParts)
        : QStringList { html };
    QList<QHHtmlRenderer::PrintRequest> requests;
    for (const QString &document : documents) {
        QHHtmlRenderer::PrintRequest request;
        request.html = printPage(document, options.showExternalImages);
        request.widthIn = spec.page.widthIn;
        request.heightIn = spec.page.heightIn;
        if (options.collectionRoot)
            request.attachmentsFolder = QDir(*options.collectionRoot).filePath(QStringLiteral(".attachments"));
        request.showExternalImages = options.showExternalImages;
        request.paginate = paginate;
        requests.append(request);
    }
    const QList<QHHtmlRenderer::PrintResult> results
        = renderer->printAllToPdf(requests, [](const QList<int> &pageCounts) {
              // Counts of 12, 8 and 10 give a total of 30 and first pages 1, 13 and 21. The
              // scripts go back in the order of the counts, one for each part.
              int total = 0;
              for (const int count : pageCounts)
                  total += count;
              QStringList scripts;
              int first = 1;
              for (const int count : pageCounts) {
                  scripts << counterScript(first, total);
                  first += count;
              }
              return scripts;
          });
    if (results.size() != requests.size())
        throw QHBindPDFError(QHBindPDFError::Case::pdfGenerationFailed, QStringLiteral("Printing returned no PDF."));
    QList<QByteArray> pdfs;
    for (const QHHtmlRenderer::PrintResult &result : results) {
        // The first part that failed ends the whole run; no partial manuscript is returned.
        throwFailure(result);
        pdfs.append(result.pdf);
    }
    const QByteArray pdf = joined(pdfs);
    if (pdf.isEmpty())
        throw QHBindPDFError(
            QHBindPDFError::Case::pdfGenerationFailed, QStringLiteral("the printed parts could not be joined"));
    // Headings and contents come from the full html, not from the parts, because the joined PDF
    // covers them all.
    return QHBindPDFOutline::addingOutline(pdf, QHBindPDFOutline::headings(html), QHBindPDFOutline::contents(html));
}

} // namespace QHBindPDFRenderer
