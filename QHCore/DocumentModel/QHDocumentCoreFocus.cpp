// The ranges focus mode works with: a table or fenced code block counts as one unit at the caret,
// tables can stay bright, and everything outside the focused range is dimmed.

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include <algorithm>

namespace {

// Focus ranges are worked out from the flags on the rows of m_paragraphs. focusBlockRange widens a
// location to its whole block through blockBounds, tableRanges collects the rows of tables into
// merged ranges, and focusDimRanges returns what neither the focused range nor, on request, the
// tables cover. The two methods that read rows call prepareCacheForKeys first, and nothing here
// changes the text.
bool isFence(const Paragraph &row)
{
    return row.type.kind == ParagraphType::Case::codeBlockFence;
}

// The first and last row of the block around row index.
std::pair<qsizetype, qsizetype> blockBounds(const QHParagraphList &rows, qsizetype index)
{
    const Paragraph &row = rows.at(index);
    const qsizetype count = rows.size();
    qsizetype first = index;
    qsizetype last = index;
    if (row.inTable) {
        // Comparing the table ID keeps two tables in adjoining rows apart.
        while (first > 0 && rows.at(first - 1).inTable && rows.at(first - 1).tableID == row.tableID)
            --first;
        while (last + 1 < count && rows.at(last + 1).inTable && rows.at(last + 1).tableID == row.tableID)
            ++last;
        return { first, last };
    }
    if (isFence(row)) {
        if (row.isUnpairedFence)
            return { index, index };
        if (!row.childrenAreFolded && index + 1 < count && rows.at(index + 1).inCodeBlock) {
            last = index + 1;
            // Runs down to the closing fence. If the rows end first, last equals count and is cut
            // back to the final row: with count 3 it goes from 3 to 2.
            while (last < count && !isFence(rows.at(last)))
                ++last;
            return { index, std::min(last, count - 1) };
        }
        // A closing fence, or one whose block shows no code: back over the code above it.
        if (index > 0 && rows.at(index - 1).inCodeBlock && !isFence(rows.at(index - 1))) {
            // With a fence in row 4, code in 5 and 6 and the closing fence in 7, the walk goes
            // from 6 to 5 and then takes in row 4, giving 4 to 7.
            first = index - 1;
            while (first > 0 && rows.at(first - 1).inCodeBlock && !isFence(rows.at(first - 1)))
                --first;
            if (first > 0 && isFence(rows.at(first - 1)))
                --first;
        }
        return { first, index };
    }
    if (row.inCodeBlock) {
        // Both walks stop at a fence, so neighbouring blocks stay separate; the one fence at each
        // end is added afterwards.
        while (first > 0 && rows.at(first - 1).inCodeBlock && !isFence(rows.at(first - 1)))
            --first;
        while (last + 1 < count && rows.at(last + 1).inCodeBlock && !isFence(rows.at(last + 1)))
            ++last;
        if (first > 0 && isFence(rows.at(first - 1)))
            --first;
        if (last + 1 < count && isFence(rows.at(last + 1)))
            ++last;
    }
    return { first, last };
}

QHRange intersection(QHRange a, QHRange b)
{
    // Ranges that do not meet give length 0, which callers must test: { 2, 3 } and { 4, 4 } give {
    // 4, 1 }, but { 0, 2 } and { 5, 1 } give { 5, 0 }.
    const qsizetype start = std::max(a.location, b.location);
    const qsizetype end = std::min(a.end(), b.end());
    return end > start ? QHRange { start, end - start } : QHRange { start, 0 };
}

} // namespace

// Gives no range when no row is found, for a plain row and for an unpaired fence.
std::optional<QHRange> QHDocumentCore::focusBlockRange(qsizetype location)
{
    prepareCacheForKeys();
    const std::optional<qsizetype> index = findParagraphIndex({ location, 0 });
    if (!index)
        return std::nullopt;
    const Paragraph &row = m_paragraphs.at(*index);
    if (!row.inTable && !row.inCodeBlock && !(isFence(row) && !row.isUnpairedFence))
        return std::nullopt;
    const auto [first, last] = blockBounds(m_paragraphs, *index);
    const QHRange a = m_paragraphs.rangeAt(first);
    const QHRange b = m_paragraphs.rangeAt(last);
    return QHRange { a.location, b.end() - a.location };
}

QList<QHRange> QHDocumentCore::tableRanges()
{
    prepareCacheForKeys();
    const QHRange whole { 0, text().length() };
    QList<QHRange> ranges;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        if (!m_paragraphs.at(i).inTable)
            continue;
        const QHRange range = intersection(m_paragraphs.rangeAt(i), whole);
        if (range.length == 0)
            continue;
        // Touching counts as well as overlapping, so rows { 0, 10 } and { 10, 8 } become { 0, 18
        // }. The table ID plays no part here.
        if (!ranges.isEmpty() && ranges.last().end() >= range.location) {
            QHRange &previous = ranges.last();
            const qsizetype start = std::min(previous.location, range.location);
            previous = { start, std::max(previous.end(), range.end()) - start };
        } else {
            ranges.append(range);
        }
    }
    return ranges;
}

QList<QHRange> QHDocumentCore::focusDimRanges(QHRange focused, bool keepingTables)
{
    const qsizetype n = text().length();
    QList<QHRange> kept = keepingTables ? tableRanges() : QList<QHRange>();
    // An empty focused range adds nothing, so everything but the kept tables is dimmed.
    const QHRange bright = intersection(focused, { 0, n });
    if (bright.length > 0) {
        kept.append(bright);
        // The sweep below moves only forward and needs the ranges ordered by start.
        std::stable_sort(kept.begin(), kept.end(), [](QHRange a, QHRange b) { return a.location < b.location; });
    }
    QList<QHRange> dim;
    qsizetype cursor = 0;
    for (const QHRange &range : kept) {
        if (cursor < range.location)
            dim.append({ cursor, range.location - cursor });
        // The maximum stops a range inside an earlier one from pulling the cursor back. For n = 20
        // with { 5, 3 } and { 6, 6 } kept, the cursor goes to 8 and 12, and { 0, 5 } and { 12, 8 }
        // are dimmed.
        cursor = std::max(cursor, range.end());
    }
    if (cursor < n)
        dim.append({ cursor, n - cursor });
    return dim;
}
