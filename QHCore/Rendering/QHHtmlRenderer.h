#pragma once
// The core's way to a web engine: colouring code with highlight.js, drawing Mermaid diagrams and
// printing an HTML document to PDF all need one, and the core has none of its own. The application
// registers an implementation at start; a program without a web engine registers none, and then
// the callers report that the operation is not available (code stays uncoloured).
//
// Every operation blocks its caller until the engine is done, so call it off the main thread; on
// the main thread it waits in a local event loop.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QHHtmlRenderer {
public:
    virtual ~QHHtmlRenderer() = default;

    // The registered engine, or none.
    static std::shared_ptr<QHHtmlRenderer> shared();
    static void setShared(std::shared_ptr<QHHtmlRenderer> renderer);

    // ---- Code ----
    struct CodeBlock {
        QString code;
        QString language;
        friend bool operator==(const CodeBlock &, const CodeBlock &) = default;
    };
    // highlight.js's HTML for each block, in order: none where it has no grammar for the language
    // or fails. An empty list when the library is missing.
    virtual QList<std::optional<QString>> highlight(const QList<CodeBlock> &blocks) = 0;

    // ---- Diagrams ----
    struct Diagram {
        QByteArray svg;
        QByteArray png;
        // The measured size in CSS pixels.
        QSize measured;
    };
    struct DiagramResult {
        std::optional<Diagram> diagram;
        // Mermaid's message, or why the page failed, when there is no diagram.
        QString error;
        bool timedOut = false;
    };
    // The pixel size of the picture for a measured size.
    using PixelSize = std::function<QSize(QSize measured)>;
    // One page renders the sources one after another, reset between them; one result per source.
    virtual QList<DiagramResult> renderDiagrams(const QStringList &sources, const PixelSize &pixelSize) = 0;

    // ---- PDF ----
    struct PrintRequest {
        QString html;
        // The paper, in inches.
        double widthIn = 8.5;
        double heightIn = 11;
        // The attachments folder relative picture sources are served from; none serves none.
        std::optional<QString> attachmentsFolder;
        // Pictures from the web load only when true.
        bool showExternalImages = false;
        // Lays the document out on pages with its paged-media rules (running headers and footers,
        // page counters) before printing.
        bool paginate = true;
    };
    struct PrintResult {
        enum class Failure { none, loadFailed, printFailed, timeout };
        QByteArray pdf;
        Failure failure = Failure::none;
        QString message;
    };
    virtual PrintResult printToPdf(const PrintRequest &request) = 0;
    // The documents laid out on pages side by side; once all are paginated, `beforePrinting` gets
    // their page counts and answers a script to run on each before it is printed (the page
    // counters of parts of one manuscript). One result each, in order; every one fails when one
    // does.
    using BeforePrinting = std::function<QStringList(const QList<int> &pageCounts)>;
    virtual QList<PrintResult> printAllToPdf(const QList<PrintRequest> &requests, const BeforePrinting &beforePrinting)
        = 0;
};
