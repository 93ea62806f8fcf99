// "Move To": the rows under the selection go under another row of the note, usually a heading.
// The targets are listed with every fold opened; a target hidden in folds is shown first, and the
// whole is one "Move To" step whose undo folds the shown rows again.

#include "QHCore/DocumentModel/QHDocumentCoreRowMoves.h"

#include "QHCore/DocumentModel/QHBikeOutlineCheck.h"

#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QPointer>

namespace {

// The limit for lines moved under another line; a move that would take its deepest line past it is
// dropped as unchanged.
constexpr int kMaxTabLevel = 22;
// The limit for headings in a moved section, those hidden in folds included; a move past it is
// refused with a message.
constexpr int kMaxHeadingLevel = 6;

// The rows shown for a move and how many rows each hid.
struct Revealed {
    QList<QUuid> ids;
    QHash<QUuid, qsizetype> counts;
};

// Declared ahead because the undo and redo actions below register each other.
void registerRevealUndo(QHDocumentCore &core, const Revealed &revealed);

// Runs body with no undo registered by the folds and unfolds it makes.
template <typename Body> void withoutUndo(QHDocumentCore &core, Body &&body)
{
    // The earlier setting is put back instead of false, so a call made while undo is already
    // suppressed leaves it suppressed.
    const bool suppressed = core.suppressUndoRegistration();
    core.setSuppressUndoRegistration(true);
    std::forward<Body>(body)();
    core.setSuppressUndoRegistration(suppressed);
}

void refold(QHDocumentCore &core, const Revealed &revealed)
{
    qhRefoldKeepingSelection(core, revealed.ids, revealed.counts);
}

// Opens the folds again on redo. Rows are found by id, since each unfold shifts the indexes after
// it, and rows that are gone or already open are skipped.
void reopen(QHDocumentCore &core, const Revealed &revealed)
{
    withoutUndo(core, [&] {
        for (const QUuid &id : revealed.ids) {
            const std::optional<qsizetype> row = core.indexForParagraphId(id);
            if (row && core.paragraphs().at(*row).childrenAreFolded)
                core.unfold(*row);
        }
    });
}

void registerRevealRedo(QHDocumentCore &core, const Revealed &revealed)
{
    // The action may outlive the document core, so it holds a weak pointer and does nothing once
    // the core is gone.
    QPointer<QHDocumentCore> weak(&core);
    core.mutator()->registerUndoAction([weak, revealed] {
        if (!weak)
            return;
        reopen(*weak, revealed);
        registerRevealUndo(*weak, revealed);
    });
}

// Folds the shown rows again and registers the opposite action as it runs; registerRevealRedo does
// the same in turn, so undo and redo can alternate without end.
void registerRevealUndo(QHDocumentCore &core, const Revealed &revealed)
{
    QPointer<QHDocumentCore> weak(&core);
    core.mutator()->registerUndoAction([weak, revealed] {
        if (!weak)
            return;
        refold(*weak, revealed);
        registerRevealRedo(*weak, revealed);
    });
}

// The ids of the rows first...last and of everything folded under them, to any depth.
QSet<QUuid> idsWithFolded(const QHDocumentCore &core, qsizetype first, qsizetype last)
{
    QSet<QUuid> ids;
    std::function<void(const Paragraph &)> add = [&](const Paragraph &row) {
        // An id already seen ends the descent, so sections that refer to each other in a ring
        // cannot recurse for ever.
        if (ids.contains(row.id))
            return;
        ids.insert(row.id);
        if (!row.childrenAreFolded)
            return;
        if (const std::optional<qsizetype> section = core.foldedSectionIndex(row.id)) {
            for (const Paragraph &hidden : core.foldedSections().at(*section).paragraphs())
                add(hidden);
        }
    };
    for (qsizetype i = first; i <= last; ++i)
        add(core.paragraphs().at(i));
    return ids;
}

// Gives the least tab depth among the line units first...last, or the greatest if asked. Headings
// and blanks are skipped, and the result is 0 if no line is found. Lines at 2, 3 and 1 give 1 and
// 3.
int minMovedDepth(const QList<QHRowUnit> &units, qsizetype first, qsizetype last, bool greatest)
{
    std::optional<int> found;
    for (qsizetype k = first; k <= last; ++k) {
        if (!units.at(k).kind.isLine())
            continue;
        const int depth = units.at(k).kind.value;
        found = greatest ? std::max(found.value_or(depth), depth) : std::min(found.value_or(depth), depth);
    }
    return found.value_or(0);
}

} // namespace

QString qhMoveTargetTitle(const QString &text)
{
    // Order matters, because only the first match is removed. The checkbox comes before the plain
    // bullet, or "- [x] Milk" would become "[x] Milk". For "## 1. Plan" the title is "1. Plan".
    static const QList<QHRegex> markers { QHRegex(QStringLiteral("^#{1,6}\\s+")),
        QHRegex(QStringLiteral("^[-*+]\\s+\\[[ xX/\\-]\\]\\s*")), QHRegex(QStringLiteral("^[-*+]\\s+")),
        QHRegex(QStringLiteral("^\\d+[.)]\\s+")) };
    QString title = QHUnicode::trimmedWhitespaceAndNewlines(text);
    for (const QHRegex &marker : markers) {
        if (const std::optional<QHRegex::Match> match = marker.firstMatch(title)) {
            title.remove(match->range().location, match->range().length);
            break;
        }
    }
    return QHUnicode::trimmedWhitespace(title);
}

// Lists the rows that the selection could go under, in text order, with a title and a depth for
// each. Nothing is unfolded: hidden rows are read straight from their sections.
QList<QHMoveTarget> QHDocumentCore::moveToTargets(QHRange selection, QHRowMoveRule rule, bool allRows)
{
    QList<QHMoveTarget> targets;
    if (!m_mutator)
        return targets;
    const QList<RowUnit> visibleUnits = rowUnits(m_paragraphs);
    const QHSelectedRowUnits selected = selectedRowUnits(selection, rule, visibleUnits);
    // Rows being moved, and whatever is folded under them, cannot be their own target. moveRows
    // tests the same set again.
    QSet<QUuid> excluded;
    if (selected.kind == QHSelectedRowUnits::Kind::rows)
        excluded = idsWithFolded(*this, visibleUnits.at(selected.first).start, visibleUnits.at(selected.last).end);

    // Every row of the note, folded ones after their owner, each with its text.
    QList<Paragraph> all;
    // Owners already opened are remembered, so a ring of sections ends and no fold is listed
    // twice.
    QSet<QUuid> visited;
    std::function<void(const Paragraph &)> addHidden = [&](const Paragraph &owner) {
        if (!owner.childrenAreFolded || visited.contains(owner.id))
            return;
        visited.insert(owner.id);
        if (const std::optional<qsizetype> section = foldedSectionIndex(owner.id)) {
            for (const Paragraph &hidden : m_foldedSections.at(*section).paragraphs()) {
                all.append(hidden);
                addHidden(hidden);
            }
        }
    };
    const qsizetype length = m_mutator->length();
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        Paragraph row = m_paragraphs.at(i);
        // The text is read afresh for visible rows. A row whose range runs past the end of the
        // text keeps the text it already has.
        if (row.range.end() <= length)
            row.text = m_mutator->substring(row.range);
        all.append(row);
        addHidden(row);
    }
    // These units index into the combined list, not into m_paragraphs.
    const QList<RowUnit> units = rowUnits(all);
    // Holds one depth for each unit, blanks included, so that the loop below can use the same
    // index for both lists.
    QList<int> depths;
    if (rule == QHRowMoveRule::bikeOutline) {
        for (const BikeRow &row : bikeRows(units, all))
            depths.append(row.depth);
    } else {
        // A heading of level h has depth h - 1, and a line under it has h plus its tabs. Under a
        // level 2 heading, which has depth 1, a line with one tab gets 3; lines before the first
        // heading get their tabs alone.
        int heading = 0;
        for (const RowUnit &unit : units) {
            if (unit.kind.isHeading()) {
                heading = unit.kind.value;
                depths.append(heading - 1);
            } else {
                depths.append(heading + (unit.kind.isLine() ? unit.kind.value : 0));
            }
        }
    }
    for (qsizetype k = 0; k < units.size(); ++k) {
        const RowUnit &unit = units.at(k);
        const Paragraph &row = all.at(unit.start);
        if (unit.kind.isBlank() || excluded.contains(row.id) || (!allRows && !unit.kind.isHeading()))
            continue;
        const QString title = qhMoveTargetTitle(row.text.value_or(QString()));
        if (title.isEmpty())
            continue;
        targets.append({ row.id, title, depths.at(k), unit.kind.isHeading() });
    }
    return targets;
}

// Narrows the list by a typed query. A leading minus asks for all rows and not just headings: "-
// mil" looks for "mil" in each row that can be a target, and a lone "-" returns them all.
QList<QHMoveTarget> QHDocumentCore::moveToTargets(QHRange selection, QHRowMoveRule rule, const QString &query)
{
    QString wanted = QHUnicode::trimmedWhitespace(query);
    const bool allRows = wanted.startsWith(u'-');
    if (allRows)
        wanted = QHUnicode::trimmedWhitespace(wanted.mid(1));
    QList<QHMoveTarget> targets = moveToTargets(selection, rule, allRows);
    if (wanted.isEmpty())
        return targets;
    // Case-insensitive containment after NFC; Qt's case folding does not depend on the locale.
    const QString needle = QHUnicode::canonical(wanted);
    targets.removeIf([&](const QHMoveTarget &target) {
        return !QHUnicode::canonical(target.title).contains(needle, Qt::CaseInsensitive);
    });
    return targets;
}

// Works out where the rows go and how their levels change, without touching the note. The
// arguments are unit indexes, while the plan holds row indexes: before is the row that the block
// goes in front of, counted with the block still in place, and the row count stands for the end.
QHRowMovePlanResult QHDocumentCore::planMoveUnderRow(const QList<RowUnit> &units, qsizetype firstUnit,
    qsizetype lastUnit, qsizetype targetUnit, bool isSection, QHRowMoveRule rule) const
{
    const qsizetype first = units.at(firstUnit).start;
    const qsizetype last = units.at(lastUnit).end;
    QHRowMovePlan plan;
    plan.first = first;
    plan.last = last;

    if (rule == QHRowMoveRule::bikeOutline) {
        const QList<BikeRow> rows = bikeRows(units, m_paragraphs);
        // The outline as it would be without the moved block. Places are counted in this list, and
        // each entry keeps its unit index for the way back.
        QList<QHRowBikeEntry> remaining;
        QSet<qsizetype> moved;
        std::optional<qsizetype> targetAt;
        int least = 0;
        for (qsizetype k = 0; k < rows.size(); ++k) {
            if (k >= firstUnit && k <= lastUnit) {
                least = moved.isEmpty() ? rows.at(k).depth : std::min(least, rows.at(k).depth);
                moved.insert(k);
                continue;
            }
            if (k == targetUnit)
                targetAt = remaining.size();
            remaining.append({ k, rows.at(k).depth });
        }
        // Still unset if the target is inside the moved block.
        if (!targetAt)
            return QHRowMovePlanResult::unchanged();
        const int targetDepth = remaining.at(*targetAt).depth;
        QList<QHRowBikeEntry> block;
        for (qsizetype k = firstUnit; k <= lastUnit; ++k)
            block.append({ k, rows.at(k).depth });
        QHBikeOutlineCheck check(rows, bikeDeepestFolded(rows));
        check.setRemaining(remaining);
        check.setBlock(block);
        // Puts the shallowest moved row one level under the target and keeps the block's inner
        // shape: with the target at 1 and moved rows at 3 and 4, the offset is -1 and they land at
        // 2 and 3.
        const int offset = targetDepth + 1 - least;
        // The first try is directly under the target, as its first child. Each failed check moves
        // the place past one more child.
        qsizetype place = *targetAt + 1;
        for (;;) {
            if (const std::optional<QHash<qsizetype, QHRowShift>> shifts = check.tryBlock(place, offset)) {
                plan.before = place < remaining.size() ? units.at(remaining.at(place).unit).start : m_paragraphs.size();
                bool allZero = true;
                for (const QHRowShift &shift : *shifts)
                    allZero = allZero && shift.isZero();
                if (allZero && (plan.before == first || plan.before == last + 1))
                    return QHRowMovePlanResult::unchanged();
                plan.shifts = paragraphShifts(*shifts, rows, m_paragraphs);
                plan.shiftsBlankLines = true;
                return QHRowMovePlanResult::planned(plan);
            }
            // The last possible place is the end of the target's subtree. Once that has failed
            // too, the move is refused.
            if (place >= remaining.size() || remaining.at(place).depth <= targetDepth)
                return QHRowMovePlanResult::refused(QHRowMoveMessages::bikeOutline());
            const int child = remaining.at(place).depth;
            ++place;
            // Skips the child's own descendants, so the block cannot split them. With depths 1, 2,
            // 2, 1 below a target at 0, the places tried are before the first 1, before the second
            // 1 and after it.
            while (place < remaining.size() && remaining.at(place).depth > child)
                ++place;
        }
    }

    const RowUnit &target = units.at(targetUnit);
    const int least = minMovedDepth(units, firstUnit, lastUnit, false);
    const int greatest = minMovedDepth(units, firstUnit, lastUnit, true);
    // Shifts lines only; headings have no tabs to change and empty rows are left alone. A shift of
    // 0 adds no entry, so plan.shifts stays empty.
    const auto shiftLines = [&](int tabs) {
        if (tabs == 0)
            return;
        for (qsizetype i = first; i <= last; ++i) {
            const Paragraph &p = m_paragraphs.at(i);
            if (!p.type.isHeading() && p.type.kind != ParagraphType::Case::isEmpty)
                plan.shifts.insert(p.id, { 0, tabs });
        }
    };
    if (target.kind.isBlank())
        return QHRowMovePlanResult::unchanged();
    if (target.kind.isLine()) {
        if (isSection)
            return QHRowMovePlanResult::refused(QHRowMoveMessages::headingUnderLine());
        // The shallowest moved line ends one tab deeper than the target: with the target at 1 and
        // moved lines from 0 to 2, the shift is 2 and the deepest line lands at 4.
        const int tabs = target.kind.value + 1 - least;
        if (greatest + tabs > kMaxTabLevel)
            return QHRowMovePlanResult::unchanged();
        plan.before = target.end + 1;
        shiftLines(tabs);
    } else if (isSection) {
        if (!units.at(firstUnit).kind.isHeading())
            return QHRowMovePlanResult::unchanged();
        // The first heading ends one level below the target, and the headings inside move by the
        // same amount. A level 4 section under a level 2 heading gets -1.
        const int levelChange = target.kind.value + 1 - units.at(firstUnit).kind.value;
        int deepest = 0;
        for (qsizetype i = first; i <= last; ++i) {
            const Paragraph &p = m_paragraphs.at(i);
            if (const std::optional<qint64> level = p.type.headingLevel())
                deepest = std::max(deepest, int(*level));
            // Folded headings count too, since they belong to the section although no visible row
            // shows them. A level 3 section with a level 5 heading inside fits under a level 3
            // heading, as 5 + 1 is 6; with a level 6 heading inside it is refused.
            if (p.childrenAreFolded)
                deepest = std::max(deepest, deepestFoldedHeadingLevel(p.id));
        }
        if (deepest + levelChange > kMaxHeadingLevel)
            return QHRowMovePlanResult::refused(QHRowMoveMessages::tooDeep());
        // The section goes in front of the next heading of whatever level, so the target's own
        // text stays directly beneath it. Moved units are passed over, as they cannot mark their
        // own destination.
        plan.before = m_paragraphs.size();
        for (qsizetype k = targetUnit + 1; k < units.size(); ++k) {
            if (k >= firstUnit && k <= lastUnit)
                continue;
            if (units.at(k).kind.isHeading()) {
                plan.before = units.at(k).start;
                break;
            }
        }
        if (levelChange != 0) {
            for (qsizetype i = first; i <= last; ++i) {
                if (m_paragraphs.at(i).type.isHeading())
                    plan.shifts.insert(m_paragraphs.at(i).id, { levelChange, 0 });
            }
        }
    } else {
        // Plain lines go right below the heading, with the shallowest at tab 0: lines at 2 and 3
        // become 0 and 1.
        plan.before = target.end + 1;
        shiftLines(-least);
    }
    bool allZero = true;
    for (const QHRowShift &shift : plan.shifts)
        allZero = allZero && shift.isZero();
    // Putting the block in front of itself or of the row after it leaves the order as it is, so
    // without a level change there is no step to make.
    if (allZero && (plan.before == first || plan.before == last + 1))
        return QHRowMovePlanResult::unchanged();
    return QHRowMovePlanResult::planned(plan);
}

// Moves the selected rows under the row with the id in to. The selection is turned into rows and
// checked first, the target is then unfolded into view, the move is planned on the rows as they
// now stand, and only a usable plan is carried out. Ids link these stages, because unfolding
// shifts the row indexes. Each exit after the unfolding must fold the shown rows again.
QHRowMoveOutcome QHDocumentCore::moveRows(QHRange selection, const QUuid &to, QHRowMoveRule rule, QHMoveToMode mode)
{
    if (m_paragraphs.isEmpty() || !m_mutator)
        return QHRowMoveOutcome::unchanged();
    QList<RowUnit> units = rowUnits(m_paragraphs);
    const QHSelectedRowUnits selected = selectedRowUnits(selection, rule, units);
    if (selected.kind == QHSelectedRowUnits::Kind::refused)
        return QHRowMoveOutcome::refused(selected.message);
    if (selected.kind == QHSelectedRowUnits::Kind::none)
        return QHRowMoveOutcome::unchanged();
    const qsizetype first = units.at(selected.first).start;
    const qsizetype last = units.at(selected.last).end;
    // While the note is hoisted, a block that includes the first row stays where it is.
    if (isHoisted() && first == 0)
        return QHRowMoveOutcome::unchanged();
    if (idsWithFolded(*this, first, last).contains(to))
        return QHRowMoveOutcome::refused(QHRowMoveMessages::insideThemselves());

    // The block and the row after it are recorded by id before anything is unfolded, so they
    // describe the note as the user saw it.
    QHRowMoveStep step;
    for (qsizetype i = first; i <= last; ++i)
        step.rowIDs.append(m_paragraphs.at(i).id);
    if (last + 1 < m_paragraphs.size())
        step.afterID = m_paragraphs.at(last + 1).id;
    const std::optional<QUuid> previousID
        = first > 0 ? std::optional<QUuid>(m_paragraphs.at(first - 1).id) : std::nullopt;
    // When rows are sent away, the caret stays behind: at the start of the row after the block, or
    // at the end of the row before it. If the block is the whole note there is neither, and the
    // selection goes with the rows as in the other modes.
    if (mode == QHMoveToMode::send && step.afterID)
        step.selection = RowMoveSelection::caret(*step.afterID, 0);
    else if (mode == QHMoveToMode::send && previousID)
        step.selection = RowMoveSelection::caret(*previousID, RowMoveSelection::kEndOfLine);
    else
        step.selection = rowMoveSelection(selection, first);

    QHTextMutator &mutator = *m_mutator;
    const std::optional<qsizetype> shown = indexOfRow(to);
    bool grouped = false;
    // The group is opened early only if something has to be unfolded; otherwise it waits until the
    // plan is known. The flag tells the later exits whether there is a group to close.
    if (!shown || m_paragraphs.at(*shown).childrenAreFolded) {
        mutator.beginUndoGrouping(QStringLiteral("Move To"));
        grouped = true;
    }
    // The target is shown without undo of its own: a move that does not happen leaves no step,
    // and the step of one that does folds the rows again on undo.
    Revealed revealed;
    // Must be read before the unfolding, which changes the folds; the counts tell refold how much
    // each row had hidden.
    revealed.counts = foldedRowCounts();
    withoutUndo(*this, [&] {
        revealed.ids = unfoldToReveal(to);
        // The target's own fold is opened as well, because the plan places rows by their index
        // among the visible ones.
        if (const std::optional<qsizetype> row = indexOfRow(to); row && m_paragraphs.at(*row).childrenAreFolded) {
            revealed.ids.append(to);
            unfold(*row);
        }
    });
    // Every exit between here and the start of the move goes through this, so that the shown rows
    // are folded again and an early group is closed.
    const auto giveUp = [&](QHRowMoveOutcome outcome) {
        refold(*this, revealed);
        if (grouped)
            mutator.endUndoGrouping();
        return outcome;
    };

    // The earlier units may be out of date after the unfolding, so units and indexes are both
    // worked out again.
    units = rowUnits(m_paragraphs);
    const std::optional<qsizetype> firstRow = indexOfRow(step.rowIDs.constFirst());
    const std::optional<qsizetype> lastRow = indexOfRow(step.rowIDs.constLast());
    const std::optional<qsizetype> targetRow = indexOfRow(to);
    if (!firstRow || !lastRow || !targetRow)
        return giveUp(QHRowMoveOutcome::unchanged());
    const std::optional<qsizetype> firstUnit = qhUnitHolding(units, *firstRow);
    const std::optional<qsizetype> lastUnit = qhUnitHolding(units, *lastRow);
    const std::optional<qsizetype> targetUnit = qhUnitHolding(units, *targetRow);
    if (!firstUnit || !lastUnit || !targetUnit)
        return giveUp(QHRowMoveOutcome::unchanged());

    const QHRowMovePlanResult result
        = planMoveUnderRow(units, *firstUnit, *lastUnit, *targetUnit, selected.isSection, rule);
    if (result.kind == QHRowMovePlanResult::Kind::unchanged)
        return giveUp(QHRowMoveOutcome::unchanged());
    if (result.kind == QHRowMovePlanResult::Kind::refused)
        return giveUp(QHRowMoveOutcome::refused(result.message));

    const QHRowMovePlan &plan = result.plan;
    if (qhMoveEndsOnBlankRow(*this, plan.first, plan.last, plan.before))
        return giveUp(QHRowMoveOutcome::unchanged());
    // Left unset when the rows go to the end of the note.
    if (plan.before < m_paragraphs.size())
        step.beforeID = m_paragraphs.at(plan.before).id;
    step.shifts = plan.shifts;
    step.inverseShifts = QHRowMoveStep::negated(plan.shifts);
    step.shiftsBlankLines = plan.shiftsBlankLines;
    if (!grouped)
        mutator.beginUndoGrouping(QStringLiteral("Move To"));
    // Registered ahead of the step's own actions. Undo runs a group from last to first, so the
    // rows go back to their old place before the folds close.
    if (!revealed.ids.isEmpty())
        registerRevealUndo(*this, revealed);
    step.runInOpenGroup(*this);
    mutator.endUndoGrouping();
    return QHRowMoveOutcome::moved();
}
