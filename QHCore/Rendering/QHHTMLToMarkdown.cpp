// Each pass rewrites the text the one before left. An element pass pairs an opening tag with the
// first closer after it, as a lazy expression would; when one opening has no closer after it, no
// later one has either, so a pass never reads on to the end again from every unclosed opener.

#include "QHHTMLToMarkdown.h"

#include "QHCore/Rendering/QHHTMLPasses.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QStringList>

#include <functional>

namespace {

using QHHTMLPasses::replaceEach;

// Offsets of one element within the text it was found in. For "a<b>x</b>c" they are start 1,
// innerStart 4, innerEnd 5 and end 9. They hold only for that very text, so a pass finds all its
// elements first and then rebuilds the text in one go.
struct Element {
    qsizetype start = 0; // "<" of the opening tag
    qsizetype innerStart = 0; // after the opening part
    qsizetype innerEnd = 0; // where the closer begins
    qsizetype end = 0; // after the closer
};

// From an opening "<name" at `start` whose tag ends before `tagEnd` ('>' included): where the
// opening part ends, or -1 when this opening does not count.
using OpenCheck = std::function<qsizetype(const QString &text, qsizetype start, qsizetype tagEnd)>;
// The closer at or after `from`: its start and end, or start -1.
using CloserFind = std::function<std::pair<qsizetype, qsizetype>(const QString &text, qsizetype from)>;

// Builds the closer search for a fixed string. The closer is captured by value because callers
// pass temporaries and the returned function is used after this call has ended.
CloserFind literalCloser(const QString &closer, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    return [closer, cs](const QString &text, qsizetype from) -> std::pair<qsizetype, qsizetype> {
        const qsizetype at = text.indexOf(closer, from, cs);
        return { at, at < 0 ? -1 : at + closer.size() };
    };
}

// The leftmost, non-overlapping elements opened by "<" + name + "[^>]*>" (or what `check`
// accepts from there) and closed by the first closer after them.
QList<Element> elements(const QString &text, const QString &name, const CloserFind &closer, const OpenCheck &check = {},
    Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    QList<Element> out;
    // Nothing checks the character after the name, so it works as a prefix: "b" also opens at
    // "<br>" or "<blockquote>". The order of the passes in convert() depends on this.
    const QString opener = u'<' + name;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(opener, from, cs);
        if (start < 0)
            break;
        // Without a ">" after this opener there is none after any later one either, so the search
        // ends here.
        const qsizetype gt = text.indexOf(u'>', start + opener.size());
        if (gt < 0)
            break;
        // The check may move the start of the inner text past more than the opening tag, for
        // instance past the "<code>" inside a "<pre>" or the title of a callout.
        const qsizetype innerStart = check ? check(text, start, gt + 1) : gt + 1;
        if (innerStart < 0) {
            // A refused opening is passed by one character only, so that an opener inside what was
            // just examined still gets its own turn.
            from = start + 1;
            continue;
        }
        const auto [closeStart, closeEnd] = closer(text, innerStart);
        if (closeStart < 0)
            break;
        out.append({ start, innerStart, closeStart, closeEnd });
        // Continuing after the closer keeps the elements in order and free of overlap, as
        // replaceElements() needs. An opener nested inside an accepted element is not reported in
        // this pass.
        from = closeEnd;
    }
    return out;
}

// Copies the text between the elements unchanged and puts the result of `with` in place of each
// element. `found` must come from this same text, in ascending order and without overlap. `with`
// runs once per element in that order; callouts() and codeBlocks() rely on it to step through
// their side lists with a counter.
QString replaceElements(
    const QString &text, const QList<Element> &found, const std::function<QString(const Element &)> &with)
{
    if (found.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    // End of the part of the source already dealt with; the gap from here to the next element is
    // copied as it stands.
    qsizetype copied = 0;
    for (const Element &element : found) {
        out.append(QStringView(text).mid(copied, element.start - copied));
        out.append(with(element));
        copied = element.end;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

QString inner(const QString &text, const Element &element)
{
    return text.mid(element.innerStart, element.innerEnd - element.innerStart);
}

// "<name[^>]*>([\s\S]*?)</name>" replaced through a function of group 1.
QString replacePairs(const QString &text, const QString &name, const std::function<QString(const QString &)> &with)
{
    if (!text.contains(u'<' + name, Qt::CaseInsensitive))
        return text;
    const QList<Element> found = elements(text, name, literalCloser(QStringLiteral("</") + name + u'>'));
    return replaceElements(text, found, [&](const Element &e) { return with(inner(text, e)); });
}

// Single tags "<" + prefix + "[^>]*>" replaced through a function of the whole tag.
QString replaceTags(const QString &text, const QStringList &prefixes, const std::function<bool(QStringView)> &accept,
    const QString &with)
{
    // The result is only built once a tag matches; with no match the text is returned as it came.
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    bool changed = false;
    while (true) {
        const qsizetype start = text.indexOf(u'<', from);
        if (start < 0)
            break;
        // The tag runs to the first ">", even one inside a quoted attribute value. With no ">"
        // left nothing further can match, and the remainder is kept as written.
        const qsizetype gt = text.indexOf(u'>', start + 1);
        if (gt < 0)
            break;
        const QStringView tag = QStringView(text).sliced(start, gt + 1 - start);
        bool matches = false;
        for (const QString &prefix : prefixes) {
            // The slice leaves out "<", so a closing tag is asked for as "/ul". An empty prefix
            // matches every tag and leaves the decision to `accept`.
            if (tag.sliced(1).startsWith(prefix, Qt::CaseInsensitive) && (!accept || accept(tag))) {
                matches = true;
                break;
            }
        }
        if (!matches) {
            // Moving on by one character lets a stray "<" fail without hiding a real tag after it:
            // in "a < <br>" the first try reads "< <br>", the second "<br>".
            from = start + 1;
            continue;
        }
        if (!changed)
            out.reserve(text.size());
        changed = true;
        out.append(QStringView(text).mid(copied, start - copied));
        out.append(with);
        copied = gt + 1;
        from = gt + 1;
    }
    if (!changed)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

// Every "<[^>]+>" removed.
QString withoutTags(const QString &text)
{
    // The size test stands for the "+" of the pattern: an empty "<>" has size 2 and stays in the
    // text.
    return replaceTags(
        text, { QString() }, [](QStringView tag) { return tag.size() > 2; }, QString());
}

QString trimmedLines(const QString &text)
{
    return QHUnicode::trimmedWhitespaceAndNewlines(text);
}

// The plain text of each `tag` cell in the fragment, in order. Tags inside a cell are dropped
// here, so the inline passes that convert() runs later find none left in a table.
QStringList cells(const QString &fragment, const QString &tag)
{
    QStringList out;
    for (const Element &e : elements(fragment, tag, literalCloser(QStringLiteral("</") + tag + u'>')))
        out.append(trimmedLines(withoutTags(inner(fragment, e))));
    return out;
}

// Takes the inner text of a table and returns its Markdown lines without a newline at either end;
// convert() adds those. A header in "thead" comes first, its "th" cells preferred over its "td"
// cells. The result is empty when neither a header nor a row is found.
QString tableMarkdown(const QString &table)
{
    QStringList header;
    const QList<Element> heads = elements(table, QStringLiteral("thead"), literalCloser(QStringLiteral("</thead>")));
    if (!heads.isEmpty()) {
        const QString head = inner(table, heads.first());
        header = cells(head, QStringLiteral("th"));
        if (header.isEmpty())
            header = cells(head, QStringLiteral("td"));
    }
    const QList<Element> bodies = elements(table, QStringLiteral("tbody"), literalCloser(QStringLiteral("</tbody>")));
    // Rows are looked for in the first "tbody"; a table without one is searched as a whole.
    const QString region = bodies.isEmpty() ? table : inner(table, bodies.first());
    QList<QStringList> rows;
    for (const Element &row : elements(region, QStringLiteral("tr"), literalCloser(QStringLiteral("</tr>")))) {
        const QString text = inner(region, row);
        const QStringList data = cells(text, QStringLiteral("td"));
        if (data.isEmpty())
            continue;
        const QStringList headCells = cells(text, QStringLiteral("th"));
        if (header.isEmpty() && !headCells.isEmpty())
            header = headCells;
        else
            rows.append(data);
    }
    if (header.isEmpty()) {
        if (rows.isEmpty())
            return {};
        // A Markdown table cannot do without a header line, so the first row is moved up to serve
        // as one and leaves the data rows.
        header = rows.takeFirst();
    }
    const auto line = [](const QStringList &cells) {
        return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    // The separator line needs one "---" for each header cell: two columns give "| --- | --- |".
    QStringList lines { line(header), line(QStringList(header.size(), QStringLiteral("---"))) };
    for (QStringList row : std::as_const(rows)) {
        // Rows are brought to the width of the header. With three header cells, a row of two gets
        // an empty third cell and a row of four loses its last.
        while (row.size() < header.size())
            row.append(QString());
        lines.append(line(row.mid(0, header.size())));
    }
    return lines.join(u'\n');
}

// Type "note" with the body "<p>Hi</p><p>Yo</p>" gives "> [!NOTE]", "> Hi" and "> Yo" on three
// lines. Other tags in the body stay for the later passes of convert().
QString admonitionMarkdown(const QString &type, QString body)
{
    body.remove(QStringLiteral("<p>"), Qt::CaseInsensitive);
    for (const char *br : { "</p>", "<br>", "<br/>", "<br />" })
        body.replace(QString::fromLatin1(br), QStringLiteral("\n"), Qt::CaseInsensitive);
    // The last "</p>" has left a newline at the end; without trimming it would come out as an
    // empty quoted line.
    body = trimmedLines(body);
    QString out = QStringLiteral("> [!") + type.toUpper() + u']';
    if (!body.isEmpty()) {
        for (const QString &line : body.split(u'\n'))
            out += QStringLiteral("\n> ") + line;
    }
    return out;
}

// Turns callout boxes into quoted admonitions. The check reads the head of the box and notes its
// type, the closer finds the end, and admonitionMarkdown() writes the result. It searches with
// case sensitivity, as its head pattern does.
QString callouts(const QString &text)
{
    static const QHRegex head(QStringLiteral("<div\\s+class=\"qh-admonition\\s+qh-admonition-(\\w+)\">\\s*"
                                             "<div\\s+class=\"qh-admonition-title\">[^<]*</div>\\s*"
                                             "(?:<div\\s+class=\"qh-admonition-body\">)?\\s*"));
    if (!text.contains(QStringLiteral("qh-admonition")))
        return text;
    // Filled by the check in the order of the accepted openings, so the entry at a given index
    // belongs to the element at that index in `found`.
    QList<QString> types;
    const OpenCheck check = [&](const QString &t, qsizetype start, qsizetype) -> qsizetype {
        // A cheap look at the first 40 characters spares ordinary divs the pattern. With single
        // spaces the class name ends at character 25, which leaves room for some extra white
        // space.
        if (!QStringView(t)
                 .sliced(start, std::min<qsizetype>(t.size() - start, 40))
                 .contains(QStringLiteral("qh-admonition")))
            return -1;
        // The head is short: it never reads further than its own tags.
        const auto match = head.firstMatch(t, { start, std::min<qsizetype>(t.size() - start, 4096) });
        // The pattern may also match further on in its window, at another box. Only a match that
        // begins at this very div describes it.
        if (!match || match->range().location != start)
            return -1;
        types.append(match->captured(t, 1));
        // The match takes in the title and, if present, the opening tag of the body, so neither
        // shows up in the inner text.
        return match->range().end();
    };
    // The body ends at the first "</div>"; a second one after it closes the box too.
    const CloserFind closer = [](const QString &t, qsizetype from) -> std::pair<qsizetype, qsizetype> {
        const QString div = QStringLiteral("</div>");
        const qsizetype at = t.indexOf(div, from);
        if (at < 0)
            return { -1, -1 };
        qsizetype end = at + div.size();
        qsizetype next = end;
        while (next < t.size() && t.at(next).isSpace())
            ++next;
        // White space is only swallowed when a second "</div>" follows it; otherwise the element
        // ends right after the first one.
        if (QStringView(t).sliced(next).startsWith(div))
            end = next + div.size();
        return { at, end };
    };
    const QList<Element> found = elements(text, QStringLiteral("div"), closer, check, Qt::CaseSensitive);
    // Openings the check accepted but that found no closer come last; only the first found count.
    qsizetype index = 0;
    return replaceElements(
        text, found, [&](const Element &e) { return admonitionMarkdown(types.value(index++), inner(text, e)); });
}

// "\s*<code\s+class=\"language-([^\"]+)\">" (with `language`) or "\s*<code[^>]*>" right at `at`:
// where it ends, or -1.
qsizetype codeTagAt(const QString &t, qsizetype at, QString *language)
{
    while (at < t.size() && t.at(at).isSpace())
        ++at;
    if (!QStringView(t).sliced(at).startsWith(QStringLiteral("<code"), Qt::CaseInsensitive))
        return -1;
    qsizetype p = at + 5;
    if (!language) {
        const qsizetype gt = t.indexOf(u'>', p);
        return gt < 0 ? -1 : gt + 1;
    }
    const qsizetype spaces = p;
    while (p < t.size() && t.at(p).isSpace())
        ++p;
    const QString attribute = QStringLiteral("class=\"language-");
    // At least one white space must stand between "<code" and the attribute, and the language
    // class must be the first attribute.
    if (p == spaces || !QStringView(t).sliced(p).startsWith(attribute, Qt::CaseInsensitive))
        return -1;
    p += attribute.size();
    const qsizetype quote = t.indexOf(u'"', p);
    // "quote <= p" covers both a missing quote and an empty language name. The tag must also end
    // right after the quote; with more attributes this form fails and the plain code pass takes
    // the block without its language.
    if (quote <= p || quote + 1 >= t.size() || t.at(quote + 1) != u'>')
        return -1;
    *language = t.mid(p, quote - p);
    // Steps over the closing quote and the ">" checked above, to the first character of the code.
    return quote + 2;
}

// Writes each "<pre>" block as a fenced block, in three passes from the strictest form to the
// loosest.
QString codeBlocks(const QString &text)
{
    if (!text.contains(QStringLiteral("<pre"), Qt::CaseInsensitive))
        return text;
    // "</code>", white space, "</pre>": the first such after the code's start.
    const CloserFind codeCloser = [](const QString &t, qsizetype from) -> std::pair<qsizetype, qsizetype> {
        qsizetype at = t.indexOf(QStringLiteral("</code>"), from, Qt::CaseInsensitive);
        while (at >= 0) {
            // 7 is the length of "</code>", and the 6 below that of "</pre>". A "</code>" that is
            // not followed by "</pre>" counts as part of the code, and the search goes on behind
            // it.
            qsizetype next = at + 7;
            while (next < t.size() && t.at(next).isSpace())
                ++next;
            if (QStringView(t).sliced(next).startsWith(QStringLiteral("</pre>"), Qt::CaseInsensitive))
                return { at, next + 6 };
            at = t.indexOf(QStringLiteral("</code>"), at + 7, Qt::CaseInsensitive);
        }
        return { -1, -1 };
    };
    // `languageCode` wants a code tag with a language class right after "<pre>", `code` any code
    // tag there, and `bare` takes whatever "<pre>" is left.
    enum class Form { languageCode, code, bare };
    const auto pass = [&](const QString &t, Form form) {
        QList<QString> languages;
        const OpenCheck check = [&](const QString &s, qsizetype, qsizetype tagEnd) -> qsizetype {
            if (form == Form::bare)
                return tagEnd;
            QString language;
            const qsizetype end = codeTagAt(s, tagEnd, form == Form::languageCode ? &language : nullptr);
            // Noted only for accepted openings, so that the list stays in step with `found`; the
            // replacement below reads it by index.
            if (end >= 0 && form == Form::languageCode)
                languages.append(language);
            return end;
        };
        const QList<Element> found = elements(
            t, QStringLiteral("pre"), form == Form::bare ? literalCloser(QStringLiteral("</pre>")) : codeCloser, check);
        qsizetype index = 0;
        return replaceElements(t, found, [&](const Element &e) {
            const QString language = form == Form::languageCode ? languages.value(index++) : QString();
            return QStringLiteral("\n```") + language + u'\n' + inner(t, e) + QStringLiteral("\n```\n");
        });
    };
    // The order matters: the bare form accepts every "<pre>", so run first it would take the
    // blocks with a code tag as well, and their language would be lost.
    QString out = pass(text, Form::languageCode);
    out = pass(out, Form::code);
    return pass(out, Form::bare);
}

// Each line of a quote gets its own "> ": "<p>a</p><p>b</p>" becomes "> a" and "> b". Headings and
// tables inside are Markdown lines already when this runs, so they are quoted line by line too.
QString quotes(const QString &text)
{
    return replacePairs(text, QStringLiteral("blockquote"), [](QString body) {
        body.remove(QStringLiteral("<p>"), Qt::CaseInsensitive);
        body.replace(QStringLiteral("</p>"), QStringLiteral("\n"), Qt::CaseInsensitive);
        body = trimmedLines(body);
        QStringList lines = body.split(u'\n');
        for (QString &line : lines)
            line = QStringLiteral("> ") + line;
        return u'\n' + lines.join(u'\n') + u'\n';
    });
}

QString characterReferences(QString text)
{
    static const QList<std::pair<QString, QString>> named {
        { QStringLiteral("&lt;"), QStringLiteral("<") },
        { QStringLiteral("&gt;"), QStringLiteral(">") },
        { QStringLiteral("&quot;"), QStringLiteral("\"") },
        { QStringLiteral("&#39;"), QStringLiteral("'") },
        { QStringLiteral("&apos;"), QStringLiteral("'") },
        { QStringLiteral("&nbsp;"), QStringLiteral(" ") },
        { QStringLiteral("&ndash;"), QStringLiteral("\u2013") },
        { QStringLiteral("&mdash;"), QStringLiteral("\u2014") },
        { QStringLiteral("&lsquo;"), QStringLiteral("'") },
        { QStringLiteral("&rsquo;"), QStringLiteral("'") },
        { QStringLiteral("&ldquo;"), QStringLiteral("\u201C") },
        { QStringLiteral("&rdquo;"), QStringLiteral("\u201D") },
        { QStringLiteral("&hellip;"), QStringLiteral("\u2026") },
        { QStringLiteral("&copy;"), QStringLiteral("\u00A9") },
        { QStringLiteral("&reg;"), QStringLiteral("\u00AE") },
        { QStringLiteral("&trade;"), QStringLiteral("\u2122") },
    };
    if (!text.contains(u'&'))
        return text;
    for (const auto &[reference, character] : named)
        text.replace(reference, character);
    static const QHRegex decimal(QStringLiteral("&#(\\d+);"));
    static const QHRegex hexadecimal(QStringLiteral("&#x([0-9a-fA-F]+);"));
    // Reads `text` as it stands at the call, and the captures refer to that same text; the result
    // is assigned only after the whole replacement is done.
    const auto numeric = [&](const QHRegex &pattern, int base) {
        return replaceEach(pattern, text, [&](const QHRegex::Match &m) {
            bool ok = false;
            const uint value = m.captured(text, 1).toUInt(&ok, base);
            // A number that overflows, lies beyond U+10FFFF or falls in the surrogate range is no
            // character, so the reference stays as written: "&#8364;" becomes the euro sign,
            // "&#55296;" (0xD800) is left alone.
            if (!ok || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                return m.captured(text, 0);
            const char32_t scalar = value;
            // Going through UCS-4 matters above U+FFFF, where one character takes two UTF-16
            // units, as "&#128512;" does.
            return QString::fromUcs4(&scalar, 1);
        });
    };
    text = numeric(decimal, 10);
    text = numeric(hexadecimal, 16);
    // Last, so that an escaped reference is not decoded twice: "&amp;lt;" has to end as the text
    // "&lt;", not as "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

} // namespace

// Runs the numbered steps on one text. Their order is part of the result: specific markup is used
// up before a looser pattern could take it, and what no step has claimed loses its tags near the
// end. Empty input is returned as it is.
QString QHHTMLToMarkdown::convert(const QString &html)
{
    if (html.isEmpty())
        return html;
    QString text = html;

    // 1. Document wrappers.
    text = replaceTags(text,
        { QStringLiteral("!DOCTYPE"), QStringLiteral("html"), QStringLiteral("/html"), QStringLiteral("body"),
            QStringLiteral("/body"), QStringLiteral("meta") },
        {}, QString());
    // Unlike the wrappers above, which lose only their tags, these two go together with everything
    // between opener and closer.
    for (const QString &name : { QStringLiteral("head"), QStringLiteral("style") })
        text = replacePairs(text, name, [](const QString &) { return QString(); });

    // 2. The application's own inline markup.
    static const QHRegex tagSpan(QStringLiteral("<span\\s+class=\"qh-tag\">(#[^<]+)</span>"), QHRegex::CaseInsensitive);
    // A link that showed an alias or a heading carries its whole inner text.
    static const QHRegex sourcedLink(
        QStringLiteral("<a\\s+class=\"backlink\"\\s+data-qh-wiki=\"([^\"]+)\"[^>]*>[^<]*</a>"),
        QHRegex::CaseInsensitive);
    // Also matches links that carry "data-qh-wiki", so it must run after `sourcedLink`. For a link
    // with the source "Plan|the plan" that shows "the plan", it would write [[the plan]] and lose
    // the target.
    static const QHRegex backlink(
        QStringLiteral("<a\\s+class=\"backlink\"[^>]*>([^<]+)</a>"), QHRegex::CaseInsensitive);
    static const QHRegex dateSpan(
        QStringLiteral("<span\\s+class=\"qh-dateref\">([^<]+)</span>"), QHRegex::CaseInsensitive);
    static const QHRegex metaSpan(
        QStringLiteral("<span\\s+class=\"qh-taskmeta\">([^<]+)</span>"), QHRegex::CaseInsensitive);
    if (text.contains(QStringLiteral("class="), Qt::CaseInsensitive)) {
        text = tagSpan.replace(text, QStringLiteral("$1"));
        text = sourcedLink.replace(text, QStringLiteral("[[$1]]"));
        text = backlink.replace(text, QStringLiteral("[[$1]]"));
        text = dateSpan.replace(text, QStringLiteral("$1"));
        text = metaSpan.replace(text, QStringLiteral("$1"));
    }

    // 3. Code blocks; 4. callouts; 5. tables; 6. headings; 7. quotes.
    text = codeBlocks(text);
    text = callouts(text);
    text = replacePairs(
        text, QStringLiteral("table"), [](const QString &table) { return u'\n' + tableMarkdown(table) + u'\n'; });
    for (int level = 1; level <= 6; ++level) {
        // A level 2 heading becomes "## " and its content on a line of its own. Inline tags within
        // it are left for step 10.
        text = replacePairs(text, u'h' + QString::number(level),
            [level](const QString &heading) { return u'\n' + QString(level, u'#') + u' ' + heading + u'\n'; });
    }
    text = quotes(text);

    // 8. Tasks; 9. lists.
    static const QHRegex doneTask(
        QStringLiteral("<li[^>]*>\\s*<input\\s+[^>]*checked[^>]*/?\\s*>\\s*"), QHRegex::CaseInsensitive);
    static const QHRegex openTask(
        QStringLiteral("<li[^>]*>\\s*<input\\s+type=\"checkbox\"[^>]*/?\\s*>\\s*"), QHRegex::CaseInsensitive);
    if (text.contains(QStringLiteral("<input"), Qt::CaseInsensitive)) {
        // Finished tasks go first because the pattern for open ones would match a ticked checkbox
        // as well. Both must come before the plain "li" replacement, which would use up the tag
        // they start with.
        text = doneTask.replace(text, QStringLiteral("- [x] "));
        text = openTask.replace(text, QStringLiteral("- [ ] "));
    }
    text = replaceTags(text,
        { QStringLiteral("ul"), QStringLiteral("/ul"), QStringLiteral("ol"), QStringLiteral("/ol") }, {},
        QStringLiteral("\n"));
    // Items of "ul" and "ol" alike become "- " lines, as the list tags around them are gone by
    // now.
    text = replaceTags(text, { QStringLiteral("li") }, {}, QStringLiteral("- "));
    text.replace(QStringLiteral("</li>"), QStringLiteral("\n"), Qt::CaseInsensitive);

    // 10. Pictures, breaks and inline styles.
    static const QHRegex pictureWithAlt(
        QStringLiteral("<img\\s+[^>]*src=\"([^\"]*)\"[^>]*alt=\"([^\"]*)\"[^>]*/?\\s*>"), QHRegex::CaseInsensitive);
    static const QHRegex picture(QStringLiteral("<img\\s+[^>]*src=\"([^\"]*)\"[^>]*/?\\s*>"), QHRegex::CaseInsensitive);
    static const QHRegex rule(QStringLiteral("<hr\\s*/?>"), QHRegex::CaseInsensitive);
    static const QHRegex breakTag(QStringLiteral("^<br\\b"), QHRegex::CaseInsensitive);
    static const QHRegex link(
        QStringLiteral("<a\\s+[^>]*href=\"([^\"]*)\"[^>]*>([^<]*)</a>"), QHRegex::CaseInsensitive);
    if (text.contains(QStringLiteral("<img"), Qt::CaseInsensitive)) {
        // Must run before `picture`, which matches these tags too and would drop the alternative
        // text. It needs "src" ahead of "alt"; the other order falls to `picture`.
        text = pictureWithAlt.replace(text, QStringLiteral("![$2]($1)"));
        text = picture.replace(text, QStringLiteral("![]($1)"));
    }
    text = rule.replace(text, QStringLiteral("\n---\n"));
    // Closing tags have to be exactly "</p>", four characters long, since the prefix "/p" would
    // otherwise also take "</pre>". Opening tags may carry attributes.
    text = replaceTags(
        text, { QStringLiteral("p"), QStringLiteral("/p") },
        [](QStringView tag) { return !tag.startsWith(QStringLiteral("</")) || tag.size() == 4; }, QStringLiteral("\n"));
    text = replaceTags(
        text, { QStringLiteral("br") }, [](QStringView tag) { return breakTag.matchesAnywhere(tag.toString()); },
        QStringLiteral("\n"));
    // These names are prefixes to elements(), so the pairs come after the passes for quotes,
    // pictures and breaks: "b" would otherwise open at "<blockquote>" or "<br>", and "i" at
    // "<img>".
    const QList<std::pair<QString, QString>> inlineStyles {
        { QStringLiteral("strong"), QStringLiteral("**") },
        { QStringLiteral("b"), QStringLiteral("**") },
        { QStringLiteral("em"), QStringLiteral("*") },
        { QStringLiteral("i"), QStringLiteral("*") },
        { QStringLiteral("del"), QStringLiteral("~~") },
        { QStringLiteral("code"), QStringLiteral("`") },
    };
    for (const auto &style : inlineStyles) {
        const QString &mark = style.second;
        text = replacePairs(text, style.first, [&mark](const QString &content) { return mark + content + mark; });
    }
    // Links come after the inline styles because the pattern allows no "<" in the link text. A
    // bold "y" inside a link is "**y**" by now, which gives "[**y**](x)"; with its tags still
    // there the link would not match.
    if (text.contains(QStringLiteral("<a"), Qt::CaseInsensitive))
        text = link.replace(text, QStringLiteral("[$2]($1)"));
    text = replacePairs(text, QStringLiteral("mark"),
        [](const QString &content) { return QStringLiteral("==") + content + QStringLiteral("=="); });

    // 11. Remaining markup; 12. character references.
    text = withoutTags(text);
    // Only after the tags are gone: "&lt;b&gt;" in a text or a code block is meant to be seen, and
    // decoded earlier it would be removed as a tag.
    text = characterReferences(text);

    // 13. No more than one empty line anywhere; 14. trimmed.
    while (text.contains(QStringLiteral("\n\n\n")))
        text.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    return trimmedLines(text);
}
