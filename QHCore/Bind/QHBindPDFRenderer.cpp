#include "QHBindPDFRenderer.h"

#include "QHCore/Bind/QHBindPDFOutline.h"
#include "QHCore/Rendering/QHHighlightJS.h"
#include "QHCore/Rendering/QHHtmlRenderer.h"
#include "QHCore/Rendering/QHPagePolicy.h"

#include <QDir>
#include <QLoggingCategory>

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
    return QHHighlightJS::reader() ? QHHighlightJS::reader()(QStringLiteral("paged.min"), QStringLiteral("js"))
                                   : QString();
}

QString printPage(const QString &html, bool showExternalImages)
{
    const QString paged = pagedScript();
    QString scripts;
    if (!paged.isEmpty())
        scripts = QStringLiteral("<script>") + paged + QStringLiteral("</script>\n<script>")
            + QLatin1String(paginationScript) + QStringLiteral("</script>\n");
    QStringList images { QStringLiteral("quillhive-asset:"), QStringLiteral("data:") };
    if (showExternalImages)
        images << QStringLiteral("http:") << QStringLiteral("https:");
    const QString meta = QHPagePolicy::metaElement(QHPagePolicy::policy(QHPagePolicy::scriptHashes(scripts), images));
    // The page is read as UTF-8 whatever the document says, so the scripts match their hashes.
    const QString top = QStringLiteral("<meta charset=\"utf-8\">\n") + meta;
    QString page = html;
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

QByteArray renderPDF(const QString &html, const QHBindSpec &spec, const Options &options)
{
    const std::shared_ptr<QHHtmlRenderer> renderer = QHHtmlRenderer::shared();
    if (!renderer)
        throw QHBindPDFError(QHBindPDFError::Case::notAvailable);
    QHHtmlRenderer::PrintRequest request;
    const bool paginate = !pagedScript().isEmpty();
    if (!paginate)
        qCWarning(bindPDF) << "Paged.js is not part of this build: the manuscript is printed without running headers, "
                              "footers or page numbers";
    request.html = printPage(html, options.showExternalImages);
    request.widthIn = spec.page.widthIn;
    request.heightIn = spec.page.heightIn;
    if (options.collectionRoot)
        request.attachmentsFolder = QDir(*options.collectionRoot).filePath(QStringLiteral(".attachments"));
    request.showExternalImages = options.showExternalImages;
    request.paginate = paginate;
    const QHHtmlRenderer::PrintResult result = renderer->printToPdf(request);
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
    return QHBindPDFOutline::addingOutline(
        result.pdf, QHBindPDFOutline::headings(html), QHBindPDFOutline::contents(html));
}

} // namespace QHBindPDFRenderer
