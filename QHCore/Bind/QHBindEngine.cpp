/*
 * Turns the notes of a bound manuscript into one self-contained HTML page. Work on the Markdown
 * comes first: diagrams and the contents list are swapped for short comment placeholders, and
 * headings get the ids that the contents links point at. After conversion the steps run on HTML:
 * footnotes are moved, then the placeholders are exchanged for the real blocks, then code is
 * coloured. That order matters, because the finished blocks must not pass through the Markdown
 * converter. Nothing is kept between calls except constant patterns and the shared highlighter.
 */
#include "QHBindEngine.h"

#include "QHCore/Bind/QHBindAssembler.h"
#include "QHCore/Bind/QHBindCSSGenerator.h"
#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/Bind/QHBindTokens.h"
#include "QHCore/Rendering/QHHTMLSanitizer.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QSet>

namespace QHBindEngine {

// Walks the text line by line and gives each mermaid fence one of three outcomes: a caption when
// rendering is off, a numbered placeholder when a render exists for its source, or the untouched
// fence when none does. The figures come back beside the text, and bind puts them in after
// conversion.
Diagrams replaceDiagrams(const QString &text, const MermaidRenders &renders, bool renderMermaid)
{
    if (!text.contains(QStringLiteral("```")))
        return { text, {} };
    Diagrams result;
    const QStringList lines = text.split(u'\n');
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const auto opening = QHBindDOCXBuilder::parseCodeFenceStart(QHUnicode::trimmedWhitespace(line));
        if (!opening || !opening->language || opening->language->toLower() != u"mermaid") {
            out.append(line);
            continue;
        }
        // Stays -1 when no closing fence follows; the block then runs to the end of the text.
        qsizetype close = -1;
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (QHBindDOCXBuilder::isCodeFenceClose(QHUnicode::trimmedWhitespace(lines[j]), *opening)) {
                close = j;
                break;
            }
        }
        const qsizetype end = close < 0 ? lines.size() : close;
        const QString source = lines.mid(i + 1, end - i - 1).join(u'\n');
        if (!renderMermaid) {
            // The empty strings become blank lines, which keep the figure apart from neighbouring
            // paragraphs when the Markdown is converted.
            out << QString()
                << QStringLiteral(
                       "<figure class=\"bind-mermaid-caption\"><em>(diagram \u2014 view source)</em></figure>")
                << QString();
        } else if (const auto found = renders.constFind(source); found != renders.constEnd()) {
            // Numbered by the figures stored so far, so only rendered diagrams count: 0, 1, 2. The
            // closing "-->" keeps number 1 from matching inside number 10 when bind replaces them.
            const QString placeholder = QStringLiteral("<!--QH-MERMAID-%1-->").arg(result.figures.size());
            const QString figure = QStringLiteral("<figure class=\"bind-mermaid\">\n")
                + QStringLiteral("<img alt=\"diagram\" src=\"data:image/png;base64,")
                + QString::fromLatin1(found->png.toBase64()) + QStringLiteral("\" ") + QStringLiteral("style=\"width: ")
                + QString::number(found->widthIn, 'f', 2) + QStringLiteral("in; max-width: 100%; height: auto;\" />")
                + QStringLiteral("\n</figure>");
            result.figures.append({ placeholder, figure });
            out << QString() << placeholder << QString();
        } else {
            // Keeps the fence lines too: with the opening at 3 and the close at 6, four lines are
            // copied.
            out += lines.mid(i, (close < 0 ? lines.size() : close + 1) - i);
        }
        // Lands on the closing fence, and the loop's own increment steps past it. An unclosed
        // block ends the loop.
        i = close < 0 ? lines.size() : close;
    }
    result.text = out.join(u'\n');
    return result;
}

// Escapes only the title. The entries' text and ids go in as they stand, so callers must pass text
// that is already HTML and ids that need no escaping. A depth other than 1 is styled as a chapter.
QString contentsHTML(const QList<TOCEntry> &entries, const QString &title)
{
    QString out = QStringLiteral("<nav class=\"bind-toc\" aria-label=\"Contents\">\n");
    out += QStringLiteral("<h1 class=\"bind-toc-title\">") + QHBindAssembler::escapeHTML(title)
        + QStringLiteral("</h1>\n");
    out += QStringLiteral("<ol class=\"bind-toc-list\">\n");
    for (const TOCEntry &entry : entries) {
        out += QStringLiteral("  <li class=\"")
            + (entry.depth == 1 ? QStringLiteral("bind-toc-entry bind-toc-entry-part")
                                : QStringLiteral("bind-toc-entry bind-toc-entry-chapter"))
            + QStringLiteral("\">");
        out += QStringLiteral("<a href=\"#") + entry.id + QStringLiteral("\">") + entry.text + QStringLiteral("</a>");
        out += QStringLiteral("<span class=\"toc-page\" data-target-id=\"") + entry.id + QStringLiteral("\"></span>");
        out += QStringLiteral("</li>\n");
    }
    return out + QStringLiteral("</ol>\n</nav>");
}

namespace {

// Written into the text by contents and looked up again by bind, so both must use this same
// constant.
const QString contentsPlaceholder = QStringLiteral("<!--QH-BIND-CONTENTS-->");

// An empty block means no contents were made; the text is then the input unchanged, without
// heading ids.
struct Contents {
    QString text;
    QString block;
};

// With a placeholder, the block's place holds a comment that the block takes after conversion:
// its navigation element is ours, and the allow-list that every converted note passes keeps none.
Contents contents(const QString &text, const QHBindSpec &spec, bool placeholder)
{
    // Only these exact start tags are recognised. The ids are written into the same tags, so the
    // links in the contents have targets after conversion.
    static const QString partMark = QStringLiteral("<h1 class=\"bind-part\">");
    static const QString chapterMark = QStringLiteral("<h1 class=\"bind-chapter\">");
    QStringList lines = text.split(u'\n');
    int parts = 0;
    int chapters = 0;
    qsizetype first = -1;
    QList<TOCEntry> entries;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString &line = lines[index];
        TOCEntry entry;
        if (line.contains(partMark)) {
            // Parts and chapters are counted separately from 1, and chapter numbers run on across
            // parts: the first chapter of a second part may be bind-toc-chapter-4.
            entry = { QStringLiteral("bind-toc-part-%1").arg(++parts), {}, 1 };
            line.replace(partMark, QStringLiteral("<h1 class=\"bind-part\" id=\"") + entry.id + QStringLiteral("\">"));
        } else if (line.contains(chapterMark)) {
            entry = { QStringLiteral("bind-toc-chapter-%1").arg(++chapters), {}, 2 };
            line.replace(
                chapterMark, QStringLiteral("<h1 class=\"bind-chapter\" id=\"") + entry.id + QStringLiteral("\">"));
        } else {
            continue;
        }
        // Measured after the id was added, so the first ">" ends the rewritten start tag. A
        // heading "One<br>Two" is listed as "One Two". One that does not close on its own line
        // still gets an entry, with empty text.
        const qsizetype open = line.indexOf(u'>');
        const qsizetype close = line.lastIndexOf(QStringLiteral("</h1>"));
        if (open >= 0 && close >= 0 && close > open) {
            // A note's own line can look like a heading marker: its text passes the allow-list
            // as every note HTML does.
            entry.text = QHHTMLSanitizer::sanitize(line.mid(open + 1, close - open - 1)
                                                       .replace(QStringLiteral("<br>"), QStringLiteral(" "))
                                                       .replace(QStringLiteral("<br/>"), QStringLiteral(" "))
                                                       .replace(QStringLiteral("<br />"), QStringLiteral(" ")));
        }
        // The contents go before the first heading of either kind, even one that the depth limit
        // later drops from the list.
        if (first < 0)
            first = index;
        entries.append(entry);
    }
    // A maximum depth below 2 lists parts alone, anything higher lists both. A book with chapters
    // but no parts therefore gets no contents at depth 1, and its original text is returned.
    const int depth = spec.frontMatter.tableOfContents.maxDepth < 2 ? 1 : 2;
    entries.removeIf([depth](const TOCEntry &entry) { return entry.depth > depth; });
    if (first < 0 || entries.isEmpty())
        return { text, {} };
    const QString block = contentsHTML(entries, spec.frontMatter.tableOfContents.title);
    QStringList inserted = lines.mid(0, first);
    inserted << QString();
    if (placeholder)
        inserted << contentsPlaceholder;
    else
        inserted += block.split(u'\n');
    inserted << QString();
    inserted += lines.mid(first);
    return { inserted.join(u'\n'), block };
}

} // namespace

// Writes the block straight into the Markdown instead of a placeholder. It does not look at the
// spec's include switch; bind checks that itself before making contents.
QString insertContents(const QString &text, const QHBindSpec &spec)
{
    return contents(text, spec, false).text;
}

// Takes the converter's single footnote section apart and deals its items out to the chapters that
// cite them. Whenever a needed piece is absent (the section, its items or a chapter heading), the
// HTML comes back unchanged.
QString placeFootnotes(const QString &html, QHBindFootnotePlacement placement)
{
    if (placement != QHBindFootnotePlacement::endOfChapter)
        return html;
    static const QString opening = QStringLiteral("<section class=\"footnotes\">");
    // Searched from the end, because the section to move is the last one with this start tag.
    const qsizetype start = html.lastIndexOf(opening);
    if (start < 0)
        return html;
    const qsizetype closing = html.lastIndexOf(QStringLiteral("</section>"));
    if (closing < start)
        return html;
    const qsizetype end = closing + QStringLiteral("</section>").size();
    const QString section = html.mid(start, end - start);
    // From here on, all offsets refer to this copy without the footnote section, not to the
    // original HTML.
    const QString working = html.left(start) + html.mid(end);

    static const QHRegex item(QStringLiteral("<li id=\"fn-([^\"]+)\">.*?</li>"), QHRegex::DotMatchesLineSeparators);
    QHash<QString, QString> footnotes;
    QStringList order;
    const QString inner = section.mid(opening.size());
    for (const QHRegex::Match &match : item.allMatches(inner)) {
        const QString label = match.captured(inner, 1);
        // A repeated label keeps its first place in the order, while the insert below lets the
        // later item's HTML win.
        if (!footnotes.contains(label))
            order.append(label);
        footnotes.insert(label, match.captured(inner, 0));
    }
    if (footnotes.isEmpty())
        return html;

    // The pattern stops before the closing quote, so headings match with or without an added id.
    // Parts are matched too, because a part heading ends the chapter before it.
    static const QHRegex heading(QStringLiteral("<h1 class=\"bind-(chapter|part)\\b"));
    const QList<QHRegex::Match> headings = heading.allMatches(working);
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        if (headings[i].captured(working, 1) != u"chapter")
            continue;
        // With a chapter at 100, a part at 500, a chapter at 600 and a length of 900, the spans
        // are 100 to 500 and 600 to 900. Text directly under the part belongs to no span.
        const qsizetype spanEnd = i + 1 < headings.size() ? headings[i + 1].range().location : working.size();
        spans.append({ headings[i].range().location, spanEnd });
    }
    if (spans.isEmpty())
        return html;

    static const QHRegex reference(QStringLiteral("href=\"#fn-([^\"]+)\""));
    const auto sectionOf = [&footnotes](const QStringList &labels, const QString &classes) {
        QString out = QStringLiteral("\n<section class=\"") + classes + QStringLiteral("\">\n<hr>\n<ol>\n");
        for (const QString &label : labels)
            out += footnotes.value(label) + u'\n';
        return out + QStringLiteral("</ol>\n</section>\n");
    };
    // Labels already printed. A note cited in two chapters appears only after the first, so its id
    // is not repeated.
    QSet<QString> placed;
    QString out;
    qsizetype cursor = 0;
    for (const auto &[spanStart, spanEnd] : spans) {
        // Copies from the cursor, not from the span's start, so front matter and part text lying
        // between chapters are kept.
        out += QStringView(working).mid(cursor, spanEnd - cursor);
        const QString span = working.mid(spanStart, spanEnd - spanStart);
        // Holds this chapter's notes in order of first citation. Links to labels without a
        // footnote item are ignored.
        QStringList labels;
        for (const QHRegex::Match &match : reference.allMatches(span)) {
            const QString label = match.captured(span, 1);
            if (footnotes.contains(label) && !placed.contains(label) && !labels.contains(label))
                labels.append(label);
        }
        if (!labels.isEmpty()) {
            out += sectionOf(labels, QStringLiteral("footnotes footnotes-chapter"));
            for (const QString &label : labels)
                placed.insert(label);
        }
        cursor = spanEnd;
    }
    out += QStringView(working).mid(cursor);
    // Notes that no chapter cites, such as those cited only under a part heading, are gathered at
    // the end in their original order.
    QStringList rest;
    for (const QString &label : order) {
        if (!placed.contains(label))
            rest.append(label);
    }
    if (!rest.isEmpty())
        out += sectionOf(rest, QStringLiteral("footnotes"));
    return out;
}

QString codeColourRules()
{
    // Entries are read as Latin-1, so they must stay within that set. For a function title, the
    // more specific rule changes the colour, while the weight of 600 still comes from the general
    // title rule.
    static const std::pair<const char *, const char *> rules[] {
        { ".hljs", "background: transparent;" },
        { ".hljs-keyword,\n.hljs-selector-tag", "color: #ad3da4; font-weight: 600;" },
        { ".hljs-built_in,\n.hljs-type", "color: #5c2699; font-weight: 600;" },
        { ".hljs-literal", "color: #ad3da4;" },
        { ".hljs-number", "color: #1c00cf;" },
        { ".hljs-string,\n.hljs-doctag,\n.hljs-regexp", "color: #c41a16;" },
        { ".hljs-title,\n.hljs-title.class_", "color: #3f6e74; font-weight: 600;" },
        { ".hljs-title.function_", "color: #326d74;" },
        { ".hljs-comment", "color: #707f8c; font-style: italic;" },
        { ".hljs-variable,\n.hljs-template-variable", "color: #3f6e74;" },
        { ".hljs-attr,\n.hljs-attribute", "color: #836c28;" },
        { ".hljs-meta", "color: #643820;" },
        { ".hljs-section", "color: #ad3da4; font-weight: 700;" },
        { ".hljs-tag", "color: #3f6e74;" },
        { ".hljs-name", "color: #326d74; font-weight: 600;" },
        { ".hljs-selector-id,\n.hljs-selector-class", "color: #326d74;" },
        { ".hljs-symbol,\n.hljs-bullet", "color: #1c00cf;" },
        { ".hljs-link", "color: #1c00cf; text-decoration: underline;" },
        { ".hljs-deletion", "color: #c41a16; background: #ffebe9;" },
        { ".hljs-addition", "color: #1e7b34; background: #dafbe1;" },
        { ".hljs-params", "color: #5c2699;" },
        { ".hljs-property", "color: #326d74;" },
        { ".hljs-subst", "color: #1a1a2e;" },
    };
    QStringList lines;
    for (const auto &[selectors, declarations] : rules)
        lines << QLatin1String(selectors) + QStringLiteral(" { ") + QLatin1String(declarations) + QStringLiteral(" }");
    // The leading line feed separates these rules from the stylesheet that bind appends them to.
    return QStringLiteral("\n/* Highlight.js \u2014 Quillhive Light */\n") + lines.join(u'\n');
}

QString bind(const QList<QHBindNoteInput> &notes, const QHBindSpec &spec, const QString &tagName, const QString &author,
    const QDateTime &date, const QLocale &locale, const MermaidRenders &mermaidRenders)
{
    const QString assembled = QHBindAssembler::assemble(notes, spec, tagName, author, date, locale);
    Diagrams diagrams = replaceDiagrams(assembled, mermaidRenders, spec.filters.renderMermaid);
    // The default carries the diagram text on with an empty block, so the later steps work the
    // same when the contents are switched off.
    Contents toc { diagrams.text, {} };
    if (spec.frontMatter.tableOfContents.include)
        toc = contents(diagrams.text, spec, true);
    const QString &text = toc.text;
    QString html = QHMarkdownToHTML::htmlBody(text, QHMarkdownToHTML::SharingOptions::preview(), {}, {}, false,
        spec.filters.paragraphStyle == QHBindParagraphStyle::quillhiveNative);
    // Runs before the placeholders are filled, so its searches do not pass through the contents
    // block or the encoded pictures.
    html = placeFootnotes(html, spec.filters.footnotePlacement);
    if (!toc.block.isEmpty())
        html.replace(contentsPlaceholder, toc.block);
    for (const auto &[placeholder, figure] : diagrams.figures)
        html.replace(placeholder, figure);
    QString css = QHBindCSSGenerator::css(spec, tagName, author, date, locale);
    const QHBindTokenContext context { tagName, author, date, locale, {}, {}, {}, {}, {} };
    // Tokens are resolved first and the result escaped afterwards, so characters brought in by the
    // tag name or author are escaped as well.
    const QString title
        = QHBindAssembler::escapeHTML(QHBindTokenResolver::resolve(spec.frontMatter.titlePage.title, context));
    // The colour rules are added only along with the highlighting, and come last in the
    // stylesheet, so they win over earlier rules of equal weight.
    if (spec.filters.syntaxHighlightCode) {
        html = QHBindSyntaxHighlighter::shared().applyToHTML(html);
        css += codeColourRules();
    }
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + title
        + QStringLiteral("</title>\n<style>\n") + css + QStringLiteral("\n</style>\n</head>\n<body>\n") + html
        + QStringLiteral("\n") + QStringLiteral("\n</body>\n</html>");
}

} // namespace QHBindEngine
