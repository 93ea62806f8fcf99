/*
 * Builds the whole stylesheet for a page that shows a diff and a merge preview, in a dark or a
 * light version. generate picks one Palette and appends rule after rule to a string through a
 * small lambda. Layout and fonts are the same in both versions, and only the palette's colours
 * differ. Views are switched by an "active" class on the page's elements, so the text needs no
 * rebuilding for that.
 */
#include "QHCore/Diff/QHDiffCSS.h"

namespace {

// The colours are filled in by position, and nothing but the order ties a value to its name. A new
// field must go in at the same place in both tables below; one left out at the end would be a null
// pointer and give an empty colour.
struct Palette {
    const char *bg, *text, *heading, *muted, *gutter, *border, *summaryBg, *insertBg, *insertText, *wordInsertBg,
        *deleteBg, *deleteText, *wordDeleteBg, *replaceBg, *replaceText;
};

// Line and word backgrounds share a hue and differ in alpha, 0.15 against 0.35, so a marked word
// stands out on a line of the same kind. Being translucent, they blend with whatever background
// lies beneath.
constexpr Palette dark { "#1e1e1e", "#d4d4d8", "#e4e4e7", "#71717a", "#52525b", "#3f3f46", "#27272a",
    "rgba(34, 197, 94, 0.15)", "#4ade80", "rgba(34, 197, 94, 0.35)", "rgba(239, 68, 68, 0.15)", "#f87171",
    "rgba(239, 68, 68, 0.35)", "rgba(250, 204, 21, 0.12)", "#fbbf24" };
// Against the light page the text tones are darker and the five tints have lower alphas than in
// the dark table.
constexpr Palette light { "#ffffff", "#1a1a2e", "#0f0f23", "#6b7280", "#9ca3af", "#e5e7eb", "#f9fafb",
    "rgba(34, 197, 94, 0.12)", "#15803d", "rgba(34, 197, 94, 0.30)", "rgba(239, 68, 68, 0.10)", "#b91c1c",
    "rgba(239, 68, 68, 0.25)", "rgba(250, 204, 21, 0.10)", "#a16207" };

} // namespace

QString QHDiffCSS::generate(bool isDark)
{
    const Palette &p = isDark ? dark : light;
    // The body rule sets a fixed-width font that elements inherit, so headings and labels have to
    // name this list to leave it.
    const QString sans = QStringLiteral("-apple-system, 'Helvetica Neue', sans-serif");
    const QString mono = QStringLiteral("'SF Mono', 'Menlo', monospace");
    QString css;
    // Selector and body go in unescaped, and the body has to bring its own semicolons. One call
    // gives one line, such as ".diff-unified { display: none; }".
    const auto rule = [&css](const QString &selector, const QString &body) {
        css += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
    };
    // Wraps a palette entry as a QString, the type that the arg calls with several values need.
    const auto c = [](const char *colour) { return QString::fromLatin1(colour); };

    // With border-box, the fixed widths further down include padding and border, so a 44px gutter
    // takes up 44px in all.
    rule("*", "box-sizing: border-box; margin: 0; padding: 0;");
    // This font list is written out separately from mono and has more fallbacks, so a change to
    // one does not reach the other.
    rule("body",
        QStringLiteral("font-family: 'SF Mono', 'Menlo', 'Consolas', 'Liberation Mono', monospace; font-size: 13px; "
                       "line-height: 1.6; color: %1; background: %2; -webkit-font-smoothing: antialiased;")
            .arg(c(p.text), c(p.bg)));
    rule(".diff-header",
        QStringLiteral("padding: 16px 20px 12px; border-bottom: 1px solid %1; font-family: %2;")
            .arg(c(p.border), sans));
    rule(".diff-header h1",
        QStringLiteral("font-size: 16px; font-weight: 600; color: %1; margin-bottom: 4px;").arg(c(p.heading)));
    rule(".diff-meta", QStringLiteral("font-size: 12px; color: %1; margin-bottom: 4px;").arg(c(p.muted)));
    rule(".diff-summary",
        QStringLiteral("display: flex; gap: 16px; font-family: %1; font-size: 12px; padding: 8px 20px; "
                       "border-bottom: 1px solid %2; background: %3;")
            .arg(sans, c(p.border), c(p.summaryBg)));
    rule(".stat-added", QStringLiteral("color: %1;").arg(c(p.insertText)));
    rule(".stat-deleted", QStringLiteral("color: %1;").arg(c(p.deleteText)));
    rule(".stat-modified", QStringLiteral("color: %1;").arg(c(p.replaceText)));
    rule(".diff-properties", QStringLiteral("padding: 12px 20px; border-bottom: 1px solid %1;").arg(c(p.border)));
    rule(".diff-properties h2",
        QStringLiteral("font-family: %1; font-size: 13px; font-weight: 600; color: %2; margin-bottom: 8px;")
            .arg(sans, c(p.heading)));
    // The percent sign in "100%" is left alone by arg, because no digit follows it.
    rule(".prop-table",
        QStringLiteral("width: 100%; border-collapse: collapse; font-family: %1; font-size: 12px;").arg(mono));
    rule(".prop-table td", "padding: 3px 8px; vertical-align: top;");
    rule(".prop-key", QStringLiteral("color: %1; width: 120px; font-weight: 500;").arg(c(p.muted)));
    // Property rows reuse the diff line tints for added and removed; the modified row takes the
    // replace tint.
    rule(".prop-added", QStringLiteral("background: %1;").arg(c(p.insertBg)));
    rule(".prop-removed", QStringLiteral("background: %1;").arg(c(p.deleteBg)));
    rule(".prop-modified", QStringLiteral("background: %1;").arg(c(p.replaceBg)));
    rule(".prop-arrow", QStringLiteral("color: %1; padding: 0 4px;").arg(c(p.muted)));
    // The old value is "mine", struck through in the deletion colour, and the new one is "theirs"
    // in the insertion colour, so a change reads from mine to theirs.
    rule(".prop-mine", QStringLiteral("color: %1; text-decoration: line-through;").arg(c(p.deleteText)));
    rule(".prop-theirs", QStringLiteral("color: %1;").arg(c(p.insertText)));
    // The unified view is hidden until it carries "active" as well. The two-class selector
    // outranks this one whatever their order. The side-by-side view and the merge preview work the
    // same way, so with no "active" set none of the three is visible.
    rule(".diff-unified", "display: none;");
    rule(".diff-unified.active", "display: block;");
    // pre-wrap keeps the indentation of the compared text while letting long lines wrap, and
    // break-all lets a long run without spaces break too. The minimum height equals the 22px line
    // height of the cells, so an empty line keeps its row.
    rule(".diff-line", "display: flex; min-height: 22px; white-space: pre-wrap; word-break: break-all;");
    // A basis that neither grows nor shrinks keeps the numbers in a straight column. Switching off
    // selection keeps them out of text copied from the diff.
    rule(".diff-gutter",
        QStringLiteral("flex: 0 0 44px; width: 44px; text-align: right; padding: 0 6px; color: %1; user-select: none; "
                       "-webkit-user-select: none; border-right: 1px solid %2; font-size: 11px; line-height: 22px;")
            .arg(c(p.gutter), c(p.border)));
    rule(".diff-gutter-mine, .diff-gutter-theirs", "width: 44px;");
    rule(".diff-prefix",
        QStringLiteral("flex: 0 0 20px; width: 20px; text-align: center; color: %1; font-weight: 600; "
                       "user-select: none; -webkit-user-select: none; line-height: 22px;")
            .arg(c(p.muted)));
    rule(".diff-content", "flex: 1; padding: 0 8px; line-height: 22px;");
    rule(".diff-line-equal", "background: transparent;");
    rule(".diff-line-insert", QStringLiteral("background: %1;").arg(c(p.insertBg)));
    rule(".diff-line-delete", QStringLiteral("background: %1;").arg(c(p.deleteBg)));
    // A replaced line is coloured as a deletion on mine and an insertion on theirs. The replace
    // tint is not used for lines, only for modified properties and conflict headers.
    rule(".diff-line-replace-mine", QStringLiteral("background: %1;").arg(c(p.deleteBg)));
    rule(".diff-line-replace-theirs", QStringLiteral("background: %1;").arg(c(p.insertBg)));
    // The strike-through marks a deleted word without relying on colour alone; inserted words have
    // none.
    rule(".diff-word-delete",
        QStringLiteral("background: %1; font-weight: 600; text-decoration: line-through; "
                       "text-decoration-color: %2; border-radius: 2px; padding: 0 1px;")
            .arg(c(p.wordDeleteBg), c(p.deleteText)));
    rule(".diff-word-insert",
        QStringLiteral("background: %1; font-weight: 600; border-radius: 2px; padding: 0 1px;").arg(c(p.wordInsertBg)));
    rule(".diff-sidebyside", "display: none;");
    rule(".diff-sidebyside.active", "display: flex;");
    // The panes share the width equally, and content too wide for one scrolls inside it instead of
    // pushing the other aside.
    rule(".diff-side",
        QStringLiteral("flex: 1; min-width: 0; overflow-x: auto; border-right: 1px solid %1;").arg(c(p.border)));
    rule(".diff-side:last-child", "border-right: none;");
    rule(".diff-side-header",
        QStringLiteral("font-family: %1; font-size: 12px; font-weight: 600; color: %2; padding: 6px 12px; "
                       "background: %3; border-bottom: 1px solid %4; position: sticky; top: 0; z-index: 1;")
            .arg(sans, c(p.heading), c(p.summaryBg), c(p.border)));
    // Two classes outrank the single-class gutter rules above, so a side pane gets 36px instead of
    // 44px. Basis and width change together, because in a flex row the basis takes precedence over
    // the width.
    rule(".diff-side .diff-gutter", "flex: 0 0 36px; width: 36px;");
    rule(".diff-side .diff-content", "padding: 0 6px;");
    rule(".merge-preview", QStringLiteral("display: none; border-top: 2px solid %1;").arg(c(p.border)));
    rule(".merge-preview.active", "display: block;");
    rule(".merge-preview-header",
        QStringLiteral("font-family: %1; font-size: 13px; font-weight: 600; color: %2; padding: 10px 20px; "
                       "background: %3; border-bottom: 1px solid %4;")
            .arg(sans, c(p.heading), c(p.summaryBg), c(p.border)));
    rule(".merge-content",
        QStringLiteral(
            "font-family: %1; font-size: 13px; padding: 12px 20px; line-height: 1.6; white-space: pre-wrap; color: %2;")
            .arg(mono, c(p.text)));
    // Hiding the overflow clips the header's background to the rounded corners.
    rule(".merge-conflict",
        QStringLiteral("border: 1px solid %1; border-radius: 4px; margin: 8px 0; overflow: hidden;")
            .arg(c(p.replaceText)));
    rule(".merge-conflict-header",
        QStringLiteral(
            "font-family: %1; font-size: 11px; font-weight: 600; color: %2; padding: 4px 8px; background: %3;")
            .arg(sans, c(p.replaceText), c(p.replaceBg)));
    rule(".merge-conflict-option", "padding: 4px 8px; cursor: pointer;");
    rule(".merge-conflict-option:hover", QStringLiteral("background: %1;").arg(c(p.summaryBg)));
    // This has the same specificity as the hover rule and wins by coming later, so a selected
    // option keeps its tint under the pointer. Swapping the two would let hover cover it.
    rule(".merge-conflict-option.selected", QStringLiteral("background: %1;").arg(c(p.insertBg)));
    rule(".merge-conflict-option input[type=\"radio\"]", "margin-right: 6px;");
    rule(".merge-conflict-option code",
        QStringLiteral("font-family: %1; font-size: 12px; background: %2; padding: 1px 4px; border-radius: 2px;")
            .arg(mono, c(p.summaryBg)));
    rule(".merge-conflict-option strong",
        QStringLiteral("font-family: %1; font-size: 11px; margin-right: 4px;").arg(sans));
    rule(".merge-section", QStringLiteral("padding: 12px 20px; border-bottom: 1px solid %1;").arg(c(p.border)));
    rule(".merge-section h3",
        QStringLiteral("font-family: %1; font-size: 12px; font-weight: 600; color: %2; margin-bottom: 8px; "
                       "text-transform: uppercase; letter-spacing: 0.5px;")
            .arg(sans, c(p.heading)));
    rule(".merge-resolved",
        QStringLiteral("font-family: %1; font-size: 12px; white-space: pre-wrap; color: %2; line-height: 1.5; "
                       "border-left: 2px solid %3; padding-left: 8px; margin: 4px 0;")
            .arg(mono, c(p.muted), c(p.border)));
    // A long result scrolls inside a box of at most 300px instead of stretching the page.
    rule(".merge-result-preview",
        QStringLiteral("font-family: %1; font-size: 12px; white-space: pre-wrap; color: %2; padding: 12px; "
                       "background: %3; border-radius: 4px; border: 1px solid %4; line-height: 1.6; "
                       "max-height: 300px; overflow-y: auto;")
            .arg(mono, c(p.text), c(p.summaryBg), c(p.border)));
    rule(".diff-empty",
        QStringLiteral("font-family: %1; text-align: center; padding: 60px 20px; color: %2; font-size: 14px;")
            .arg(sans, c(p.muted)));
    return css;
}
