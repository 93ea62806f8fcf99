// Ordered lists number themselves: after an edit that can change a list, the list around the
// edited line reads 1, 2, 3 again, and only the numbers that differ are rewritten (from the last
// to the first, so that no range moves before it is used). The walks read the text, not the rows.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHTypingKeys.h"

#include <QMap>

using QHTypingKeys::ListLineInfo;
using QHTypingKeys::TextLines;

namespace {

// One pending change: the range of a number as it stands in the text before any rewrite, and the
// number to put there. Both renumbering methods collect these while they walk unchanged text and
// apply them after the walk, so the walk never meets its own edits.
struct NumberRewrite {
    QHRange range;
    qint64 number = 0;
};

// Tells whether a line ends a list at the given indent. For a list at indent 2, an item at 0 ends
// it but an item at 2 or 4 does not, while content at 2 ends it and content at 4 belongs to the
// item above. Lines of other kinds do not end it.
bool stopsListAt(const ListLineInfo &line, int indent)
{
    if (line.kind == ListLineInfo::Kind::item)
        return line.indent < indent;
    return line.kind == ListLineInfo::Kind::content && line.indent <= indent;
}

} // namespace

// Renumbers the one list that holds the line at location, at that line's indent only; nested lists
// are walked over. It does nothing if the line is not a list item.
void QHDocumentCore::renumberOrderedList(qsizetype location)
{
    if (!m_mutator || m_mutator->length() == 0)
        return;
    const TextLines lines(*m_mutator);
    const auto classify = [&](QHRange line) { return QHTypingKeys::classifyListLine(lines.text(line), line.location); };
    QHRange line = lines.lineAt(location);
    const ListLineInfo here = classify(line);
    if (here.kind != ListLineInfo::Kind::item)
        return;
    const int indent = here.indent;

    // Walks up to the topmost item of the same list. Deeper items and deeper content are passed
    // over without moving this mark, and with nothing above the list starts at the line itself.
    QHRange first = line;
    for (std::optional<QHRange> above = lines.lineBefore(line.location); above;
         above = lines.lineBefore(above->location)) {
        const ListLineInfo info = classify(*above);
        if (info.kind == ListLineInfo::Kind::item && info.indent == indent)
            first = *above;
        else if (stopsListAt(info, indent))
            break;
    }

    QList<NumberRewrite> rewrites;
    // Counting starts at 1 whatever the first item says: 3, 3, 7 becomes 1, 2, 3, and 1, 1, 2
    // needs two rewrites, to 2 and 3.
    qint64 next = 1;
    for (QHRange at = first; at.location < lines.length(); at = lines.lineStartingAt(at.end())) {
        const ListLineInfo info = classify(at);
        if (info.kind == ListLineInfo::Kind::item && info.indent == indent) {
            if (info.number != next)
                rewrites.append({ info.numberRange, next });
            ++next;
        } else if (stopsListAt(info, indent)) {
            break;
        }
        // An empty range ends where it starts, so the next step would return to the same place for
        // ever.
        if (at.length == 0)
            break;
    }

    for (qsizetype i = rewrites.size() - 1; i >= 0; --i) {
        const NumberRewrite &rewrite = rewrites.at(i);
        const QString number = QString::number(rewrite.number);
        // Must run before the replacement, as it reads the old number from the text. The place is
        // stored as a row id and an offset within the row, which still holds after numbers in
        // earlier rows change length.
        if (m_listNumberRecorder) {
            if (const std::optional<qsizetype> row = findParagraphIndex({ rewrite.range.location, 0 })) {
                const Paragraph &paragraph = m_paragraphs.at(*row);
                m_listNumberRecorder->changes.append({ paragraph.id,
                    int(rewrite.range.location - paragraph.range.location), text().substring(rewrite.range), number });
            }
        }
        replaceTextRegisteringUndo(rewrite.range, number);
    }
}

// Renumbers the lists of the whole note in one pass, keeping a counter for each indent in place of
// walking up from each item. Nothing is passed to m_listNumberRecorder here.
void QHDocumentCore::renumberAllOrderedLists()
{
    if (!m_mutator || m_mutator->length() == 0)
        return;
    const TextLines lines(*m_mutator);
    const QString whole = m_mutator->string();
    QList<NumberRewrite> rewrites;
    // The next number of the list open at each indent.
    QMap<int, qint64> next;
    for (QHRange at = lines.lineStartingAt(0); at.length > 0; at = lines.lineStartingAt(at.end())) {
        const ListLineInfo info = QHTypingKeys::classifyListLine(whole.mid(at.location, at.length), at.location);
        if (info.kind == ListLineInfo::Kind::item) {
            const qint64 expected = next.value(info.indent, 1);
            if (info.number != expected)
                rewrites.append({ info.numberRange, expected });
            next.insert(info.indent, expected + 1);
            // An item closes the deeper lists, so the next nested one starts again at 1. Items at
            // indents 0, 2, 2, 0, 2 are numbered 1, 1, 2, 2, 1.
            next.erase(next.upperBound(info.indent), next.end());
        } else if (info.kind == ListLineInfo::Kind::content) {
            // Content closes lists at its own indent too, hence lowerBound, in line with
            // stopsListAt: content at indent 2 ends a list at 2 and leaves one at 0 open.
            next.erase(next.lowerBound(info.indent), next.end());
        }
        if (at.end() >= lines.length())
            break;
    }
    for (qsizetype i = rewrites.size() - 1; i >= 0; --i)
        replaceTextRegisteringUndo(rewrites.at(i).range, QString::number(rewrites.at(i).number));
}

void QHDocumentCore::adjustList(qsizetype paragraphIndex)
{
    if (paragraphIndex < 0 || paragraphIndex >= m_paragraphs.size())
        return;
    renumberOrderedList(m_paragraphs.rangeAt(paragraphIndex).location);
}

// Dropped rows can touch one list at their start and another at their end, so both ends are
// renumbered, or just one if they fall in the same row. If either end lies in no row, nothing is
// done.
void QHDocumentCore::adjustListAfterDrop(QHRange range)
{
    const std::optional<qsizetype> first = findParagraphIndex(range);
    const std::optional<qsizetype> last = findParagraphIndex({ range.end(), 0 });
    if (!first || !last)
        return;
    const qsizetype lastLocation = m_paragraphs.rangeAt(*last).location;
    renumberOrderedList(m_paragraphs.rangeAt(*first).location);
    if (*last != *first)
        renumberOrderedList(lastLocation);
}

void QHDocumentCore::arrangeListAfterTab(qsizetype index)
{
    // A tabbed row came from one level up, so the list it left is at its new level minus 1; for an
    // outdent it is at plus 1.
    arrangeListAfterLevelChange(index, -1);
}

void QHDocumentCore::arrangeListAfterOutdent(qsizetype index)
{
    arrangeListAfterLevelChange(index, +1);
}

void QHDocumentCore::arrangeListAfterLevelChange(qsizetype index, int neighbourLevel)
{
    if (index < 0 || index >= m_paragraphs.size() || m_paragraphs.at(index).type.kind != ParagraphType::Case::ordered)
        return;
    renumberOrderedList(m_paragraphs.rangeAt(index).location);
    // The renumbering above edits the text, so the index is tested again before the row is read.
    if (index >= m_paragraphs.size())
        return;
    const int level = m_paragraphs.at(index).tabLevel + neighbourLevel;
    // Looks for the nearest row that is not empty in one direction and stops there, whatever it
    // is. Only an ordered row at the level the edited row left is renumbered.
    const auto renumberNeighbour = [&](qsizetype from, int step) {
        for (qsizetype i = from; i >= 0 && i < m_paragraphs.size(); i += step) {
            const Paragraph &row = m_paragraphs.at(i);
            if (row.type.kind == ParagraphType::Case::isEmpty)
                continue;
            if (row.type.kind == ParagraphType::Case::ordered && row.tabLevel == level)
                renumberOrderedList(row.range.location);
            return;
        }
    };
    // Both sides are needed. If the second of three items at level 1 is outdented, the third is
    // cut off from the first and becomes item 1 of a list of its own.
    renumberNeighbour(index - 1, -1);
    renumberNeighbour(index + 1, +1);
}
