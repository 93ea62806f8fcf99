/*
 * Builds the preview's style sheets as text from fixed tables of colours, fonts and CSS rules.
 * builtIn() fills the themes, all() keeps them for the life of the program, and theme() searches
 * them by id. css() writes a theme's light and dark tokens as custom properties and adds the base
 * sheet, which reads them through var(). The base sheet is thus the same for all themes, and a
 * theme differs from another only in its property values.
 */
#include "QHCore/Rendering/QHPreviewTheme.h"

#include <QStringList>

#include <utility>

// The property names written here are the ones that baseRules() reads with var(). Rename one on
// one side only and the declarations that use it lose their value without any error. Sizes and
// widths must bring their own unit, as in "16px", while the line height is a bare factor such as
// "1.6". For the light GitHub set the block begins "html.light {", then "--bg: #ffffff; --fg:
// #1f2328".
QString QHPreviewThemeTokens::cssBlock(const QString &selector) const
{
    return selector + QStringLiteral(" {\n    --bg: ") + bg + QStringLiteral("; --fg: ") + fg
        + QStringLiteral("; --muted: ") + muted + QStringLiteral("; --link: ") + link
        + QStringLiteral(";\n    --border: ") + border + QStringLiteral("; --code-bg: ") + codeBg
        + QStringLiteral("; --mark: ") + mark + QStringLiteral("; --heading: ") + heading
        + QStringLiteral(";\n    --body-font: ") + bodyFont + QStringLiteral("; --heading-font: ") + headingFont
        + QStringLiteral("; --code-font: ") + codeFont + QStringLiteral(";\n    --max-w: ") + maxWidth
        + QStringLiteral("; --body-size: ") + bodySize + QStringLiteral("; --line-height: ") + lineHeight
        + QStringLiteral(";\n}");
}

namespace {

// Each string is a whole CSS font-family list, with the quotes that names containing spaces need,
// since cssBlock() adds none.
struct Fonts {
    QString body;
    QString heading;
    QString code;
};

// The colours are told apart by position alone: background, text, muted, link, border, code
// background, mark, heading. In the light GitHub list, index 3 is "#0969da" and becomes the link
// colour. Two swapped entries would still compile and only show up on the page.
QHPreviewThemeTokens tokens(const QStringList &colours, const Fonts &fonts, const QString &maxWidth,
    const QString &bodySize, const QString &lineHeight)
{
    QHPreviewThemeTokens set;
    set.bg = colours[0];
    set.fg = colours[1];
    set.muted = colours[2];
    set.link = colours[3];
    set.border = colours[4];
    set.codeBg = colours[5];
    set.mark = colours[6];
    // The highest index read, so a list must hold at least eight entries; QList does not check the
    // index in release builds.
    set.heading = colours[7];
    set.bodyFont = fonts.body;
    set.headingFont = fonts.heading;
    set.codeFont = fonts.code;
    set.maxWidth = maxWidth;
    set.bodySize = bodySize;
    set.lineHeight = lineHeight;
    return set;
}

// Within a theme, the light and dark sets share fonts, width, size and line height, and only the
// colours differ. A change to one of those measures has to be made in both calls.
QList<QHPreviewTheme> builtIn()
{
    const QString githubBody = QStringLiteral(R"(-apple-system, "Segoe UI", Helvetica, Arial, sans-serif)");
    const Fonts github { githubBody, githubBody,
        QStringLiteral(R"(ui-monospace, SFMono-Regular, "SF Mono", Menlo, monospace)") };
    const QString swissBody = QStringLiteral(R"("Helvetica Neue", Helvetica, Arial, sans-serif)");
    const Fonts swiss { swissBody, swissBody, QStringLiteral(R"(ui-monospace, "SF Mono", Menlo, monospace)") };
    // The body and heading lists differ here, so they are written out separately; the other two
    // themes use one string for both.
    const Fonts editorial { QStringLiteral(R"(Charter, Georgia, "Iowan Old Style", "Times New Roman", serif)"),
        QStringLiteral(R"(Charter, Georgia, "Iowan Old Style", serif)"),
        QStringLiteral(R"(ui-monospace, "SF Mono", Menlo, monospace)") };
    // The token sets come in by value and are moved on, so the temporaries made in the list below
    // hand over their strings without a copy.
    const auto make
        = [](const QString &id, const QString &name, QHPreviewThemeTokens light, QHPreviewThemeTokens dark) {
              return QHPreviewTheme { id, name, std::move(light), std::move(dark) };
          };
    // The order here is the order of all(). The first string of each entry is the id that theme()
    // compares, so a changed id is no longer found under its old spelling. The dark sets use a
    // translucent mark colour: marked text inherits its colour, and the light text stays readable
    // over a tint of the dark background.
    return {
        make(QStringLiteral("github"), QStringLiteral("GitHub"),
            tokens({ "#ffffff", "#1f2328", "#59636e", "#0969da", "#d1d9e0", "#f6f8fa", "#fff8c5", "#1f2328" }, github,
                QStringLiteral("820px"), QStringLiteral("16px"), QStringLiteral("1.6")),
            tokens(
                { "#0d1117", "#e6edf3", "#9198a1", "#4493f8", "#30363d", "#161b22", "rgba(187,128,9,0.35)", "#e6edf3" },
                github, QStringLiteral("820px"), QStringLiteral("16px"), QStringLiteral("1.6"))),
        make(QStringLiteral("swiss"), QStringLiteral("Swiss"),
            tokens({ "#ffffff", "#111111", "#666666", "#d81e05", "#111111", "#f2f2f2", "#ffe500", "#000000" }, swiss,
                QStringLiteral("680px"), QStringLiteral("17px"), QStringLiteral("1.55")),
            tokens(
                { "#111111", "#f2f2f2", "#9a9a9a", "#ff5442", "#f2f2f2", "#1c1c1c", "rgba(255,229,0,0.30)", "#ffffff" },
                swiss, QStringLiteral("680px"), QStringLiteral("17px"), QStringLiteral("1.55"))),
        make(QStringLiteral("editorial"), QStringLiteral("Editorial"),
            tokens({ "#fbf9f4", "#2b2a26", "#7c766a", "#9a5b2c", "#e4ddce", "#f2ecdf", "#f6e6a8", "#26251f" },
                editorial, QStringLiteral("680px"), QStringLiteral("18px"), QStringLiteral("1.75")),
            tokens({ "#1c1b18", "#e8e1d3", "#a49b88", "#d6a66b", "#38352e", "#26241f", "rgba(214,166,107,0.28)",
                       "#efe8da" },
                editorial, QStringLiteral("680px"), QStringLiteral("18px"), QStringLiteral("1.75"))),
    };
}

// The pointers are not owned. They refer to string literals, which live as long as the program, so
// a rule must not be built from a temporary string.
struct Rule {
    const char *selector;
    // Each entry becomes one line of the sheet and may hold several declarations, so it must bring
    // its own semicolons.
    QList<const char *> declarations;
};

// The page's web engine has no :has(): each rule that selects a task item through it is followed
// by the same declarations under the classes QHPreviewCSS::markingTaskItems puts on those items.
const QList<Rule> &baseRules()
{
    // Order matters where selectors are equally specific: "h6" must follow the shared heading
    // rule, or its muted colour would lose to the heading colour. The class twins are rules of
    // their own, not extra selectors on the :has() rules, because an engine that does not know one
    // selector in a list drops the whole rule. "input.qh-inprogress" is less specific than the
    // general checkbox rule, which sets a transparent background, and so needs its !important.
    static const QList<Rule> rules {
        { "*", { "box-sizing: border-box;" } },
        { "body",
            { "margin: 0; padding: 44px 28px;", "background: var(--bg); color: var(--fg);",
                "font-family: var(--body-font);", "font-size: var(--body-size); line-height: var(--line-height);",
                "-webkit-font-smoothing: antialiased; text-rendering: optimizeLegibility;" } },
        { "#qh-content", { "max-width: var(--max-w); margin: 0 auto;" } },
        { "h1, h2, h3, h4, h5, h6",
            { "font-family: var(--heading-font); color: var(--heading);",
                "line-height: 1.25; margin: 1.6em 0 0.6em; font-weight: 700;" } },
        { "h1", { "font-size: 2em;" } },
        { "h2", { "font-size: 1.5em;" } },
        { "h3", { "font-size: 1.25em;" } },
        { "h4", { "font-size: 1.05em;" } },
        { "h5", { "font-size: 0.95em;" } },
        { "h6", { "font-size: 0.9em; color: var(--muted);" } },
        { "p", { "margin: 0 0 1em;" } },
        { "a", { "color: var(--link); text-decoration: none;" } },
        { "a:hover", { "text-decoration: underline;" } },
        { "a.backlink", { "color: var(--link);" } },
        { "a.qh-tag, .qh-tag", { "color: var(--link); text-decoration: none;" } },
        { ".qh-dateref", { "color: var(--muted);" } },
        { "strong", { "font-weight: 700;" } },
        { "em", { "font-style: italic;" } },
        { "mark", { "background: var(--mark); color: inherit; padding: 0 0.12em; border-radius: 2px;" } },
        { "code",
            { "font-family: var(--code-font); font-size: 0.88em;",
                "background: var(--code-bg); padding: 0.15em 0.36em; border-radius: 5px;" } },
        { "pre",
            { "background: var(--code-bg); border: 1px solid var(--border);",
                "padding: 14px 16px; border-radius: 8px; overflow-x: auto; margin: 1.2em 0;" } },
        { "pre code", { "background: none; padding: 0; font-size: 0.85em;" } },
        { ".line-number", { "color: var(--muted); user-select: none;" } },
        { "blockquote",
            { "margin: 1.2em 0; padding: 0.2em 1.1em;",
                "border-left: 3px solid var(--border); color: var(--muted);" } },
        { "hr", { "border: none; border-top: 1px solid var(--border); margin: 2.2em 0;" } },
        { "img", { "max-width: 100%; height: auto; border-radius: 6px; margin: 1em 0;" } },
        { ".table-wrapper", { "overflow-x: auto;" } },
        { "table", { "border-collapse: collapse; width: 100%; margin: 1.2em 0; font-size: 0.95em;" } },
        { "th, td", { "border: 1px solid var(--border); padding: 8px 12px; text-align: left; vertical-align: top;" } },
        { "th", { "background: var(--code-bg); font-weight: 700;" } },
        { "figure.qh-figure", { "margin: 1.4em 0; text-align: center;" } },
        { "figure.qh-figure img", { "margin: 0 auto;" } },
        { "figure.qh-figure figcaption",
            { "margin-top: 0.5em; font-size: 0.88em;", "color: var(--muted); line-height: 1.4; text-align: center;" } },
        { R"(li:has(> input[type="checkbox"]))", { "list-style: none; margin-left: -1.2em;" } },
        { "li.qh-task", { "list-style: none; margin-left: -1.2em;" } },
        { R"(li > input[type="checkbox"])",
            { "-webkit-appearance: none; appearance: none;",
                "width: 15px; height: 15px; border: 2px solid var(--muted);",
                "border-radius: 3px; background: transparent;",
                "vertical-align: -4px; margin-right: 0.5em; position: relative;" } },
        { R"(li > input[type="checkbox"]:checked)", { "background: var(--link); border-color: var(--link);" } },
        { R"(li > input[type="checkbox"]:checked::after)",
            { "content: ''; position: absolute; left: 3px; top: 0px;",
                "width: 5px; height: 9px; border: solid var(--bg);",
                "border-width: 0 2px 2px 0; transform: rotate(45deg);" } },
        { R"(li:has(> input[type="checkbox"]:checked))", { "text-decoration: line-through; color: var(--muted);" } },
        { "li.qh-task-done", { "text-decoration: line-through; color: var(--muted);" } },
        { R"(li:has(> input[type="checkbox"]) > p:first-of-type)", { "display: inline;" } },
        { "li.qh-task-loose > p:first-of-type", { "display: inline;" } },
        { "input.qh-inprogress",
            { "background: linear-gradient(to right, var(--link) 50%, transparent 50%) !important;",
                "border-color: var(--link) !important;" } },
        { R"(li > input[type="checkbox"].qh-cancelled)",
            { "background: var(--muted) !important; border-color: var(--muted) !important;" } },
        { R"(li > input[type="checkbox"].qh-cancelled::after)",
            { "content: ''; position: absolute; left: 3px; top: 6px;",
                "width: 7px; height: 0; border: none; border-top: 2px solid var(--bg); transform: none;" } },
        { ".qh-taskmeta", { "color: var(--muted); font-size: 0.85em;" } },
        { ".qh-admonition",
            { "border-left: 4px solid var(--link); background: var(--code-bg);",
                "padding: 0.6em 1em; border-radius: 6px; margin: 1.2em 0;" } },
        { ".qh-admonition-title", { "font-weight: 700; margin-bottom: 0.3em;" } },
        { ".qh-admonition-body", { "color: var(--fg);" } },
    };
    return rules;
}

} // namespace

const QList<QHPreviewTheme> &QHPreviewTheme::all()
{
    // Built on the first call, and C++ makes that initialisation thread-safe. The reference stays
    // valid until the program's statics are destroyed.
    static const QList<QHPreviewTheme> themes = builtIn();
    return themes;
}

// Returns a copy of the first match, so the caller may change it without touching the shared list.
std::optional<QHPreviewTheme> QHPreviewTheme::theme(const QString &id)
{
    for (const QHPreviewTheme &theme : all())
        if (theme.id == id)
            return theme;
    return std::nullopt;
}

const QString &QHPreviewTheme::baseCSS()
{
    static const QString sheet = [] {
        // The sheet starts with a line break because css() appends it straight after the closing
        // brace of the dark block.
        QString text = QStringLiteral("\n\n");
        // Writes the rules in list order, which settles ties in the cascade. For a box both
        // checked and cancelled, the two ::after rules are equally specific, so the cancelled one
        // must come later to turn the tick into a bar. It also clears the border before setting
        // the top one, as the other order would wipe the bar out. The "h1" rule comes out as "h1
        // {", an indented "font-size: 2em;" and "}", each on its own line.
        for (const Rule &rule : baseRules()) {
            text += QString::fromUtf8(rule.selector) + QStringLiteral(" {\n");
            for (const char *declaration : rule.declarations)
                text += QStringLiteral("    ") + QString::fromUtf8(declaration) + u'\n';
            text += QStringLiteral("}\n");
        }
        return text;
    }();
    return sheet;
}

// The properties hang on the root element and reach the page by inheritance, so without "light" or
// "dark" on it none of them is set. With both classes the dark values win, since the two selectors
// are equally specific and the dark block comes second. The blocks are put together anew on each
// call; only the base sheet is kept.
QString QHPreviewTheme::css() const
{
    return light.cssBlock(QStringLiteral("html.light")) + u'\n' + dark.cssBlock(QStringLiteral("html.dark"))
        + baseCSS();
}
