/*
 * Computes the edit that sets a block on lines of its own. placement finds the caret's line, takes
 * either the end of the paragraph block that holds it or the blank line itself, then looks at the
 * line breaks on both sides and adds what is lacking. Nothing is written here: once the Insert has
 * been applied, caret takes its text and location together with the changed text.
 */
#include "QHBlockInsertion.h"

#include <algorithm>
#include <optional>

namespace QHBlockInsertion {

namespace {

bool isTableRow(const Paragraph &row)
{
    return row.inTable || row.type.kind == ParagraphType::Case::tableRow;
}

bool isFence(const Paragraph &row)
{
    return row.type.kind == ParagraphType::Case::codeBlockFence;
}

bool isCodeLine(const Paragraph &row)
{
    return row.inCodeBlock && !isFence(row);
}

// The last row of the table or code block that holds row index; the row itself otherwise.
qsizetype lastRowOfBlock(const QList<Paragraph> &rows, qsizetype index)
{
    const Paragraph &row = rows.at(index);
    const qsizetype count = rows.size();
    qsizetype last = index;
    if (isTableRow(row)) {
        if (last + 1 < count && rows.at(last + 1).tableID == row.tableID) {
            while (last + 1 < count && isTableRow(rows.at(last + 1))) {
                ++last;
                if (!(last + 1 < count && rows.at(last + 1).tableID == row.tableID))
                    break;
            }
        }
        return last;
    }
    if (isCodeLine(row) || isFence(row)) {
        // From an opening fence or a code line this runs through the closing fence; when there is
        // none it stops at the last code line.
        while (last + 1 < count && isCodeLine(rows.at(last + 1)))
            ++last;
        if (last + 1 < count && isFence(rows.at(last + 1)))
            ++last;
    }
    return last;
}

} // namespace

Placement placement(const QString &block, qsizetype caret, const QString &text, const QList<Paragraph> &paragraphs)
{
    const qsizetype length = text.size();
    const qsizetype at = std::clamp<qsizetype>(caret, 0, length);
    // At 0 the search is skipped, because lastIndexOf reads a start of -1 as the last character.
    // For "ab\ncd" and caret 4, lineStart is 3 and lineEnd is 5.
    const qsizetype lineStart = at == 0 ? 0 : text.lastIndexOf(u'\n', at - 1) + 1;
    const qsizetype breakAt = text.indexOf(u'\n', at);
    const qsizetype lineEnd = breakAt < 0 ? length : breakAt + 1;
    const QString line = text.mid(lineStart, lineEnd - lineStart);

    qsizetype p = 0;
    qsizetype replaced = 0;
    QString indentation;
    if (!line.trimmed().isEmpty()) {
        std::optional<qsizetype> holder;
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            const QHRange range = paragraphs.at(i).range;
            if ((range.location <= at && at < range.end()) || at == range.end()) {
                holder = i;
                break;
            }
        }
        if (holder && paragraphs.at(*holder).childrenAreFolded)
            return Refusal::foldedSection;
        p = holder ? std::min(length, paragraphs.at(lastRowOfBlock(paragraphs, *holder)).range.end())
                   : std::min(length, lineEnd);
    } else {
        // The line's own break stays outside the replaced range: "\t\n" replaces one character,
        // and its tab then goes in front of each non-empty block line.
        p = lineStart;
        replaced = std::max<qsizetype>(0, line.size() - (line.endsWith(u'\n') ? 1 : 0));
        qsizetype blank = 0;
        while (blank < line.size() && (line.at(blank) == u' ' || line.at(blank) == u'\t'))
            ++blank;
        indentation = line.left(blank);
    }

    QStringList lines = block.split(u'\n');
    for (QString &blockLine : lines) {
        if (!blockLine.isEmpty())
            blockLine.prepend(indentation);
    }
    const QString indented = lines.join(u'\n');

    const qsizetype q = p + replaced;
    // When no row starts at q the text counts as plain, which asks for two breaks instead of one.
    bool plainTextFollows = true;
    for (const Paragraph &row : paragraphs) {
        if (row.range.location == q) {
            plainTextFollows = row.type.kind == ParagraphType::Case::undefined;
            break;
        }
    }

    // In "ab\ncd" with p = 3 one break is already there, so one more makes the blank line. p == 1
    // is tested first to keep p - 2 from going below 0.
    QString leading;
    if (p > 0 && text.at(p - 1) != u'\n')
        leading = QStringLiteral("\n\n");
    else if (p > 0 && (p == 1 || text.at(p - 2) != u'\n'))
        leading = QStringLiteral("\n");

    QString trailing;
    if (q >= length) {
        trailing = QStringLiteral("\n\n");
    } else if (QStringView(text).mid(q).count(u'\n') == length - q) {
        // Only line breaks follow.
    } else if (text.at(q) != u'\n') {
        trailing = plainTextFollows ? QStringLiteral("\n\n") : QStringLiteral("\n");
    } else if (!(q + 1 < length && text.at(q + 1) == u'\n')) {
        trailing = QStringLiteral("\n");
    }
    return Insert { { p, replaced }, leading + indented + trailing };
}

qsizetype caret(const QString &inserted, qsizetype location, const QString &text)
{
    const qsizetype end = std::min(text.size(), location + inserted.size());
    if (inserted.endsWith(u'\n') || end >= text.size())
        return end;
    // A block without a closing break relies on the one that follows it; stepping over that puts
    // the caret on the line below.
    return text.at(end) == u'\n' ? end + 1 : end;
}

} // namespace QHBlockInsertion
