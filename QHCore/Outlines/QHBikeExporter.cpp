/*
 * Turns an ordered list of paragraphs into an XHTML outline of nested ul and li rows. bikeXHTML
 * hands the list to a one-use Writer, whose row method skips a paragraph, gathers it into a code
 * block, or writes it as a heading or an ordinary row. Row text loses its Markdown marker in
 * inlineText, becomes HTML in renderInline, and has recorded picture modes put round its images. A
 * rowID callback switches on the identified form, which keeps ids, attributes and blank rows;
 * without it, images are dropped and tasks carry the paragraph's own id. The open-markup counters
 * depend on paragraphs arriving in document order.
 */
#include "QHBikeExporter.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <memory>

namespace {

using Case = ParagraphType::Case;

const QString kXhtmlNamespace = QStringLiteral("http://www.w3.org/1999/xhtml");

bool isTaskType(const ParagraphType &type)
{
    return type.kind == Case::task || type.kind == Case::doneTask || type.kind == Case::inProgressTask
        || type.kind == Case::cancelledTask;
}

// The title needs at least one character and cannot hold a closing bracket, so "[[]]" stays plain
// text.
const QRegularExpression &wikiLinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\[\[([^\]]+)\]\])"));
    return pattern;
}

// A tag starts the text or follows whitespace, and its first character is a letter: "#work/q3"
// matches, while "#1" and the "#b" of "a#b" do not. The whitespace before it is not part of the
// match and stays behind.
const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?<=\s|^)#([a-zA-Z][\w/\-]*))"));
    return pattern;
}

// The value runs to the next whitespace. Whitespace must come before the key, so a field at the
// very start of the text is kept.
const QRegularExpression &inlineFieldPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?<=\s)(due|done|priority|id):(\S+))"));
    return pattern;
}

// The value goes in as it stands, so callers run it through escapeXML first unless it is a fixed
// word or a UUID.
void attribute(QString &out, QStringView name, QStringView value)
{
    out += u' ';
    out += name;
    out += u"=\"";
    out += value;
    out += u'"';
}

// XML 1.0's characters: tab, line feed, carriage return and U+0020 up, less the surrogates
// standing alone and U+FFFE, U+FFFF.
bool needsReplacing(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 ? (c != 0x9 && c != 0xA && c != 0xD) : (c == 0xFFFE || c == 0xFFFF))
            return true;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return true;
            // A valid pair takes two code units; without this step its low half would be looked at
            // next and taken for a lone surrogate.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return true;
        }
    }
    return false;
}

// Puts U+FFFD in place of each character XML 1.0 does not allow. The first scan spares the usual
// text a rebuild. In the loop whole pairs are copied first, so a surrogate that reaches the second
// test stands alone.
QString withXMLCharacters(const QString &text)
{
    if (!needsReplacing(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            out += text.at(++i);
        } else if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF
            || QChar::isSurrogate(c)) {
            out += QChar(0xFFFD);
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// The row's HTML reads as XML on its own and opens none of the elements that make up rows.
bool isWellFormedRow(const QString &html)
{
    // The wrapper supplies the single root XML demands. A fragment such as "a</p><p>b" would close
    // it and start a second root, which is refused.
    QXmlStreamReader reader(QString(QStringLiteral("<p>") + html + QStringLiteral("</p>")));
    // With namespaces on, a prefixed tag whose prefix is not declared inside the row would count
    // as an error.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The counter only rises: it lets the wrapper's own p through and has every later start
        // tag checked. Names are lowered first, so "LI" is caught like "li".
        if (token == QXmlStreamReader::StartElement && depth++ > 0) {
            const QString name = reader.qualifiedName().toString().toLower();
            if (name == u"p" || name == u"li" || name == u"ul" || name == u"head" || name == u"body"
                || name == u"html")
                return false;
        } else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            return false;
        }
    }
    return !reader.hasError();
}

// Matches are replaced from last to first, because a replacement changes the length of the text
// and would shift the positions of the matches after it.
QString linkingWikiLinks(QString text)
{
    QList<QRegularExpressionMatch> matches;
    for (auto it = wikiLinkPattern().globalMatch(text); it.hasNext();)
        matches.append(it.next());
    for (auto m = matches.crbegin(); m != matches.crend(); ++m) {
        const QString title = m->captured(1);
        const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(title, "!$&'()*+,-./:;=?@_~"));
        text.replace(m->capturedStart(), m->capturedLength(),
            QStringLiteral("[") + title + QStringLiteral("](quillhive://open?title=") + encoded + QStringLiteral(")"));
    }
    return text;
}

// Strips in a fixed order: line break, indentation, the marker of the paragraph's type, comments,
// then tags and fields if the options ask for it. The marker tests look at the start of the text,
// so the indentation has to go first.
QString inlineText(const Paragraph &paragraph, const QHMarkdownToHTML::SharingOptions &options)
{
    QString t = paragraph.text.value_or(QString());
    if (t.endsWith(u'\n'))
        t.chop(1);
    // Takes off at most tabLevel tabs and stops early if the text has fewer.
    for (int i = 0; i < paragraph.tabLevel && t.startsWith(u'\t'); ++i)
        t.remove(0, 1);
    const ParagraphType &type = paragraph.type;
    switch (type.kind) {
    case Case::heading: {
        const QString prefix = QString(type.payload, u'#') + u' ';
        if (t.startsWith(prefix))
            t.remove(0, prefix.size());
        break;
    }
    case Case::ordered: {
        // Only the first dot counts, and a blank must follow it: in "12. Milk" the dot is at 2, so
        // four characters go and "Milk" is left.
        const qsizetype dot = t.indexOf(u'.');
        if (dot >= 0 && dot + 1 < t.size() && t.at(dot + 1) == u' ')
            t.remove(0, dot + 2);
        break;
    }
    case Case::unordered:
        if (t.startsWith(u"- ") || t.startsWith(u"* ") || t.startsWith(u"+ "))
            t.remove(0, 2);
        break;
    case Case::blockQuote: {
        // Both loops draw on one budget, so a quote mark beyond the quote level stays as content.
        // At level 2, "> > a" is used up by the first loop and ">> a" by the second, whose
        // leftover blank is trimmed at the end.
        int markers = std::max(1, paragraph.quoteLevel);
        while (markers > 0 && t.startsWith(u"> ")) {
            t.remove(0, 2);
            --markers;
        }
        while (markers > 0 && t.startsWith(u'>')) {
            t.remove(0, 1);
            --markers;
        }
        break;
    }
    case Case::task:
    case Case::doneTask:
    case Case::inProgressTask:
    case Case::cancelledTask:
        // The marker is six characters long, and the one at index 3 may be anything, so "- [ ] a"
        // and "- [x] a" both leave "a".
        if (t.size() >= 6 && t.startsWith(u"- [") && QStringView(t).mid(4, 2) == u"] ")
            t.remove(0, 6);
        break;
    case Case::horizontalRule:
        t.clear();
        break;
    case Case::footnoteDefinition:
        if (t.startsWith(u"[^")) {
            const qsizetype close = t.indexOf(u']');
            // In "[^1]: note" the bracket closes at 3; five characters go for the label and colon
            // and a sixth for the blank, leaving "note".
            if (close >= 0 && close + 1 < t.size() && t.at(close + 1) == u':')
                t.remove(0, close + 2 + (close + 2 < t.size() && t.at(close + 2) == u' ' ? 1 : 0));
        }
        break;
    default:
        break;
    }
    if (t.contains(u"<!--")) {
        static const QRegularExpression comment(QStringLiteral(R"(<!--[\s\S]*?-->)"));
        t.remove(comment);
    }
    if (t.contains(u"[["))
        t = linkingWikiLinks(t);
    if (options.stripTags)
        t.remove(tagPattern());
    if (options.taskMode == QHMarkdownToHTML::TaskExportMode::stripMetadata && isTaskType(type))
        t.remove(inlineFieldPattern());
    // One pass only halves a run, four blanks to two, so it repeats until none are doubled.
    // Removed tags, fields and comments leave such runs behind.
    while (t.contains(u"  "))
        t.replace(QStringLiteral("  "), QStringLiteral(" "));
    qsizetype start = 0;
    qsizetype end = t.size();
    while (start < end && (t.at(start) == u' ' || t.at(start) == u'\t'))
        ++start;
    while (end > start && (t.at(end - 1) == u' ' || t.at(end - 1) == u'\t'))
        --end;
    return t.mid(start, end - start);
}

// Wraps each image that has a recorded mode in a span carrying it and copies everything else
// unchanged. The modes are keyed by image source.
QString wrappingImages(const QString &html, const QMap<QString, QString> &modes)
{
    if (modes.isEmpty() || !html.contains(u"<img"))
        return html;
    static const QRegularExpression source(QStringLiteral(R"re(<img\s[^>]*?src="([^"]*)"[^>]*>)re"));
    QString out;
    qsizetype last = 0;
    for (auto it = source.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString src = m.captured(1);
        // The source in the HTML has its ampersands escaped, so they are turned back before the
        // lookup; otherwise "a?x=1&y=2" would not find its mode.
        src.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out += QStringView(html).mid(last, m.capturedStart() - last);
        const auto mode = modes.constFind(src);
        if (mode != modes.cend())
            out += QStringLiteral("<span mode=\"") + QHBikeExporter::escapeXML(*mode) + QStringLiteral("\">") + m.captured(0) + QStringLiteral("</span>");
        else
            out += m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

// A code block being gathered. The id, attributes and language come from the opening fence and
// wait here, because the row is written only when the block ends.
struct Block {
    std::optional<QString> rowID;
    QHBikeExporter::Attributes extraAttributes;
    std::optional<QString> language;
    QStringList lines;
};

// Builds the document in one pass over the paragraphs. It holds references to its arguments, so it
// must not outlive them, and write moves the result out, so each instance serves one call.
class Writer {
public:
    Writer(const QHMarkdownToHTML::SharingOptions &options, const QHBikeExporter::Frame &frame,
        const QHBikeExporter::RowData &rows)
        : m_options(options)
        , m_frame(frame)
        , m_rows(rows)
        , m_identified(bool(rows.rowID))
    {
    }

    QString write(const QList<Paragraph> &paragraphs)
    {
        m_out.reserve(paragraphs.size() * 64 + 256);
        m_out += u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html";
        attribute(m_out, u"xmlns", kXhtmlNamespace);
        m_out += u">\n";
        if (m_frame.headInner)
            m_out += QStringLiteral("<head>") + *m_frame.headInner + QStringLiteral("</head>\n");
        else
            m_out += u"<head><meta charset=\"utf-8\"/></head>\n";
        m_out += u"<body>\n<ul";
        if (m_identified) {
            if (m_frame.rootID)
                attribute(m_out, u"id", QHBikeExporter::escapeXML(*m_frame.rootID));
            for (const auto &[name, value] : m_frame.rootExtraAttributes)
                attribute(m_out, name, QHBikeExporter::escapeXML(value));
        } else if (m_frame.noteID) {
            attribute(m_out, u"data-qh-note-id", m_frame.noteID->toString(QUuid::WithoutBraces).toUpper());
        }
        m_out += u">\n";
        for (const Paragraph &paragraph : paragraphs)
            row(paragraph);
        // A fence left open at the end still yields its gathered lines as a row; one with no lines
        // after it yields none. writeCodeRow closes the open row itself.
        if (m_block && !m_block->lines.isEmpty())
            writeCodeRow();
        else
            closeRow();
        // Each indentation level and each open heading holds one list inside one row. Depth 1
        // under two headings therefore takes three closings.
        for (int i = 0; i < m_depth + int(m_headings.size()); ++i)
            m_out += u"</ul>\n</li>\n";
        m_out += u"</ul>\n</body>\n</html>\n";
        return std::move(m_out);
    }

private:
    // Ends the last ordinary row if it is still waiting for children. Heading and code rows leave
    // the flag off: a heading's item is ended along with its list, and a code row is written
    // complete.
    void closeRow()
    {
        if (m_rowOpen)
            m_out += u"</li>\n";
        m_rowOpen = false;
    }

    void row(const Paragraph &paragraph)
    {
        if (!paragraph.text)
            return;
        const Case kind = paragraph.type.kind;
        // A blank paragraph is a row of its own in the identified form and has an id to keep;
        // elsewhere it is mere spacing.
        if (kind == Case::isEmpty && !m_identified)
            return;
        if (kind == Case::htmlCommentOpen || kind == Case::htmlCommentClose || paragraph.inComment)
            return;
        if (m_options.taskMode == QHMarkdownToHTML::TaskExportMode::stripLines && isTaskType(paragraph.type))
            return;
        if (paragraph.inTable && paragraph.tableRole == TableRole::separator)
            return;
        if (kind == Case::codeBlockFence) {
            fence(paragraph);
            return;
        }
        // Inside a block the text is taken literally, losing only its line break and up to
        // tabLevel tabs. Deeper indentation belongs to the code.
        if (m_block) {
            QString line = *paragraph.text;
            if (line.endsWith(u'\n'))
                line.chop(1);
            for (int i = 0; i < paragraph.tabLevel && line.startsWith(u'\t'); ++i)
                line.remove(0, 1);
            m_block->lines.append(line);
            return;
        }
        if (kind == Case::heading)
            heading(paragraph);
        else
            ordinary(paragraph);
    }

    // Fences alternate: the first opens a block and the next writes it out. A closed pair with
    // nothing between still gives an empty code row.
    void fence(const Paragraph &paragraph)
    {
        if (!m_block) {
            Block block;
            if (m_identified)
                block.rowID = m_rows.rowID(paragraph);
            if (m_rows.extraAttributes)
                block.extraAttributes = m_rows.extraAttributes(paragraph);
            block.language = QHBikeExporter::codeLanguage(*paragraph.text);
            m_block = std::move(block);
            return;
        }
        writeCodeRow();
    }

    // Writes the block at the current depth, as a sibling of the row before it, without changing
    // the depth. The lines share one paragraph element, joined by line feeds.
    void writeCodeRow()
    {
        closeRow();
        m_out += u"<li";
        if (m_identified && m_block->rowID)
            attribute(m_out, u"id", QHBikeExporter::escapeXML(*m_block->rowID));
        attribute(m_out, u"data-type", u"code");
        if (m_identified)
            extraAttributes(m_block->extraAttributes, false);
        if (m_block->language)
            attribute(m_out, u"data-qh-code-language", QHBikeExporter::escapeXML(*m_block->language));
        m_out += QStringLiteral("><p>") + QHBikeExporter::escapeXML(m_block->lines.join(u'\n')) + QStringLiteral("</p></li>\n");
        m_block.reset();
    }

    // XML forbids the same attribute twice in a tag, so names the writer handles itself are left
    // out. A recorded data-status is passed on only when the row has not already written one.
    void extraAttributes(const QHBikeExporter::Attributes &attributes, bool statusWritten)
    {
        for (const auto &[name, value] : attributes) {
            if (name == u"id" || name == u"data-type" || name == u"data-done" || (statusWritten && name == u"data-status"))
                continue;
            attribute(m_out, name, QHBikeExporter::escapeXML(value));
        }
    }

    // Moves from the last row's depth to the new one and leaves the output where the next li can
    // begin. For tab levels 0, 1, 0 the first row stays open to hold a list, and the third row
    // closes the second, that list and the first.
    void depthTransition(int to)
    {
        if (to > m_depth) {
            // A list must sit inside a row. After a heading, a code row or at the very start none
            // is open, so an empty body row is written to hold it.
            if (!m_rowOpen)
                m_out += u"<li data-type=\"body\"><p></p>\n";
            for (int i = m_depth; i < to; ++i) {
                if (i > m_depth)
                    m_out += u"<li data-type=\"body\"><p></p>\n";
                m_out += u"<ul>\n";
            }
            // The parent's end tag now comes with the closing of its list; leaving the flag on
            // would write it twice.
            m_rowOpen = false;
        } else if (to < m_depth) {
            closeRow();
            for (int i = to; i < m_depth; ++i)
                m_out += u"</ul>\n</li>\n";
        } else {
            closeRow();
        }
        m_depth = to;
    }

    QString content(const Paragraph &paragraph, const QString &text)
    {
        const QMap<QString, QString> modes = m_rows.attachmentModes ? m_rows.attachmentModes(paragraph)
                                                                    : QMap<QString, QString>();
        return wrappingImages(QHBikeExporter::renderInline(text, !m_identified), modes);
    }

    void ordinary(const Paragraph &paragraph)
    {
        const QString text = inlineText(paragraph, m_options);
        const Case kind = paragraph.type.kind;
        const bool task = isTaskType(paragraph.type);
        // Text can end up empty once tags or comments are stripped. Such a paragraph is dropped
        // before the depth changes; tasks, rules and blank rows of the identified form mean
        // something even without text.
        if (text.isEmpty() && !task && kind != Case::horizontalRule && !(m_identified && kind == Case::isEmpty))
            return;
        // Nesting grows by at most one level per row, so a row at tab level 3 straight after one
        // at level 0 is placed at depth 1.
        depthTransition(std::min(m_depth + 1, paragraph.tabLevel));

        QString name;
        switch (kind) {
        case Case::ordered:
            name = QStringLiteral("ordered");
            break;
        case Case::unordered:
            name = QStringLiteral("unordered");
            break;
        case Case::blockQuote:
            name = QStringLiteral("quote");
            break;
        case Case::horizontalRule:
            name = QStringLiteral("hr");
            break;
        default:
            name = task ? QStringLiteral("task") : QStringLiteral("body");
            break;
        }
        // A recorded type is asked for only where the Markdown shows none, so a marker such as
        // that of a list or task wins over the record.
        if (name == u"body" && m_rows.overrideType) {
            const std::optional<QString> other = m_rows.overrideType(paragraph);
            if (other && !other->isEmpty())
                name = *other;
        }

        std::optional<QString> status;
        std::optional<QString> done;
        // A finished task carries either its timestamp or the word "done", not both. An open task
        // gets no status here, so one among its extra attributes can still be written.
        if (kind == Case::doneTask) {
            if (m_identified && m_rows.doneTimestamp)
                done = m_rows.doneTimestamp(paragraph);
            if (!done)
                status = QStringLiteral("done");
        } else if (kind == Case::inProgressTask) {
            status = QStringLiteral("started");
        } else if (kind == Case::cancelledTask) {
            status = QStringLiteral("canceled");
        }

        m_out += u"<li";
        if (m_identified) {
            if (const std::optional<QString> id = m_rows.rowID(paragraph))
                attribute(m_out, u"id", QHBikeExporter::escapeXML(*id));
            attribute(m_out, u"data-type", QHBikeExporter::escapeXML(name));
            if (status)
                attribute(m_out, u"data-status", QHBikeExporter::escapeXML(*status));
            if (done)
                attribute(m_out, u"data-done", QHBikeExporter::escapeXML(*done));
            if (m_rows.extraAttributes)
                extraAttributes(m_rows.extraAttributes(paragraph), status.has_value());
        } else {
            attribute(m_out, u"data-type", QHBikeExporter::escapeXML(name));
            if (status)
                attribute(m_out, u"data-status", *status);
            if (task) {
                attribute(m_out, u"data-qh-id", paragraph.id.toString(QUuid::WithoutBraces).toUpper());
                if (m_frame.noteID)
                    attribute(m_out, u"data-qh-note-id", m_frame.noteID->toString(QUuid::WithoutBraces).toUpper());
            }
        }
        m_out += u"><p>";
        // A row whose recorded type is code keeps its text literally; Markdown rendering would
        // turn characters such as asterisks into markup.
        m_out += name == u"code" ? QHBikeExporter::escapeXML(text) : content(paragraph, text);
        m_out += u"</p>";
        m_rowOpen = true;
    }

    // Starts a section: the heading's row stays open with a list inside, and the rows that follow
    // go into it until a heading of the same or a higher rank, or the end, closes it.
    void heading(const Paragraph &paragraph)
    {
        const qint64 level = paragraph.type.payload;
        closeRow();
        for (int i = 0; i < m_depth; ++i)
            m_out += u"</ul>\n</li>\n";
        // Indentation is counted afresh beneath each heading, so the levels closed above must be
        // forgotten here or they would be closed again later.
        m_depth = 0;
        // Open headings rise strictly in level from outermost to innermost. After levels 1 and 3,
        // a new 2 closes the 3 and nests in the 1; after 2 and 3, a new 2 closes both.
        while (!m_headings.isEmpty() && m_headings.last() >= level) {
            m_headings.removeLast();
            m_out += u"</ul>\n</li>\n";
        }
        const QString text = inlineText(paragraph, m_options);
        m_out += u"<li";
        if (m_identified) {
            if (const std::optional<QString> id = m_rows.rowID(paragraph))
                attribute(m_out, u"id", QHBikeExporter::escapeXML(*id));
        }
        attribute(m_out, u"data-type", u"heading");
        if (m_identified && m_rows.extraAttributes)
            extraAttributes(m_rows.extraAttributes(paragraph), false);
        m_out += QStringLiteral("><p>") + content(paragraph, text) + QStringLiteral("</p>\n<ul>\n");
        m_headings.append(level);
    }

    const QHMarkdownToHTML::SharingOptions &m_options;
    const QHBikeExporter::Frame &m_frame;
    const QHBikeExporter::RowData &m_rows;
    const bool m_identified;
    QString m_out;
    // Indentation lists open beneath the innermost heading; the headings' own lists are counted by
    // m_headings.
    int m_depth = 0;
    // True while the last row's li awaits either a child list or its end tag.
    bool m_rowOpen = false;
    QList<qint64> m_headings;
    // Set between an opening fence and its close; while it is set, paragraphs are collected as
    // code.
    std::optional<Block> m_block;
};

} // namespace

// Makes text fit for element content and for quoted attribute values alike, replacing characters
// XML cannot hold first. Text without any of the five special characters returns early.
QString QHBikeExporter::escapeXML(const QString &text)
{
    QString out = withXMLCharacters(text);
    bool plain = true;
    for (const QChar c : out)
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'') {
            plain = false;
            break;
        }
    if (plain)
        return out;
    // The ampersand goes first: done later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&apos;"));
    return out;
}

// Renders one row's Markdown with cmark and falls back to the escaped source text if cmark fails
// or its HTML cannot stand inside a row. Text that cmark reads as a list is one such case, since
// its li elements would pass for rows.
QString QHBikeExporter::renderInline(const QString &text, bool stripImages)
{
    if (text.isEmpty())
        return {};
    struct ParserDeleter {
        void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
    };
    struct NodeDeleter {
        void operator()(cmark_node *node) const { cmark_node_free(node); }
    };
    cmark_gfm_core_extensions_ensure_registered();
    // Without this option cmark puts a comment in place of raw HTML, and inline tags typed in a
    // row would be lost.
    const int options = CMARK_OPT_UNSAFE;
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(options));
    if (!parser)
        return escapeXML(text);
    for (const char *name : { "strikethrough", "autolink" })
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    const QByteArray utf8 = text.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    if (!document)
        return escapeXML(text);
    // The extension list belongs to the parser, which therefore has to live until rendering is
    // done.
    char *rendered = cmark_render_html(document.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
    if (!rendered)
        return escapeXML(text);
    QString html = QString::fromUtf8(rendered).trimmed();
    cmark_get_default_mem_allocator()->free(rendered);
    // The writer adds its own p, so cmark's is peeled off: three characters in front and four
    // behind, seven in all. With several paragraphs the inner p tags remain, and the check below
    // rejects them.
    if (html.startsWith(u"<p>") && html.endsWith(u"</p>"))
        html = html.mid(3, html.size() - 7);
    if (stripImages && html.contains(u"<img")) {
        static const QRegularExpression image(QStringLiteral(R"(<img\b[^>]*>)"));
        html.remove(image);
    }
    // Raw HTML passes cmark as it stands: "<br>", "&nbsp;" or an unclosed tag would leave the
    // outline unreadable, so such a row is written as its escaped text. Without "<" or "&" in the
    // text cmark writes only its own balanced tags and escapes, so only the elements that make up
    // rows need looking for there.
    const bool onlyCmarksOwn = !text.contains(u'<') && !text.contains(u'&') && !needsReplacing(text)
        && !html.contains(QStringLiteral("<p")) && !html.contains(QStringLiteral("<li"))
        && !html.contains(QStringLiteral("<ul"));
    // A control character also forces the full check, fails it, and comes out of escapeXML as
    // U+FFFD.
    if (!onlyCmarksOwn && !isWellFormedRow(html))
        return escapeXML(text);
    return html;
}

// Takes the first word after the backticks, so "```swift numbered" gives "swift" and a bare fence
// gives none.
std::optional<QString> QHBikeExporter::codeLanguage(const QString &fence)
{
    QString t = fence.trimmed();
    while (t.startsWith(u'`'))
        t.remove(0, 1);
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    const QStringList pieces = t.split(blanks, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.first();
}

// The Writer lasts only for this expression, so the references it keeps to the arguments stay
// valid throughout.
QString QHBikeExporter::bikeXHTML(const QList<Paragraph> &paragraphs, const QHMarkdownToHTML::SharingOptions &options,
    const Frame &frame, const RowData &rows)
{
    return Writer(options, frame, rows).write(paragraphs);
}
