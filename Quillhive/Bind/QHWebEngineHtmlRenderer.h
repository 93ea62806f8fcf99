#pragma once
// The web engine behind the core's HTML renderer: each call makes a hidden, off-the-record page on
// the main thread, under our page policy, with the asset scheme serving only the attachments it is
// given and nothing from the network; local content never reaches file addresses. The page goes
// when the call ends. A call from another thread waits for the main thread.

#include "QHCore/Rendering/QHHtmlRenderer.h"

class QHWebEngineHtmlRenderer : public QHHtmlRenderer {
public:
    // Registers the one instance with the core. Call after the application object exists.
    static void registerShared();

    // How long a page may take to load, and a diagram to draw once loaded.
    int diagramTimeoutMS = 30000;
    // The load budget of a print, and how long pagination may go without a new page.
    int printTimeoutMS = 60000;

    // Tests: an expression evaluated on the diagram page after each diagram, and its values.
    QString probeExpression;
    QStringList probeValues;

    QList<std::optional<QString>> highlight(const QList<CodeBlock> &blocks) override;
    QList<DiagramResult> renderDiagrams(const QStringList &sources, const PixelSize &pixelSize) override;
    PrintResult printToPdf(const PrintRequest &request) override;
    QList<PrintResult> printAllToPdf(
        const QList<PrintRequest> &requests, const BeforePrinting &beforePrinting) override;
};
