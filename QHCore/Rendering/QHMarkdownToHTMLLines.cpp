// The note dialect's line syntax in HTML: task lines with their states and identities, wiki links,
// tags, date references, task metadata, highlights, admonitions and footnotes. Every note text a
// pass writes into markup is escaped, and into an address percent-encoded.

#include "QHMarkdownToHTML.h"

#include "QHCore/Lexer/QHWikiLink.h"
#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHCore/Rendering/QHHTMLPasses.h"
#include "QHCore/Rendering/QHMarkupScan.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QStringList>

#include <algorithm>

using QHHTMLPasses::escaped;
using QHHTMLPasses::percentEncoded;
using QHHTMLPasses::replaceEach;
using QHHTMLPasses::unescaped;

namespace {

// Has to accept what idComment writes. It is used to take the comments out of code blocks again.
const QHRegex &idCommentPattern()
{
    static const QHRegex pattern(QStringLiteral("<!--qhid:[0-9A-Fa-f-]+-->"));
    return pattern;
}

// The id travels through the Markdown parser as an HTML comment beside its checkbox, until
// attachTaskIDs moves it into an attribute. A change of this spelling must also be made in
// idCommentPattern and in the text attachTaskIDs searches for.
QString idComment(const QUuid &id)
{
    return QStringLiteral("<!--qhid:") + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("-->");
}

// The line with the id comment after its task marker; unchanged when it is no task line.
QString withTaskID(const QString &line, const QUuid &id)
{
    // The comment goes in behind the marker, so the line still begins as a task for the parser and
    // the marker's positions stay valid for renderLines.
    const auto match = QHMarkupScan::taskMarker(line);
    if (!match)
        return line;
    QString out = line;
    out.insert(match->range().end(), idComment(id));
    return out;
}

// What a wiki link's inner text names: found in Markdown, or in markup already escaped.
QHWikiLink wikiLink(const QString &captured)
{
    // Footnote and admonition lines arrive escaped: "A &amp; B" has to name the note "A & B". The
    // result is plain text, which callers escape or percent-encode again when they write it.
    return QHWikiLink::parse(unescaped(captured));
}

// A link that shows other words than its target (an alias, a heading) keeps its whole inner text
// in the markup, so that the page's text pasted back as Markdown is the same link again.
QString wikiSource(const QString &captured, const QHWikiLink &link)
{
    if (link.shown == unescaped(captured))
        return {};
    // The passes after this one read tags, dates, task fields and highlights in the line: their
    // marks are written as character references, which no pass reads and every reader decodes.
    QString source = escaped(captured);
    // The "#" goes first because the other references contain one: replaced later, it would turn
    // "&#64;" into "&&#35;64;". The escaping comes before them all, or it would escape the "&" of
    // the references.
    source.replace(u'#', QStringLiteral("&#35;"));
    source.replace(u'@', QStringLiteral("&#64;"));
    source.replace(u':', QStringLiteral("&#58;"));
    source.replace(u'=', QStringLiteral("&#61;"));
    return QStringLiteral(" data-qh-wiki=\"") + source + u'"';
}

// Used when no resolver is given: the address carries the title itself, so the note is looked up
// only when the link is opened.
QString linkByTitle(const QString &captured)
{
    const QHWikiLink link = wikiLink(captured);
    return QStringLiteral("<a class=\"backlink\"") + wikiSource(captured, link)
        + QStringLiteral(" href=\"quillhive://open?title=") + percentEncoded(link.target) + QStringLiteral("\">")
        + escaped(link.shown) + QStringLiteral("</a>");
}

// One definition with its continuation lines, kept until renderFootnotes writes the closing
// section.
struct Footnote {
    // Plain text, so that it can be compared with the references; it is escaped or percent-encoded
    // wherever it is written.
    QString label;
    // Already escaped by renderLines, with its lines separated by line feeds.
    QString text;
};

// "[^1]: Text" gives "1" in group 1 and "Text" in group 2. A label cannot be empty or hold a "]".
const QHRegex &definitionPattern()
{
    static const QHRegex pattern(QStringLiteral("^\\[\\^([^\\]]+)\\]:\\s*(.*)"));
    return pattern;
}

bool isDefinitionLine(QStringView line)
{
    // The cheap look at the first two characters spares most lines the copy and the pattern.
    return line.startsWith(u"[^") && definitionPattern().matchesAnywhere(line.toString());
}

// Whether a line holds a mark that a task or inline pattern starts with: "[" (tasks, wiki
// links), "#" (tags), "@" (dates), ":" (task fields, "::" highlights) or "=" ("==" highlights).
bool mayHoldLineSyntax(QStringView line)
{
    // A new inline pattern that starts with another character needs that character here too, or
    // renderLines copies its lines unread.
    for (const QChar c : line) {
        switch (c.unicode()) {
        case u'[':
        case u'#':
        case u'@':
        case u':':
        case u'=':
            return true;
        default:
            break;
        }
    }
    return false;
}

// Body lines of admonitions and footnotes are raw HTML that cmark-gfm does not read: their note
// text is escaped before this (admonitions here, footnote lines in renderLines), then the inline
// passes and emphasis write their markup around it.
QString renderedBlockLine(const QString &escapedLine)
{
    // The preview options apply here whatever the page's own options are, so this step strips
    // nothing. Emphasis comes second and works on the line with the inline markup already in it.
    return QHMarkdownToHTML::renderEmphasis(
        QHMarkdownToHTML::renderInlineSyntax(escapedLine, QHMarkdownToHTML::SharingOptions::preview()));
}

bool holds(QStringView line, QLatin1StringView literal)
{
    return QHMarkupScan::indexOf(line, literal) >= 0;
}

} // namespace

// The keys are line numbers of the whole note counted from 0, front matter included, as
// taskIDsByLine makes them. So this must run before the passes that remove or add lines; htmlBody
// calls it first.
QString QHMarkdownToHTML::embedTaskIDs(const QString &text, const QHash<int, QUuid> &byLine)
{
    if (byLine.isEmpty())
        return text;
    QStringList lines = text.split(u'\n');
    for (auto it = byLine.cbegin(); it != byLine.cend(); ++it) {
        // Numbers outside the text are ignored. The hash's order does not matter, as each entry
        // changes only its own line and adds none.
        if (it.key() >= 0 && it.key() < lines.size())
            lines[it.key()] = withTaskID(lines[it.key()], it.value());
    }
    return lines.join(u'\n');
}

// Turns the dialect's line syntax into HTML, one line at a time, and leaves ordinary Markdown to
// the parser. Task ids come either from the list, matched by order, or as comments embedded
// before; htmlBody passes an empty list in the second case.
QString QHMarkdownToHTML::renderLines(
    const QString &text, const SharingOptions &options, const QList<QUuid> &taskIDs, bool idsEmbeddedByLine)
{
    // Admonitions are written first, over several lines at once; the loop below then reads their
    // HTML like other lines.
    const QString admonished = renderAdmonitions(text);
    const QList<QStringView> lines = QStringView(admonished).split(u'\n');
    QHHTMLPasses::LineJoiner out(admonished.size() + admonished.size() / 4);
    bool inFence = false;
    bool inFootnote = false;
    // Counts the task lines outside fences, the removed ones included, so that it stays in step
    // with the list of ids.
    qsizetype counter = 0;
    for (const QStringView source : lines) {
        // normalizeIndentation has already moved fence lines to the start of the line, so this
        // finds indented fences as well.
        if (source.startsWith(u"```")) {
            inFence = !inFence;
            inFootnote = false;
            out.add(source);
            continue;
        }
        // Footnote definitions leave the Markdown for a raw HTML section, inside fences too.
        inFootnote = isDefinitionLine(source) || (inFootnote && source.startsWith(u'\t'));
        if (inFence) {
            QString line = source.toString();
            // A code block shows its text literally, so an embedded id comment would be visible in
            // it.
            if (idsEmbeddedByLine && line.contains(QStringLiteral("<!--qhid:")))
                line = idCommentPattern().replace(line, QString());
            // Other code lines stay as they are, because the parser escapes code itself.
            out.add(inFootnote ? escaped(line) : line);
            continue;
        }
        // For a footnote the view below looks into this string, so it must not change while the
        // view is in use. For other lines the copy waits until a pattern needs it.
        QString line = inFootnote ? escaped(source.toString()) : QString();
        const QStringView view = inFootnote ? QStringView(line) : source;
        // Most lines are prose with none of the marks the task and inline patterns start with.
        if (!mayHoldLineSyntax(view)) {
            out.add(view);
            continue;
        }
        if (!inFootnote)
            line = source.toString();
        // Every task pattern needs a "[".
        if (!line.contains(u'[')) {
            out.add(renderInlineSyntax(line, options));
            continue;
        }
        const std::optional<QHRegex::Match> marker = QHMarkupScan::taskMarker(line);
        if (marker) {
            // The line is left out together with its line break, but still counts, so the next
            // task gets its own id and not this one's.
            if (options.taskMode == TaskExportMode::stripLines) {
                ++counter;
                continue;
            }
            // With fewer ids than tasks, the remaining tasks simply get none.
            if (counter < taskIDs.size())
                line = withTaskID(line, taskIDs[counter]);
            ++counter;
        }
        // The id comment goes after the marker, so the marker is where it was.
        const QChar state = marker ? line.at(marker->group(2).location) : QChar();
        // The parser's task list extension knows only open and done boxes, so the other two states
        // are written as HTML here. Group 1, the text before the box, is kept so that the line
        // remains a list item. An id comment stands right at the marker's old end and so follows
        // the new checkbox, where attachTaskIDs expects it.
        if (state == u'/')
            line = line.left(marker->group(1).length)
                + QStringLiteral("<input type=\"checkbox\" class=\"qh-inprogress\" disabled> ")
                + line.sliced(marker->range().end());
        else if (state == u'-')
            line = line.left(marker->group(1).length)
                + QStringLiteral("<input type=\"checkbox\" checked class=\"qh-cancelled\" disabled> ")
                + line.sliced(marker->range().end());
        out.add(renderInlineSyntax(line, options));
    }
    return out.take();
}

// Each pass reads the result of the one before, so the order matters: wiki links go first, while
// their titles are still whole, and highlights last. The checks for a character or a pair in front
// of each pass only save time.
QString QHMarkdownToHTML::renderInlineSyntax(const QString &line, const SharingOptions &options)
{
    using QHMarkupScan::wikiLink;
    QString out = line;
    if (holds(out, QLatin1StringView("[["))) {
        // The options have a fixed rank: flattening wins over a resolver, and a resolver over
        // links by title. With none of them the link becomes a span that leads nowhere.
        if (options.flattenBacklinks) {
            // The leading "::" picks the parsing function of this file, since the plain name means
            // the scanner inside this method.
            out = replaceEach(out, wikiLink,
                [&](const QHRegex::Match &m) { return escaped(::wikiLink(m.captured(out, 1)).shown); });
        } else if (options.backlinkResolver) {
            out = resolveWikiLinks(out, options.backlinkResolver);
        } else if (options.backlinkClickable) {
            out = replaceEach(
                out, wikiLink, [&](const QHRegex::Match &m) { return linkByTitle(m.captured(out, 1)); });
        } else {
            out = replaceEach(out, wikiLink, [&](const QHRegex::Match &m) {
                const QString captured = m.captured(out, 1);
                const QHWikiLink link = ::wikiLink(captured);
                return QStringLiteral("<span class=\"backlink\"") + wikiSource(captured, link) + u'>'
                    + escaped(link.shown) + QStringLiteral("</span>");
            });
        }
    }
    if (out.contains(u'#')) {
        // Stripping removes the "#" together with the name.
        out = replaceEach(out, QHMarkupScan::tag, [&](const QHRegex::Match &m) {
            if (options.stripTags)
                return QString();
            return QStringLiteral("<span class=\"qh-tag\">#") + escaped(m.captured(out, 1)) + QStringLiteral("</span>");
        });
    }
    if (out.contains(u'@')) {
        // No option removes dates, so they stay in shared text too.
        out = replaceEach(out, QHMarkupScan::dateReference, [&](const QHRegex::Match &m) {
            return QStringLiteral("<span class=\"qh-dateref\">@") + m.captured(out, 1) + QStringLiteral("</span>");
        });
    }
    if (out.contains(u':')) {
        // Group 1 is the field's name and group 2 its value. Only stripMetadata removes the field;
        // stripLines drops whole task lines in renderLines and leaves fields on other lines alone.
        out = replaceEach(out, QHMarkupScan::taskField, [&](const QHRegex::Match &m) {
            if (options.taskMode == TaskExportMode::stripMetadata)
                return QString();
            return QStringLiteral("<span class=\"qh-taskmeta\">") + m.captured(out, 1) + u':'
                + escaped(m.captured(out, 2)) + QStringLiteral("</span>");
        });
    }
    // An attribute written by the passes above has a quote after its "=", so their markup does not
    // form a "==" by itself.
    if (holds(out, QLatin1StringView("==")))
        out = replaceEach(
            out, [](QStringView text, qsizetype from) { return QHMarkupScan::highlight(text, from, u'='); },
            [&](const QHRegex::Match &m) {
            return QStringLiteral("<mark>") + escaped(m.captured(out, 1)) + QStringLiteral("</mark>");
        });
    if (holds(out, QLatin1StringView("::")))
        out = replaceEach(
            out, [](QStringView text, qsizetype from) { return QHMarkupScan::highlight(text, from, u':'); },
            [&](const QHRegex::Match &m) {
            return QStringLiteral("<mark>") + escaped(m.captured(out, 1)) + QStringLiteral("</mark>");
        });
    return out;
}

// Links to notes by id. A title that the resolver does not find becomes its shown words without a
// link, and so does every link when the resolver is empty.
QString QHMarkdownToHTML::resolveWikiLinks(
    const QString &line, const std::function<std::optional<QString>(const QString &)> &resolver)
{
    return replaceEach(line, QHMarkupScan::wikiLink, [&](const QHRegex::Match &m) {
        const QString captured = m.captured(line, 1);
        const QHWikiLink link = wikiLink(captured);
        // The resolver is asked once for each link, even when a title repeats in the line, and not
        // at all for an empty target.
        const std::optional<QString> id = resolver && !link.target.isEmpty() ? resolver(link.target) : std::nullopt;
        if (!id)
            return escaped(link.shown);
        return QStringLiteral("<a class=\"backlink\"") + wikiSource(captured, link)
            + QStringLiteral(" href=\"quillhive://open?id=") + percentEncoded(*id) + QStringLiteral("\">")
            + escaped(link.shown) + QStringLiteral("</a>");
    });
}

// Moves each id from its comment into an attribute of the checkbox before it; the comment itself
// is not written back. For an interactive page it also makes these boxes clickable, while boxes
// without an id stay disabled.
QString QHMarkdownToHTML::attachTaskIDs(const QString &html, bool interactive)
{
    static const QHRegex disabled(QStringLiteral("\\s+disabled(=\"\")?"));
    if (!html.contains(QStringLiteral("<!--qhid:")))
        return html;
    return replaceEach(html, QHMarkupScan::checkboxWithID, [&](const QHRegex::Match &m) {
        QString attributes = m.captured(html, 1);
        // The slash is taken off and put back at the end, so that the new attribute lands inside
        // the tag: checked="" disabled="" / becomes checked="" data-task-id="…" / on an
        // interactive page.
        const bool selfClosing = attributes.endsWith(u'/');
        if (selfClosing)
            attributes.chop(1);
        while (attributes.endsWith(u' '))
            attributes.chop(1);
        // Both spellings occur: cmark-gfm writes disabled with an empty value, renderLines writes
        // the bare word.
        if (interactive)
            attributes = disabled.replace(attributes, QString());
        attributes += QStringLiteral(" data-task-id=\"") + escaped(m.captured(html, 3)) + u'"';
        return QStringLiteral("<input type=\"checkbox\"") + attributes
            + (selfClosing ? QStringLiteral(" /") : QString()) + u'>' + m.captured(html, 2);
    });
}

// The line numbers embedTaskIDs needs, found by adding up the line breaks in the paragraphs, which
// must therefore come in the order of the note. With "Plan\n" followed by a task, the task's id is
// stored under 1.
QHash<int, QUuid> QHMarkdownToHTML::taskIDsByLine(const QList<Paragraph> &paragraphs)
{
    QHash<int, QUuid> out;
    int line = 0;
    for (const Paragraph &paragraph : paragraphs) {
        if (!paragraph.text)
            continue;
        const auto kind = paragraph.type.kind;
        const bool task = kind == ParagraphType::Case::task || kind == ParagraphType::Case::doneTask
            || kind == ParagraphType::Case::inProgressTask || kind == ParagraphType::Case::cancelledTask;
        // Tasks in code blocks and comments get no id, but their lines are still counted below.
        if (task && !paragraph.inCodeBlock && !paragraph.inComment)
            out.insert(line, paragraph.id);
        // Added after the insertion, so an id belongs to the first line of its paragraph.
        line += int(paragraph.text->count(u'\n'));
    }
    return out;
}

// The titles a page may link to, gathered from the text before rendering. The passes match those
// htmlBody runs before renderLines and should change together with them. Lines inside fences are
// read as well.
QSet<QString> QHMarkdownToHTML::wikiLinkTargets(const QString &markdown, const SharingOptions &options)
{
    QString text = stripFrontMatter(markdown);
    if (options.stripComments)
        text = QHCommentStripper::stripWriterComments(text);
    text = escapeUnsafeTags(separateBlocks(normalizeIndentation(text)));
    QSet<QString> targets;
    for (const QString &line : text.split(u'\n')) {
        if (!holds(line, QLatin1StringView("[[")))
            continue;
        // Each search starts where the last match ended, so several links on one line are found.
        for (auto m = QHMarkupScan::wikiLink(line, 0); m; m = QHMarkupScan::wikiLink(line, m->range().end())) {
            // A link without a target is left out, as resolveWikiLinks does not ask for one
            // either.
            if (const QString target = wikiLink(m->captured(line, 1)).target; !target.isEmpty())
                targets.insert(target);
        }
    }
    return targets;
}

// Emphasis for lines inside raw HTML, where the parser does not read it. The captured text is
// written as it stands, so the line has to be escaped before.
QString QHMarkdownToHTML::renderEmphasis(const QString &line)
{
    static const QHRegex bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    static const QHRegex italic(QStringLiteral("\\*(.+?)\\*"));
    static const QHRegex strike(QStringLiteral("~~(.+?)~~"));
    static const QHRegex code(QStringLiteral("`([^`]+)`"));
    QString out = line;
    if (out.contains(u'*')) {
        // Bold must come first: the italic pattern would read "**a**" as "*a" between two single
        // stars and leave the last star over.
        out = bold.replace(out, QStringLiteral("<strong>$1</strong>"));
        out = italic.replace(out, QStringLiteral("<em>$1</em>"));
    }
    if (out.contains(QStringLiteral("~~")))
        out = strike.replace(out, QStringLiteral("<del>$1</del>"));
    if (out.contains(u'`'))
        out = code.replace(out, QStringLiteral("<code>$1</code>"));
    return out;
}

// Reads a marker line and the quote lines below it as one block and writes it as nested divs. The
// note text is still plain Markdown here, so each body line is escaped before its inline syntax is
// rendered.
QString QHMarkdownToHTML::renderAdmonitions(const QString &text)
{
    // "> [!tip] Save often" gives "tip" and "Save often"; the second group may be empty.
    static const QHRegex marker(
        QStringLiteral("^>\\s*\\[!(NOTE|TIP|IMPORTANT|WARNING|CAUTION)\\]\\s*(.*?)$"), QHRegex::CaseInsensitive);
    static const QHash<QString, QString> titles {
        { QStringLiteral("NOTE"), QStringLiteral("Note") },
        { QStringLiteral("TIP"), QStringLiteral("Tip") },
        { QStringLiteral("IMPORTANT"), QStringLiteral("Important") },
        { QStringLiteral("WARNING"), QStringLiteral("Warning") },
        { QStringLiteral("CAUTION"), QStringLiteral("Caution") },
    };
    if (!text.contains(QStringLiteral("[!")))
        return text;
    // A marker line opens with ">" and holds "[!": other lines are copied as they are.
    const auto markerOf = [&](QStringView line, QString *held) -> std::optional<QHRegex::Match> {
        if (!line.startsWith(u'>') || !line.contains(u"[!"))
            return std::nullopt;
        *held = line.toString();
        // The match holds positions in this string, so the caller keeps it and reads the groups
        // from it.
        return marker.firstMatch(*held);
    };
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    QHHTMLPasses::LineJoiner joined(text.size() + text.size() / 4);
    qsizetype i = 0;
    while (i < lines.size()) {
        QString line;
        const auto match = markerOf(lines[i], &line);
        if (!match) {
            joined.add(lines[i]);
            ++i;
            continue;
        }
        // Upper case for the title table, whatever the note's spelling; the class name below uses
        // lower case.
        const QString kind = match->captured(line, 1).toUpper();
        QStringList body;
        const QString first = QHUnicode::trimmedWhitespace(match->captured(line, 2));
        if (!first.isEmpty())
            body.append(first);
        ++i;
        while (i < lines.size()) {
            const QStringView next = lines[i];
            QString held;
            // A second marker ends this block without being consumed, so the outer loop starts a
            // new one with it.
            if (markerOf(next, &held))
                break;
            // Only one level of quoting is removed: "> > x" leaves "> x", shown as text. A line
            // with no space after the ">" ends the block unless it is a bare ">".
            if (next.startsWith(u"> "))
                body.append(next.sliced(2).toString());
            else if (next == u">")
                body.append(QString());
            else
                break;
            ++i;
        }
        QStringList paragraphs;
        QStringList current;
        // Does nothing when no lines are waiting, so several blank lines in a row make no empty
        // paragraph.
        const auto close = [&] {
            if (!current.isEmpty())
                paragraphs.append(
                    QStringLiteral("<p>") + current.join(QStringLiteral("<br>")) + QStringLiteral("</p>"));
            current.clear();
        };
        // Body lines A, B, a blank one and C give two paragraphs: A and B with a line break
        // between them, then C.
        for (const QString &bodyLine : std::as_const(body)) {
            if (QHUnicode::trimmedWhitespace(bodyLine).isEmpty())
                close();
            else
                current.append(renderedBlockLine(escaped(bodyLine)));
        }
        // The last paragraph has no blank line after it and is closed here.
        close();
        joined.add(QString());
        joined.add(QStringLiteral("<div class=\"qh-admonition qh-admonition-") + kind.toLower() + QStringLiteral("\">"));
        joined.add(QStringLiteral("<div class=\"qh-admonition-title\">") + titles.value(kind) + QStringLiteral("</div>"));
        // A marker without text or body lines gives a title alone.
        if (!paragraphs.isEmpty()) {
            joined.add(QStringLiteral("<div class=\"qh-admonition-body\">"));
            for (const QString &paragraph : std::as_const(paragraphs))
                joined.add(paragraph);
            joined.add(QStringLiteral("</div>"));
        }
        joined.add(QStringLiteral("</div>"));
        // In CommonMark an HTML block like this one lasts until the next blank line; without this
        // line the Markdown after it would not be parsed.
        joined.add(QString());
    }
    return joined.take();
}

// Takes the definitions out of the text, puts numbered links in place of the references and adds
// the notes as a section at the end. It expects the result of renderLines, where the definition
// lines are already escaped.
QString QHMarkdownToHTML::renderFootnotes(const QString &text)
{
    if (!text.contains(QStringLiteral("[^")))
        return text;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    QList<Footnote> footnotes;
    QHash<QString, int> numbers;
    QHHTMLPasses::LineJoiner body(text.size());
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString line = lines[i].startsWith(u"[^") ? lines[i].toString() : QString();
        const auto match = line.isEmpty() ? std::nullopt : definitionPattern().firstMatch(line);
        if (!match) {
            body.add(lines[i]);
            ++i;
            continue;
        }
        // The definition was escaped but a reference in the body may not be, so both labels are
        // compared as plain text: "R&amp;D" and "R&D" are the same note.
        Footnote note { unescaped(match->captured(line, 1)), match->captured(line, 2) };
        // Lines that start with a tab belong to the note, without that tab; the first other line,
        // an empty one included, ends it.
        for (++i; i < lines.size() && lines[i].startsWith(u'\t'); ++i) {
            note.text += u'\n';
            note.text += lines[i].sliced(1);
        }
        // The first definition of a label counts. A later one also leaves the body, but is not
        // shown.
        if (!numbers.contains(note.label)) {
            footnotes.append(note);
            // The size after appending is the number, so notes are numbered from 1 in the order of
            // their definitions, not of their references.
            numbers.insert(note.label, int(footnotes.size()));
        }
    }
    if (footnotes.isEmpty())
        return text;
    const QString joined = body.take();
    // Only the body is searched, not the texts of the notes.
    QString out = replaceEach(joined, QHMarkupScan::footnoteReference, [&](const QHRegex::Match &m) {
        const QString plain = unescaped(m.captured(joined, 1));
        const auto number = numbers.constFind(plain);
        // A reference without a definition stays as it was written.
        if (number == numbers.cend())
            return m.captured(joined, 0);
        // The link's address is percent-encoded while the ids are escaped text; a browser decodes
        // the address before it looks for the id.
        return QStringLiteral("<sup class=\"footnote-ref\"><a href=\"#fn-") + percentEncoded(plain)
            + QStringLiteral("\" id=\"fnref-") + escaped(plain) + QStringLiteral("\">") + QString::number(*number)
            + QStringLiteral("</a></sup>");
    });
    // The blank line ends whatever block the note closes with, so that the section is read as HTML
    // of its own.
    out += QStringLiteral("\n\n<section class=\"footnotes\">\n<hr>\n<ol>\n");
    for (const Footnote &note : std::as_const(footnotes)) {
        // A continuation line that holds only a tab is empty here, but the break added when
        // joining keeps it from becoming a blank line, which would end the HTML block early.
        QStringList rendered;
        for (const QString &line : note.text.split(u'\n'))
            rendered.append(renderedBlockLine(line));
        const QString &plain = note.label;
        out += QStringLiteral("<li id=\"fn-") + escaped(plain) + QStringLiteral("\"><p>")
            + rendered.join(QStringLiteral("<br>\n")) + QStringLiteral(" <a href=\"#fnref-") + percentEncoded(plain)
            + QStringLiteral("\" class=\"footnote-backref\">↩</a></p></li>\n");
    }
    out += QStringLiteral("</ol>\n</section>\n");
    return out;
}
