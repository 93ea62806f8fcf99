/*
 * Turns the lines of a Markdown table into a grid and back. parse picks the header, separator and
 * data paragraphs by their role, splits each line at unescaped bars and fits every data row to the
 * header's column count; part copies a selection into a new table, and toMarkdown measures all
 * cells before it pads and writes them. The helpers work on their arguments alone, so nothing is
 * shared between calls. Bars and colons are tested by grapheme cluster, with a shortcut for text
 * below U+0300, so that one carrying a combining mark does not count as markup.
 */
#include "QHCore/Lexer/QHTableData.h"

#include "QHPlatform/QHUnicode.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

using Alignment = QHTableData::Column::Alignment;

// Below U+0300 no character joins its neighbour into one grapheme cluster, except a carriage
// return before a line feed; callers below treat that pair like two characters with the same
// result, so texts of such characters are walked unit by unit.
constexpr char16_t kFirstJoiningUnit = 0x0300;

// An empty text is simple. Surrogates lie above the limit too, so a simple text has one unit per
// code point.
bool isSimple(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= kFirstJoiningUnit)
            return false;
    }
    return true;
}

// Whether the text's first user-perceived character is exactly c (an ASCII character).
bool beginsWithCharacter(const QString &text, QChar c)
{
    if (text.isEmpty() || text.front() != c)
        return false;
    // A following unit below the limit cannot attach to c, so the finder is left for the rest: a
    // bar followed by U+0301 gives the boundary 2, not 1, and is refused.
    if (text.size() == 1 || text.at(1).unicode() < kFirstJoiningUnit)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    return finder.toNextBoundary() == 1;
}

// Whether the text's last user-perceived character is exactly c (an ASCII character).
bool endsWithCharacter(const QString &text, QChar c)
{
    const qsizetype n = text.size();
    if (n == 0 || text.back() != c)
        return false;
    // Here the unit before c matters, since some characters join the one after them; the finder
    // then steps back from the end and must land just before c.
    if (n == 1 || text.at(n - 2).unicode() < kFirstJoiningUnit)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(n);
    return finder.toPreviousBoundary() == n - 1;
}

QString trimmedNewlines(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every newline character is in the BMP: unit by unit is scalar by scalar here.
    while (begin < end && QHUnicode::isNewline(text.at(begin).unicode()))
        ++begin;
    while (end > begin && QHUnicode::isNewline(text.at(end - 1).unicode()))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

// The paragraph's text copy, or its range of the storage when that lies inside it; trimmed of
// newline characters.
QString tableLineText(const Paragraph &paragraph, const QString &storage)
{
    if (paragraph.text)
        return trimmedNewlines(*paragraph.text);
    const QHRange range = paragraph.range;
    // A range that does not fit the storage yields an empty line, which parse treats as no header
    // or as a row of blanks. Comparing the length with what remains after the location avoids a
    // sum that could overflow.
    if (range.location < 0 || range.length < 0 || range.location > storage.size()
        || range.length > storage.size() - range.location)
        return QString();
    return trimmedNewlines(storage.mid(range.location, range.length));
}

// Looks only at the two ends: ":--" is left, "--:" right, ":-:" center, and a lone ":" is center
// as well because it is both first and last. What stands between is not checked.
Alignment alignmentOf(const QString &separatorCell)
{
    const QString cell = QHUnicode::trimmedWhitespace(separatorCell);
    const bool leading = beginsWithCharacter(cell, u':');
    const bool trailing = endsWithCharacter(cell, u':');
    if (leading && trailing)
        return Alignment::center;
    if (leading)
        return Alignment::left;
    if (trailing)
        return Alignment::right;
    return Alignment::none;
}

// Pads by grapheme count, so a letter with a combining mark takes one place; a text already wide
// enough is returned whole, never cut. In a centered cell the odd space goes to the right: three
// graphemes in a width of 6 get one space before and two after.
QString padded(const QString &text, qsizetype width, Alignment alignment)
{
    const qsizetype length = QHUnicode::graphemeCount(text);
    if (length >= width)
        return text;
    const qsizetype spaces = width - length;
    switch (alignment) {
    case Alignment::center: {
        const qsizetype before = spaces / 2;
        return QString(before, u' ') + text + QString(spaces - before, u' ');
    }
    case Alignment::right:
        return QString(spaces, u' ') + text;
    case Alignment::left:
    case Alignment::none:
        break;
    }
    return text + QString(spaces, u' ');
}

// The width must be at least 1, and at least 3 for center to come out exactly that wide;
// toMarkdown passes no less than 3. Width 5 gives ":----", "----:", ":---:" and "-----".
QString separatorText(qsizetype width, Alignment alignment)
{
    switch (alignment) {
    case Alignment::left:
        return QLatin1Char(':') + QString(width - 1, u'-');
    case Alignment::right:
        return QString(width - 1, u'-') + QLatin1Char(':');
    case Alignment::center:
        return QLatin1Char(':') + QString(std::max<qsizetype>(1, width - 2), u'-') + QLatin1Char(':');
    case Alignment::none:
        break;
    }
    return QString(width, u'-');
}

QString markdownLine(const QStringList &texts)
{
    return QLatin1String("| ") + texts.join(QLatin1String(" | ")) + QLatin1String(" |");
}

} // namespace

const char *toString(QHTableData::Column::Alignment alignment)
{
    switch (alignment) {
    case Alignment::left: return "left";
    case Alignment::center: return "center";
    case Alignment::right: return "right";
    case Alignment::none: return "none";
    }
    return "none";
}

QStringList QHTableData::splitCells(const QString &line)
{
    const QString trimmed = QHUnicode::trimmedWhitespace(line);
    if (!beginsWithCharacter(trimmed, u'|'))
        return {};

    QStringList cells;
    QString cell;
    bool escaped = false;
    // Takes one character at a time, and escaped lasts for exactly one: in "| a \| b | c |" the
    // second bar joins the cell, which becomes "a \| b", and the next bar closes it. A bar or
    // backslash with a combining mark is longer than one unit and counts as plain text.
    const auto take = [&](QStringView character) {
        if (escaped) {
            cell += character;
            escaped = false;
        } else if (character.size() == 1 && character.front() == u'\\') {
            cell += character;
            escaped = true;
        } else if (character.size() == 1 && character.front() == u'|') {
            cells.append(QHUnicode::trimmedWhitespace(cell));
            cell.clear();
        } else {
            cell += character;
        }
    };

    // The first "|" is one character of its own (beginsWithCharacter), so the walk starts at 1.
    const QStringView rest = QStringView(trimmed).mid(1);
    if (isSimple(rest)) {
        for (qsizetype i = 0; i < rest.size(); ++i)
            take(rest.mid(i, 1));
    } else {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
        qsizetype start = 1;
        finder.setPosition(start);
        for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
            take(QStringView(trimmed).mid(start, next - start));
            start = next;
        }
    }

    // What follows the last bar is a cell only when it is not blank: "| a | b" and "| a | b |"
    // both give two cells, while a blank cell between two bars was already added by take.
    const QString last = QHUnicode::trimmedWhitespace(cell);
    if (!last.isEmpty())
        cells.append(last);
    return cells;
}

std::optional<QHTableData> QHTableData::parse(const QList<Paragraph> &paragraphs, const QList<qsizetype> &indices,
    const QString &storage)
{
    if (indices.size() < 2)
        return std::nullopt;

    std::optional<qsizetype> header;
    std::optional<qsizetype> separator;
    QList<qsizetype> dataLines;
    // A second header or separator replaces the first. Invalid positions are skipped here,
    // although they count towards the two indices required above.
    for (const qsizetype index : indices) {
        if (index < 0 || index >= paragraphs.size())
            continue;
        switch (paragraphs.at(index).tableRole) {
        case TableRole::header:
            header = index;
            break;
        case TableRole::separator:
            separator = index;
            break;
        case TableRole::data:
            dataLines.append(index);
            break;
        case TableRole::none:
            break;
        }
    }
    if (!header || !separator)
        return std::nullopt;

    const QStringList headerCells = splitCells(tableLineText(paragraphs.at(*header), storage));
    const QStringList separatorCells = splitCells(tableLineText(paragraphs.at(*separator), storage));
    if (headerCells.isEmpty())
        return std::nullopt;

    QHTableData table;
    // The header alone fixes the number of columns: missing separator cells count as "---", so no
    // alignment, and extra ones are ignored.
    const qsizetype columnCount = headerCells.size();
    table.columns.reserve(columnCount);
    for (qsizetype i = 0; i < columnCount; ++i) {
        const QString separatorCell = i < separatorCells.size() ? separatorCells.at(i) : QStringLiteral("---");
        table.columns.append(Column{headerCells.at(i), alignmentOf(separatorCell)});
    }

    table.rows.reserve(dataLines.size());
    for (const qsizetype index : dataLines) {
        const QString text = tableLineText(paragraphs.at(index), storage);
        QStringList row;
        if (!text.isEmpty() && beginsWithCharacter(text, u'|'))
            row = splitCells(text);
        // A data line keeps its place in rows even when it yields no cells. With 3 columns, a line
        // of 5 cells loses the last 2 and a line of 1 cell gains 2 blanks.
        if (row.size() > columnCount)
            row.resize(columnCount);
        while (row.size() < columnCount)
            row.append(QString());
        table.rows.append(row);
    }
    return table;
}

QHTableData QHTableData::part(const QList<qsizetype> &rowPositions, const QList<qsizetype> &columnPositions) const
{
    // Filtering the columns once, before the rows, keeps names and cells lined up and makes each
    // position valid for columns.at below.
    QList<qsizetype> keptColumns;
    for (const qsizetype position : columnPositions) {
        if (position >= 0 && position < columns.size())
            keptColumns.append(position);
    }
    QHTableData result;
    result.columns.reserve(keptColumns.size());
    for (const qsizetype position : keptColumns)
        result.columns.append(columns.at(position));
    for (const qsizetype rowPosition : rowPositions) {
        if (rowPosition < 0 || rowPosition >= rows.size())
            continue;
        const QStringList &source = rows.at(rowPosition);
        QStringList row;
        row.reserve(keptColumns.size());
        for (const qsizetype position : keptColumns)
            row.append(position < source.size() ? source.at(position) : QString());
        result.rows.append(row);
    }
    return result;
}

QString QHTableData::toMarkdown() const
{
    if (columns.isEmpty())
        return QString();

    const qsizetype columnCount = columns.size();
    // The minimum of 3 leaves room for the shortest center separator, ":-:". Cells beyond the last
    // column are neither measured nor written.
    QList<qsizetype> widths;
    widths.reserve(columnCount);
    for (const Column &column : columns)
        widths.append(std::max<qsizetype>(3, QHUnicode::graphemeCount(column.name)));
    for (const QStringList &row : rows) {
        const qsizetype n = std::min(row.size(), columnCount);
        for (qsizetype j = 0; j < n; ++j)
            widths[j] = std::max(widths[j], QHUnicode::graphemeCount(row.at(j)));
    }

    QStringList lines;
    QStringList texts;
    texts.reserve(columnCount);
    for (qsizetype j = 0; j < columnCount; ++j)
        texts.append(padded(columns.at(j).name, widths.at(j), columns.at(j).alignment));
    lines.append(markdownLine(texts));

    texts.clear();
    for (qsizetype j = 0; j < columnCount; ++j)
        texts.append(separatorText(widths.at(j), columns.at(j).alignment));
    lines.append(markdownLine(texts));

    for (const QStringList &row : rows) {
        const bool hasContent = std::any_of(row.cbegin(), row.cend(), [](const QString &cell) { return !cell.isEmpty(); });
        if (!hasContent)
            continue;
        texts.clear();
        for (qsizetype j = 0; j < columnCount; ++j)
            texts.append(padded(j < row.size() ? row.at(j) : QString(), widths.at(j), columns.at(j).alignment));
        lines.append(markdownLine(texts));
    }

    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
