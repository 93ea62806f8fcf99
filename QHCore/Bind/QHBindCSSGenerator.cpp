/*
 * Turns a bind spec into one stylesheet for paged HTML. css() writes the page rules first, then
 * the rules for text, headings, scene breaks, code, pictures, tables, contents and footnotes, and
 * the theme text last, so that a theme rule beats an earlier one of equal specificity. Header and
 * footer templates pass through marginBoxContent(), which mixes quoted text with page counters and
 * the running title set by the part and chapter headings. Small helpers keep number format, units
 * and quoting the same throughout, and QHBindThemes supplies the theme texts by id.
 */
#include "QHBindCSSGenerator.h"

#include "QHCore/Bind/QHBindTokens.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace QHBindCSSGenerator {

namespace {

using Declarations = std::initializer_list<QString>;

// Callers pass each declaration as "property: value" without a semicolon, which is added here. The
// order is kept, and it matters where a shorthand such as "border" comes before "border-top".
QString rule(const QString &selector, Declarations declarations)
{
    QString out = selector + QStringLiteral(" {\n");
    for (const QString &declaration : declarations)
        out += QStringLiteral("  ") + declaration + QStringLiteral(";\n");
    return out + QStringLiteral("}\n");
}

// The enum's raw value goes into the sheet as it is, so it has to be a valid text-align keyword.
QString alignment(QHBindAlignment a)
{
    return QHBindOptions::rawValue(a);
}

// The unit has to follow the number without a space to form a CSS length: 11 gives "11.0pt".
QString pt(double value)
{
    return number(value) + QStringLiteral("pt");
}

QString in(double value)
{
    return number(value) + QStringLiteral("in");
}

// Writes the text as a CSS string in the given quote character. Backslashes and that quote get a
// backslash, while the other kind of quote passes unchanged. A raw newline would end the string
// early, so it becomes "\A ", and "<" becomes "\3C " so that text like "</style>" cannot close a
// surrounding style element. The space after a hex escape belongs to it: without the space, a
// newline followed by "b" would be read as the single code "\Ab".
QString escaped(const QString &text, QChar quote)
{
    QString out = quote;
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == quote)
            out += QStringLiteral("\\") + c;
        else if (c == u'\n')
            out += QStringLiteral("\\A ");
        else if (c == u'<')
            out += QStringLiteral("\\3C ");
        else
            out += c;
    }
    return out + quote;
}

// Returns only the indented declaration lines; the caller writes the selector and both braces. The
// margin runs top, right, bottom, left, so only the spacing before and after the heading comes
// from the spec. The break rule is given under its older and its newer property name, for engines
// that know just one of them, and keeps a heading on the page of the text it introduces.
QString headingDeclarations(const QHBindHeading &h, const QString &font, bool preLine)
{
    QString out;
    const QStringList declarations { QStringLiteral("font-family: ") + font,
        QStringLiteral("font-size: ") + pt(h.sizePt),
        QStringLiteral("font-weight: ") + (h.weight == QHBindFontWeight::bold ? "bold" : "normal"),
        QStringLiteral("text-align: ") + alignment(h.alignment),
        QStringLiteral("margin: ") + pt(h.spacingBeforePt) + QStringLiteral(" 0 ") + pt(h.spacingAfterPt)
            + QStringLiteral(" 0"),
        QStringLiteral("text-indent: 0"), QStringLiteral("page-break-after: avoid"),
        QStringLiteral("break-after: avoid-page"), QStringLiteral("line-height: 1.2") };
    for (const QString &d : declarations)
        out += QStringLiteral("  ") + d + QStringLiteral(";\n");
    // With pre-line, a newline inside the heading text shows as a line break while runs of spaces
    // still collapse.
    if (preLine)
        out += QStringLiteral("  white-space: pre-line;\n");
    return out;
}

// Writes the @page block with size, margins and margin boxes, then the optional first-page block,
// then the rule that feeds the running title.
QString pageRules(
    const QHBindSpec &spec, const QString &tagName, const QString &author, const QDateTime &date, const QLocale &locale)
{
    const QHBindPage &page = spec.page;
    QString out = QStringLiteral("@page {\n");
    out += QStringLiteral("  size: ") + in(page.widthIn) + u' ' + in(page.heightIn) + QStringLiteral(";\n");
    out += QStringLiteral("  margin-top: ") + in(page.marginIn.topIn) + QStringLiteral(";\n");
    out += QStringLiteral("  margin-bottom: ") + in(page.marginIn.bottomIn) + QStringLiteral(";\n");
    out += QStringLiteral("  margin-left: ") + in(page.marginIn.leftIn) + QStringLiteral(";\n");
    out += QStringLiteral("  margin-right: ") + in(page.marginIn.rightIn) + QStringLiteral(";\n");
    const QHBindHeaderFooter &hf = spec.headerFooter;
    // The style picks the boxes: a published book runs its footers (the page number centred when
    // all three are empty), a submission its headers, and none runs none.
    static const QString pageNumber = QStringLiteral("{page}");
    // Switched-off boxes point at this default-constructed string, which the loop below skips. It
    // has to live as long as the array.
    const QString none;
    const bool footers = hf.style == QHBindHeaderFooterStyle::publishedBook;
    const bool headers = hf.style == QHBindHeaderFooterStyle::agentSubmission;
    // Only a published book with all three footers empty gets the automatic number; one filled
    // footer, say the left, turns it off and leaves the centre empty.
    const bool bareNumber = footers && hf.footerLeft.isEmpty() && hf.footerCenter.isEmpty() && hf.footerRight.isEmpty();
    // Holds pointers to the spec's own strings and to the two locals above, so nothing is copied
    // and all of them must stay alive until the last loop over the boxes. Headers and footers are
    // never both on, since each belongs to a different style.
    const std::pair<const char *, const QString *> boxes[] { { "@top-left", headers ? &hf.headerLeft : &none },
        { "@top-center", headers ? &hf.headerCenter : &none }, { "@top-right", headers ? &hf.headerRight : &none },
        { "@bottom-left", footers ? &hf.footerLeft : &none },
        { "@bottom-center",
            bareNumber    ? &pageNumber
                : footers ? &hf.footerCenter
                          : &none },
        { "@bottom-right", footers ? &hf.footerRight : &none } };
    for (const auto &[box, text] : boxes) {
        if (text->isEmpty())
            continue;
        out += QStringLiteral("  ") + QLatin1String(box) + QStringLiteral(" {\n");
        out += QStringLiteral("    font-family: inherit;\n    font-size: 10pt;\n    color: #555;\n");
        out += QStringLiteral("    content: ") + marginBoxContent(*text, spec, tagName, author, date, locale)
            + QStringLiteral(";\n  }\n");
    }
    out += QStringLiteral("}\n\n");
    // All six boxes are cleared by name, used or not, which keeps this block independent of the
    // style chosen above. "@page :first" is more specific than plain "@page", so "content: none"
    // wins on the first page.
    if (hf.firstPageBlank) {
        out += QStringLiteral("@page :first {\n");
        for (const auto &[box, text] : boxes)
            out += QStringLiteral("  ") + QLatin1String(box) + QStringLiteral(" { content: none; }\n");
        out += QStringLiteral("}\n");
    }
    // "{title}" in a box is the running part or chapter title.
    out += QStringLiteral("h1.bind-part, h1.bind-chapter { string-set: bind-title content(text); }\n");
    return out;
}

} // namespace

// Formats a number the same way in every locale, with "." as the decimal mark, because CSS accepts
// no comma there. The result is the shortest text that reads back as the same double: 1.5 gives
// "1.5" and 12 gives "12.0".
QString number(double value)
{
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
    // the error code is not needed.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Only plain whole numbers get ".0". The letters tested for stand in exponents, "nan" and
    // "inf", where a suffix would spoil the text.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

QString cssString(const QString &text)
{
    return escaped(text, u'"');
}

// Returns the font name followed by fallbacks of the same kind. The kind is guessed from words in
// the lower-cased name, since no font is opened here.
QString fontStack(const QString &fontName)
{
    // System font names work as keywords and stay unquoted; in quotes they would be looked up as
    // ordinary family names.
    if (fontName.startsWith(u"-apple-system") || fontName.startsWith(u"system-ui"))
        return fontName + QStringLiteral(", system-ui, sans-serif");
    const QString lower = fontName.toLower();
    const auto containsAny = [&lower](std::initializer_list<const char *> words) {
        return std::any_of(
            words.begin(), words.end(), [&lower](const char *w) { return lower.contains(QLatin1String(w)); });
    };
    // Both tests are needed because a name can match both: "PT Sans Mono" holds "sans" and "mono"
    // and gets the monospace fallbacks, while "PT Sans" gets the sans-serif ones.
    const bool mono = containsAny({ "mono", "courier", "menlo", "consolas" });
    const bool sans = containsAny({ "sans", "helvetica", "arial" });
    // "Inter" contains none of the sans words and so has its own test. A name that matches
    // nothing, such as "Garamond", ends with the serif fallbacks.
    QString fallback;
    if (sans)
        fallback = mono ? QStringLiteral("Menlo, Consolas, monospace") : QStringLiteral("Helvetica, Arial, sans-serif");
    else if (lower.contains(u"inter") && !mono)
        fallback = QStringLiteral("Helvetica, Arial, sans-serif");
    else if (mono)
        fallback = QStringLiteral("Menlo, Consolas, monospace");
    else
        fallback = QStringLiteral("Georgia, 'Times New Roman', serif");
    // The chosen name is quoted, so spaces and punctuation in it cannot break up the font list.
    return escaped(fontName, u'\'') + QStringLiteral(", ") + fallback;
}

// Converts a header or footer template into a CSS content value. Page numbers are known only at
// layout time, so their placeholders become counters between quoted strings: "Page {page} of
// {pagecount}" gives "Page " counter(page) " of " counter(pages), with the quotes kept. Other
// placeholders are resolved now and become plain text.
QString marginBoxContent(const QString &templateText, const QHBindSpec &, const QString &tagName, const QString &author,
    const QDateTime &date, const QLocale &locale)
{
    // Number and title fields stay empty, because a margin box belongs to no single chapter; its
    // title comes from the running string instead.
    const QHBindTokenContext context { tagName, author, date, locale, {}, {}, {}, {}, {} };
    QStringList pieces;
    QString text;
    // Ends the current run of text before a counter is added, which keeps the pieces in template
    // order. Empty runs add nothing, so two counters side by side have no empty string between
    // them.
    const auto flushText = [&] {
        if (!text.isEmpty())
            pieces << cssString(text);
        text.clear();
    };
    const qsizetype size = templateText.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = templateText[i];
        // A doubled brace stands for one literal brace and is tested before placeholders:
        // "{{page}}" prints "{page}" and no number.
        const bool doubled = i + 1 < size && templateText[i + 1] == c;
        if ((c == u'{' || c == u'}') && doubled) {
            text += c;
            i += 2;
            continue;
        }
        // A "{" with no "}" after it, and a single "}", are ordinary text. Only an opening brace
        // starts the search, so other characters get -1 straight away.
        const qsizetype close = c == u'{' ? templateText.indexOf(u'}', i + 1) : -1;
        if (close < 0) {
            text += c;
            ++i;
            continue;
        }
        // The token keeps both braces, as the comparisons below and the resolver are given it in
        // that form. The index moves past it first, so every branch makes progress.
        const QString token = templateText.mid(i, close - i + 1);
        i = close + 1;
        if (token == u"{page}" || token == u"{pagecount}" || token == u"{title}") {
            flushText();
            pieces << (token == u"{page}"     ? QStringLiteral("counter(page)")
                    : token == u"{pagecount}" ? QStringLiteral("counter(pages)")
                                              : QStringLiteral("string(bind-title)"));
            continue;
        }
        // A placeholder without a value prints nothing.
        const QString value = QHBindTokenResolver::resolve(token, context);
        // A resolved value joins the literal text around it, and both end up in the same quoted
        // string.
        if (value != token)
            text += value;
    }
    flushText();
    // A content declaration without a value would be invalid, so an empty result is written as a
    // pair of quotes.
    if (pieces.isEmpty())
        return cssString({});
    return pieces.join(u' ');
}

// The tag name, author, date and locale reach only the margin boxes; the rest of the sheet depends
// on the spec alone. Keep the theme at the end when adding rules, since its plain selectors rely
// on coming later.
QString css(
    const QHBindSpec &spec, const QString &tagName, const QString &author, const QDateTime &date, const QLocale &locale)
{
    const QHBindTypography &t = spec.typography;
    const QString bodyFont = fontStack(t.bodyFont);
    const QString headingFont = fontStack(t.headingFont);
    const QString codeFont = fontStack(t.codeFont);
    QString out = pageRules(spec, tagName, author, date, locale);

    // Body and paragraphs.
    const QString lineHeight = number(QHBindOptions::lineHeightMultiplier(t.lineSpacing));
    const QString align = t.justifyBody ? QStringLiteral("justify") : QStringLiteral("left");
    // Justified text may be hyphenated automatically, which avoids wide gaps between words.
    // Left-aligned text breaks only at hyphens already in it.
    const QString hyphens = t.justifyBody ? QStringLiteral("auto") : QStringLiteral("manual");
    out += rule(QStringLiteral("body"),
        { QStringLiteral("font-family: ") + bodyFont, QStringLiteral("font-size: ") + pt(t.bodySizePt),
            QStringLiteral("line-height: ") + lineHeight, QStringLiteral("text-align: ") + align,
            QStringLiteral("hyphens: ") + hyphens, QStringLiteral("-webkit-hyphens: ") + hyphens,
            QStringLiteral("margin: 0"), QStringLiteral("padding: 0"), QStringLiteral("widows: 3"),
            QStringLiteral("orphans: 3") });
    // Paragraph spacing goes below the paragraph only. An indent of zero or less is written as
    // plain "0".
    out += rule(QStringLiteral("p"),
        { QStringLiteral("margin: 0 0 ") + pt(t.paragraphSpacingPt) + QStringLiteral(" 0"),
            QStringLiteral("text-indent: ")
                + (t.firstLineIndentIn > 0 ? in(t.firstLineIndentIn) : QStringLiteral("0")) });
    // The first paragraph after a heading or scene break is not indented. These selectors are more
    // specific than plain "p", so they win over the rule above and over a theme's "p" rule as
    // well.
    out += rule(
        QStringLiteral("h1 + p, h2 + p, h3 + p,\nh1.bind-chapter + p, h1.bind-part + p,\n.bind-scenebreak + p, hr + p"),
        { QStringLiteral("text-indent: 0") });

    // Headings.
    const QHBindHeading *levels[] { &spec.headings.h1, &spec.headings.h2, &spec.headings.h3 };
    // The index starts at 0 and the tag at 1, so levels[0] styles h1. arg() applies to the
    // selector text alone, before the joining, so a "%1" in a font name would stay untouched.
    for (int n = 0; n < 3; ++n)
        out += QStringLiteral("h%1 {\n").arg(n + 1) + headingDeclarations(*levels[n], headingFont, false)
            + QStringLiteral("}\n");

    // Scene breaks.
    const QHBindSceneBreak &sb = spec.sceneBreak;
    // Markdown turns "---" into an hr element, and the assembler writes that between scenes. Each
    // case therefore restyles hr instead of needing markup of its own, and a rule typed inside a
    // note looks the same.
    switch (sb.rendering) {
    case QHBindSceneBreakRendering::horizontalRule:
        // "border: none" removes the browser's default frame before the top line is drawn. The
        // automatic side margins centre the quarter-width line.
        out += rule(QStringLiteral("hr"),
            { QStringLiteral("border: none"), QStringLiteral("border-top: 1px solid currentColor"),
                QStringLiteral("width: 25%"),
                QStringLiteral("margin: ") + pt(sb.spacingBeforePt) + QStringLiteral(" auto ") + pt(sb.spacingAfterPt)
                    + QStringLiteral(" auto") });
        break;
    case QHBindSceneBreakRendering::blankLine:
        // The gap is made of height with no margins, so 12 before and 12 after give an invisible
        // block 24.0pt high.
        out += rule(QStringLiteral("hr"),
            { QStringLiteral("border: none"), QStringLiteral("height: ") + pt(sb.spacingBeforePt + sb.spacingAfterPt),
                QStringLiteral("margin: 0") });
        break;
    case QHBindSceneBreakRendering::centeredText:
        // The hr itself has no height; the visible text comes from the hr::after rule below.
        // Overflow must be visible, or browsers that clip hr content would hide it. The break
        // rules keep the mark with the text on both sides, so it does not stand alone at the edge
        // of a page.
        out += rule(QStringLiteral("hr"),
            { QStringLiteral("border: none"), QStringLiteral("height: 0"),
                QStringLiteral("text-align: ") + alignment(sb.alignment),
                QStringLiteral("margin: ") + pt(sb.spacingBeforePt) + QStringLiteral(" 0 ") + pt(sb.spacingAfterPt)
                    + QStringLiteral(" 0"),
                QStringLiteral("page-break-after: avoid"), QStringLiteral("page-break-before: avoid"),
                QStringLiteral("break-after: avoid-page"), QStringLiteral("break-before: avoid-page"),
                QStringLiteral("overflow: visible") });
        // cssString() quotes the text and escapes it, and "white-space: pre" keeps several spaces
        // between symbols. As an inline block, the text follows the text-align of the hr.
        out += rule(QStringLiteral("hr::after"),
            { QStringLiteral("content: ") + cssString(sb.text), QStringLiteral("display: inline-block"),
                QStringLiteral("white-space: pre"), QStringLiteral("letter-spacing: 0.4em"),
                QStringLiteral("font-size: 1.1em") });
        break;
    }

    // Code.
    out += rule(QStringLiteral("pre, code, kbd, samp"),
        { QStringLiteral("font-family: ") + codeFont, QStringLiteral("font-size: ") + pt(t.codeSizePt) });
    // Long code lines wrap, even inside a word, because a printed page cannot scroll sideways.
    out += rule(QStringLiteral("pre"),
        { QStringLiteral("background: #f5f5f5"), QStringLiteral("padding: 0.5em"), QStringLiteral("border-radius: 4px"),
            QStringLiteral("white-space: pre-wrap"), QStringLiteral("overflow-wrap: anywhere") });
    out += rule(QStringLiteral("code"),
        { QStringLiteral("background: #f5f5f5"), QStringLiteral("padding: 0.1em 0.3em"),
            QStringLiteral("border-radius: 3px") });
    // Code inside pre matches the inline rule above too. This clears its background and padding,
    // so the block does not show a second box inside the first.
    out += rule(
        QStringLiteral("pre code"), { QStringLiteral("background: transparent"), QStringLiteral("padding: 0") });

    // Page break.
    out += rule(QStringLiteral(".bind-pagebreak"),
        { QStringLiteral("page-break-after: always"), QStringLiteral("break-after: page"),
            QStringLiteral("height: 0") });

    // Title page, chapter and part headings.
    const double textHeight = spec.page.heightIn - spec.page.marginIn.topIn - spec.page.marginIn.bottomIn;
    // Centring down the page needs a box as high as the text area: a 9in page with 0.75in margins
    // above and below gives 7.5in. The column direction makes justify-content work vertically and
    // align-items horizontally.
    out += rule(QStringLiteral(".bind-titlepage"),
        { QStringLiteral("display: flex"), QStringLiteral("flex-direction: column"),
            QStringLiteral("justify-content: center"), QStringLiteral("align-items: center"),
            QStringLiteral("text-align: center"), QStringLiteral("min-height: ") + in(textHeight),
            QStringLiteral("page-break-before: avoid"), QStringLiteral("page-break-after: always"),
            QStringLiteral("break-after: page") });
    // Headings carry their own alignment from the spec and would not inherit the centring. The
    // class in the selector outranks the plain h1, h2, h3 and p rules.
    out += rule(QStringLiteral(".bind-titlepage h1,\n.bind-titlepage h2,\n.bind-titlepage h3,\n.bind-titlepage p"),
        { QStringLiteral("text-align: center"), QStringLiteral("text-indent: 0") });
    // Repeats the h1 style under a class selector, so a theme's plain h1 size or alignment does
    // not change chapter headings. Properties not listed here, such as colour, still come from the
    // theme.
    out += QStringLiteral("h1.bind-chapter {\n") + headingDeclarations(spec.headings.h1, headingFont, false)
        + QStringLiteral("}\n");
    // Parts have a style of their own in the spec, and only they keep newlines in the heading
    // text.
    out += QStringLiteral("h1.bind-part {\n") + headingDeclarations(spec.headings.part, headingFont, true)
        + QStringLiteral("}\n");

    // Figures and pictures.
    const double pictureHeight = std::max(1.0, 0.95 * textHeight);
    out += rule(QStringLiteral("figure.qh-figure"),
        { QStringLiteral("margin: 1.2em 0"), QStringLiteral("text-align: center"),
            QStringLiteral("page-break-inside: avoid"), QStringLiteral("break-inside: avoid") });
    out += rule(QStringLiteral("figure.qh-figure figcaption"),
        { QStringLiteral("margin-top: 0.4em"), QStringLiteral("font-size: 0.85em"),
            QStringLiteral("font-style: italic"), QStringLiteral("color: #555"),
            QStringLiteral("text-align: center") });
    out += u'\n';
    // The height limit is 95% of the text height but at least 1in, which leaves a little room on
    // the page and stays usable with extreme margins: 8in of text height gives 7.60in. With
    // "height: auto" a picture narrowed to the text width keeps its proportions.
    out += rule(QStringLiteral("img"),
        { QStringLiteral("max-width: 100%"),
            QStringLiteral("max-height: ") + QString::number(pictureHeight, 'f', 2) + QStringLiteral("in"),
            QStringLiteral("height: auto") });

    // Diagrams.
    out += rule(QStringLiteral("figure.bind-mermaid, figure.bind-mermaid-caption"),
        { QStringLiteral("margin: 0.8em auto"), QStringLiteral("padding: 0"), QStringLiteral("text-align: center"),
            QStringLiteral("page-break-inside: avoid"), QStringLiteral("break-inside: avoid"),
            QStringLiteral("max-width: 100%") });
    // An svg is not matched by the img rule, so its width is limited here.
    out += rule(QStringLiteral("figure.bind-mermaid img, figure.bind-mermaid svg"),
        { QStringLiteral("max-width: 100%"), QStringLiteral("height: auto") });
    out += rule(QStringLiteral("figure.bind-mermaid-caption em"),
        { QStringLiteral("color: #666"), QStringLiteral("font-size: 0.9em") });

    // Tables.
    out += rule(QStringLiteral("table"),
        { QStringLiteral("border-collapse: collapse"), QStringLiteral("width: 100%"), QStringLiteral("margin: 0.6em 0"),
            QStringLiteral("page-break-inside: avoid"), QStringLiteral("break-inside: avoid"),
            QStringLiteral("font-size: 0.95em") });
    // The left alignment replaces the browser's centred header cells and is the default for
    // columns without an alignment of their own.
    out += rule(QStringLiteral("th, td"),
        { QStringLiteral("border: 1px solid #c8c8c8"), QStringLiteral("padding: 0.45em 0.7em"),
            QStringLiteral("vertical-align: top"), QStringLiteral("text-align: left") });
    out += rule(QStringLiteral("thead"), { QStringLiteral("background: #f5f5f5") });
    out += rule(QStringLiteral("thead th"), { QStringLiteral("font-weight: 600") });
    out += rule(QStringLiteral("tbody tr:nth-child(2n)"), { QStringLiteral("background: #fafafa") });
    // The align attribute counts for less than any stylesheet rule, so "text-align: left" above
    // would cancel it. These three attribute selectors bring the column alignment back and are
    // specific enough to win.
    out += QStringLiteral("th[align=\"center\"], td[align=\"center\"] { text-align: center; }\n");
    out += QStringLiteral("th[align=\"right\"], td[align=\"right\"] { text-align: right; }\n");
    out += QStringLiteral("th[align=\"left\"], td[align=\"left\"] { text-align: left; }\n");

    // Table of contents.
    out += rule(QStringLiteral("nav.bind-toc"),
        { QStringLiteral("page-break-after: always"), QStringLiteral("break-after: page"),
            QStringLiteral("margin: 0 0 1em 0") });
    // The title of the contents is an h1 as well; the longer selector keeps the body's heading
    // size and margins off it.
    out += rule(QStringLiteral("nav.bind-toc h1.bind-toc-title"),
        { QStringLiteral("font-size: 1.6em"), QStringLiteral("font-weight: 600"), QStringLiteral("text-align: center"),
            QStringLiteral("margin: 0 0 1.2em 0"), QStringLiteral("padding: 0"), QStringLiteral("text-indent: 0"),
            QStringLiteral("line-height: 1.2") });
    out += rule(QStringLiteral("nav.bind-toc ol.bind-toc-list"),
        { QStringLiteral("list-style: none"), QStringLiteral("padding: 0"), QStringLiteral("margin: 0") });
    out += rule(QStringLiteral("nav.bind-toc li.bind-toc-entry"),
        { QStringLiteral("margin: 0.35em 0"), QStringLiteral("line-height: 1.5"), QStringLiteral("text-indent: 0") });
    // Chapter entries are set in, so they stand out from entries of other kinds.
    out += rule(QStringLiteral("nav.bind-toc li.bind-toc-entry-chapter"), { QStringLiteral("padding-left: 1.5em") });
    out += rule(QStringLiteral("nav.bind-toc a"),
        { QStringLiteral("text-decoration: none"), QStringLiteral("color: inherit") });
    out += rule(QStringLiteral("nav.bind-toc a:hover"), { QStringLiteral("text-decoration: underline") });
    // Floating moves the page number to the right edge while the entry's text stays on the left.
    out += rule(
        QStringLiteral("nav.bind-toc .toc-page"), { QStringLiteral("float: right"), QStringLiteral("color: #666") });

    // Footnotes.
    out += rule(QStringLiteral("section.footnotes"),
        { QStringLiteral("margin-top: 1.5em"), QStringLiteral("font-size: 0.85em"),
            QStringLiteral("line-height: 1.45") });
    // The line above the footnotes is also an hr and would take on the scene-break look. This more
    // specific rule resets it to a thin grey line; "border: 0" has to come first, because it
    // clears all four sides.
    out += rule(QStringLiteral("section.footnotes hr"),
        { QStringLiteral("border: 0"), QStringLiteral("border-top: 1px solid #c8c8c8"),
            QStringLiteral("margin: 0.6em 0"), QStringLiteral("height: 0"), QStringLiteral("overflow: hidden") });
    // Stops a scene-break text from being printed at the footnote line. It has no effect with the
    // other two renderings, so it is written in every case.
    out += rule(QStringLiteral("section.footnotes hr::after"), { QStringLiteral("content: none") });
    out += rule(
        QStringLiteral("section.footnotes ol"), { QStringLiteral("padding-left: 1.6em"), QStringLiteral("margin: 0") });
    out += rule(QStringLiteral("section.footnotes li"), { QStringLiteral("margin: 0.35em 0") });
    out += rule(QStringLiteral("section.footnotes a.footnote-backref"),
        { QStringLiteral("text-decoration: none"), QStringLiteral("margin-left: 0.3em") });
    out += rule(QStringLiteral("section.footnotes-chapter"),
        { QStringLiteral("margin-top: 1em"), QStringLiteral("page-break-after: avoid"),
            QStringLiteral("break-after: avoid-page") });
    out += rule(QStringLiteral("sup.footnote-ref a"), { QStringLiteral("text-decoration: none") });

    // An id without a text of its own adds nothing, and the generated rules then stand alone.
    const QString theme = QHBindThemes::css(spec.theme);
    out += theme;
    if (!theme.isEmpty() && !theme.endsWith(u'\n'))
        out += u'\n';
    return out;
}

} // namespace QHBindCSSGenerator

namespace QHBindThemes {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new theme needs an entry here and, if it changes the look, a branch in css()
// under the same id in lower case.
const QList<Descriptor> &all()
{
    static const QList<Descriptor> themes { { QStringLiteral("manuscript"), QStringLiteral("Manuscript") },
        { QStringLiteral("github"), QStringLiteral("GitHub") }, { QStringLiteral("swiss"), QStringLiteral("Swiss") },
        { QStringLiteral("academic"), QStringLiteral("Academic") } };
    return themes;
}

// Compares the id exactly, without the lower-casing that css() does. An unknown id gets the name
// of the theme that adds no rules.
QString displayName(const QString &id)
{
    for (const Descriptor &theme : all()) {
        if (theme.id == id)
            return theme.displayName;
    }
    return QStringLiteral("Manuscript");
}

// Returns rules that go after the generated ones, so where the selectors are equally specific they
// replace values from the spec, such as the body font and line height. What a theme leaves out,
// such as the body font size, stays as the spec has it.
QString css(const QString &id)
{
    const QString lower = id.toLower();
    if (lower == u"academic") {
        // In these raw strings a closing parenthesis followed by a double quote ends the text, so
        // the CSS must not contain that pair. This theme justifies and hyphenates whatever the
        // spec says. Cells lose their generated borders, so that only the rules of the table and
        // its header remain. The print-color-adjust lines ask the browser to print code
        // backgrounds, which it may otherwise leave out.
        return QStringLiteral(R"(/* Academic */
body {
  font-family: Georgia, "Iowan Old Style", "Palatino Linotype", "Book Antiqua", serif;
  color: #1a1a1a;
  line-height: 1.7;
  text-align: justify;
  hyphens: auto;
  -webkit-hyphens: auto;
}
h1, h2, h3, h4, h5, h6 {
  font-family: Georgia, "Iowan Old Style", "Palatino Linotype", "Book Antiqua", serif;
  color: #1a1a1a;
  font-weight: 700;
  line-height: 1.25;
}
h1 { font-size: 1.9em; text-align: center; }
a { color: #00529b; text-decoration: none; }
blockquote {
  margin: 1em 1.5em;
  padding: 0;
  border: none;
  font-style: italic;
  color: #333333;
}
pre {
  background: #f7f7f4;
  border-radius: 3px;
  padding: 0.8em;
  -webkit-print-color-adjust: exact;
  print-color-adjust: exact;
}
code {
  background: #f7f7f4;
  border-radius: 3px;
  padding: 0.1em 0.3em;
  -webkit-print-color-adjust: exact;
  print-color-adjust: exact;
}
pre code { background: transparent; padding: 0; }
/* Booktabs: rules above and below the table and under the header */
table { border-collapse: collapse; border-top: 2px solid #1a1a1a; border-bottom: 2px solid #1a1a1a; font-size: 0.95em; }
th, td { border: none; padding: 0.45em 0.8em; }
thead { background: transparent; }
thead th { border-bottom: 1px solid #1a1a1a; font-weight: 700; }
tbody tr:nth-child(2n) { background: transparent; }
hr { border: none; border-top: 1px solid #999999; width: 25%; height: 0; }
)");
    }
    if (lower == u"swiss") {
        // Paragraphs are separated by a 1em gap and not by an indent, which replaces both
        // paragraph values from the spec. The line under a link uses currentColor and so follows
        // the link's red.
        return QStringLiteral(R"(/* Swiss */
body {
  font-family: "Helvetica Neue", Inter, Helvetica, Arial, sans-serif;
  color: #111111;
  line-height: 1.6;
  text-align: left;
  hyphens: manual;
  -webkit-hyphens: manual;
}
h1, h2, h3, h4, h5, h6 {
  font-family: "Helvetica Neue", Inter, Helvetica, Arial, sans-serif;
  color: #111111;
  font-weight: 700;
  letter-spacing: -0.01em;
  line-height: 1.1;
}
h1 { font-size: 2.2em; }
p { text-indent: 0; margin: 0 0 1em 0; }
a { color: #e3120b; text-decoration: none; border-bottom: 1px solid currentColor; }
blockquote {
  margin: 1em 0;
  padding: 0 0 0 1em;
  border-left: 2px solid #111111;
  color: #333333;
  font-style: normal;
}
pre {
  background: #f4f4f4;
  border-radius: 0;
  padding: 1em;
  -webkit-print-color-adjust: exact;
  print-color-adjust: exact;
}
code {
  background: #f4f4f4;
  border-radius: 0;
  padding: 0.1em 0.3em;
  -webkit-print-color-adjust: exact;
  print-color-adjust: exact;
}
pre code { background: transparent; padding: 0; }
table { border-collapse: collapse; }
th, td { border: none; border-bottom: 1px solid #cccccc; padding: 0.5em 0.8em; }
thead { background: transparent; }
thead th { border-bottom: 2px solid #111111; font-weight: 700; }
tbody tr:nth-child(2n) { background: transparent; }
hr { border: none; border-top: 1px solid #111111; height: 0; }
)");
    }
    if (lower == u"github") {
        // The line under h1 also shows on part and chapter headings, as their class rules set no
        // border. The inline code background is translucent and has to be cleared inside pre, or
        // it would darken the block's own grey.
        return QStringLiteral(R"(/* GitHub */
body {
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", "Noto Sans", Helvetica, Arial, sans-serif;
  color: #1f2328;
  line-height: 1.5;
  text-align: left;
  hyphens: manual;
  -webkit-hyphens: manual;
}
h1, h2, h3, h4, h5, h6 {
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", "Noto Sans", Helvetica, Arial, sans-serif;
  color: #1f2328;
  font-weight: 600;
  line-height: 1.25;
}
h1, h2 { border-bottom: 1px solid #d8dee4; padding-bottom: 0.3em; }
p { text-indent: 0; margin: 0 0 1em 0; }
a { color: #0969da; text-decoration: none; }
blockquote {
  margin: 0 0 1em 0;
  padding: 0 1em;
  color: #59636e;
  border-left: 0.25em solid #d0d7de;
  font-style: normal;
}
pre {
  background: #f6f8fa;
  border-radius: 6px;
  padding: 1em;
  -webkit-print-color-adjust: exact;
  print-color-adjust: exact;
}
code {
  background: rgba(175,184,193,0.2);
  border-radius: 6px;
  padding: 0.2em 0.4em;
  -webkit-print-color-adjust: exact;
  print-color-adjust: exact;
}
pre code { background: transparent; padding: 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #d0d7de; padding: 0.5em 0.9em; }
thead { background: #f6f8fa; }
thead th { font-weight: 600; }
tbody tr:nth-child(2n) { background: #f6f8fa; }
hr { border: none; border-top: 2px solid #d8dee4; height: 0; }
)");
    }
    // "manuscript" ends here together with unknown ids: its look is the generated sheet itself.
    return {};
}

} // namespace QHBindThemes
