/*
 * Produces the style sheet of a note's page and marks the task items in its HTML. The sheet starts
 * as a fixed text with named marks in braces; the variant picks a palette and page measures,
 * optional rules are put in or appended, and the marks are then replaced by values. Rules that
 * themselves contain marks must therefore be in place before the filling step. The task classes
 * added to the HTML are those the sheet uses beside its :has() rules, so that items look the same
 * in an engine that does not know that selector.
 */
#include "QHPreviewCSS.h"

#include "QHPlatform/QHRegex.h"

#include <QList>
#include <QLocale>
#include <QPair>

namespace {

// The colours of one look, as CSS text. The light and dark palettes fill this struct by position,
// and nearly all fields are strings, so reordering fields or swapping two values still compiles
// and gives wrong colours. A new role needs a field here, a value in both palettes and a pair in
// the list that generate() passes to fill().
struct Palette {
    QString text, heading, rule, muted, accent, codeFill, codeBorder, checkInk, amber, tableBorder, headerFill, stripe,
        tagFill, tagText, markFill, admonitionRule;
    // Also selects the title colours and opacities of the admonitions, which are not palette
    // fields.
    bool isDark = false;
};

Palette lightPalette()
{
    return { "#1a1a2e", "#0f0f23", "#e5e7eb", "#6b7280", "#2563eb", "#f8f9fc", "#e5e7eb", "#ffffff", "#d97706",
        "#d1d5db", "#f3f4f6", "#f9fafb", "#eff6ff", "#1d4ed8", "rgba(250,204,21,0.35)", "rgba(0,0,0,0.05)", false };
}

Palette darkPalette()
{
    // Rules, borders and several fills are translucent white, so they lighten whatever background
    // the caller supplies instead of assuming one. The check ink is dark here because the tick
    // lies on the light accent colour.
    return { "#d4d4d8", "#e4e4e7", "rgba(255,255,255,0.1)", "#a1a1aa", "#60a5fa", "rgba(255,255,255,0.06)",
        "rgba(255,255,255,0.1)", "#1a1a2e", "#fbbf24", "rgba(255,255,255,0.12)", "rgba(255,255,255,0.06)",
        "rgba(255,255,255,0.03)", "rgba(96,165,250,0.15)", "#93bbfc", "rgba(250,204,21,0.25)", "rgba(255,255,255,0.06)",
        true };
}

Palette pdfPalette()
{
    // Starts from the light palette, so any colour not set below follows changes made there, and
    // isDark stays false.
    Palette p = lightPalette();
    p.accent = "#1d4ed8";
    p.codeFill = "#f5f6f8";
    p.codeBorder = "#dfe2e6";
    p.headerFill = "#f0f1f3";
    p.stripe = "#f8f9fa";
    p.tagFill = "#eef2ff";
    p.tagText = "#3730a3";
    return p;
}

Palette sharingPalette()
{
    // Only the heading colour differs from the light palette.
    Palette p = lightPalette();
    p.heading = "#111827";
    return p;
}

QString shortest(double value)
{
    // Gives the fewest digits that read back as the same number, so 1.7 stays "1.7".
    // QString::number ignores the user's locale; a decimal comma would make the CSS value invalid.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The sheet up to the admonitions; {role} marks are palette values, {body-…} the variant's.
const char *const skeleton = R"(/* Reset and base */
* { box-sizing: border-box; margin: 0; padding: 0; }
body { font-family: 'Charter', 'Georgia', 'Iowan Old Style', 'Palatino Linotype', serif; font-size: {body-font-size}; line-height: {body-line-height}; color: {text}; background: {body-background}; max-width: {body-max-width}; margin: 0 auto; padding: {body-padding}; -webkit-font-smoothing: antialiased; text-rendering: optimizeLegibility; font-feature-settings: 'kern' 1, 'liga' 1; }
p { margin: 0 0 1em; }

/* Headings */
h1, h2, h3, h4, h5, h6 { font-family: -apple-system, 'Helvetica Neue', 'Segoe UI', Arial, sans-serif; color: {heading}; font-weight: 700; letter-spacing: -0.01em; margin: 1.8em 0 0.6em; line-height: 1.3; }
h1 { font-size: 2em; margin-top: 0; letter-spacing: -0.02em; }
h2 { font-size: 1.5em; padding-bottom: 0.25em; border-bottom: 1px solid {rule}; }
h3 { font-size: 1.25em; }
h4 { font-size: 1.1em; font-weight: 600; }
h5 { font-size: 0.85em; font-weight: 600; text-transform: uppercase; letter-spacing: 0.04em; color: {muted}; }
h6 { font-size: 0.85em; font-weight: 600; text-transform: uppercase; letter-spacing: 0.04em; color: {muted}; }

/* Links */
a { color: {accent}; text-decoration: none; }
a:hover { text-decoration: underline; text-decoration-thickness: 1px; text-underline-offset: 2px; }

/* Inline code */
code { font-family: 'SF Mono', 'Fira Code', Menlo, Consolas, monospace; font-size: 0.86em; background: {code-fill}; color: {text}; border: 1px solid {code-border}; border-radius: 4px; padding: 1px 5px; }

/* Code blocks */
pre { background: {code-fill}; border: 1px solid {code-border}; border-radius: 8px; padding: 16px 20px; margin: 1.2em 0; line-height: 1.5; overflow-x: auto; {pre-wrap}position: relative; }
pre code { background: none; border: none; padding: 0; font-size: 0.84em; color: {text}; display: block; }
pre code[data-language]::before { content: attr(data-language); position: absolute; top: 6px; right: 12px; font-family: -apple-system, 'Helvetica Neue', sans-serif; font-size: 0.7em; font-weight: 600; text-transform: uppercase; letter-spacing: 0.05em; color: {muted}; opacity: 0.6; }
{line-number-rule}
/* Block quotes */
blockquote { border-left: 4px solid {rule}; margin: 1.2em 0; padding: 0.6em 0 0.6em 1.2em; color: {muted}; font-style: italic; }
blockquote p { margin: 0 0 0.5em; }
blockquote p:last-child { margin-bottom: 0; }

/* Lists */
ul, ol { padding-left: 1.8em; margin: 0 0 1em; }
li { margin-bottom: 0.3em; line-height: {li-line-height}; }
li > p { margin-bottom: 0.3em; }

/* Figures */
figure.qh-figure { margin: 1.4em 0; text-align: center; }
figure.qh-figure img { margin: 0 auto; }
figure.qh-figure figcaption { margin-top: 0.5em; font-size: 0.88em; color: {muted}; line-height: 1.4; text-align: center; }

/* Task lists (each :has() rule is repeated under the class that marks the same items) */
li:has(> input[type="checkbox"]) { list-style: none; position: relative; padding-left: 0.4em; margin-left: -1.4em; margin-bottom: 0.4em; }
li.qh-task { list-style: none; position: relative; padding-left: 0.4em; margin-left: -1.4em; margin-bottom: 0.4em; }
li > input[type="checkbox"] { -webkit-appearance: none; appearance: none; width: 16px; height: 16px; border: 2px solid; border-radius: 3px; vertical-align: middle; position: relative; top: -1px; margin: 0 0.5em 0 0; cursor: pointer; }
li > input[type="checkbox"]:not(:checked):not(.qh-inprogress):not(.qh-cancelled) { border-color: {muted}; background: transparent; }
li > input[type="checkbox"]:checked { border-color: {accent}; background: {accent}; }
li > input[type="checkbox"]:checked::after { content: ''; position: absolute; left: 3px; top: 0px; width: 5px; height: 9px; border: solid {check-ink}; border-width: 0 2px 2px 0; transform: rotate(45deg); }
li:has(> input[type="checkbox"]:checked) { text-decoration: line-through; color: {muted}; }
li.qh-task-done { text-decoration: line-through; color: {muted}; }
li:has(> input[type="checkbox"]) > p:first-of-type { display: inline; }
li.qh-task-loose > p:first-of-type { display: inline; }
input.qh-inprogress { border-color: {amber}; background: linear-gradient(to right, {amber} 50%, transparent 50%); }
li:has(> input.qh-inprogress) { text-decoration: none; color: {text}; }
li.qh-task-inprogress { text-decoration: none; color: {text}; }
li > input[type="checkbox"].qh-cancelled { border-color: {muted}; background: {muted}; }
li > input[type="checkbox"].qh-cancelled::after { content: ''; position: absolute; left: 3px; top: 6px; width: 8px; height: 0; border: none; border-top: 2px solid {check-ink}; transform: none; }

/* Tables */
.table-wrapper { overflow-x: auto; margin: 1.2em 0; }
table { border-collapse: collapse; width: 100%; margin: 1.2em 0; font-family: -apple-system, 'Helvetica Neue', sans-serif; font-size: 0.92em; }
th, td { border: 1px solid {table-border}; padding: 8px 14px; text-align: left; vertical-align: top; }
th[align="center"], td[align="center"] { text-align: center; }
th[align="right"], td[align="right"] { text-align: right; }
th[align="left"], td[align="left"] { text-align: left; }
th { font-weight: 600; background: {header-fill}; font-size: 0.88em; text-transform: uppercase; letter-spacing: 0.03em; }
tr:nth-child(even) { background: {stripe}; }

/* Horizontal rules */
hr { border: none; height: 1px; background: {rule}; margin: 2.5em 0; }

/* Images */
img { max-width: 100%; height: auto; border-radius: 6px; margin: 1em 0; }
th img, td img { max-width: 240px; max-height: 180px; margin: 0.25em 0; }
.qh-web-image-blocked { cursor: pointer; text-decoration: none; display: inline-block; padding: 6px 10px; margin: 0.4em 0; border: 1px dashed var(--qh-secondary-text, #888); border-radius: 6px; color: var(--qh-secondary-text, #888); font-size: 0.85em; font-style: italic; }

/* Backlinks */
.backlink { color: {accent}; font-weight: 600; text-decoration: none; border-bottom: 1.5px dashed {accent}; padding-bottom: 1px; }
@media (hover: hover) {
  a.backlink:hover { border-bottom-style: solid; cursor: pointer; }
}

/* Footnotes */
.footnote-ref { font-size: 0.75em; vertical-align: super; line-height: 0; }
.footnote-ref a { color: {accent}; text-decoration: none; font-weight: 600; }
.footnote-ref a:hover { text-decoration: underline; }
section.footnotes { margin-top: 3em; padding-top: 1.5em; border-top: 1px solid {rule}; font-size: 0.88em; color: {muted}; }
section.footnotes ol { padding-left: 1.5em; }
section.footnotes li { margin-bottom: 0.4em; }
.footnote-backref { color: {accent}; text-decoration: none; margin-left: 0.3em; }
.footnote-backref:hover { text-decoration: underline; }

/* Tags */
.qh-tag { display: inline-block; background: {tag-fill}; color: {tag-text}; font-family: -apple-system, 'Helvetica Neue', sans-serif; font-size: 0.78em; font-weight: 600; padding: 2px 8px; border-radius: 10px; letter-spacing: 0.01em; vertical-align: baseline; }
body.qh-zen .qh-tag { background: rgba(142, 142, 147, 0.2); color: {text}; }

/* Date references */
.qh-dateref { color: {accent}; font-weight: 600; font-family: -apple-system, 'Helvetica Neue', sans-serif; font-size: 0.9em; }

/* Task metadata */
.qh-taskmeta { color: {muted}; font-size: 0.8em; font-weight: 500; font-family: 'SF Mono', Menlo, Consolas, monospace; }

/* Strikethrough and highlights */
del { color: {muted}; text-decoration: line-through; }
mark { background: {mark-fill}; padding: 2px 4px; border-radius: 3px; -webkit-box-decoration-break: clone; box-decoration-break: clone; }

/* Admonitions */
.qh-admonition { margin: 1.5em 0; padding: 0; border-radius: 10px; border: 1px solid; font-style: normal; overflow: hidden; }
.qh-admonition-title { font-family: -apple-system, 'Helvetica Neue', sans-serif; font-weight: 700; font-size: 0.82em; text-transform: uppercase; letter-spacing: 0.06em; padding: 10px 18px; display: flex; flex-direction: row; align-items: center; gap: 8px; }
.qh-admonition-title::before { font-size: 1.2em; line-height: 1; flex-shrink: 0; }
.qh-admonition-body { font-style: normal; padding: 12px 18px 14px; border-top: 1px solid {admonition-rule}; }
.qh-admonition-body p { margin: 0 0 0.5em; }
.qh-admonition-body p:last-child { margin-bottom: 0; }
)";

// Appended after the other rules, because selectors of equal weight are decided by order: h1 drops
// from 2em to 1.3em only since this comes later. Pictures in table cells keep their 180px limit,
// as "td img" outweighs "img". The fade at the bottom takes its colour from the background mark
// and lets clicks through to the page.
const char *const cardTrailer = R"(
/* Gallery card */
body { overflow: hidden; }
h1 { font-size: 1.3em; }
h2 { font-size: 1.15em; border-bottom: none; padding-bottom: 0; }
h3 { font-size: 1.05em; }
img { max-height: 120px; }
pre { padding: 8px 10px; margin: 0.6em 0; }
body::after { content: ''; position: fixed; bottom: 0; left: 0; right: 0; height: 100px; background: linear-gradient(to bottom, transparent, {body-background}); pointer-events: none; z-index: 999; }
)";

// One kind of admonition. `kind` is the end of its class name, and `base` is a bare
// "red,green,blue" triple, so that one colour can be used at several opacities.
struct Admonition {
    const char *kind, *base, *lightTitle, *darkTitle, *icon;
};

// The doubled backslashes leave single ones in the string, which CSS reads as character escapes
// inside `content`. All text here is ASCII, which the Latin-1 conversions below rely on.
const Admonition admonitions[] = {
    { "note", "59,130,246", "#1d4ed8", "#60a5fa", "\\2139\\FE0F" },
    { "tip", "34,197,94", "#15803d", "#4ade80", "\\1F4A1" },
    { "important", "168,85,247", "#7e22ce", "#c084fc", "\\2757" },
    { "warning", "245,158,11", "#b45309", "#fbbf24", "\\26A0\\FE0F" },
    { "caution", "239,68,68", "#b91c1c", "#f87171", "\\1F6D1" },
};

// Writes three rules for each kind: box, title and icon. They must follow the general admonition
// rule in the sheet, whose border shorthand resets the border colour and would win if it came
// later.
QString admonitionRules(bool isDark)
{
    // The opacities are higher in dark mode, where a faint tint is harder to see.
    const QString border = isDark ? "0.35" : "0.3";
    const QString fill = isDark ? "0.08" : "0.04";
    const QString titleFill = isDark ? "0.12" : "0.08";
    QString out;
    for (const Admonition &a : admonitions) {
        const QString kind = QString::fromLatin1(a.kind);
        const QString base = QString::fromLatin1(a.base);
        // For "note" in light mode this gives a border of rgba(59,130,246,0.3) on a fill of
        // rgba(59,130,246,0.04).
        out += ".qh-admonition-" + kind + " { border-color: rgba(" + base + "," + border + "); background: rgba(" + base
            + "," + fill + "); }\n";
        out += ".qh-admonition-" + kind
            + " .qh-admonition-title { color: " + QString::fromLatin1(isDark ? a.darkTitle : a.lightTitle)
            + "; background: rgba(" + base + "," + titleFill + "); }\n";
        out += ".qh-admonition-" + kind + " .qh-admonition-title::before { content: \"" + QString::fromLatin1(a.icon)
            + "\"; }\n";
    }
    return out;
}

// Replaces each mark wherever it occurs. A mark is a key directly between braces, so the braces of
// ordinary CSS rules, which are followed by a space, are left alone.
QString fill(QString text, const QList<QPair<QString, QString>> &values)
{
    // The pairs are applied one after another to the same text, so a value that contained a later
    // key in braces would be replaced too; values must not hold marks.
    for (const auto &[key, value] : values)
        text.replace(u'{' + key + u'}', value);
    return text;
}

} // namespace

// Contains no marks and takes its colours from the surrounding text, so it can be used with any
// palette. Its selectors name a class and so outweigh the sheet's plain link colour wherever it is
// placed. generate() does not include it.
const QString QHPreviewCSS::attachmentChipCSS = QStringLiteral(
    "/* Attachment chips: a badge and a name, inline or a card */\n"
    "a.qh-attachment { display: inline-flex; align-items: center; gap: 0.45em; text-decoration: none; color: "
    "inherit; vertical-align: baseline; max-width: 100%; }\n"
    "a.qh-attachment .qh-attachment-badge { flex: 0 0 auto; font-size: 0.62em; font-weight: 700; letter-spacing: "
    "0.04em; padding: 0.25em 0.45em; border-radius: 3px; border: 1px solid currentColor; opacity: 0.75; "
    "line-height: 1; }\n"
    "a.qh-attachment .qh-attachment-name { overflow-wrap: anywhere; border-bottom: 1px solid currentColor; "
    "opacity: 0.9; }\n"
    "a.qh-attachment:hover .qh-attachment-name { opacity: 1; }\n"
    "a.qh-attachment.qh-attachment-card { display: flex; gap: 0.7em; padding: 0.7em 0.9em; margin: 1em 0; "
    "border: 1px solid currentColor; border-radius: 8px; opacity: 0.85; }\n"
    "a.qh-attachment.qh-attachment-card:hover { opacity: 1; }\n"
    "a.qh-attachment.qh-attachment-card .qh-attachment-badge { font-size: 0.72em; padding: 0.4em 0.55em; }\n"
    "a.qh-attachment.qh-attachment-card .qh-attachment-name { border-bottom: none; align-self: center; }");

// Builds the sheet in a fixed order: optional marks, appended rules, palette and measures, then
// the background. `colors` matters only to the display and gallery card variants; the other two
// are always light on white.
QString QHPreviewCSS::generate(Variant variant, const QHPreviewColors &colors)
{
    Palette palette;
    QString fontSize, maxWidth, padding, background;
    // There is no default case: a variant added without one would leave these strings empty, and
    // its marks would be replaced by nothing.
    switch (variant) {
    case Variant::display:
        palette = colors.isDark ? darkPalette() : lightPalette();
        // Most sizes in the sheet are in em and scale with this one: an h2 of 1.5em is 27px at
        // 18px, while on a gallery card 1.15em of 15px gives 17.25px.
        fontSize = "18px", maxWidth = "880px", padding = "48px 36px 96px", background = colors.background;
        break;
    case Variant::pdf:
        palette = pdfPalette();
        fontSize = "11.5px", maxWidth = "535px", padding = "30px 0 30px", background = "#ffffff";
        break;
    case Variant::sharing:
        palette = sharingPalette();
        fontSize = "16px", maxWidth = "720px", padding = "48px 36px 96px", background = "#ffffff";
        break;
    case Variant::galleryCard:
        palette = colors.isDark ? darkPalette() : lightPalette();
        fontSize = "15px", maxWidth = "none", padding = "8px 12px", background = colors.background;
        break;
    }
    // Paper cannot be scrolled sideways, so long code lines have to wrap there; cards wrap them as
    // well. The other variants scroll inside the code block.
    const bool wraps = variant == Variant::pdf || variant == Variant::galleryCard;
    QString sheet = QString::fromUtf8(skeleton);
    sheet.replace(QStringLiteral("{pre-wrap}"),
        wraps ? QStringLiteral("white-space: pre-wrap; word-wrap: break-word; ") : QString());
    // The inserted rule holds a mark of its own, {muted}, so this has to happen before fill().
    // Variants without line numbers must still remove the mark, or it would stay in the sheet as
    // broken CSS.
    sheet.replace(QStringLiteral("{line-number-rule}"),
        variant == Variant::display ? QStringLiteral(
            ".line-number { color: {muted}; opacity: 0.5; -webkit-user-select: none; user-select: none; }\n")
                                    : QString());
    sheet += admonitionRules(palette.isDark);
    // Added before the marks are replaced, because the trailer uses the background mark.
    if (variant == Variant::galleryCard)
        sheet += QString::fromUtf8(cardTrailer);
    // Each key must match a mark's spelling in the sheet exactly. A mark without a pair here stays
    // in the output, and a pair without a mark has no effect.
    sheet = fill(sheet,
        { { "text", palette.text }, { "heading", palette.heading }, { "rule", palette.rule },
            { "muted", palette.muted }, { "accent", palette.accent }, { "code-fill", palette.codeFill },
            { "code-border", palette.codeBorder }, { "check-ink", palette.checkInk }, { "amber", palette.amber },
            { "table-border", palette.tableBorder }, { "header-fill", palette.headerFill },
            { "stripe", palette.stripe }, { "tag-fill", palette.tagFill }, { "tag-text", palette.tagText },
            { "mark-fill", palette.markFill }, { "admonition-rule", palette.admonitionRule },
            { "body-font-size", fontSize }, { "body-line-height", shortest(bodyLineHeight) },
            { "li-line-height", shortest(listItemLineHeight) }, { "body-max-width", maxWidth },
            { "body-padding", padding } });
    // The background goes in last and as it is, so nothing inside it is read as a mark.
    sheet.replace(QStringLiteral("{body-background}"), background);
    return sheet;
}

// Rebuilds the HTML in one pass: the text between matches is copied as it is, and each list item
// that begins with a checkbox is written again with its classes. An item whose checkbox sits
// inside a paragraph does not match and stays unmarked.
QString QHPreviewCSS::markingTaskItems(const QString &html)
{
    // Group 1 is the item's attributes with their leading space, 2 the checkbox with any white
    // space before it, 3 the checkbox's remaining attributes, and 4 a paragraph opening right
    // after it, if there is one.
    static const QHRegex taskItem(QStringLiteral("<li(\\s[^>]*)?>(\\s*<input type=\"checkbox\"([^>]*)>)(\\s*<p>)?"));
    // Matches the attribute as a whole word, alone, with a value or before a closing slash. The
    // white space required in front keeps a name such as "data-checked" from counting.
    static const QHRegex checked(QStringLiteral("\\schecked(?:[\\s=/]|$)"));
    // The pattern needs this same spelling, so a page without it is returned before any matching.
    if (!html.contains(QStringLiteral("type=\"checkbox\"")))
        return html;
    QString out;
    qsizetype copied = 0;
    for (const QHRegex::Match &m : taskItem.allMatches(html)) {
        const QString inputAttributes = m.captured(html, 3);
        // Every matched item gets this class, and the others add to it: a ticked item followed by
        // a paragraph ends up with "qh-task qh-task-done qh-task-loose".
        QStringList classes { QStringLiteral("qh-task") };
        // In progress is tested first and excludes done, so such an item is not struck through
        // even if its checkbox is also ticked.
        if (inputAttributes.contains(QStringLiteral("qh-inprogress")))
            classes.append(QStringLiteral("qh-task-inprogress"));
        else if (checked.matchesAnywhere(inputAttributes))
            classes.append(QStringLiteral("qh-task-done"));
        // A group that took no part in the match has a negative location. When it did, the class
        // keeps the first paragraph on the checkbox's line.
        if (m.group(4).location >= 0)
            classes.append(QStringLiteral("qh-task-loose"));
        const QString attributes = m.captured(html, 1);
        out += QStringView(html).mid(copied, m.range().location - copied);
        // Groups 2 and 4 are put back unchanged, as the match has consumed them; only the opening
        // tag of the item is new.
        out += QStringLiteral("<li") + attributes + QStringLiteral(" class=\"") + classes.join(u' ')
            + QStringLiteral("\">") + m.captured(html, 2) + m.captured(html, 4);
        // Marks how far the input has been used, so the next copy starts just behind this match.
        copied = m.range().location + m.range().length;
    }
    // Every match ends past 0, so 0 means that nothing matched and the input can be returned as it
    // came.
    if (copied == 0)
        return html;
    // The text after the last match, without which the page would be cut off there.
    out += QStringView(html).mid(copied);
    return out;
}
