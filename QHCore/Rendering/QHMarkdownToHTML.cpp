// The order of the passes around cmark-gfm, the structural passes on the Markdown and the cmark-gfm
// call. Passes before cmark-gfm write raw HTML into the Markdown, so the parser runs with raw HTML
// allowed; what keeps a note's script out is that every pass escapes the note text it writes into
// markup, that every raw HTML piece of the parsed tree goes through the allow list
// (QHHTMLSanitizer::allowListPiece) and every address through its URL rule.

#include "QHMarkdownToHTML.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHCore/Rendering/QHHTMLPasses.h"
#include "QHCore/Rendering/QHHTMLSanitizer.h"
#include "QHCore/Rendering/QHMarkupScan.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QStringList>

#include <cstring>
#include <memory>
#include <vector>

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

namespace {

// The note's raw HTML allow-listed piece by piece and every link, picture and autolink address
// checked, in the parsed tree: what the Markdown parser writes itself is escaped already.
void allowListTree(cmark_node *document)
{
    std::vector<cmark_node *> refused;
    cmark_iter *iterator = cmark_iter_new(document);
    cmark_event_type event;
    while ((event = cmark_iter_next(iterator)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *node = cmark_iter_get_node(iterator);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_HTML_INLINE: {
            const char *literal = cmark_node_get_literal(node);
            if (!literal)
                break;
            const QByteArray kept = QHHTMLSanitizer::allowListPiece(literal, std::strlen(literal));
            cmark_node_set_literal(node, kept.constData());
            break;
        }
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE: {
            const char *url = cmark_node_get_url(node);
            const bool picture = cmark_node_get_type(node) == CMARK_NODE_IMAGE;
            if (!url || !*url || QHHTMLSanitizer::isAllowedURL(QString::fromUtf8(url), picture))
                break;
            // A refused picture loads nothing; a refused link becomes its text, as an empty
            // address would open the page itself.
            if (picture)
                cmark_node_set_url(node, "");
            else
                refused.push_back(node);
            break;
        }
        default:
            break;
        }
    }
    cmark_iter_free(iterator);
    for (cmark_node *link : refused) {
        while (cmark_node *child = cmark_node_first_child(link))
            cmark_node_insert_before(link, child);
        cmark_node_free(link);
    }
}

QString renderMarkdown(const QString &markdown, bool hardBreaks, bool allowList)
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
    if (allowList)
        allowListTree(document.get());
    char *html = cmark_render_html(document.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
    if (!html)
        return QStringLiteral("<p>Error: cmark render failed</p>");
    const QString result = QString::fromUtf8(html);
    cmark_get_default_mem_allocator()->free(html);
    return result;
}

} // namespace

QString QHMarkdownToHTML::renderCommonMark(const QString &markdown, bool hardBreaks, bool allowListed)
{
    return renderMarkdown(markdown, hardBreaks, allowListed);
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

    QString html = renderCommonMark(text, hardBreaks, true);
    if (html.contains(QStringLiteral("<li>\n<p><input"))) {
        html = QHHTMLPasses::replaceEach(html, QHMarkupScan::liftableCheckbox, [&](const QHRegex::Match &m) {
            return QStringLiteral("<li>") + m.captured(html, 1) + QStringLiteral(" \n<p>");
        });
    }
    if (!taskIDs.isEmpty() || byLine)
        html = attachTaskIDs(html, interactiveCheckboxes);

    html = applySizeFragments(html);
    html = applyCellImageSizes(html);
    html = cleanImageAlts(html);
    html = linkNonImageAttachments(html, options.attachmentsMayBeAnyType);
    html = applyAttachmentHandling(html, options.attachmentHandling);
    return captionImages(html);
}
