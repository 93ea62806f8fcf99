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

QStringView trimmedSpaces(QStringView line)
{
    return QHUnicode::trimmedWhitespace(line);
}

bool isListItem(QStringView trimmed)
{
    if (trimmed.startsWith(u"- ") || trimmed.startsWith(u"* ") || trimmed.startsWith(u"+ "))
        return true;
    return !trimmed.isEmpty() && trimmed.front().isDigit() && trimmed.contains(u". ");
}

bool consistsOnlyOf(QStringView line, QChar mark)
{
    if (line.size() < 3)
        return false;
    for (QChar c : line) {
        if (c != mark && c != u' ')
            return false;
    }
    return true;
}

const QLatin1StringView kUnsafeTags[] = { QLatin1StringView("title"), QLatin1StringView("head"),
    QLatin1StringView("body"), QLatin1StringView("html"), QLatin1StringView("script"), QLatin1StringView("style"),
    QLatin1StringView("meta"), QLatin1StringView("link"), QLatin1StringView("iframe"), QLatin1StringView("base"),
    QLatin1StringView("frame"), QLatin1StringView("frameset") };

enum class Opening { none, unsafe, unsure };

// Whether the "<" at `at` opens one of the unsafe tags, read as the case-insensitive pattern reads
// it: "<", an optional "/", a name, a word boundary. Case folding can read characters outside
// ASCII as letters of a name ("ſ" as "s"), so such a name is left to the pattern itself.
Opening unsafeOpening(QStringView text, qsizetype at)
{
    qsizetype name = at + 1;
    if (name < text.size() && text[name] == u'/')
        ++name;
    for (qsizetype i = name; i < std::min(text.size(), name + 8); ++i) {
        if (text[i].unicode() >= 0x80)
            return Opening::unsure;
        if (!text[i].isLetter())
            break;
    }
    for (const QLatin1StringView tag : kUnsafeTags) {
        if (text.sliced(name).startsWith(tag, Qt::CaseInsensitive) && QHRegex::isWordBoundary(text, name + tag.size()))
            return Opening::unsafe;
    }
    return Opening::none;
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
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    QString out;
    out.reserve(text.size() + text.size() / 8);
    bool inFence = false;
    bool baseSet = false;
    qsizetype baseLevel = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += u'\n';
        const QStringView line = lines[i];
        const QStringView trimmed = trimmedSpaces(line);
        if (trimmed.startsWith(u"```")) {
            inFence = !inFence;
            out += trimmed;
            continue;
        }
        qsizetype tabs = 0;
        while (tabs < line.size() && line.at(tabs) == u'\t')
            ++tabs;
        const QStringView rest = line.sliced(tabs);
        if (inFence) {
            out += QString(tabs * 4, u' ');
            out += rest;
            continue;
        }
        if (trimmedSpaces(rest).isEmpty()) {
            out += line;
            continue;
        }
        if (isListItem(trimmedSpaces(rest))) {
            if (!baseSet) {
                baseLevel = tabs;
                baseSet = true;
            }
            out += QString(std::max<qsizetype>(0, tabs - baseLevel) * 4, u' ');
        } else {
            baseSet = false;
        }
        out += rest;
    }
    return out;
}

QString QHMarkdownToHTML::separateBlocks(const QString &text)
{
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    if (lines.size() < 2)
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    out += lines.first();
    bool inFence = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView current = lines[i];
        const QStringView previous = trimmedSpaces(lines[i - 1]);
        const QStringView trimmed = trimmedSpaces(current);
        if (previous.startsWith(u"```"))
            inFence = !inFence;
        out += u'\n';
        if (inFence || previous.isEmpty() || trimmed.isEmpty()) {
            out += current;
            continue;
        }
        const bool rule
            = consistsOnlyOf(trimmed, u'-') || consistsOnlyOf(trimmed, u'_') || consistsOnlyOf(trimmed, u'*');
        const bool leavesQuote = previous.startsWith(u'>') && !trimmed.startsWith(u'>');
        const bool startsTable = trimmed.startsWith(u'|') && !previous.startsWith(u'|');
        const bool heading = trimmed.startsWith(u'#') && trimmed.size() > 1 && trimmed.at(1) == u' ';
        const bool startsList = isListItem(trimmed) && !isListItem(previous);
        if (rule || leavesQuote || startsTable || heading || startsList)
            out += u'\n';
        out += current;
    }
    return out;
}

QString QHMarkdownToHTML::escapeUnsafeTags(const QString &text)
{
    static const QHRegex unsafe(
        QStringLiteral("<(/?)(title|head|body|html|script|style|meta|link|iframe|base|frame|frameset)\\b"),
        QHRegex::CaseInsensitive);
    // The pattern only turns the "<" of each tag into "&lt;": found here without the engine,
    // unless a name holds a character only the engine's case folding can judge.
    QList<qsizetype> openings;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const Opening opening = unsafeOpening(text, at);
        if (opening == Opening::unsure)
            return unsafe.replace(text, QStringLiteral("&lt;$1$2"));
        if (opening == Opening::unsafe)
            openings.append(at);
    }
    if (openings.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + openings.size() * 3);
    qsizetype copied = 0;
    for (const qsizetype at : std::as_const(openings)) {
        out += QStringView(text).sliced(copied, at - copied);
        out += QLatin1StringView("&lt;");
        copied = at + 1;
    }
    out += QStringView(text).sliced(copied);
    return out;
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
