/*
 * Draws Mermaid diagrams through a web engine and hands back their SVG, PNG and size in inches.
 * page() builds the document holding the library and a render function; the small scripts read its
 * result, measure the diagram and fix its size. renderOne and renderAll pass sources to the shared
 * QHHtmlRenderer together with pixelSize as the rule for picture sizes. On failure renderOne
 * throws an Error, while renderAll leaves the diagram out of its hash.
 */
#include "QHBindMermaidRenderer.h"

#include "QHCore/Rendering/QHHighlightJS.h"
#include "QHCore/Rendering/QHHtmlRenderer.h"
#include "QHCore/Rendering/QHPagePolicy.h"
#include "QHPlatform/QHUnicode.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// CSS counts 96 pixels to the inch, so a diagram measured 960 pixels wide is reported as 10
// inches, whatever scale its picture was made at.
constexpr double pixelsPerInch = 96;
// Used for a measured side below 1 pixel. measuringScript falls back to the same 600 and 400, so
// the two places have to change together.
constexpr int defaultWidth = 600;
constexpr int defaultHeight = 400;

// Every diagram is drawn on an emptied page; labels are SVG text, which the print path draws in
// full (HTML labels in a foreignObject come out clipped). Strict: a label's markup is text.
const char *const renderScript = R"(
window.__qhMermaidSVG = '';
window.__qhRender = async function(source) {
  window.__qhMermaidSVG = '';
  var target = document.getElementById('render-target');
  target.innerHTML = '';
  var stale = document.getElementById('qhMermaidDiagram');
  if (stale) stale.remove();
  try {
    mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', flowchart: { htmlLabels: false } });
    var result = await mermaid.render('qhMermaidDiagram', source);
    var svg = typeof result === 'string' ? result : result.svg;
    target.innerHTML = svg;
    window.__qhMermaidSVG = svg;
  } catch (e) {
    window.__qhMermaidSVG = 'ERROR:' + (e && e.message ? e.message : String(e));
  }
};
)";

} // namespace

QString QHBindMermaidRenderer::Error::errorDescription() const
{
    // The stored message shows up for renderFailed alone; the other cases have fixed texts, and
    // notAvailable takes the return after the switch.
    switch (m_case) {
    case Case::renderFailed:
        return QStringLiteral("Bind mermaid: ") + m_message;
    case Case::mermaidScriptMissing:
        return QStringLiteral("Bind mermaid: bundled mermaid.min.js is missing from QHCore resources.");
    case Case::timeout:
        return QStringLiteral("Bind mermaid: a diagram took longer than 30 seconds to render and was skipped.");
    case Case::notAvailable:
        break;
    }
    return QStringLiteral("Bind mermaid: diagrams cannot be drawn here (no web engine).");
}

QSize QHBindMermaidRenderer::pixelSize(QSize measured, int scale, std::optional<int> maxEdge)
{
    // With 800 × 600 measured, scale 4 and maxEdge 1600, the sides grow to 3200 × 2400, the factor
    // is 1600 / 3200 = 0.5 and the result is 1600 × 1200. A maxEdge at or above the longer side
    // changes nothing.
    const int s = std::max(scale, 1);
    double px = double(measured.width()) * s;
    double py = double(measured.height()) * s;
    const double longer = std::max(px, py);
    if (maxEdge && *maxEdge < longer) {
        const double factor = double(*maxEdge) / longer;
        px *= factor;
        py *= factor;
    }
    // Fractions are cut off (166.5 becomes 166), and the floor of 1 keeps a very flat diagram from
    // getting a picture without height.
    return { std::max(1, int(std::trunc(px))), std::max(1, int(std::trunc(py))) };
}

QString QHBindMermaidRenderer::page()
{
    const QString mermaid = QHHighlightJS::mermaidScript();
    if (mermaid.isEmpty())
        return {};
    // The same text goes into the hashes and into the body. A script hash in a content security
    // policy covers the inline script character by character, so a script altered after hashing
    // would not run.
    const QString scripts = QStringLiteral("<script>") + mermaid + QStringLiteral("</script>\n<script>")
        + QLatin1String(renderScript) + QStringLiteral("</script>");
    const QString policy = QHPagePolicy::policy(QHPagePolicy::scriptHashes(scripts), {});
    return QStringLiteral("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n")
        + QHPagePolicy::metaElement(policy)
        + QStringLiteral("\n<style>body { margin: 0; padding: 0; background: white; } #render-target svg { "
                         "display: block; }</style>\n</head>\n<body>\n<div id=\"render-target\"></div>\n")
        + scripts + QStringLiteral("\n</body>\n</html>");
}

QString QHBindMermaidRenderer::resultScript()
{
    return QStringLiteral("window.__qhMermaidSVG || ''");
}

QString QHBindMermaidRenderer::measuringScript()
{
    // The bounding box can only enlarge the size taken from the view box, so drawing that reaches
    // beyond the view box is counted; if getBBox throws, the view box size stands.
    return QStringLiteral(R"((function() {
  var svg = document.querySelector('svg.flowchart, svg#qhMermaidDiagram, svg');
  if (!svg) return null;
  var box = svg.viewBox && svg.viewBox.baseVal;
  var w = box && box.width ? box.width : 600;
  var h = box && box.height ? box.height : 400;
  try {
    var b = svg.getBBox();
    if (b.width > w) w = b.width;
    if (b.height > h) h = b.height;
  } catch (e) {}
  return { w: Math.ceil(w), h: Math.ceil(h) };
})())");
}

QString QHBindMermaidRenderer::resizeScript(int width, int height)
{
    // The style attribute is removed because a width or max-width in it would win over the width
    // and height attributes set next.
    return QStringLiteral(R"((function() {
  var svg = document.querySelector('svg.flowchart, svg#qhMermaidDiagram, svg');
  if (!svg) return false;
  svg.removeAttribute('style');
  svg.setAttribute('width', '%1');
  svg.setAttribute('height', '%2');
  document.body.style.margin = '0';
  document.body.style.padding = '0';
  document.body.style.background = 'white';
  return true;
})())")
        .arg(width)
        .arg(height);
}

QHBindMermaidRenderer::Rendered QHBindMermaidRenderer::renderOne(
    const QString &source, int scale, std::optional<int> maxEdge)
{
    // Asked before the engine, so a missing library is reported as such even where there is no
    // engine either.
    if (QHHighlightJS::mermaidScript().isEmpty())
        throw Error(Error::Case::mermaidScriptMissing);
    const std::shared_ptr<QHHtmlRenderer> renderer = QHHtmlRenderer::shared();
    if (!renderer)
        throw Error(Error::Case::notAvailable);
    const QList<QHHtmlRenderer::DiagramResult> results = renderer->renderDiagrams(
        { source }, [scale, maxEdge](QSize measured) { return pixelSize(measured, scale, maxEdge); });
    if (results.isEmpty())
        throw Error(Error::Case::renderFailed, QStringLiteral("the web engine gave no result"));
    const QHHtmlRenderer::DiagramResult &result = results.first();
    // Tested before the missing diagram, or a timeout would be reported as renderFailed.
    if (result.timedOut)
        throw Error(Error::Case::timeout);
    if (!result.diagram)
        throw Error(Error::Case::renderFailed, result.error);
    // Each side falls back on its own: 0 × 250 becomes 600 × 250.
    const QSize measured(result.diagram->measured.width() >= 1 ? result.diagram->measured.width() : defaultWidth,
        result.diagram->measured.height() >= 1 ? result.diagram->measured.height() : defaultHeight);
    return { result.diagram->svg, result.diagram->png, measured.width() / pixelsPerInch,
        measured.height() / pixelsPerInch };
}

QHash<QString, QHBindMermaidRenderer::Rendered> QHBindMermaidRenderer::renderAll(
    const QStringList &sources, int scale, std::optional<int> maxEdge)
{
    QHash<QString, Rendered> rendered;
    QStringList wanted;
    QSet<QString> seen;
    for (const QString &source : sources) {
        // Trimming serves the blank test alone; repeats are found by the exact text, so sources
        // that differ only in outer blanks are both drawn.
        if (QHUnicode::trimmedWhitespaceAndNewlines(source).isEmpty() || seen.contains(source))
            continue;
        seen.insert(source);
        wanted.append(source);
    }
    const std::shared_ptr<QHHtmlRenderer> renderer = QHHtmlRenderer::shared();
    if (wanted.isEmpty() || !renderer || QHHighlightJS::mermaidScript().isEmpty())
        return rendered;
    // One page for all of them, rendered one after another.
    const QList<QHHtmlRenderer::DiagramResult> results = renderer->renderDiagrams(
        wanted, [scale, maxEdge](QSize measured) { return pixelSize(measured, scale, maxEdge); });
    // Results belong to sources by position; the second bound covers a result list shorter than
    // the request.
    for (qsizetype i = 0; i < wanted.size() && i < results.size(); ++i) {
        const QHHtmlRenderer::DiagramResult &result = results[i];
        if (!result.diagram)
            continue;
        const QSize measured = result.diagram->measured;
        rendered.insert(wanted[i],
            { result.diagram->svg, result.diagram->png,
                (measured.width() >= 1 ? measured.width() : defaultWidth) / pixelsPerInch,
                (measured.height() >= 1 ? measured.height() : defaultHeight) / pixelsPerInch });
    }
    return rendered;
}
