#pragma once
// The manuscript HTML printed to PDF: the document is laid out on pages of the manuscript's size
// by Paged.js (running headers and footers, page counters) in a hidden page of the web engine,
// printed with zero margins, and given the outline of its headings. Pictures come only from the
// collection's attachments, and from the web only when the caller allows it. Needs the web engine
// (`QHHtmlRenderer`); blocks its caller, so run it off the main thread.

#include "QHCore/Bind/QHBindSpec.h"
#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QHBindPDFError : public QHError {
public:
    enum class Case { webViewLoadFailed, pdfGenerationFailed, timeout, notAvailable };
    explicit QHBindPDFError(Case errorCase, QString message = {})
        : m_case(errorCase)
        , m_message(std::move(message))
    {
    }
    Case errorCase() const { return m_case; }
    QString message() const { return m_message; }
    QString errorDescription() const override;

private:
    Case m_case;
    QString m_message;
};

namespace QHBindPDFRenderer {

struct Options {
    // The collection's folder; its ".attachments" folder serves the relative pictures. None
    // serves none.
    std::optional<QString> collectionRoot;
    bool showExternalImages = false;
    // Parts paginated side by side, for a manuscript longer than `partsAbove` characters. A link
    // from one part into another (a contents entry, a footnote) does not survive the join, so a
    // shorter manuscript is laid out whole.
    int parallelParts = 6;
    qsizetype partsAbove = 400000;
};

// The PDF bytes, with an outline when a heading was found. Throws QHBindPDFError.
QByteArray renderPDF(const QString &html, const QHBindSpec &spec, const Options &options);

// The manuscript cut at its forced page breaks into at most `parts` documents of about equal size,
// each with the whole head; the first-page rule stays with the first. One document when there is
// no break.
QStringList splitAtPageBreaks(const QString &html, int parts);
// The script that numbers a paginated part's pages from `firstPage` of `pageCount` in all.
QString counterScript(int firstPage, int pageCount);
// The pages of the PDFs, in order, as one PDF; empty when one cannot be read.
QByteArray joined(const QList<QByteArray> &pdfs);

// The document as the hidden page loads it: the page policy (our scripts only; pictures from the
// attachments and data addresses, and the web when allowed) and, with Paged.js, the script that
// paginates it and publishes its progress in `window.__qhPaged` ({done, pages, error}).
QString printPage(const QString &html, bool showExternalImages);
// The text of the resource "paged.min.js", or the empty string.
QString pagedScript();

} // namespace QHBindPDFRenderer
