// The order of the passes around cmark-gfm, the structural passes on the Markdown and the cmark-gfm
// call. Passes before cmark-gfm write raw HTML into the Markdown, so the parser runs with raw HTML
// allowed; what keeps a note's script out is that every pass escapes the note text it writes into
// markup and that the finished body goes through the allow list (QHHTMLSanitizer).

#include "QHMarkdownToHTML.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHCore/Rendering/QHHTMLPasses.h"
#include "QHCore/Rendering/QHHTMLSanitizer.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QStringList>

#include <memory>

namespace {

QString trimmedSpaces(const QString &line)
{
    return QHUnicode::trimmedWhitespace(line);
}

bool isListItem(const QString &trimmed)
{
    if (trimmed.startsWith(u"- ") || trimmed.startsWith(u"* ") || trimmed.startsWith(u"+ "))
        return true;
    return !trimmed.isEmpty() && trimmed.front().isDigit() && trimmed.contains(u". ");
}

bool consistsOnlyOf(const QString &line, QChar mark)
{
    if (line.size() < 3)
        return false;
    for (QChar c : line) {
        if (c != mark && c != u' ')
            return false;
    }
    return true;
}

} // namespace

QString QHMarkdownToHTML::stripFrontMatter(const QString &text)
{
    if (!text.startsWith(u"---"))
        return text;
    const QHFileFrontMatter::NoteText note = QHFileFrontMatter::readNote(text, QUuid());
    return note.hasBlock() ? note.body : text;
}

QString QHMarkdownToHTML::normalizeIndentation(const QString &text)
{
    QStringList lines = text.split(u'\n');
    bool inFence = false;
    bool baseSet = false;
    qsizetype baseLevel = 0;
    for (QString &line : lines) {
        const QString trimmed = trimmedSpaces(line);
        if (trimmed.startsWith(u"```")) {
            inFence = !inFence;
            line = trimmed;
            continue;
        }
        qsizetype tabs = 0;
        while (tabs < line.size() && line.at(tabs) == u'\t')
            ++tabs;
        if (inFence) {
            if (tabs > 0)
                line = QString(tabs * 4, u' ') + line.mid(tabs);
            continue;
        }
        const QString rest = line.mid(tabs);
        const QString trimmedRest = trimmedSpaces(rest);
        if (trimmedRest.isEmpty())
            continue;
        if (isListItem(trimmedRest)) {
            if (!baseSet) {
                baseLevel = tabs;
                baseSet = true;
            }
            line = QString(std::max<qsizetype>(0, tabs - baseLevel) * 4, u' ') + rest;
        } else {
            baseSet = false;
            line = rest;
        }
    }
    return lines.join(u'\n');
}

QString QHMarkdownToHTML::separateBlocks(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    if (lines.size() < 2)
        return text;
    QStringList out;
    out.reserve(lines.size() * 2);
    out.append(lines.first());
    bool inFence = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &current = lines[i];
        const QString previous = trimmedSpaces(lines[i - 1]);
        const QString trimmed = trimmedSpaces(current);
        if (previous.startsWith(u"```"))
            inFence = !inFence;
        if (inFence || previous.isEmpty() || trimmed.isEmpty()) {
            out.append(current);
            continue;
        }
        const bool rule
            = consistsOnlyOf(trimmed, u'-') || consistsOnlyOf(trimmed, u'_') || consistsOnlyOf(trimmed, u'*');
        const bool leavesQuote = previous.startsWith(u'>') && !trimmed.startsWith(u'>');
        const bool startsTable = trimmed.startsWith(u'|') && !previous.startsWith(u'|');
        const bool heading = trimmed.startsWith(u'#') && trimmed.size() > 1 && trimmed.at(1) == u' ';
        const bool startsList = isListItem(trimmed) && !isListItem(previous);
        if (rule || leavesQuote || startsTable || heading || startsList)
            out.append(QString());
        out.append(current);
    }
    return out.join(u'\n');
}

QString QHMarkdownToHTML::escapeUnsafeTags(const QString &text)
{
    static const QHRegex unsafe(
        QStringLiteral("<(/?)(title|head|body|html|script|style|meta|link|iframe|base|frame|frameset)\\b"),
        QHRegex::CaseInsensitive);
    if (!text.contains(u'<'))
        return text;
    return unsafe.replace(text, QStringLiteral("&lt;$1$2"));
}

QString QHMarkdownToHTML::renderCommonMark(const QString &markdown, bool hardBreaks)
{
    struct ParserDeleter {
        void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
    };
    struct NodeDeleter {
        void operator()(cmark_node *node) const { cmark_node_free(node); }
    };
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_UNSAFE | (hardBreaks ? CMARK_OPT_HARDBREAKS : 0);
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(options));
    if (!parser)
        return QStringLiteral("<p>Error: could not create cmark parser</p>");
    // The tag filter too: raw "<script>", "<iframe>" and the like never reach the page as tags.
    for (const char *name : { "table", "strikethrough", "tasklist", "autolink", "tagfilter" }) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    const QByteArray text = markdown.toUtf8();
    cmark_parser_feed(parser.get(), text.constData(), size_t(text.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    if (!document)
        return QStringLiteral("<p>Error: cmark parser finish failed</p>");
    char *html = cmark_render_html(document.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
    if (!html)
        return QStringLiteral("<p>Error: cmark render failed</p>");
    const QString result = QString::fromUtf8(html);
    cmark_get_default_mem_allocator()->free(html);
    return result;
}

QString QHMarkdownToHTML::htmlBody(const QString &markdown, const SharingOptions &options, const QList<QUuid> &taskIDs,
    const QHash<int, QUuid> &taskIDsByLine, bool interactiveCheckboxes, bool hardBreaks)
{
    const bool byLine = !taskIDsByLine.isEmpty();
    QString text = byLine ? embedTaskIDs(markdown, taskIDsByLine) : markdown;
    text = stripFrontMatter(text);
    if (options.stripComments)
        text = QHCommentStripper::stripWriterComments(text);
    text = normalizeIndentation(text);
    text = separateBlocks(text);
    text = escapeUnsafeTags(text);
    text = renderLines(text, options, byLine ? QList<QUuid>() : taskIDs, byLine);
    text = renderFootnotes(text);

    QString html = renderCommonMark(text, hardBreaks);
    static const QHRegex checkboxLift(
        QStringLiteral("<li>\\n<p>(<input type=\"checkbox\"[^>]*class=\"qh-(?:inprogress|cancelled)\"[^>]*>) ?"));
    if (html.contains(QStringLiteral("<li>\n<p><input")))
        html = checkboxLift.replace(html, QStringLiteral("<li>$1 \n<p>"));
    if (!taskIDs.isEmpty() || byLine)
        html = attachTaskIDs(html, interactiveCheckboxes);

    html = applySizeFragments(html);
    html = applyCellImageSizes(html);
    html = cleanImageAlts(html);
    html = linkNonImageAttachments(html, options.attachmentsMayBeAnyType);
    html = applyAttachmentHandling(html, options.attachmentHandling);
    html = captionImages(html);
    return QHHTMLSanitizer::sanitize(html);
}
