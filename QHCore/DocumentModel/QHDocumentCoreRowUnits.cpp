// Row units: what every row move thinks in. A heading, a line with its continuation (a whole
// fenced code block, table or HTML comment) or a blank line; their outline depths in a Bike
// outline; which units a selection takes; and the check of a proposed outline.

#include "QHCore/DocumentModel/QHDocumentCoreRowMoves.h"

#include "QHCore/DocumentModel/QHBikeOutlineCheck.h"

#include "QHCore/Lexer/QHLineSeparators.h"

namespace {

bool isListItem(const ParagraphType &type)
{
    using C = ParagraphType::Case;
    switch (type.kind) {
    case C::ordered:
    case C::unordered:
    case C::task:
    case C::doneTask:
    case C::inProgressTask:
    case C::cancelledTask:
        return true;
    default:
        return false;
    }
}

// Walks the paragraphs once, each unit starting after the end of the one before, so the list is
// sorted and free of overlaps. qhUnitHolding's binary search depends on that order. A unit takes
// its kind and value from its first paragraph alone.
template <typename List> QList<QHRowUnit> unitsOf(const List &paragraphs)
{
    using C = ParagraphType::Case;
    QList<QHRowUnit> units;
    const qsizetype count = paragraphs.size();
    qsizetype i = 0;
    while (i < count) {
        const Paragraph &p = paragraphs.at(i);
        // An empty paragraph starts no unit, which leaves a gap in the units; an index that falls
        // in such a gap belongs to none.
        if (p.range.length == 0) {
            ++i;
            continue;
        }
        qsizetype end = i;
        QHRowUnit::Kind kind;
        // Only an open fence followed by a code row or another fence gathers rows. A folded or
        // unpaired fence ends up in the last branch as an ordinary line.
        if (p.type.kind == C::codeBlockFence && !p.isUnpairedFence && !p.childrenAreFolded && i + 1 < count
            && (paragraphs.at(i + 1).inCodeBlock || paragraphs.at(i + 1).type.kind == C::codeBlockFence)) {
            // Without a later fence the block runs through the last paragraph.
            end = count - 1;
            for (qsizetype j = i + 1; j < count; ++j) {
                if (paragraphs.at(j).type.kind == C::codeBlockFence) {
                    end = j;
                    break;
                }
            }
            kind = QHRowUnit::Kind::line(p.tabLevel, false);
        } else if (p.type.kind == C::htmlCommentOpen && !p.childrenAreFolded) {
            // The unit grows only when a close is found. If another open or the end of the list
            // comes first, end is still i and the opening row stands alone.
            for (qsizetype j = i + 1; j < count; ++j) {
                const C k = paragraphs.at(j).type.kind;
                if (k == C::htmlCommentClose) {
                    end = j;
                    break;
                }
                if (k == C::htmlCommentOpen)
                    break;
            }
            kind = QHRowUnit::Kind::line(p.tabLevel, false);
        } else {
            // Comparing table ids keeps two tables that touch as separate units.
            if (p.inTable) {
                while (end + 1 < count && paragraphs.at(end + 1).inTable && paragraphs.at(end + 1).tableID == p.tableID)
                    ++end;
            }
            if (const std::optional<qint64> level = p.type.headingLevel())
                kind = QHRowUnit::Kind::heading(int(*level));
            else if (isListItem(p.type))
                kind = QHRowUnit::Kind::line(p.tabLevel, true);
            else if (p.type.kind == C::isEmpty)
                kind = QHRowUnit::Kind::blank();
            else
                kind = QHRowUnit::Kind::line(p.tabLevel, false);
        }
        units.append({ i, end, kind });
        i = end + 1;
    }
    return units;
}

// Row k describes unit k, and the depths come back in the same order, so one index serves units,
// rows and depths. The paragraphs must be the list the units were built from.
template <typename List> QList<QHBikeRow> bikeRowsOf(const QList<QHRowUnit> &units, const List &paragraphs)
{
    QList<QHBikeRow> rows;
    rows.reserve(units.size());
    QList<QHDocumentCore::BikeRowShape> shapes;
    shapes.reserve(units.size());
    for (const QHRowUnit &unit : units) {
        const Paragraph &p = paragraphs.at(unit.start);
        QHBikeRow row;
        row.unit = unit;
        row.isHeading = unit.kind.isHeading();
        row.level = row.isHeading ? unit.kind.value : 0;
        row.tab = row.isHeading ? 0 : p.tabLevel;
        row.folded = p.childrenAreFolded;
        rows.append(row);
        shapes.append({ row.isHeading, row.level, row.tab });
    }
    const QList<int> depths = QHDocumentCore::bikeDepths(shapes);
    for (qsizetype k = 0; k < rows.size(); ++k)
        rows[k].depth = depths.at(k);
    return rows;
}

} // namespace

QList<QHDocumentCore::RowUnit> QHDocumentCore::rowUnits(const QList<Paragraph> &paragraphs)
{
    return unitsOf(paragraphs);
}

QList<QHDocumentCore::RowUnit> QHDocumentCore::rowUnits(const QHParagraphList &paragraphs)
{
    return unitsOf(paragraphs);
}

QList<QHDocumentCore::BikeRow> QHDocumentCore::bikeRows(const QList<RowUnit> &units, const QHParagraphList &paragraphs)
{
    return bikeRowsOf(units, paragraphs);
}

QList<QHDocumentCore::BikeRow> QHDocumentCore::bikeRows(const QList<RowUnit> &units, const QList<Paragraph> &paragraphs)
{
    return bikeRowsOf(units, paragraphs);
}

// Depth is the number of open headings plus the line indent below them. For H1, a line at tab 0, a
// line at tab 3, H2, a line at tab 1, the depths are 0, 1, 2, 1, 2.
QList<int> QHDocumentCore::bikeDepths(const QList<BikeRowShape> &rows)
{
    QList<int> depths;
    depths.reserve(rows.size());
    QList<int> headings;
    int indent = -1;
    for (const BikeRowShape &row : rows) {
        if (row.isHeading) {
            // A heading closes those of its own level or deeper. Its depth then counts the
            // headings still open, not its level: an H3 straight under an H1 gets depth 1.
            while (!headings.isEmpty() && headings.constLast() >= row.level)
                headings.removeLast();
            depths.append(int(headings.size()));
            headings.append(row.level);
            // Starting again from -1 puts the first line after a heading directly under it,
            // whatever its tabs.
            indent = -1;
        } else {
            // A line goes at most one step deeper than the line before it, so skipped tab levels
            // leave no hole in the outline.
            indent = std::min(indent + 1, row.tab);
            depths.append(indent + int(headings.size()));
        }
    }
    return depths;
}

// Both ends are clamped to the list, so an empty or reversed span gives false.
bool QHDocumentCore::unitsContainHeading(const QList<RowUnit> &units, qsizetype from, qsizetype through)
{
    for (qsizetype k = std::max<qsizetype>(from, 0); k <= through && k < units.size(); ++k) {
        if (units.at(k).kind.isHeading())
            return true;
    }
    return false;
}

std::optional<std::pair<qsizetype, qsizetype>> QHDocumentCore::unitsUnderSelection(
    const QList<RowUnit> &units, QHRange selection)
{
    if (units.isEmpty() || qhCaretOnEmptyLastLine(m_mutator, selection))
        return std::nullopt;
    const std::optional<qsizetype> start = findParagraphIndex({ selection.location, 0 });
    if (!start)
        return std::nullopt;
    qsizetype end = *start;
    if (selection.length > 0) {
        // Looks up the last selected character, not the position after it, so a selection that
        // ends with a row's line break does not take the next row too. If the lookup fails, the
        // span stays on the starting paragraph.
        const std::optional<qsizetype> found = findParagraphIndex({ selection.location + selection.length - 1, 0 });
        if (found && *found >= *start)
            end = *found;
    }
    const std::optional<qsizetype> first = qhUnitHolding(units, *start);
    const std::optional<qsizetype> last = qhUnitHolding(units, end);
    if (!first || !last)
        return std::nullopt;
    return std::pair { *first, *last };
}

// Every row in the span is followed to the end of its deeper rows, since an earlier row can reach
// further than the last one. With depths 0, 1, 1, 0 and rows 0 to 1 selected, row 1 reaches only
// itself but row 0 reaches row 2.
qsizetype QHDocumentCore::bikeBlockEnd(const QList<BikeRow> &rows, qsizetype first, qsizetype last)
{
    qsizetype reach = last;
    for (qsizetype k = first; k <= last; ++k) {
        qsizetype e = k;
        while (e + 1 < rows.size() && rows.at(e + 1).depth > rows.at(k).depth)
            ++e;
        reach = std::max(reach, e);
    }
    return reach;
}

QHSelectedRowUnits QHDocumentCore::selectedRowUnits(QHRange selection, QHRowMoveRule rule, const QList<RowUnit> &units)
{
    QHSelectedRowUnits result;
    const auto span = unitsUnderSelection(units, selection);
    if (!span)
        return result;
    const auto [first, last] = *span;

    result.first = first;
    if (rule == QHRowMoveRule::bikeOutline) {
        result.kind = QHSelectedRowUnits::Kind::rows;
        result.last = bikeBlockEnd(bikeRows(units, m_paragraphs), first, last);
        return result;
    }

    if (unitsContainHeading(units, first, last)) {
        const RowUnit::Kind &head = units.at(first).kind;
        // A selection with headings must begin on one, and none in it may outrank that first one:
        // H2, H3, H2 passes, while H2, H1 is refused.
        bool startsOnTop = head.isHeading();
        for (qsizetype k = first; startsOnTop && k <= last; ++k) {
            if (units.at(k).kind.isHeading() && units.at(k).kind.value < head.value)
                startsOnTop = false;
        }
        if (!startsOnTop) {
            result.kind = QHSelectedRowUnits::Kind::refused;
            result.message = QHRowMoveMessages::startOnHeading();
            return result;
        }
        // The section runs up to the next heading of the first one's level or higher, so a
        // selected H2 takes later H3 sections along and stops before the next H2 or H1.
        qsizetype sectionEnd = units.size() - 1;
        for (qsizetype k = last + 1; k < units.size(); ++k) {
            if (units.at(k).kind.isHeading() && units.at(k).kind.value <= head.value) {
                sectionEnd = k - 1;
                break;
            }
        }
        result.kind = QHSelectedRowUnits::Kind::rows;
        result.last = std::max(sectionEnd, last);
        result.isSection = true;
        return result;
    }

    // Without headings, each open line brings the lines below it that have a larger value. For
    // tabs 0, 1, blank, 2, blank, 0 with the first selected, reach ends on the line at tab 2:
    // blanks between children go along, trailing blanks stay.
    qsizetype reach = last;
    for (qsizetype k = first; k <= last; ++k) {
        const RowUnit &unit = units.at(k);
        if (!unit.kind.isLine() || m_paragraphs.at(unit.start).childrenAreFolded)
            continue;
        qsizetype j = k + 1;
        while (j < units.size()) {
            while (j < units.size() && units.at(j).kind.isBlank())
                ++j;
            // A heading ends the children just as a line at the same or a smaller tab does.
            if (j >= units.size() || !units.at(j).kind.isLine() || units.at(j).kind.value <= unit.kind.value)
                break;
            reach = std::max(reach, j);
            ++j;
        }
    }
    result.kind = QHSelectedRowUnits::Kind::rows;
    result.last = reach;
    return result;
}

// Describes the selection by row ids instead of positions, so it can be found again after rows
// change place. An index outside the list gives a caret with a null id.
QHDocumentCore::RowMoveSelection QHDocumentCore::rowMoveSelection(QHRange selection, qsizetype fallbackIndex)
{
    const std::optional<qsizetype> found = findParagraphIndex({ selection.location, 0 });
    const qsizetype start = found.value_or(fallbackIndex);
    if (start < 0 || start >= m_paragraphs.size())
        return RowMoveSelection::caret(QUuid(), 0);
    const Paragraph &row = m_paragraphs.at(start);
    if (selection.length == 0) {
        const QString line = m_mutator ? m_mutator->substring(row.range) : QString();
        qsizetype tabs = 0;
        while (tabs < line.size() && line.at(tabs) == u'\t')
            ++tabs;
        // The offset is counted after the leading tabs, so a change of indent does not move the
        // caret within the text. In a row at 10 that starts with two tabs, a caret at 13 gives 1;
        // a caret among the tabs gives 0.
        return RowMoveSelection::caret(row.id, std::max<qint64>(0, selection.location - row.range.location - tabs));
    }
    qsizetype end = start;
    const std::optional<qsizetype> last = findParagraphIndex({ selection.location + selection.length - 1, 0 });
    if (last && *last >= start)
        end = *last;
    return RowMoveSelection::lines(row.id, m_paragraphs.at(end).id);
}

std::optional<qsizetype> QHDocumentCore::indexForParagraphId(const QUuid &id) const
{
    if (!m_paragraphs.containsID(id))
        return std::nullopt;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        if (m_paragraphs.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

// Returns the largest heading level hidden in the fold, including folds nested inside it, or 0
// when there is no fold or no heading in it. The visited set ends the recursion should an id come
// up twice.
int QHDocumentCore::deepestFoldedHeadingLevel(const QUuid &inFoldOf) const
{
    int deepest = 0;
    QSet<QUuid> visited;
    std::function<void(const QUuid &)> visit = [&](const QUuid &id) {
        if (visited.contains(id))
            return;
        visited.insert(id);
        const std::optional<qsizetype> section = foldedSectionIndex(id);
        if (!section)
            return;
        for (const Paragraph &row : m_foldedSections.at(*section).paragraphs()) {
            if (const std::optional<qint64> level = row.type.headingLevel())
                deepest = std::max(deepest, int(*level));
            if (row.childrenAreFolded)
                visit(row.id);
        }
    };
    visit(inFoldOf);
    return deepest;
}

std::optional<QHash<qsizetype, QHRowShift>> QHDocumentCore::bikeOutlineShifts(
    const QList<BikeRow> &rows, const QSet<qsizetype> &moved, const QList<QHRowBikeEntry> &order) const
{
    const QHBikeOutlineCheck check(rows, bikeDeepestFolded(rows));
    return check.check(order, [&](qsizetype unit) { return moved.contains(unit); });
}

// The returned function keeps this and a reference to rows, so it must not outlive either. It
// turns a unit index into the id of the unit's first paragraph, which requires rows to match the
// current m_paragraphs.
QHBikeOutlineCheck::DeepestFolded QHDocumentCore::bikeDeepestFolded(const QList<BikeRow> &rows) const
{
    return [this, &rows](
               qsizetype unit) { return deepestFoldedHeadingLevel(m_paragraphs.at(rows.at(unit).unit.start).id); };
}

// Turns shifts by unit index into shifts by paragraph id, giving every paragraph of a unit the
// same shift so that a code block or table moves as a whole. A fence unit over paragraphs 4 to 6
// yields up to three entries; zero shifts yield none.
QHRowShifts QHDocumentCore::paragraphShifts(
    const QHash<qsizetype, QHRowShift> &shifts, const QList<BikeRow> &rows, const QHParagraphList &paragraphs)
{
    QHRowShifts result;
    for (auto it = shifts.cbegin(); it != shifts.cend(); ++it) {
        if (it.value().isZero())
            continue;
        const BikeRow &row = rows.at(it.key());
        for (qsizetype i = row.unit.start; i <= row.unit.end; ++i) {
            const Paragraph &p = paragraphs.at(i);
            if (!row.isHeading && p.range.length == 0)
                continue;
            result.insert(p.id, it.value());
        }
    }
    return result;
}

std::optional<qsizetype> qhUnitHolding(const QList<QHRowUnit> &units, qsizetype index)
{
    // Finds the first unit that starts after index; only the one before it can hold index. With
    // units 0–0, 1–4 and 6–6, index 3 gives unit 1, while index 5 steps back to 1–4, lies past its
    // end and gives none.
    auto it = std::upper_bound(
        units.cbegin(), units.cend(), index, [](qsizetype i, const QHRowUnit &unit) { return i < unit.start; });
    if (it == units.cbegin())
        return std::nullopt;
    --it;
    if (index > it->end)
        return std::nullopt;
    return qsizetype(it - units.cbegin());
}

bool qhCaretOnEmptyLastLine(const QHTextMutator *mutator, QHRange selection)
{
    if (!mutator || selection.length != 0)
        return false;
    const qsizetype length = mutator->length();
    // The length test comes first because an empty note has no last character to read.
    return length > 0 && selection.location == length
        && QHLineSeparators::isTerminator(mutator->substring({ length - 1, 1 }).at(0));
}
