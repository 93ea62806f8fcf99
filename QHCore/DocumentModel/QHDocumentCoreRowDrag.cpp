// Dragging rows by their handle: what a drag carries, the row boundaries it may land on, and the
// drop, which moves the rows as they are (only ordered-list numbers change) as one "Move" step.
// The drag is a snapshot; the drop compares it with the live text again.

#include "QHCore/DocumentModel/QHDocumentCoreRowMoves.h"

// Dragging the handle acts like a caret at the start of that row: selectedRowUnits decides by the
// rule which units go along, and the drag spans the paragraphs from the first unit's start to the
// last unit's end. A row with no text, or a selection that comes to anything but rows, gives no
// drag.
std::optional<QHRowDrag> QHDocumentCore::rowDrag(qsizetype fromParagraph, QHRowMoveRule rule)
{
    if (!m_mutator || fromParagraph < 0 || fromParagraph >= m_paragraphs.size())
        return std::nullopt;
    const QHRange start = m_paragraphs.rangeAt(fromParagraph);
    if (start.length == 0)
        return std::nullopt;
    const QList<RowUnit> units = rowUnits(m_paragraphs);
    const QHSelectedRowUnits selected = selectedRowUnits({ start.location, 0 }, rule, units);
    if (selected.kind != QHSelectedRowUnits::Kind::rows)
        return std::nullopt;
    const qsizetype first = units.at(selected.first).start;
    const qsizetype last = units.at(selected.last).end;
    // While hoisted, the row at index 0 stays first: it is not dragged, and rowDropLocation lets
    // nothing land in front of it.
    if (isHoisted() && first == 0)
        return std::nullopt;

    // Each folded row counts what its section hides, nested folds included; a section is counted
    // once, so that a malformed cycle of sections cannot loop.
    int lineCount = 0;
    QSet<QUuid> visited;
    // A folded row hiding three rows, one of them folded over two more, counts 1 + 3 + 2 = 6
    // lines.
    std::function<void(const Paragraph &)> countRowLines = [&](const Paragraph &row) {
        ++lineCount;
        if (!row.childrenAreFolded || visited.contains(row.id))
            return;
        visited.insert(row.id);
        const std::optional<qsizetype> section = foldedSectionIndex(row.id);
        if (!section)
            return;
        for (const Paragraph &hidden : m_foldedSections.at(*section).paragraphs())
            countRowLines(hidden);
    };
    for (qsizetype i = first; i <= last; ++i)
        countRowLines(m_paragraphs.at(i));

    QHRowDrag drag;
    drag.rowID = m_paragraphs.at(first).id;
    drag.lineCount = lineCount;
    drag.documentLength = m_mutator->length();
    for (const RowUnit &unit : units)
        drag.dropPoints.append(m_paragraphs.rangeAt(unit.start).location);
    // The end of the text is a landing place too, added unless the last unit is empty and already
    // starts there.
    if (drag.dropPoints.isEmpty() || drag.dropPoints.constLast() != drag.documentLength)
        drag.dropPoints.append(drag.documentLength);
    const qsizetype location = m_paragraphs.rangeAt(first).location;
    drag.range = { location, m_paragraphs.rangeAt(last).end() - location };
    return drag;
}

std::optional<qsizetype> QHDocumentCore::rowDropLocation(qsizetype location, const QHRowDrag &drag) const
{
    const QList<qsizetype> &points = drag.dropPoints;
    if (points.isEmpty())
        return std::nullopt;
    qsizetype candidate = 0;
    if (location >= points.constLast()) {
        candidate = points.constLast();
    } else {
        // The last point at or before the location (the first when none is).
        const auto above = std::upper_bound(points.cbegin(), points.cend(), location);
        const qsizetype i = above == points.cbegin() ? 0 : qsizetype(above - points.cbegin()) - 1;
        const qsizetype here = points.at(i);
        if (here < location) {
            const qsizetype next = points.at(std::min(i + 1, points.size() - 1));
            // The nearer boundary wins and a tie goes down: with points at 10 and 20, location 14
            // gives 10 and location 15 gives 20.
            candidate = location - here < next - location ? here : next;
        } else {
            candidate = here;
        }
    }
    if (isHoisted() && points.size() >= 2 && candidate < points.at(1))
        candidate = points.at(1);
    // Both ends count as inside, since landing on the block's own start or end would leave it
    // where it is.
    if (candidate >= drag.range.location && candidate <= drag.range.end())
        return std::nullopt;
    return candidate;
}

QHRowMoveOutcome QHDocumentCore::dropRows(const QHRowDrag &drag, qsizetype location, QHRowMoveRule rule)
{
    if (!m_mutator || m_mutator->length() != drag.documentLength)
        return QHRowMoveOutcome::unchanged();
    const std::optional<qsizetype> row = indexOfRow(drag.rowID);
    if (!row)
        return QHRowMoveOutcome::unchanged();
    // Equal length does not prove equal text, so the drag is worked out anew and must cover the
    // same range before anything moves.
    const std::optional<QHRowDrag> fresh = rowDrag(*row, rule);
    if (!fresh || fresh->range != drag.range)
        return QHRowMoveOutcome::unchanged();
    // The block's last character, not its end, names its last row; the end already belongs to the
    // row after it.
    const std::optional<qsizetype> last = findParagraphIndex({ fresh->range.end() - 1, 0 });
    if (!last || *last < *row)
        return QHRowMoveOutcome::unchanged();
    const std::optional<qsizetype> target = rowDropLocation(location, *fresh);
    if (!target)
        return QHRowMoveOutcome::unchanged();

    // A drop at the end of the text stands for the index past the last row, which leaves beforeID
    // unset below.
    const std::optional<qsizetype> beforeRow = *target < m_mutator->length()
        ? findParagraphIndex({ *target, 0 })
        : std::optional<qsizetype>(m_paragraphs.size());
    if (!beforeRow || qhMoveEndsOnBlankRow(*this, *row, *last, *beforeRow))
        return QHRowMoveOutcome::unchanged();
    QHRowMoveStep step;
    for (qsizetype i = *row; i <= *last; ++i)
        step.rowIDs.append(m_paragraphs.at(i).id);
    if (*beforeRow < m_paragraphs.size())
        step.beforeID = m_paragraphs.at(*beforeRow).id;
    // Undo puts the block back in front of this row. An empty last row is passed over, and without
    // an id undo aims at the end of the text.
    if (*last + 1 < m_paragraphs.size() && m_paragraphs.rangeAt(*last + 1).length >= 1)
        step.afterID = m_paragraphs.at(*last + 1).id;
    step.selection = RowMoveSelection::caret(step.rowIDs.constFirst(), 0);
    step.run(*this, QStringLiteral("Move"));
    return QHRowMoveOutcome::moved();
}
