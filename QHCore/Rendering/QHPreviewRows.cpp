/*
 * Joins the rows' text into one Markdown string and puts a numbered empty span into the rows that
 * can take one. page() goes through the list once: text() gives the string, markerIndex() finds
 * where the span may stand, and a folded opener may be swapped for a placeholder instead. A
 * running count of newlines ties task rows to lines of the output. Apart from that, inject()
 * shortens a finished Markdown string and plants one span with an id, which the script from
 * revealScript() looks up in the page.
 */
#include "QHPreviewRows.h"

#include "QHPlatform/QHRegex.h"

#include <QTextBoundaryFinder>

namespace {

using Case = ParagraphType::Case;

// Steps over U+0020 only, so a tab stops it. The result may equal text.size(), and callers test
// the bound before they index with it.
qsizetype skipSpaces(const QString &text, qsizetype i)
{
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i;
}

// QChar::isDigit() would also take digits of other scripts, which do not number a Markdown list.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A line that opens a link reference definition: "[" whose first "]" is followed by ":".
bool isLinkDefinition(QStringView rest)
{
    if (!rest.startsWith(u'['))
        return false;
    const qsizetype close = rest.indexOf(u']');
    // "[a]: u" has its "]" at 2 and ":" at 3, so it counts; "[a](u)" does not, and "[a]" ends
    // before the test can index past it.
    return close >= 0 && close + 1 < rest.size() && rest[close + 1] == u':';
}

bool isBlankLine(QStringView text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

// The folded placeholder of a folded code fence or comment opening at `index`, or none.
std::optional<QString> foldedPlaceholder(const QList<Paragraph> &rows, qsizetype index, const QString &text)
{
    const Paragraph &row = rows[index];
    qsizetype w = 0;
    while (w < text.size() && (text[w] == u' ' || text[w] == u'\t'))
        ++w;
    const QString lead = text.left(w);
    // The newline is carried over so that the next row still starts a line of its own and page()
    // counts the same line break.
    const QString end = text.endsWith(u'\n') ? QStringLiteral("\n") : QString();
    if (row.type.kind == Case::codeBlockFence)
        return lead + QStringLiteral("<pre class=\"qh-folded\">\u2026</pre>") + end;
    if (row.type.kind != Case::htmlCommentOpen)
        return std::nullopt;
    // Looks for the next comment boundary after the opener. A closing row means no placeholder,
    // and page() then treats the opener like an unfolded row; another opener or the end of the
    // rows means the opener is replaced by a complete, empty comment.
    for (qsizetype i = index + 1; i < rows.size(); ++i) {
        if (rows[i].type.kind == Case::htmlCommentClose)
            return std::nullopt;
        if (rows[i].type.kind == Case::htmlCommentOpen)
            break;
    }
    return lead + QStringLiteral("<!-- -->") + end;
}

} // namespace

QString QHPreviewRows::marker(qsizetype row)
{
    return QStringLiteral("<span data-qh-line=\"") + QString::number(row) + QStringLiteral("\"></span> ");
}

std::optional<QString> QHPreviewRows::text(const Paragraph &row)
{
    if (row.text)
        return row.text;
    if (row.attrText)
        return row.attrText->string();
    return std::nullopt;
}

// The index lies after the list or heading syntax, because a span in front of "- " or "# " would
// stop Markdown from seeing it. It may equal the length of the text, as for "- ", which gives 2.
std::optional<qsizetype> QHPreviewRows::markerIndex(const QString &text, const Paragraph &row)
{
    if (row.inCodeBlock || row.inTable || row.inComment)
        return std::nullopt;
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\t')
        ++i;
    // Leading tabs and the spaces after them are counted apart: "\t  - x" has one tab, an indent
    // of 2 and its content syntax at 3. A tab after those spaces gives no marker.
    const qsizetype tabs = i;
    i = skipSpaces(text, i);
    if (i < text.size() && text[i] == u'\t')
        return std::nullopt;
    const qsizetype indent = i - tabs;
    const qsizetype start = i;

    const auto afterBullet = [&]() -> std::optional<qsizetype> {
        if (start >= text.size() || (text[start] != u'-' && text[start] != u'*' && text[start] != u'+'))
            return std::nullopt;
        if (start + 1 >= text.size() || text[start + 1] != u' ')
            return std::nullopt;
        return skipSpaces(text, start + 1);
    };

    switch (row.type.kind) {
    case Case::heading: {
        // A tab or four spaces in front would make the line indented code in Markdown, not a
        // heading.
        if (tabs > 0 || indent > 3)
            return std::nullopt;
        qsizetype j = start;
        while (j < text.size() && text[j] == u'#')
            ++j;
        if (j == start || j >= text.size() || text[j] != u' ')
            return std::nullopt;
        return skipSpaces(text, j);
    }
    case Case::unordered:
        return afterBullet();
    case Case::task:
    case Case::doneTask:
    case Case::inProgressTask:
    case Case::cancelledTask: {
        const std::optional<qsizetype> box = afterBullet();
        // "- [x] Buy" has its box at 2 and "]" at 4, so the marker goes to 6, in front of "Buy".
        if (!box || *box >= text.size() || text[*box] != u'[')
            return std::nullopt;
        const qsizetype close = text.indexOf(u']', *box + 1);
        if (close < 0 || close + 1 >= text.size() || text[close + 1] != u' ')
            return std::nullopt;
        return skipSpaces(text, close + 1);
    }
    case Case::ordered: {
        qsizetype j = start;
        while (j < text.size() && isAsciiDigit(text[j]))
            ++j;
        if (j == start || j >= text.size() || (text[j] != u'.' && text[j] != u')'))
            return std::nullopt;
        if (j + 1 >= text.size() || text[j + 1] != u' ')
            return std::nullopt;
        // For "12. x" the digits end at 2, the space is at 3 and the marker goes to 4.
        return skipSpaces(text, j + 1);
    }
    case Case::undefined: {
        if (indent > 3)
            return std::nullopt;
        const QStringView rest = QStringView(text).mid(start);
        if (isBlankLine(rest))
            return std::nullopt;
        // These openers count by standing first on the line, and a span in front would take that
        // place from them.
        for (const char *opener : { "<", "|", ">", "![", "```", "~~~", "$$" })
            if (rest.startsWith(QLatin1StringView(opener)))
                return std::nullopt;
        if (isLinkDefinition(rest))
            return std::nullopt;
        return start;
    }
    default:
        return std::nullopt;
    }
}

bool QHPreviewRows::carriesMarker(const Paragraph &row)
{
    // Folding needs no test here: the two kinds that page() may replace by a placeholder fall to
    // the default case of markerIndex() and get no marker anyway.
    const std::optional<QString> rowText = text(row);
    return rowText && markerIndex(*rowText, row).has_value();
}

QHPreviewRows::Page QHPreviewRows::page(const QList<Paragraph> &rows)
{
    Page page;
    page.rowIDs.reserve(rows.size());
    int line = 0;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const Paragraph &row = rows[index];
        // Comes before the skip of rows without text, so that position N in rowIDs is still row N.
        page.rowIDs.append(row.id);
        std::optional<QString> rowText = text(row);
        if (!rowText)
            continue;
        QString appended = *rowText;
        std::optional<QString> placeholder;
        if (row.childrenAreFolded && (row.type.kind == Case::codeBlockFence || row.type.kind == Case::htmlCommentOpen))
            placeholder = foldedPlaceholder(rows, index, appended);
        if (placeholder) {
            appended = *placeholder;
        } else {
            if (const std::optional<qsizetype> at = markerIndex(appended, row))
                appended.insert(*at, marker(index));
            if (row.type.isTaskState() && !row.inCodeBlock && !row.inComment)
                page.taskIDsByLine.insert(line, row.id);
        }
        page.markdown += appended;
        // Counts what was really appended, placeholder included. The marker holds no newline and
        // cannot shift the count.
        line += static_cast<int>(appended.count(u'\n'));
    }
    return page;
}

QString QHPreviewAnchor::inject(const QString &markdown, std::optional<int> atLine, int limit)
{
    QString cut = markdown;
    // A cluster takes at least one UTF-16 unit, so a limit no smaller than size() can never cut
    // anything.
    if (limit < markdown.size()) {
        // Count grapheme clusters, so a cut never splits a character.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, markdown);
        int clusters = 0;
        qsizetype position = 0;
        while (clusters < limit) {
            const qsizetype next = finder.toNextBoundary();
            if (next < 0)
                break;
            position = next;
            ++clusters;
        }
        // Fewer clusters than the limit means the text ran out first and stays whole. With "e", a
        // combining accent and "x", a limit of 1 cuts at position 2, after the accent. A limit of
        // zero or less leaves an empty string.
        cut = markdown.left(clusters < limit ? markdown.size() : position);
    }
    if (!atLine || *atLine < 0)
        return cut;
    QStringList lines = cut.split(u'\n');
    // Tested against the shortened text, so a line that was cut away gets no anchor.
    if (*atLine >= lines.size())
        return cut;
    // Takes in the indent, a bullet with an optional box, or the heading signs: in "  - [ ] b" it
    // covers the first 8 characters, and the anchor goes in front of "b".
    static const QHRegex rowStart(QStringLiteral("^\\s*(?:[-*+]\\s+(?:\\[[^\\]]*\\]\\s*)?|#+\\s+)"));
    QString &line = lines[*atLine];
    const std::optional<QHRegex::Match> match = rowStart.firstMatch(line);
    const qsizetype at = match ? match->range().end() : 0;
    line.insert(at, QStringLiteral("<span id=\"") + id + QStringLiteral("\"></span>"));
    return lines.join(u'\n');
}

const QString &QHPreviewAnchor::revealScript()
{
    // The element id is written out in the script, so it must change together with
    // QHPreviewAnchor::id; if the element is not found, the script does nothing.
    static const QString script
        = QStringLiteral("(function() {\n"
                         "  var anchor = document.getElementById('qh-preview-anchor');\n"
                         "  if (!anchor) return;\n"
                         "  var target = anchor.closest('li, p, h1, h2, h3, h4, h5, h6') || anchor;\n"
                         "  target.scrollIntoView({ block: 'center' });\n"
                         "  target.style.transition = 'background-color 1s ease-out';\n"
                         "  target.style.backgroundColor = 'rgba(255, 214, 0, 0.35)';\n"
                         "  setTimeout(function() { target.style.backgroundColor = ''; }, 2500);\n"
                         "})();");
    return script;
}
