#pragma once
// The one HTML document of a bound manuscript: the notes assembled, diagrams swapped for their
// rendered pictures, the contents inserted, the Markdown converted, footnotes placed and the whole
// wrapped with the generated stylesheet and a title. Synchronous and stateless.

#include "QHCore/Bind/QHBindNoteRole.h"
#include "QHCore/Bind/QHBindSpec.h"
#include "QHCore/Bind/QHBindSyntaxHighlighter.h"
#include "QHCore/Rendering/QHBindMermaidRenderer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

namespace QHBindEngine {

// Diagram renders keyed by their source: the lines between the fences joined with "\n".
using MermaidRenders = QHash<QString, QHBindMermaidRenderer::Rendered>;

struct TOCEntry {
    QString id;
    // Inner HTML of the heading, line breaks as spaces.
    QString text;
    // 1 for a part, 2 for a chapter.
    int depth = 2;
    friend bool operator==(const TOCEntry &, const TOCEntry &) = default;
};

struct Diagrams {
    QString text;
    // Placeholder comment to figure HTML.
    QList<std::pair<QString, QString>> figures;
};

QString bind(const QList<QHBindNoteInput> &notes, const QHBindSpec &spec, const QString &tagName, const QString &author,
    const QDateTime &date, const QLocale &locale, const MermaidRenders &mermaidRenders);
Diagrams replaceDiagrams(const QString &text, const MermaidRenders &renders, bool renderMermaid);
QString insertContents(const QString &text, const QHBindSpec &spec);
QString contentsHTML(const QList<TOCEntry> &entries, const QString &title);
QString placeFootnotes(const QString &html, QHBindFootnotePlacement placement);
// The colour rules of highlighted code, appended to the stylesheet.
QString codeColourRules();

} // namespace QHBindEngine
