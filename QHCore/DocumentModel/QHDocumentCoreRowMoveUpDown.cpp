// Moving rows one step up or down. Heading sections swap with their sibling sections; other rows
// move a unit at a time with their deeper lines, list items taking the depth of their new place;
// in a Bike outline the block steps until the outline rules accept its place.

#include "QHCore/DocumentModel/QHDocumentCoreRowMoves.h"

#include "QHCore/DocumentModel/QHBikeOutlineCheck.h"

namespace {

using Units = QList<QHRowUnit>;

// The line planner drops a move that would leave a line of the block deeper than this, whether or
// not it changes the depth.
constexpr int kMaxTabLevel = 22;

// A heading's value is its level and not a depth, so anything but a line counts as depth 0.
int depthOf(const QHRowUnit &unit)
{
    return unit.kind.isLine() ? unit.kind.value : 0;
}

bool isFolded(const QHParagraphList &paragraphs, const QHRowUnit &unit)
{
    return paragraphs.at(unit.start).childrenAreFolded;
}

// Blank units are passed over but join the run just when a deeper line follows them. For depths 1,
// 2, blank, 3, blank, 1 the answer for the first unit is the one of depth 3; the blank after it
// stays out.
qsizetype lastDescendantUnit(const Units &units, const QHParagraphList &paragraphs, qsizetype k)
{
    const QHRowUnit &unit = units.at(k);
    // The children of a folded row are not among the units, so the deeper lines after it are not
    // its own.
    if (unit.kind.isHeading() || isFolded(paragraphs, unit))
        return k;
    qsizetype last = k;
    for (qsizetype j = k + 1; j < units.size(); ++j) {
        const QHRowUnit &next = units.at(j);
        if (next.kind.isBlank())
            continue;
        if (!next.kind.isLine() || next.kind.value <= unit.kind.value)
            break;
        last = j;
    }
    return last;
}

bool unitHasVisibleChildren(const Units &units, const QHParagraphList &paragraphs, qsizetype k)
{
    const QHRowUnit &unit = units.at(k);
    if (unit.kind.isHeading() || isFolded(paragraphs, unit))
        return false;
    // The first unit that is not blank settles it: a deeper line is a child, anything else means
    // there are none.
    for (qsizetype j = k + 1; j < units.size(); ++j) {
        if (units.at(j).kind.isBlank())
            continue;
        return units.at(j).kind.isLine() && units.at(j).kind.value > depthOf(unit);
    }
    return false;
}

// The last unit of the section of the heading at k whose level is level: before the next heading
// of that level or above after from.
qsizetype sectionEnd(const Units &units, qsizetype from, int level)
{
    for (qsizetype j = from + 1; j < units.size(); ++j) {
        if (units.at(j).kind.isHeading() && units.at(j).kind.value <= level)
            return j - 1;
    }
    return units.size() - 1;
}

// The block is one or more sibling sections. It must begin on a heading, and no heading in the
// selection may rank above that one, or the move would tear a section from its parent; both cases
// are refused with a message rather than passed over silently.
QHRowMovePlanResult planSectionMove(
    const Units &units, qsizetype first, qsizetype lastSelected, QHRowMoveDirection direction)
{
    const QHRowUnit &head = units.at(first);
    if (!head.kind.isHeading())
        return QHRowMovePlanResult::refused(QHRowMoveMessages::startOnHeading());
    const int level = head.kind.value;
    for (qsizetype k = first; k <= lastSelected; ++k) {
        if (units.at(k).kind.isHeading() && units.at(k).kind.value < level)
            return QHRowMovePlanResult::refused(QHRowMoveMessages::startOnHeading());
    }
    const qsizetype end = std::max(sectionEnd(units, lastSelected, level), lastSelected);
    QHRowMovePlan plan;
    plan.first = units.at(first).start;
    plan.last = units.at(end).end;
    if (direction == QHRowMoveDirection::down) {
        // The unit after the block, if there is one, is a heading of this level or above. Just an
        // equal level is a sibling; a higher one ends the parent section, which the block does not
        // leave.
        const qsizetype sibling = end + 1;
        if (sibling >= units.size() || !units.at(sibling).kind.isHeading() || units.at(sibling).kind.value != level)
            return QHRowMovePlanResult::unchanged();
        plan.before = units.at(sectionEnd(units, sibling, level)).end + 1;
    } else {
        qsizetype k = first - 1;
        // Lines and deeper headings are passed on the way up. With heading levels 1, 2, 3, 2,
        // moving the last one up passes the 3 and lands before the first 2; moving that one up
        // meets the 1 and changes nothing.
        while (k >= 0 && !(units.at(k).kind.isHeading() && units.at(k).kind.value <= level))
            --k;
        if (k < 0 || units.at(k).kind.value != level)
            return QHRowMovePlanResult::unchanged();
        plan.before = units.at(k).start;
    }
    return QHRowMovePlanResult::planned(plan);
}

// Plans a block without headings in one of two ways. Plain lines jump over whole groups and keep
// their depth; a list block passes one unit at a time and takes the depth of its new place, which
// is handed on as tab shifts for its paragraphs.
QHRowMovePlanResult planLineMove(const Units &units, const QHParagraphList &paragraphs, qsizetype first,
    qsizetype lastSelected, QHRowMoveDirection direction)
{
    // Deeper lines below the selection come along with their parent. A folded row needs no such
    // search, as its hidden rows travel with it.
    qsizetype blockEnd = lastSelected;
    for (qsizetype k = first; k <= lastSelected; ++k) {
        if (units.at(k).kind.isLine() && !isFolded(paragraphs, units.at(k)))
            blockEnd = std::max(blockEnd, lastDescendantUnit(units, paragraphs, k));
    }
    QHRowMovePlan plan;
    plan.first = units.at(first).start;
    plan.last = units.at(blockEnd).end;
    const qsizetype after = blockEnd + 1;

    // Both stay unset when the block holds nothing but blank units, which then moves as plain
    // lines.
    std::optional<int> least;
    std::optional<int> greatest;
    for (qsizetype k = first; k <= blockEnd; ++k) {
        if (!units.at(k).kind.isLine())
            continue;
        const int depth = units.at(k).kind.value;
        least = std::min(least.value_or(depth), depth);
        greatest = std::max(greatest.value_or(depth), depth);
    }
    // Indented lines count as a list block even without a marker. At depth 0, one list item among
    // the shallowest lines is enough.
    bool listBlock = least && *least > 0;
    for (qsizetype k = first; !listBlock && least && k <= blockEnd; ++k) {
        const QHRowUnit &unit = units.at(k);
        listBlock = unit.kind.isLine() && unit.kind.isListItem && unit.kind.value == *least;
    }

    if (!listBlock) {
        if (direction == QHRowMoveDirection::down) {
            if (after >= units.size())
                return QHRowMovePlanResult::unchanged();
            // The whole group below is jumped, so the block does not come between a line and its
            // children.
            plan.before = units.at(lastDescendantUnit(units, paragraphs, after)).end + 1;
        } else {
            if (first == 0)
                return QHRowMovePlanResult::unchanged();
            // The walk up stops at a blank directly above, at a heading, or at a line of depth 0.
            // Blanks further up do not stop it.
            qsizetype stop = 0;
            for (qsizetype j = first - 1; j >= 0; --j) {
                const QHRowUnit &unit = units.at(j);
                if ((unit.kind.isBlank() && j == first - 1) || unit.kind.isHeading()
                    || (unit.kind.isLine() && unit.kind.value == 0)) {
                    stop = j;
                    break;
                }
            }
            const QHRowUnit &stopUnit = units.at(stop);
            // A line of depth 0 is passed together with its deeper lines: with depths 0, 1, 1
            // above, the block lands before the 0. In the other cases it passes just the one unit
            // above it.
            plan.before
                = stopUnit.kind.isLine() && stopUnit.kind.value == 0 ? stopUnit.start : units.at(first - 1).start;
        }
        if (greatest && *greatest > kMaxTabLevel)
            return QHRowMovePlanResult::unchanged();
    } else {
        // This is the new depth of the block's shallowest line; the others shift by the same
        // amount, so the block keeps its shape.
        int target = *least;
        if (direction == QHRowMoveDirection::down) {
            if (after >= units.size()) {
                // With nothing left below, each further step down takes one level off in place,
                // until the shallowest line is at depth 0.
                if (*least == 0)
                    return QHRowMovePlanResult::unchanged();
                plan.before = plan.last + 1;
                target = *least - 1;
            } else {
                // The block passes this unit but not its children. If it has visible ones, the
                // block comes between them and takes their depth: after a line of depth 1 with
                // children the target is 2. Past a blank the depth stays.
                const QHRowUnit &next = units.at(after);
                plan.before = next.end + 1;
                if (next.kind.isHeading())
                    target = 0;
                else if (next.kind.isLine())
                    target = next.kind.value + (unitHasVisibleChildren(units, paragraphs, after) ? 1 : 0);
            }
        } else {
            if (first == 0)
                return QHRowMovePlanResult::unchanged();
            const qsizetype above = first - 1;
            const QHRowUnit &a = units.at(above);
            plan.before = a.start;
            // The block comes to stand between the unit above and the nearest one before that
            // which is not blank, and takes its depth from the latter. If that has depth 1 and the
            // passed line was its child at depth 2, the target is 2; if it is folded, the target
            // is 1.
            if (!a.kind.isBlank()) {
                qsizetype k = above - 1;
                while (k >= 0 && units.at(k).kind.isBlank())
                    --k;
                if (k < 0 || units.at(k).kind.isHeading()) {
                    target = 0;
                } else {
                    const QHRowUnit &kUnit = units.at(k);
                    const bool becomesChild
                        = a.kind.isLine() && a.kind.value > kUnit.kind.value && !isFolded(paragraphs, kUnit);
                    target = kUnit.kind.value + (becomesChild ? 1 : 0);
                }
            }
        }
        const int delta = target - *least;
        // The deepest line decides: with depths 1 to 3 and a target of 2, the delta is 1 and the
        // deepest line goes to 4.
        if (*greatest + delta > kMaxTabLevel)
            return QHRowMovePlanResult::unchanged();
        if (delta != 0) {
            // Shifts are kept per paragraph, as a unit can span several. Headings and blank rows
            // get none.
            for (qsizetype i = plan.first; i <= plan.last; ++i) {
                const Paragraph &p = paragraphs.at(i);
                if (!p.type.isHeading() && p.type.kind != ParagraphType::Case::isEmpty)
                    plan.shifts.insert(p.id, { 0, delta });
            }
        }
    }
    // A block that keeps both its place and its depths must not become an undo step.
    if (plan.shifts.isEmpty() && (plan.before == plan.first || plan.before == plan.last + 1))
        return QHRowMovePlanResult::unchanged();
    return QHRowMovePlanResult::planned(plan);
}

} // namespace

QHRowMovePlanResult QHDocumentCore::planRowMove(QHRange selection, QHRowMoveDirection direction, QHRowMoveRule rule)
{
    if (m_paragraphs.isEmpty())
        return QHRowMovePlanResult::unchanged();
    const QList<RowUnit> units = rowUnits(m_paragraphs);
    const auto span = unitsUnderSelection(units, selection);
    if (!span)
        return QHRowMovePlanResult::unchanged();
    const auto [first, last] = *span;

    QHRowMovePlanResult result;
    if (rule == QHRowMoveRule::bikeOutline)
        result = planBikeMove(units, first, last, direction);
    else if (unitsContainHeading(units, first, last))
        result = planSectionMove(units, first, last, direction);
    else
        result = planLineMove(units, m_paragraphs, first, last, direction);
    // The hoisted section's first row neither moves nor is passed.
    if (result.kind == QHRowMovePlanResult::Kind::plan && isHoisted()
        && (result.plan.first == 0 || result.plan.before == 0))
        return QHRowMovePlanResult::unchanged();
    return result;
}

// The block steps one row of the remaining outline at a time (its depths changed by one offset)
// until the outline check accepts its place.
QHRowMovePlanResult QHDocumentCore::planBikeMove(
    const QList<RowUnit> &units, qsizetype first, qsizetype lastSelected, QHRowMoveDirection direction) const
{
    const QList<BikeRow> rows = bikeRows(units, m_paragraphs);
    const qsizetype blockEnd = bikeBlockEnd(rows, first, lastSelected);
    QList<QHRowBikeEntry> rest;
    QList<QHRowBikeEntry> block;
    int least = 0;
    // Entries keep the index of their unit, so a position among the remaining rows can be turned
    // back into a paragraph.
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (k >= first && k <= blockEnd) {
            least = block.isEmpty() ? rows.at(k).depth : std::min(least, rows.at(k).depth);
            block.append({ k, rows.at(k).depth });
        } else {
            rest.append({ k, rows.at(k).depth });
        }
    }
    QHBikeOutlineCheck check(rows, bikeDeepestFolded(rows));
    check.setRemaining(rest);
    check.setBlock(block);
    const qsizetype firstParagraph = units.at(first).start;
    const qsizetype lastParagraph = units.at(blockEnd).end;

    // The position counts remaining rows, and as many as the first index stand before the block at
    // the start.
    qsizetype pos = first;
    int offset = 0;
    // The bound ends the search when the check accepts no place.
    for (qsizetype step = 0; step < units.size() + 2; ++step) {
        const int blockLeast = least + offset;
        int target = blockLeast;
        if (direction == QHRowMoveDirection::down) {
            if (pos >= rest.size()) {
                // Past the last row the block can still move outward, one level per step, until
                // its shallowest row is at depth 0.
                if (blockLeast <= 0)
                    return QHRowMovePlanResult::unchanged();
                target = blockLeast - 1;
            } else {
                const QHRowBikeEntry &next = rest.at(pos);
                const bool hasChildren
                    = !rows.at(next.unit).folded && pos + 1 < rest.size() && rest.at(pos + 1).depth > next.depth;
                target = next.depth + (hasChildren ? 1 : 0);
                ++pos;
            }
        } else {
            if (pos == 0)
                return QHRowMovePlanResult::unchanged();
            // Going up, the row above the passed one sets the depth: if it has depth 1 and the
            // passed row was its child at depth 2, the block takes 2, but 1 when it is folded.
            if (pos >= 2) {
                const QHRowBikeEntry &q = rest.at(pos - 1);
                const QHRowBikeEntry &p = rest.at(pos - 2);
                target = p.depth + (p.depth < q.depth && !rows.at(p.unit).folded ? 1 : 0);
            } else {
                target = 0;
            }
            --pos;
        }
        // The offset adds up over the steps, refused places included, so each target is measured
        // against the block as it would stand by then.
        offset += target - blockLeast;
        const std::optional<QHash<qsizetype, QHRowShift>> shifts = check.tryBlock(pos, offset);
        if (!shifts)
            continue;
        QHRowMovePlan plan;
        plan.first = firstParagraph;
        plan.last = lastParagraph;
        plan.before = pos < rest.size() ? units.at(rest.at(pos).unit).start : m_paragraphs.size();
        bool allZero = true;
        for (const QHRowShift &shift : *shifts)
            allZero = allZero && shift.isZero();
        // The first accepted place ends the search even if it is the present one.
        if (allZero && (plan.before == plan.first || plan.before == plan.last + 1))
            return QHRowMovePlanResult::unchanged();
        plan.shifts = paragraphShifts(*shifts, rows, m_paragraphs);
        plan.shiftsBlankLines = true;
        return QHRowMovePlanResult::planned(plan);
    }
    return QHRowMovePlanResult::unchanged();
}

// The plan speaks in indices, which shift once text moves, so the step is written down in row ids.
// Undo and redo find the rows by the same ids.
QHRowMoveOutcome QHDocumentCore::moveRows(QHRange selection, QHRowMoveDirection direction, QHRowMoveRule rule)
{
    if (!m_mutator)
        return QHRowMoveOutcome::unchanged();
    const QHRowMovePlanResult result = planRowMove(selection, direction, rule);
    if (result.kind == QHRowMovePlanResult::Kind::refused)
        return QHRowMoveOutcome::refused(result.message);
    if (result.kind == QHRowMovePlanResult::Kind::unchanged)
        return QHRowMoveOutcome::unchanged();
    const QHRowMovePlan &plan = result.plan;
    if (qhMoveEndsOnBlankRow(*this, plan.first, plan.last, plan.before))
        return QHRowMoveOutcome::unchanged();
    QHRowMoveStep step;
    for (qsizetype i = plan.first; i <= plan.last; ++i)
        step.rowIDs.append(m_paragraphs.at(i).id);
    if (plan.before < m_paragraphs.size())
        step.beforeID = m_paragraphs.at(plan.before).id;
    if (plan.last + 1 < m_paragraphs.size())
        step.afterID = m_paragraphs.at(plan.last + 1).id;
    step.selection = rowMoveSelection(selection, plan.first);
    step.shifts = plan.shifts;
    // These are the reverse of what was asked for; once the move has run, runInOpenGroup replaces
    // them with the reverse of what was really done.
    step.inverseShifts = QHRowMoveStep::negated(plan.shifts);
    step.shiftsBlankLines = plan.shiftsBlankLines;
    step.run(*this, QStringLiteral("Move"));
    return QHRowMoveOutcome::moved();
}
