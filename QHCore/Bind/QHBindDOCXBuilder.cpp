// The block grammar of the Word writer: code fences and one pass over a body's lines.

#include "QHBindDOCXBuilder.h"

#include "QHPlatform/QHUnicode.h"

namespace {

using Block = QHBindDOCXBuilder::BodyBlock;
using Kind = QHBindDOCXBuilder::BodyBlock::Kind;
using Alignment = QHBindDOCXBuilder::TableAlignment;

QString trimmed(const QString &text)
{
    return QHUnicode::trimmedWhitespace(text);
}

// Gives 0 when the line does not begin with c and the full length when it holds nothing else, so
// callers compare the result with the size. An empty line also passes that comparison, so each
// caller needs a length check of its own.
qsizetype leadingRun(const QString &line, QChar c)
{
    qsizetype count = 0;
    while (count < line.size() && line[count] == c)
        ++count;
    return count;
}

// A code fence of backticks or tildes: the character, its count and the info text.
struct Fence {
    QChar mark;
    qsizetype count = 0;
    std::optional<QString> language;
};

// Expects a trimmed line. The backtick test refuses a backtick in the info text; tildes have no
// such limit. "~~~ cpp" gives the mark "~", count 3 and language "cpp"; "~~" gives none.
std::optional<Fence> fenceStart(const QString &line)
{
    if (const auto opening = QHBindDOCXBuilder::parseCodeFenceStart(line))
        return Fence { u'`', opening->backtickCount, opening->language };
    const qsizetype tildes = leadingRun(line, u'~');
    if (tildes < 3)
        return std::nullopt;
    const QString info = trimmed(line.mid(tildes));
    return Fence { u'~', tildes, info.isEmpty() ? std::nullopt : std::optional<QString>(info) };
}

// A closing line repeats the opening character at least as often and holds nothing else: four
// backticks close a fence of three, two do not. The count is 3 or more, so an empty line never
// closes a fence.
bool closesFence(const QString &line, const Fence &fence)
{
    return line.size() >= fence.count && leadingRun(line, fence.mark) == line.size();
}

// In "[^a1]: Text" the bracket closes at 4, so the label is "a1"; the colon must follow at once,
// and one space after it is skipped, which leaves "Text". Empty labels and labels with spaces or
// tabs are refused.
std::optional<std::pair<QString, QString>> parseFootnoteDefinition(const QString &line)
{
    if (!line.startsWith(u"[^"))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']', 2);
    if (close < 0)
        return std::nullopt;
    const QString label = line.mid(2, close - 2);
    if (label.isEmpty() || label.contains(u' ') || label.contains(u'\t') || label.contains(u'\n'))
        return std::nullopt;
    if (close + 1 >= line.size() || line[close + 1] != u':')
        return std::nullopt;
    qsizetype textStart = close + 2;
    if (textStart < line.size() && line[textStart] == u' ')
        ++textStart;
    return std::pair { label, line.mid(textStart) };
}

// The picture must fill the whole line. A source in angle brackets may hold spaces; a bare one
// ends at the first space, tab or ")", so a title after it is dropped: ![Map](map.png "Old town")
// gives "Map" and "map.png".
std::optional<std::pair<QString, QString>> parseImageLine(const QString &line)
{
    if (!line.startsWith(u"![") || !line.endsWith(u')'))
        return std::nullopt;
    const qsizetype altEnd = line.indexOf(u']', 2);
    if (altEnd < 0 || altEnd + 1 >= line.size() || line[altEnd + 1] != u'(')
        return std::nullopt;
    const QString alt = line.mid(2, altEnd - 2);
    const qsizetype start = altEnd + 2;
    QString source;
    if (start < line.size() && line[start] == u'<') {
        const qsizetype end = line.indexOf(u'>', start + 1);
        if (end < 0)
            return std::nullopt;
        source = line.mid(start + 1, end - start - 1);
    } else {
        qsizetype end = start;
        while (end < line.size() && line[end] != u')' && line[end] != u' ' && line[end] != u'\t')
            ++end;
        source = trimmed(line.mid(start, end - start));
    }
    if (source.isEmpty())
        return std::nullopt;
    return std::pair { alt, source };
}

// Blanks are removed first, so "* * *" counts like "***". Every remaining character must equal the
// first, so "*-*" is no break.
bool isThematicBreak(const QString &line)
{
    QString compact;
    for (QChar c : line) {
        if (c != u' ' && c != u'\t')
            compact.append(c);
    }
    if (compact.size() < 3)
        return false;
    const QChar first = compact[0];
    if (first != u'*' && first != u'-' && first != u'_')
        return false;
    return leadingRun(compact, first) == compact.size();
}

// A row without a leading pipe gives an empty list, which parseTableHeader takes as "no table". An
// escaped pipe stays in its cell: "| a \| b | c |" gives "a | b" and "c". A lone "|" gives one
// empty cell.
QStringList splitTableRow(const QString &raw)
{
    QString line = trimmed(raw);
    if (!line.startsWith(u'|'))
        return {};
    line.remove(0, 1);
    if (line.endsWith(u'|'))
        line.chop(1);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size() && line[i + 1] == u'|') {
            cell.append(u'|');
            ++i;
        } else if (c == u'|') {
            cells.append(trimmed(cell));
            cell.clear();
        } else {
            cell.append(c);
        }
    }
    cells.append(trimmed(cell));
    return cells;
}

// Both lines must split into the same number of cells, and each mark must be dashes with an
// optional colon at either end: ":-:" centres, "-:" aligns right, ":-" and "-" align left. One bad
// mark rejects the table.
std::optional<std::pair<QStringList, QList<Alignment>>> parseTableHeader(const QString &header, const QString &delimiter)
{
    const QStringList cells = splitTableRow(header);
    const QStringList marks = splitTableRow(delimiter);
    if (cells.isEmpty() || marks.size() != cells.size())
        return std::nullopt;
    QList<Alignment> alignments;
    for (const QString &mark : marks) {
        QString rest = trimmed(mark);
        if (rest.isEmpty())
            return std::nullopt;
        const bool leading = rest.startsWith(u':');
        if (leading)
            rest.remove(0, 1);
        const bool trailing = rest.endsWith(u':');
        if (trailing)
            rest.chop(1);
        if (rest.isEmpty() || leadingRun(rest, u'-') != rest.size())
            return std::nullopt;
        alignments.append(leading && trailing ? Alignment::center : trailing ? Alignment::right : Alignment::left);
    }
    return std::pair { cells, alignments };
}

// The text after "1. " to "999. "; none for anything else.
std::optional<QString> numberedItem(const QString &line)
{
    // The dot at 1 to 3 limits the number to three digits, and the space after it keeps "1.5 cm"
    // out. "12. Tea" has its dot at 2, so the text starts at 4.
    const qsizetype dot = line.indexOf(u'.');
    if (dot < 1 || dot > 3 || dot + 1 >= line.size() || line[dot + 1] != u' ')
        return std::nullopt;
    for (qsizetype i = 0; i < dot; ++i) {
        if (!line[i].isDigit())
            return std::nullopt;
    }
    return line.mid(dot + 2);
}

Block linesBlock(Kind kind, QStringList lines)
{
    Block block;
    block.kind = kind;
    block.lines = std::move(lines);
    return block;
}

} // namespace

// Tests run from most to least specific, and the first match takes the line. Prose, lists and
// quotes gather in four open lists, of which at most one is filled at a time; each branch closes
// the others before adding its own, which keeps the blocks in source order.
QList<QHBindDOCXBuilder::BodyBlock> QHBindDOCXBuilder::parseBlocks(const QString &body, QHBindParagraphStyle style)
{
    const QStringList lines = body.split(u'\n');
    QList<Block> blocks;
    QStringList prose, bullets, numbers, quote;
    // The exchange empties the open list as it hands its lines to the block, so the same list can
    // start the next block. An empty list adds no block.
    const auto close = [&blocks](QStringList &open, Kind kind) {
        if (!open.isEmpty())
            blocks.append(linesBlock(kind, std::exchange(open, {})));
    };
    const auto closeProse = [&] { close(prose, Kind::prose); };
    const auto closeBullets = [&] { close(bullets, Kind::bulletedList); };
    const auto closeNumbers = [&] { close(numbers, Kind::numberedList); };
    const auto closeQuote = [&] { close(quote, Kind::blockQuote); };
    const auto closeAll = [&] {
        closeProse();
        closeBullets();
        closeNumbers();
        closeQuote();
    };

    qsizetype i = 0;
    while (i < lines.size()) {
        const QString line = trimmed(lines[i]);
        if (const std::optional<Fence> fence = fenceStart(line)) {
            closeAll();
            Block code;
            code.kind = Kind::codeBlock;
            code.language = fence->language;
            ++i;
            // Only the closing test sees a trimmed line; the stored one is untouched, so the
            // indentation of code survives. Without a closing fence the block runs to the end of
            // the body.
            while (i < lines.size() && !closesFence(trimmed(lines[i]), *fence))
                code.lines.append(lines[i++]);
            if (i < lines.size())
                ++i;
            blocks.append(code);
            continue;
        }
        if (line.isEmpty()) {
            closeAll();
            ++i;
            continue;
        }
        if (const auto note = parseFootnoteDefinition(line)) {
            closeAll();
            Block definition;
            definition.kind = Kind::footnoteDefinition;
            definition.text = note->first;
            definition.lines.append(note->second);
            ++i;
            // Lines that begin with a tab continue the note, less that tab. The raw line is
            // tested, because trimming would remove the mark.
            while (i < lines.size() && lines[i].startsWith(u'\t'))
                definition.lines.append(lines[i++].mid(1));
            blocks.append(definition);
            continue;
        }
        if (const auto picture = parseImageLine(line)) {
            closeAll();
            Block image;
            image.kind = Kind::image;
            image.text = picture->first;
            image.source = picture->second;
            blocks.append(image);
            ++i;
            continue;
        }
        // Must come before the list test: "* * *" also starts with "* " and would become a bullet.
        if (isThematicBreak(line)) {
            closeAll();
            blocks.append(linesBlock(Kind::sceneBreak, {}));
            ++i;
            continue;
        }
        if (line.startsWith(u"### ") || line.startsWith(u"## ")) {
            closeAll();
            Block heading;
            heading.kind = Kind::subHeading;
            heading.level = line.startsWith(u"### ") ? 3 : 2;
            heading.text = line.mid(heading.level + 1);
            blocks.append(heading);
            ++i;
            continue;
        }
        if (line.startsWith(u'|') && i + 1 < lines.size()) {
            // Needs the next line as well. When that is no delimiter row, the line falls through
            // to the tests below and ends up as prose.
            if (const auto header = parseTableHeader(line, trimmed(lines[i + 1]))) {
                closeAll();
                Block table;
                table.kind = Kind::table;
                table.alignments = header->second;
                table.rows.append(header->first);
                const qsizetype columns = header->first.size();
                i += 2;
                while (i < lines.size() && trimmed(lines[i]).startsWith(u'|')) {
                    QStringList cells = splitTableRow(lines[i++]);
                    // Short rows are padded with empty cells and long ones cut, so every row has
                    // as many cells as the header and the alignments.
                    cells.resize(columns);
                    table.rows.append(cells);
                }
                blocks.append(table);
                continue;
            }
        }
        if (line.startsWith(u"- ") || line.startsWith(u"* ")) {
            closeProse();
            closeNumbers();
            closeQuote();
            bullets.append(line.mid(2));
        } else if (const std::optional<QString> item = numberedItem(line)) {
            closeProse();
            closeBullets();
            closeQuote();
            numbers.append(*item);
        } else if (line.startsWith(u"> ") || line == u">") {
            closeProse();
            closeBullets();
            closeNumbers();
            quote.append(line.mid(2));
        } else {
            closeBullets();
            closeNumbers();
            closeQuote();
            // In the commonmark style neighbouring lines gather into one paragraph until something
            // else closes it; otherwise each line is a paragraph of its own.
            if (style == QHBindParagraphStyle::commonmark)
                prose.append(line);
            else
                blocks.append(linesBlock(Kind::prose, { line }));
        }
        ++i;
    }
    closeAll();
    return blocks;
}

std::optional<QHBindDOCXBuilder::CodeFenceOpening> QHBindDOCXBuilder::parseCodeFenceStart(const QString &line)
{
    // The backtick check below keeps a line such as ```x``` from opening a block that would
    // swallow the lines after it.
    const qsizetype count = leadingRun(line, u'`');
    if (count < 3)
        return std::nullopt;
    const QString info = QHUnicode::trimmedWhitespace(line.mid(count));
    if (info.contains(u'`'))
        return std::nullopt;
    return CodeFenceOpening { count, info.isEmpty() ? std::nullopt : std::optional<QString>(info) };
}

bool QHBindDOCXBuilder::isCodeFenceClose(const QString &line, const CodeFenceOpening &opening)
{
    return line.size() >= opening.backtickCount && leadingRun(line, u'`') == line.size();
}

// Takes the raw line and trims it itself. m_count is the state: 0 outside a fence, the opening's
// length inside. The closing line resets it yet still counts as code. The opening and closing
// rules must stay equal to those of parseBlocks, or the two would disagree on what is code.
bool QHBindCodeFenceWalk::isCode(const QString &line)
{
    const QString trimmed = QHUnicode::trimmedWhitespace(line);
    if (m_count > 0) {
        if (trimmed.size() >= m_count && leadingRun(trimmed, m_fence) == trimmed.size())
            m_count = 0;
        return true;
    }
    if (const auto opening = QHBindDOCXBuilder::parseCodeFenceStart(trimmed)) {
        m_fence = u'`';
        m_count = opening->backtickCount;
        return true;
    }
    if (const qsizetype tildes = leadingRun(trimmed, u'~'); tildes >= 3) {
        m_fence = u'~';
        m_count = tildes;
        return true;
    }
    return false;
}
