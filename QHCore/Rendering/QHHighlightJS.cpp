/*
 * Builds the CSS and JavaScript that colour code blocks and draw Mermaid diagrams in an HTML page.
 * htmlBlock joins a theme, the highlighting library and small scripts into one string; the scripts
 * run at once on elements already parsed, so the block belongs after the code it treats. Library
 * text comes through the replaceable reader(), and an empty text stands for a library that could
 * not be had, which leaves out what depends on it. mermaidLoadScript returns bare JavaScript that
 * readies Mermaid without drawing anything. lightTokenColors offers the light theme's colours as a
 * table.
 */
#include "QHHighlightJS.h"

#include "QHPlatform/QHCoreResources.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The class names tie this to the scripts: highlightingScript puts mermaid-pre on a diagram's
// source block, and renderingLoop creates the mermaid-container that replaces it. Renaming one
// means changing both places.
const char *const diagramCSS
    = R"(.mermaid-container { text-align: center; margin: 1em 0; padding: 1em; overflow-x: auto; }
.mermaid-container svg { max-width: 100%; height: auto; }
pre.mermaid-pre { position: relative; }
pre.mermaid-pre::before { content: 'mermaid'; })";

// Begins by closing the script element that holds the library and opening a new one, which
// htmlBlock closes later; the tags do not balance within this string. The language name is copied
// to data-language, so language-cpp gives "cpp". Mermaid blocks are left out of highlighting
// because renderingLoop needs their plain source.
const char *const highlightingScript = R"(
</script>
<script>
(function() {
  document.querySelectorAll('pre > code[class*="language-"]').forEach(function(el) {
    var match = /language-(\S+)/.exec(el.className);
    if (!match) return;
    el.setAttribute('data-language', match[1]);
    if (match[1] === 'mermaid' && el.parentElement) el.parentElement.classList.add('mermaid-pre');
  });
  hljs.configure({ ignoreUnescapedHTML: true });
  document.querySelectorAll('pre > code:not(.language-mermaid)').forEach(function(el) {
    hljs.highlightElement(el);
  });
})();)";

const char *const lineNumberScript = R"(
(function() {
  document.querySelectorAll('pre > code:not(.language-mermaid)').forEach(function(el) {
    var lines = el.innerHTML.split('\n');
    if (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
    var width = String(lines.length).length;
    el.innerHTML = lines.map(function(line, i) {
      var number = String(i + 1);
      while (number.length < width) number = '\u00a0' + number;
      return '<span class="line-number">' + number + '</span>  ' + line;
    }).join('\n');
  });
})();)";

// startOnLoad is off because diagrams are rendered by explicit calls, as in renderingLoop. The
// library object is also stored as window.qhMermaid, which gives other scripts in the page a fixed
// name to reach it by. The font names stand in double quotes because the whole list is inside a
// single-quoted JavaScript string.
QString mermaidInitialisation(bool isDark)
{
    return QStringLiteral("mermaid.initialize({ startOnLoad: false, theme: '") + (isDark ? "dark" : "default")
        + QStringLiteral("', securityLevel: 'strict', fontFamily: '-apple-system, BlinkMacSystemFont, \"SF Pro "
                         "Text\", sans-serif' });\nwindow.qhMermaid = mermaid;");
}

// Renders the diagrams one after another; a failed one keeps its source with an error line, set
// as text.
const char *const renderingLoop = R"(
    var blocks = Array.prototype.slice.call(document.querySelectorAll('pre > code.language-mermaid'));
    for (var i = 0; i < blocks.length; i++) {
      var code = blocks[i];
      var pre = code.parentElement;
      var source = code.textContent;
      var container = document.createElement('div');
      container.className = 'mermaid-container';
      try {
        var result = await mermaid.render('mermaid-' + i, source);
        container.innerHTML = typeof result === 'string' ? result : result.svg;
        var svg = container.querySelector('svg');
        if (svg && document.body.classList.contains('qh-pdf')) {
          var box = svg.viewBox && svg.viewBox.baseVal;
          var width = box ? box.width : 0;
          if (width > 0 && width < 450) svg.style.maxWidth = width + 'px';
        }
        pre.replaceWith(container);
      } catch (e) {
        var line = document.createElement('div');
        line.setAttribute('style', 'color: #c41a16; font-size: 0.85em; margin-top: 4px;');
        line.textContent = 'Mermaid error: ' + (e && e.message ? e.message : String(e));
        pre.after(line);
      }
    }
)";

} // namespace

// The transparent background lets the one set on the surrounding block show through.
// lightTokenColors() repeats the text colours of most of these rules, so a change here belongs
// there as well.
const QString QHHighlightJS::lightThemeCSS
    = QStringLiteral("/* Highlight.js — Quillhive Light */\n"
                     ".hljs { background: transparent; }\n"
                     ".hljs-keyword, .hljs-selector-tag { color: #ad3da4; font-weight: 600; }\n"
                     ".hljs-built_in, .hljs-type { color: #5c2699; font-weight: 600; }\n"
                     ".hljs-literal { color: #ad3da4; }\n"
                     ".hljs-number { color: #1c00cf; }\n"
                     ".hljs-string, .hljs-doctag, .hljs-regexp { color: #c41a16; }\n"
                     ".hljs-title, .hljs-title.class_ { color: #3f6e74; font-weight: 600; }\n"
                     ".hljs-title.function_ { color: #326d74; }\n"
                     ".hljs-comment { color: #707f8c; font-style: italic; }\n"
                     ".hljs-variable, .hljs-template-variable { color: #3f6e74; }\n"
                     ".hljs-attr, .hljs-attribute { color: #836c28; }\n"
                     ".hljs-meta { color: #643820; }\n"
                     ".hljs-section { color: #ad3da4; font-weight: 700; }\n"
                     ".hljs-tag { color: #3f6e74; }\n"
                     ".hljs-name { color: #326d74; font-weight: 600; }\n"
                     ".hljs-selector-id, .hljs-selector-class { color: #326d74; }\n"
                     ".hljs-symbol, .hljs-bullet { color: #1c00cf; }\n"
                     ".hljs-link { color: #1c00cf; text-decoration: underline; }\n"
                     ".hljs-deletion { color: #c41a16; background: #ffebe9; }\n"
                     ".hljs-addition { color: #1e7b34; background: #dafbe1; }\n"
                     ".hljs-params { color: #5c2699; }\n"
                     ".hljs-property { color: #326d74; }\n"
                     ".hljs-subst { color: #1a1a2e; }");

// Covers the same selectors as the light theme, so switching themes leaves no token without a
// rule. Additions and deletions use translucent backgrounds, which blend with whatever dark colour
// lies behind them.
const QString QHHighlightJS::darkThemeCSS
    = QStringLiteral("/* Highlight.js — Quillhive Dark */\n"
                     ".hljs { background: transparent; }\n"
                     ".hljs-keyword, .hljs-selector-tag { color: #ff7ab2; font-weight: 600; }\n"
                     ".hljs-built_in, .hljs-type { color: #dabaff; font-weight: 600; }\n"
                     ".hljs-literal { color: #ff7ab2; }\n"
                     ".hljs-number { color: #d0bf69; }\n"
                     ".hljs-string, .hljs-doctag, .hljs-regexp { color: #ff8170; }\n"
                     ".hljs-title, .hljs-title.class_ { color: #acf2e4; font-weight: 600; }\n"
                     ".hljs-title.function_ { color: #78c2b3; }\n"
                     ".hljs-comment { color: #7f8c98; font-style: italic; }\n"
                     ".hljs-variable, .hljs-template-variable { color: #acf2e4; }\n"
                     ".hljs-attr, .hljs-attribute { color: #d0bf69; }\n"
                     ".hljs-meta { color: #ffa14f; }\n"
                     ".hljs-section { color: #ff7ab2; font-weight: 700; }\n"
                     ".hljs-tag { color: #acf2e4; }\n"
                     ".hljs-name { color: #78c2b3; font-weight: 600; }\n"
                     ".hljs-selector-id, .hljs-selector-class { color: #78c2b3; }\n"
                     ".hljs-symbol, .hljs-bullet { color: #d0bf69; }\n"
                     ".hljs-link { color: #6699ff; text-decoration: underline; }\n"
                     ".hljs-deletion { color: #ff8170; background: rgba(248,81,73,0.15); }\n"
                     ".hljs-addition { color: #acf2e4; background: rgba(63,185,80,0.15); }\n"
                     ".hljs-params { color: #dabaff; }\n"
                     ".hljs-property { color: #78c2b3; }\n"
                     ".hljs-subst { color: #d4d4d8; }");

QString QHHighlightJS::themeCSS(bool isDark)
{
    return isDark ? darkThemeCSS : lightThemeCSS;
}

// A missing resource, a file that cannot be opened and bytes that are not valid UTF-8 all give an
// empty string, so callers need a single test and cannot tell the causes apart.
QString QHHighlightJS::resourceText(const QString &name, const QString &extension)
{
    const std::optional<QString> path = QHCoreResources::resource(name, extension);
    if (!path)
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works lazily: the bytes are converted when its result is assigned to a QString.
    // hasError() means something only after this line, so the result must not be kept as auto.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return {};
    return text;
}

// Returns a reference to the one shared reader, so assigning through it changes where both
// script() and mermaidScript() get their text. Nothing here guards such an assignment against a
// call on another thread.
QHHighlightJS::Reader &QHHighlightJS::reader()
{
    static Reader current = &QHHighlightJS::resourceText;
    return current;
}

QString QHHighlightJS::script()
{
    // The text is not kept here: every call asks the reader again, and with the default reader
    // that means reading the file anew.
    return reader()(QStringLiteral("highlight.min"), QStringLiteral("js"));
}

QString QHHighlightJS::mermaidScript()
{
    return reader()(QStringLiteral("mermaid.min"), QStringLiteral("js"));
}

// Keys are token classes without the "hljs-" prefix, and values are six hex digits without "#".
// The table is built once, on the first call. Additions, deletions and the separate colour of
// function titles in the light theme have no entry, so a lookup must allow for a missing key.
const QHash<QString, QString> &QHHighlightJS::lightTokenColors()
{
    static const QHash<QString, QString> colors = [] {
        const struct {
            const char *colour;
            QStringList classes;
        } groups[] = {
            { "AD3DA4", { "keyword", "selector-tag", "literal", "section" } },
            { "5C2699", { "built_in", "type", "params" } },
            { "1C00CF", { "number", "symbol", "bullet", "link" } },
            { "C41A16", { "string", "doctag", "regexp" } },
            { "3F6E74", { "title", "variable", "template-variable", "tag" } },
            { "326D74", { "name", "selector-id", "selector-class", "property" } },
            { "707F8C", { "comment" } },
            { "836C28", { "attr", "attribute" } },
            { "643820", { "meta" } },
            { "1A1A2E", { "subst" } },
        };
        QHash<QString, QString> table;
        for (const auto &group : groups)
            for (const QString &name : group.classes)
                table.insert(name, QString::fromLatin1(group.colour));
        return table;
    }();
    return colors;
}

bool QHHighlightJS::bodyHasDiagram(const QString &html)
{
    // Matches the attribute exactly as written, with double quotes and no second class:
    // class="language-mermaid wide" does not count. Callers can use the answer to decide on
    // withDiagrams and spare a page the Mermaid library.
    return html.contains(QStringLiteral("class=\"language-mermaid\""));
}

QString QHHighlightJS::htmlBlock(bool isDark, bool withLineNumbers, bool withDiagrams)
{
    const QString library = script();
    // Without the highlighting library nothing is returned, not even the theme or the diagrams,
    // although those do not use it.
    if (library.isEmpty())
        return {};
    QString block = QStringLiteral("<style>\n") + themeCSS(isDark) + u'\n' + QString::fromUtf8(diagramCSS)
        + QStringLiteral("\n</style>\n<script>\n") + library + QString::fromUtf8(highlightingScript);
    // This joins the script element that highlightingScript left open, so it follows the
    // highlighting and must be added before the closing tag below.
    if (withLineNumbers)
        block += QString::fromUtf8(lineNumberScript);
    block += QStringLiteral("\n</script>\n");
    // The async function is needed because renderingLoop awaits each diagram. Its inner catch
    // handles a single diagram, so the next ones still run; the outer one covers a failing
    // initialisation, which leaves the sources as they are. If the Mermaid text is empty, the
    // block goes out with highlighting alone.
    if (withDiagrams) {
        const QString mermaid = mermaidScript();
        if (!mermaid.isEmpty())
            block += QStringLiteral("<script>") + mermaid
                + QStringLiteral("</script>\n<script>\n(async function() {\n  try {\n") + mermaidInitialisation(isDark)
                + QString::fromUtf8(renderingLoop) + QStringLiteral("  } catch (e) {}\n})();\n</script>\n");
    }
    return block;
}

// Unlike htmlBlock(), this has no script tags, so it suits being evaluated in a page that is
// already loaded. The line break and ";" before the function end whatever the library's last
// statement was; without them the opening parenthesis could be read as a call on it. The closing
// "void 0" makes the evaluation yield undefined instead of some library value.
QString QHHighlightJS::mermaidLoadScript(bool isDark)
{
    const QString mermaid = mermaidScript();
    if (mermaid.isEmpty())
        return {};
    return mermaid + QStringLiteral("\n;(function() { try {\n") + mermaidInitialisation(isDark)
        + QStringLiteral("\n} catch (e) {} })();\nvoid 0;\n");
}
