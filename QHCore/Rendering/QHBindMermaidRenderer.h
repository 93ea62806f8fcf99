#pragma once
// Diagrams of the manuscript engine rendered to pictures; the value is shared with the exports
// that put those pictures into HTML. The drawing needs a web engine (`QHHtmlRenderer`): without
// one every diagram fails as not available and stays as its source.

#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

struct QHBindMermaidRenderer {
    // One diagram rendered to pictures.
    struct Rendered {
        QByteArray svg;
        QByteArray png;
        double widthIn = 0;
        double heightIn = 0;
    };

    class Error : public QHError {
    public:
        enum class Case { renderFailed, mermaidScriptMissing, timeout, notAvailable };
        Error(Case errorCase, QString message = {})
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

    static constexpr int defaultScale = 4;

    // The sources rendered in order; blank and repeated sources are skipped, and a failed one is
    // absent. Keys are the sources as given. Never throws.
    static QHash<QString, Rendered> renderAll(
        const QStringList &sources, int scale, std::optional<int> maxEdge = std::nullopt);
    // One source; throws Error.
    static Rendered renderOne(const QString &source, int scale, std::optional<int> maxEdge = std::nullopt);

    // The picture's pixels for a measured size in CSS pixels: the size times the scale (1 when
    // below 1), the longer edge brought down to maxEdge, neither side below 1.
    static QSize pixelSize(QSize measured, int scale, std::optional<int> maxEdge);

    // The page that draws diagrams: Mermaid (strict) under a policy that runs only its own
    // scripts, and `window.__qhRender(source)`, which empties the page and renders one source,
    // publishing the SVG markup or "ERROR:" and a message in `window.__qhMermaidSVG`. Empty
    // without the Mermaid library.
    static QString page();
    // What the page publishes for the current source ('' while rendering).
    static QString resultScript();
    // The diagram's size in CSS pixels as {w, h}, or null without a diagram.
    static QString measuringScript();
    // Sets the diagram to w × h CSS pixels with nothing around it.
    static QString resizeScript(int width, int height);
};
