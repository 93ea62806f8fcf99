/*
 * Builds one Markdown text with HTML marker blocks out of a list of notes. assemble() makes an
 * Assembly and calls run(), which groups the notes by role and then writes title pages, front
 * matter, main matter and end matter, whatever order the groups came in. The output, the counters
 * and the page-break flag are shared by the private methods, so the order of calls decides
 * numbering and breaks. Books go through splitBookBody(), and their chapter and part sections use
 * the same heading() as single notes.
 */
#include "QHBindAssembler.h"

#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/Bind/QHBindFilter.h"
#include "QHCore/Bind/QHBindTokens.h"
#include "QHPlatform/QHUnicode.h"

namespace QHBindAssembler {

namespace {

// The blank line after the div ends the HTML block; without it Markdown would take the following
// text as part of that block.
const QString pageBreak = QStringLiteral("\n<div class=\"bind-pagebreak\"></div>\n\n");

bool isLevelOneHeading(const QString &line)
{
    return line.startsWith(u"# ") && !line.startsWith(u"## ");
}

// Good for one run(), as nothing resets the output or the counters. The spec is held by reference
// and must outlive the object.
class Assembly {
public:
    Assembly(const QHBindSpec &spec, const QString &tagName, const QString &author, const QDateTime &date,
        const QLocale &locale)
        : m_spec(spec)
        , m_tagName(tagName)
        , m_author(author)
        , m_date(date)
        , m_locale(locale)
    {
    }

    QString run(const QList<QHBindNoteInput> &notes)
    {
        // Pointers into the caller's list, which stays unchanged during the run. Notes keep their
        // relative order inside each group.
        QList<const QHBindNoteInput *> titlePages, front, end, main;
        for (const QHBindNoteInput &note : notes) {
            switch (note.role) {
            case QHBindNoteRole::skip:
                break;
            case QHBindNoteRole::titlePage:
                titlePages.append(&note);
                break;
            case QHBindNoteRole::frontMatter:
                front.append(&note);
                break;
            case QHBindNoteRole::endMatter:
                end.append(&note);
                break;
            // Chapters, parts, scenes, books and other roles share one list, because numbering and
            // scene separators depend on their neighbours.
            default:
                main.append(&note);
            }
        }
        for (const QHBindNoteInput *note : titlePages) {
            breakPoint();
            m_out += QStringLiteral("<div class=\"bind-titlepage\">\n\n");
            appendBody(filtered(note->body));
            m_out += QStringLiteral("\n</div>\n");
        }
        for (const QHBindNoteInput *note : front) {
            breakPoint();
            appendBody(filtered(note->body));
        }
        for (const QHBindNoteInput *note : main) {
            // A chapter whose raw body has role-prefixed level-1 headings is split like a book, so
            // each heading gets its own role and number.
            QHBindNoteRole role = note->role;
            if (role == QHBindNoteRole::chapter && QHBindRoleKeywords::bodyContainsRolePrefixH1(note->body))
                role = QHBindNoteRole::book;
            switch (role) {
            case QHBindNoteRole::chapter:
            case QHBindNoteRole::part:
                heading(role == QHBindNoteRole::part, filtered(note->body), note->noteTitle, note->noteTitle);
                m_sceneRun = 0;
                break;
            case QHBindNoteRole::scene: {
                // A scene writes no page break, but it is output, so the next breakPoint() must no
                // longer be swallowed.
                m_suppressBreak = false;
                if (m_sceneRun > 0)
                    m_out += QStringLiteral("\n\n---\n\n");
                // A scene's own heading is dropped. The separator above needs its blank line, or
                // Markdown would read "---" as an underline that makes the last paragraph a
                // heading.
                appendBody(extractLeadingH1(filtered(note->body)).rest);
                ++m_sceneRun;
                break;
            }
            case QHBindNoteRole::book:
                book(note->body);
                m_sceneRun = 0;
                break;
            default:
                breakPoint();
                appendBody(filtered(note->body));
                m_sceneRun = 0;
            }
        }
        for (const QHBindNoteInput *note : end) {
            breakPoint();
            appendBody(filtered(note->body));
        }
        return m_out;
    }

private:
    QString filtered(const QString &body) const { return QHBindFilter::apply(body, m_spec.filters); }

    // Swallows the first request, so the manuscript does not start with an empty page.
    void breakPoint()
    {
        if (m_suppressBreak)
            m_suppressBreak = false;
        else
            m_out += pageBreak;
    }

    // The closing newline lets the next marker or heading start on its own line.
    void appendBody(const QString &body)
    {
        m_out += body;
        if (!body.endsWith(u'\n'))
            m_out += u'\n';
    }

    // A chapter or part: counted, a break when its style asks, its heading line, then the body.
    void heading(bool isPart, const QString &filteredBody, const QString &fallbackTitle, const QString &noteTitle)
    {
        const QHBindHeading &style = isPart ? m_spec.headings.part : m_spec.headings.h1;
        if (isPart)
            ++m_parts;
        else
            ++m_chapters;
        // A heading without a break still counts as output, so the flag is cleared for the note
        // that follows.
        if (style.pageBreakBefore)
            breakPoint();
        else
            m_suppressBreak = false;
        // The body's own leading heading wins over the fallback title and is cut from the body, so
        // it is not printed twice.
        const LeadingHeading leading = extractLeadingH1(filteredBody);
        QHBindTokenContext context { m_tagName, m_author, m_date, m_locale, {}, leading.title.value_or(fallbackTitle),
            noteTitle, {}, {} };
        if (isPart) {
            context.partNumber = m_parts;
        } else {
            // Chapters count on across parts: part, chapter, chapter, part, chapter gives chapter
            // numbers 1, 2, 3. A chapter before the first part gets no part number.
            context.chapterNumber = m_chapters;
            if (m_parts > 0)
                context.partNumber = m_parts;
        }
        QString text
            = QHBindTokenResolver::resolve(style.prefix, context) + QHBindTokenResolver::resolve(style.suffix, context);
        // Escaping comes first; the other way round the <br> tags would be escaped too.
        text = escapeHTML(text).replace(u'\n', QStringLiteral("<br>"));
        m_out += (isPart ? QStringLiteral("<h1 class=\"bind-part\">") : QStringLiteral("<h1 class=\"bind-chapter\">"))
            + text + QStringLiteral("</h1>\n\n");
        appendBody(leading.rest);
    }

    void book(const QString &body)
    {
        const BookBody split = splitBookBody(filtered(body));
        // A blank preamble writes nothing and leaves the break flag alone.
        if (!QHUnicode::trimmedWhitespaceAndNewlines(split.preamble).isEmpty()) {
            m_suppressBreak = false;
            appendBody(split.preamble);
        }
        for (const BookBodySection &section : split.sections) {
            switch (section.role) {
            case QHBindNoteRole::part:
            case QHBindNoteRole::chapter: {
                // Puts the heading line back so that heading() can extract it again after
                // filtering.
                const QString text = section.title.isEmpty()
                    ? section.body
                    : QStringLiteral("# ") + section.title + QStringLiteral("\n\n") + section.body;
                heading(section.role == QHBindNoteRole::part, filtered(text), section.title, section.title);
                break;
            }
            case QHBindNoteRole::frontMatter:
            case QHBindNoteRole::endMatter:
                breakPoint();
                appendBody(filtered(section.body));
                break;
            // Sections with other roles are left out together with their text.
            default:
                break;
            }
        }
    }

    const QHBindSpec &m_spec;
    QString m_tagName;
    QString m_author;
    QDateTime m_date;
    QLocale m_locale;
    QString m_out;
    bool m_suppressBreak = true;
    qint64 m_chapters = 0;
    qint64 m_parts = 0;
    // Scenes written since the last main note of another role; only the second and later ones get
    // a separator.
    qint64 m_sceneRun = 0;
};

} // namespace

QString assemble(const QList<QHBindNoteInput> &notes, const QHBindSpec &spec, const QString &tagName,
    const QString &author, const QDateTime &date, const QLocale &locale)
{
    return Assembly(spec, tagName, author, date, locale).run(notes);
}

// Blank lines before the heading stay in the rest, and one blank line after it goes: "\n#
// One\n\nText" gives "One" and "\nText".
LeadingHeading extractLeadingH1(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (QHUnicode::trimmedWhitespace(lines[i]).isEmpty())
            continue;
        if (!isLevelOneHeading(lines[i]))
            break;
        const QString title = QHUnicode::trimmedWhitespace(lines[i].mid(2));
        lines.removeAt(i);
        if (i < lines.size() && QHUnicode::trimmedWhitespace(lines[i]).isEmpty())
            lines.removeAt(i);
        return { title, lines.join(u'\n') };
    }
    return { std::nullopt, text };
}

BookBody splitBookBody(const QString &text)
{
    BookBody book;
    QStringList preamble;
    QStringList current;
    std::optional<BookBodySection> section;
    // Stores the open section, if there is one, without one leading blank line, and empties the
    // buffer for the next.
    const auto close = [&] {
        if (!section)
            return;
        if (!current.isEmpty() && QHUnicode::trimmedWhitespace(current.first()).isEmpty())
            current.removeFirst();
        section->body = current.join(u'\n');
        book.sections.append(*section);
        current.clear();
    };
    QHBindCodeFenceWalk fences;
    for (const QString &line : text.split(u'\n')) {
        // The walk sees each line in order, before the heading test, so it can follow where fences
        // open and close.
        const bool code = fences.isCode(line);
        if (!code && isLevelOneHeading(line)) {
            close();
            const QString heading = QHUnicode::trimmedWhitespace(line.mid(2));
            // A recognised prefix supplies role and title; any other heading opens a chapter
            // titled with its whole text.
            if (const auto prefix = QHBindRoleKeywords::parseRolePrefix(heading))
                section = BookBodySection { prefix->first, prefix->second, {} };
            else
                section = BookBodySection { QHBindNoteRole::chapter, heading, {} };
            continue;
        }
        (section ? current : preamble).append(line);
    }
    // No heading follows the last section, so it is closed here.
    close();
    book.preamble = preamble.join(u'\n');
    return book;
}

// Works in one pass, so the "&" of a new entity is not escaped again: "<" becomes "&lt;", not
// "&amp;lt;".
QString escapeHTML(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace QHBindAssembler
