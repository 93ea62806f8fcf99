// Copy and cut of a selection: the text of a range with the rows folded under it put back in their
// places, the folded sections a range holds, and the widening of a selection to whole tables.

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include "QHPlatform/QHUnicode.h"

// Reads a selection out as text, takes out the folded sections it holds, and works out how far it
// must grow to cover the tables it cuts. Hidden rows are not in the main text; they sit in
// m_foldedSections, found by the id of the row they are folded under, so text and sections have to
// be joined by walking m_paragraphs. A cut has to read its text before it removes the sections,
// because textForRange can only add rows whose section is still there.
QString QHDocumentCore::getParagraphString(QHRange range) const
{
    if (range.length <= 0 || range.end() > text().length())
        return {};
    return text().substring(range);
}

// Walks the rows that overlap the range, takes the overlapping piece of each, and adds the folded
// rows behind their parent. Without folds, or when no row is found at the start, the plain text
// clamped to the document's length is returned.
QString QHDocumentCore::textForRange(QHRange range, bool includingFoldedChildren)
{
    QHTextMutator &mutator = text();
    const qsizetype length = mutator.length();
    if (range.length <= 0 || length == 0)
        return {};
    const qsizetype end = range.end();
    const auto plain = [&] { return mutator.substring({ range.location, std::min(length, end) - range.location }); };
    if (!includingFoldedChildren || m_foldedSections.isEmpty())
        return plain();
    const std::optional<qsizetype> first = findParagraphIndex({ range.location, 0 });
    if (!first)
        return plain();
    QString result;
    QSet<QUuid> visited;
    for (qsizetype i = *first; i < m_paragraphs.size(); ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        const QHRange rowRange = m_paragraphs.rangeAt(i);
        if (rowRange.location >= end)
            break;
        // The overlap of row and range: row {10, 5} with range {12, 10} gives s = 12 and e = 15,
        // so three characters are taken.
        const qsizetype s = std::max(rowRange.location, range.location);
        const qsizetype e = std::min(end, rowRange.end());
        if (s >= e)
            continue;
        result += mutator.substring({ s, e - s });
        // The hidden rows go with their row only when the range takes its line break too.
        if (row.childrenAreFolded && end >= rowRange.end())
            result += foldedText(row.id, visited);
    }
    return result;
}

// Goes depth first: each hidden row's text is followed by what is folded under that row, which
// gives the order the rows had when open. The visited set is shared by the whole textForRange
// call, so a section is written out at most once per copy.
QString QHDocumentCore::foldedText(const QUuid &id, QSet<QUuid> &visited) const
{
    // An id met again (ids can repeat in a damaged note) would lead a section back to itself.
    if (visited.contains(id))
        return {};
    // Marked before the section is read, so a row inside it that carries the same id already finds
    // it visited.
    visited.insert(id);
    const std::optional<qsizetype> section = foldedSectionIndex(id);
    if (!section)
        return {};
    QString result;
    for (const Paragraph &row : m_foldedSections[*section].paragraphs()) {
        result += row.text.value_or(QString());
        if (row.childrenAreFolded)
            result += foldedText(row.id, visited);
    }
    return result;
}

// Collects the ids first and removes afterwards. The sections come back in the reverse of the
// order collected, so the last one in the range is first in the result.
QList<FoldedSection> QHDocumentCore::removeFoldedSectionsInRange(QHRange range)
{
    if (m_foldedSections.isEmpty())
        return {};
    const std::optional<qsizetype> first = findParagraphIndex({ range.location, 0 });
    if (!first)
        return {};
    QList<QUuid> ids;
    for (qsizetype i = *first; i < m_paragraphs.size(); ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        if (m_paragraphs.rangeAt(i).location >= range.end())
            break;
        if (!row.childrenAreFolded)
            continue;
        ids.append(row.id);
        if (const std::optional<qsizetype> section = foldedSectionIndex(row.id)) {
            for (const Paragraph &hidden : m_foldedSections[*section].paragraphs()) {
                if (hidden.childrenAreFolded)
                    ids.append(hidden.id);
            }
        }
    }
    QList<FoldedSection> removed;
    for (qsizetype k = ids.size() - 1; k >= 0; --k) {
        // Looked up anew on each pass, since every removal shifts the positions behind it. An id
        // with no section left is skipped.
        const std::optional<qsizetype> section = foldedSectionIndex(ids[k]);
        if (!section)
            continue;
        // The section is copied out before the removal below destroys the original.
        removed.append(m_foldedSections[*section]);
        modifyFoldedSections([&](QList<FoldedSection> &sections) { sections.removeAt(*section); });
    }
    return removed;
}

// Finds the tables the range touches and which of them it covers only in part. For a table at {10,
// 20} and a selection {15, 30}, the table starts before 15, so low becomes 10, high stays 45 and
// the expanded range is {10, 35}.
QHDocumentCore::TableSelectionInfo QHDocumentCore::analyzeTableSelection(QHRange range) const
{
    TableSelectionInfo info;
    if (range.length < 1)
        return info;
    const qsizetype start = range.location;
    const qsizetype end = range.end();
    QHash<QUuid, std::pair<qsizetype, qsizetype>> tables; // first and last row of each table
    QSet<QUuid> touched;
    // All rows are scanned, not just the selected ones, because a table's first and last row may
    // lie outside the selection.
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        if (!row.inTable)
            continue;
        auto it = tables.find(row.tableID);
        if (it == tables.end())
            tables.insert(row.tableID, { i, i });
        else
            it->second = i;
        const QHRange rowRange = m_paragraphs.rangeAt(i);
        // Both ends are exclusive: a selection that stops exactly where a row starts does not
        // touch it.
        if (rowRange.location < end && start < rowRange.end())
            touched.insert(row.tableID);
    }
    if (touched.isEmpty())
        return info;
    qsizetype low = start;
    qsizetype high = end;
    for (const QUuid &id : std::as_const(touched)) {
        const auto [first, last] = tables.value(id);
        const qsizetype tableStart = m_paragraphs.rangeAt(first).location;
        const qsizetype tableEnd = m_paragraphs.rangeAt(last).end();
        if (tableStart < start || tableEnd > end) {
            info.partialTableIDs.insert(id);
            low = std::min(low, tableStart);
            high = std::max(high, tableEnd);
        }
    }
    info.touchesTable = true;
    info.isCompleteTable = info.partialTableIDs.isEmpty();
    // Set only when a table is cut; for whole tables callers find expandedRange as it was
    // initialised.
    if (!info.partialTableIDs.isEmpty())
        info.expandedRange = QHRange { low, high - low };
    return info;
}

std::optional<QHRange> QHDocumentCore::rangeForParagraphIndex(qsizetype index) const
{
    if (index < 0 || index >= m_paragraphs.size())
        return std::nullopt;
    return m_paragraphs.rangeAt(index);
}

bool QHDocumentCore::isEmpty(const QString &str)
{
    return QHUnicode::trimmedWhitespaceAndNewlines(str).isEmpty();
}
