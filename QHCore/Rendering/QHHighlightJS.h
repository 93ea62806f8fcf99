#pragma once
// What an HTML page built from a note needs to colour its code blocks with highlight.js and draw
// its Mermaid diagrams: the two colour themes, the block of styles and scripts that ends a page's
// body, a script that loads Mermaid into a shown page, and light token colours for hosts that
// colour code without a page. The libraries are read from the core's resource folder on every
// call; a missing one leaves its part out.

#include <QHash>
#include <QString>

#include <functional>

class QHHighlightJS {
public:
    static const QString lightThemeCSS;
    static const QString darkThemeCSS;
    static QString themeCSS(bool isDark);

    // The text of the resource "highlight.min.js", or the empty string.
    static QString script();
    // The text of the resource "mermaid.min.js", or the empty string.
    static QString mermaidScript();

    // highlight.js token classes (without "hljs-") to light colours as six hex digits.
    static const QHash<QString, QString> &lightTokenColors();

    // True when the HTML holds a code element whose whole class is "language-mermaid".
    static bool bodyHasDiagram(const QString &html);

    // The block that ends a page's body, after the content its scripts act on; empty without
    // highlight.js.
    static QString htmlBlock(bool isDark, bool withLineNumbers, bool withDiagrams);
    // Mermaid and its start-up, to evaluate in a loaded page; empty without Mermaid.
    static QString mermaidLoadScript(bool isDark);

    // Loads a resource of the core's resource folder as UTF-8 text; empty when it is missing or
    // is not UTF-8.
    static QString resourceText(const QString &name, const QString &extension);

    // Reads the libraries (name and extension to text); the resource folder unless replaced. Tests
    // replace it to see pages without one library or the other.
    using Reader = std::function<QString(const QString &name, const QString &extension)>;
    static Reader &reader();
};
