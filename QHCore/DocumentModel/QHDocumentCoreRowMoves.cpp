// The one applier of every row move, and the undo and redo that replay a move by row id. The
// block of rows leaves the text and goes back in front of another row; hidden children are opened
// for a change of nesting and folded again; ordered lists are renumbered, and every number
// rewritten is recorded so that undo can put the old numbers back exactly.

#include "QHCore/DocumentModel/QHDocumentCoreRowMoves.h"
#include "QHCore/DocumentModel/QHFoldRules.h"

#include "QHCore/Lexer/QHLineSeparators.h"

#include <QPointer>

namespace {

// Each round opens one folded row, so this bounds how many folds a move opens before it changes
// the nesting.
constexpr int kMaxUnfoldRounds = 1000;

// A map can hold zero shifts, so having entries does not mean that the nesting changes.
bool anyShift(const QHRowShifts &shifts)
{
    for (const QHRowShift &shift : shifts) {
        if (!shift.isZero())
            return true;
    }
    return false;
}

qsizetype leadingCount(const QString &line, QChar c)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n) == c)
        ++n;
    return n;
}

// A row whose level an undo takes back may no longer read as a heading where it stands (a fence
// left open above it made it code): its marker still changes level, as it did when it moved.
bool takesLevelShift(const QString &line, const QHRowShift &shift)
{
    if (shift.levelDelta == 0 || shift.tabDelta != 0)
        return false;
    // One to six marks followed by a space or the end of the line qualify: "## Plan" does, "#tag"
    // and seven marks do not.
    const qsizetype n = leadingCount(line, u'#');
    return n >= 1 && n <= 6 && (n == line.size() || line.at(n).isSpace());
}

// Puts the old numbers back; answers the folded rows it opened to reach numbers they hid.
QList<QUuid> restoreListNumbers(QHDocumentCore &core, const ListNumberChanges &changes)
{
    QList<QUuid> opened;
    if (changes.changes.isEmpty())
        return opened;
    QHTextMutator &mutator = *core.mutator();
    const bool suppressed = core.suppressUndoRegistration();
    // These edits are part of the undo that is running and must not register steps of their own.
    core.setSuppressUndoRegistration(true);
    // All hidden rows are opened before the first number is touched, and each location is then
    // looked up as its turn comes, because both unfolding and replacing text move the rows.
    for (const ListNumberChange &change : changes.changes) {
        if (!core.indexForParagraphId(change.lineID) && core.containsRow(change.lineID))
            opened.append(core.unfoldToReveal(change.lineID));
    }
    // Backwards, so that a number rewritten twice returns to its first value: after 2 to 3 and 3
    // to 4, the 4 becomes 3 and then 2.
    for (qsizetype i = changes.changes.size() - 1; i >= 0; --i) {
        const ListNumberChange &change = changes.changes.at(i);
        const std::optional<qsizetype> row = core.indexForParagraphId(change.lineID);
        if (!row)
            continue;
        const QHRange at { core.paragraphs().rangeAt(*row).location + change.offset, change.newNumber.size() };
        // A number is put back just where the recorded new one still stands; text that reads
        // otherwise is left alone.
        if (at.end() > mutator.length() || mutator.substring(at) != change.newNumber)
            continue;
        mutator.replaceCharacters(at, change.oldNumber);
    }
    core.setSuppressUndoRegistration(suppressed);
    return opened;
}

// An empty note does not count as open. Line ends of other kinds than a line feed close it as
// well.
bool endsOpen(const QHTextMutator &mutator)
{
    const qsizetype length = mutator.length();
    return length > 0 && !QHLineSeparators::isTerminator(mutator.substring({ length - 1, 1 }).at(0));
}

// A note that had no final line break loses the one a folded row left last gave it, once that row
// is no longer last.
void dropFinalLineBreak(QHDocumentCore &core, bool endedOpen)
{
    QHTextMutator &mutator = *core.mutator();
    const QHParagraphList &rows = core.paragraphs();
    if (!endedOpen || endsOpen(mutator) || mutator.length() == 0 || rows.isEmpty())
        return;
    const Paragraph &last = rows.last();
    // A folded last row needs its break before its hidden rows, and a row that is nothing but a
    // break would lose its whole text.
    if (last.childrenAreFolded || last.range.length < 2 || mutator.substring({ mutator.length() - 1, 1 }) != u"\n")
        return;
    mutator.deleteCharacters({ mutator.length() - 1, 1 });
}

void runReplay(QHDocumentCore &core, const QHRowMoveReplay &replay, const std::function<void()> &work)
{
    // With a hook set, the work is handed over and the hook decides when it runs; otherwise it
    // runs here at once.
    if (const QHDocumentCore::RowMoveReplayHook &hook = core.rowMoveReplayHook())
        hook(replay, work);
    else
        work();
}

// Runs work and puts the caret back on its row at the same offset; folds change what the rows'
// places are.
void keepingSelection(QHDocumentCore &core, const std::function<void()> &work)
{
    // The caret is remembered as a row id and an offset. If that row is hidden afterwards, or the
    // range no longer fits the text, the selection stays as the work left it.
    QHTextMutator &mutator = *core.mutator();
    const QHRange selection = mutator.selectedRange();
    const std::optional<qsizetype> row = core.findParagraphIndex({ selection.location, 0 });
    const std::optional<QUuid> rowID = row ? std::optional<QUuid>(core.paragraphs().at(*row).id) : std::nullopt;
    const qsizetype offset = row ? selection.location - core.paragraphs().rangeAt(*row).location : 0;
    work();
    if (!rowID)
        return;
    if (const std::optional<qsizetype> now = core.indexForParagraphId(*rowID)) {
        const qsizetype location = core.paragraphs().rangeAt(*now).location + offset;
        if (location + selection.length <= mutator.length())
            mutator.setSelectedRange({ location, selection.length });
    }
}

// The rows still folded but hiding another number of rows than counts says open and fold again
// hiding those.
void refoldAsBefore(QHDocumentCore &core, const QList<QUuid> &ids, const QHash<QUuid, qsizetype> &counts)
{
    if (ids.isEmpty())
        return;
    const QHash<QUuid, qsizetype> now = core.foldedRowCounts();
    QSet<QUuid> changed;
    // Rows that are open now, or that have no earlier count, are left out.
    for (const QUuid &id : ids) {
        if (now.contains(id) && counts.contains(id) && now.value(id) != counts.value(id))
            changed.insert(id);
    }
    if (changed.isEmpty())
        return;
    keepingSelection(core, [&] {
        const bool suppressed = core.suppressUndoRegistration();
        core.setSuppressUndoRegistration(true);
        // Folding acts on open rows, so these are opened first: one that hid three rows and now
        // hides five opens and folds over three again.
        core.unfoldRows(changed);
        core.setSuppressUndoRegistration(suppressed);
        core.refoldRows(QList<QUuid>(changed.cbegin(), changed.cend()), counts, true);
    });
}

// Undo and redo each register the other, so one has to be declared ahead.
void registerRedo(QHDocumentCore &core, const QHRowMoveStep &step);

// The action holds its own copy of the step and a weak pointer to the document, so it does nothing
// once the document is gone. Numbers go back first, then the rows, then the final line break, and
// the folds last.
void registerUndo(QHDocumentCore &core, std::shared_ptr<ListNumberChanges> changes, const QHRowMoveStep &step)
{
    QPointer<QHDocumentCore> weak(&core);
    core.mutator()->registerUndoAction([weak, changes, step] {
        if (!weak)
            return;
        QHDocumentCore &c = *weak;
        runReplay(c, { step.rowIDs, step.afterID, anyShift(step.inverseShifts) }, [&] {
            // Counted before restoreListNumbers opens rows, so that they can fold again over as
            // many rows as they hid.
            const QHash<QUuid, qsizetype> counts = c.foldedRowCounts();
            // Numbers the rows hid are reached by opening them, and the rows fold again at once.
            qhRefoldKeepingSelection(c, restoreListNumbers(c, *changes), counts);
            // A move can take along rows that its step did not name, so the list recorded while it
            // ran is preferred. Passing false turns off renumbering, since the old numbers are
            // already back, and makes the shifts exact.
            c.applyRowMove(step.movedRowIDs.isEmpty() ? step.rowIDs : step.movedRowIDs, step.afterID,
                step.inverseShifts, step.shiftsBlankLines, step.selection, false);
            // This comes before the refolding, because a last row that is folded keeps its line
            // break.
            dropFinalLineBreak(c, step.noteEndedOpen);
            qhRefoldKeepingSelection(c, step.reopenedIDs, step.reopenedCounts);
            refoldAsBefore(c, step.refoldedIDs, step.reopenedCounts);
        });
        registerRedo(c, step);
    });
}

void registerRedo(QHDocumentCore &core, const QHRowMoveStep &step)
{
    QPointer<QHDocumentCore> weak(&core);
    core.mutator()->registerUndoAction([weak, step] {
        if (!weak)
            return;
        QHDocumentCore &c = *weak;
        // A redo numbers the lists afresh, so the next undo needs the numbers rewritten in this
        // run and not the earlier record.
        auto fresh = std::make_shared<ListNumberChanges>();
        runReplay(c, { step.rowIDs, step.beforeID, anyShift(step.shifts) }, [&] {
            *fresh
                = *c.applyRowMove(step.rowIDs, step.beforeID, step.shifts, step.shiftsBlankLines, step.selection, true);
        });
        registerUndo(c, fresh, step);
    });
}

} // namespace

// Tells whether the move would leave a blank row last in a note without a final line break. Such a
// row would have no line break to hold it, so the callers drop the move. An empty note, or one
// that ends in a line break, passes at once.
bool qhMoveEndsOnBlankRow(const QHDocumentCore &core, qsizetype first, qsizetype last, qsizetype before)
{
    const QHTextMutator *mutator = core.mutator();
    const QHParagraphList &rows = core.paragraphs();
    const qsizetype length = mutator ? mutator->length() : 0;
    if (length == 0 || QHLineSeparators::isTerminator(mutator->substring({ length - 1, 1 }).at(0)))
        return false;
    const qsizetype count = rows.size();
    // Works out which row would be last: the block's own last row if it goes to the end, the row
    // before the block if the block leaves the end, else the present one. Of five rows, moving
    // rows 3 and 4 (counted from 0) before row 1 leaves row 2 last.
    qsizetype lastRow = count - 1;
    if (before >= count)
        lastRow = last;
    else if (last >= count - 1)
        lastRow = first - 1;
    if (lastRow < 0 || lastRow >= count)
        return false;
    // A copy, as the loop replaces it with rows from inside the folds. The bound on depth keeps
    // sections that refer to each other from looping.
    Paragraph row = rows.at(lastRow);
    // A folded row ends where the last row of its section ends.
    for (int depth = 0; depth < QHDocumentCore::kMaxRevealSteps && row.childrenAreFolded; ++depth) {
        const std::optional<qsizetype> section = core.foldedSectionIndex(row.id);
        if (!section || core.foldedSections().at(*section).paragraphs().isEmpty())
            break;
        row = core.foldedSections().at(*section).paragraphs().constLast();
    }
    return row.type.kind == ParagraphType::Case::isEmpty;
}

// The rows fold over exactly the numbers in counts, and the caret returns to its row, whose
// location the folding may have changed.
void qhRefoldKeepingSelection(QHDocumentCore &core, const QList<QUuid> &ids, const QHash<QUuid, qsizetype> &counts)
{
    if (ids.isEmpty())
        return;
    keepingSelection(core, [&] { core.refoldRows(ids, counts, true); });
}

QHRowShifts QHRowMoveStep::negated(const QHRowShifts &shifts)
{
    QHRowShifts inverse;
    for (auto it = shifts.cbegin(); it != shifts.cend(); ++it)
        inverse.insert(it.key(), it.value().negated());
    return inverse;
}

// Wraps the move in one undo group under the given name. The document must have a mutator, which
// moveRows and dropRows check before they get here.
void QHRowMoveStep::run(QHDocumentCore &core, const QString &actionName) const
{
    QHTextMutator &mutator = *core.mutator();
    mutator.beginUndoGrouping(actionName);
    runInOpenGroup(core);
    mutator.endUndoGrouping();
}

// Carries out the move inside an undo group that the caller has opened, then completes a copy of
// the step with what really happened and registers its undo. The facts come from the members
// applyRowMove fills, so they are read before another move can overwrite them.
void QHRowMoveStep::runInOpenGroup(QHDocumentCore &core) const
{
    // Taken before the move, which can add or remove the final line break.
    const bool wasOpen = endsOpen(*core.mutator());
    std::shared_ptr<ListNumberChanges> changes
        = core.applyRowMove(rowIDs, beforeID, shifts, shiftsBlankLines, selection, true);
    // Undo takes back what the move did to each row, the rows that came along included, which a
    // line with fewer tabs than asked limits.
    QHRowMoveStep made = *this;
    made.noteEndedOpen = wasOpen;
    const QHRowShifts &applied = core.lastAppliedRowShifts();
    // A line with one tab that was asked to lose two loses one, so its undo must add one and not
    // two. Rows that came out of a fold and shifted with their parent get entries here too.
    for (auto it = applied.cbegin(); it != applied.cend(); ++it)
        made.inverseShifts.insert(it.key(), it.value().negated());
    const QHParagraphList &rows = core.paragraphs();
    // Rows that were folded away again are left out: they travel inside their folded row, and
    // applyRowMove finds its first and last row among those in view.
    for (const QUuid &id : core.lastMovedRowIDs()) {
        if (rows.containsID(id))
            made.movedRowIDs.append(id);
    }
    const QHash<QUuid, qsizetype> &countsBefore = core.lastReopenedRowCounts();
    const QHash<QUuid, qsizetype> countsNow
        = core.lastReopenedRowIDs().isEmpty() ? QHash<QUuid, qsizetype>() : core.foldedRowCounts();
    // Of the rows opened for the move, those that stayed open are to be folded by undo, and those
    // that folded over another number of rows are to be opened and folded over the old number.
    // Rows that fold as before need nothing.
    for (const QUuid &id : core.lastReopenedRowIDs()) {
        const std::optional<qsizetype> row = core.indexForParagraphId(id);
        if (row && !rows.at(*row).childrenAreFolded)
            made.reopenedIDs.append(id);
        else if (row && countsNow.value(id, -1) != countsBefore.value(id, -1))
            made.refoldedIDs.append(id);
    }
    if (!made.reopenedIDs.isEmpty() || !made.refoldedIDs.isEmpty())
        made.reopenedCounts = core.lastReopenedRowCounts();
    registerUndo(core, std::move(changes), made);
}

// Applies a move in a fixed order: open the folds if the nesting changes, shift the levels and
// tabs, move the text, renumber, tidy the end of the note, fold again and set the selection. It
// registers no undo itself but answers the list numbers it changed, from which the caller builds
// one.
std::shared_ptr<ListNumberChanges> QHDocumentCore::applyRowMove(const QList<QUuid> &rowIDs,
    const std::optional<QUuid> &before, const QHRowShifts &shifts, bool shiftsBlankLines,
    const RowMoveSelection &selection, bool renumbersLists)
{
    auto changes = std::make_shared<ListNumberChanges>();
    if (rowIDs.isEmpty() || !m_mutator)
        return changes;
    // Both ends of the block and the row to land before must be in view. Otherwise nothing is
    // touched and the record comes back empty.
    const std::optional<qsizetype> firstIndex = indexOfRow(rowIDs.constFirst());
    const std::optional<qsizetype> lastIndex = indexOfRow(rowIDs.constLast());
    if (!firstIndex || !lastIndex || (before && !indexOfRow(*before)))
        return changes;

    QHTextMutator &mutator = *m_mutator;
    // The edits below must not register steps of their own; one action replays the whole move by
    // row id.
    const bool suppressed = m_suppressUndoRegistration;
    m_suppressUndoRegistration = true;

    const qsizetype startLength = mutator.length();
    const bool endedOpen = startLength > 0 && mutator.substring({ startLength - 1, 1 }) != QStringLiteral("\n");
    // The neighbours are kept by id, since they bound the block while rows are unfolded and mark
    // the lists to renumber once it has left.
    const std::optional<QUuid> previousID
        = *firstIndex > 0 ? std::optional<QUuid>(m_paragraphs.at(*firstIndex - 1).id) : std::nullopt;
    const std::optional<QUuid> nextID = *lastIndex + 1 < m_paragraphs.size()
        ? std::optional<QUuid>(m_paragraphs.at(*lastIndex + 1).id)
        : std::nullopt;
    // Read before the shifts, which can change how a row is typed.
    const bool firstIsOrdered = m_paragraphs.at(*firstIndex).type.kind == ParagraphType::Case::ordered;
    const bool shifting = anyShift(shifts);

    // The block: the first row through the row before the one that followed the last row.
    const auto blockRange = [&]() -> std::optional<std::pair<qsizetype, qsizetype>> {
        // Worked out again on each call, because opening a fold adds rows and shifts the indices.
        // Rows that came out of a fold stand before the next row and so belong to the block.
        const std::optional<qsizetype> a = indexOfRow(rowIDs.constFirst());
        if (!a)
            return std::nullopt;
        if (nextID) {
            if (const std::optional<qsizetype> n = indexOfRow(*nextID)) {
                if (*n - 1 < *a)
                    return std::nullopt;
                return std::pair { *a, *n - 1 };
            }
        }
        const std::optional<qsizetype> l = indexOfRow(rowIDs.constLast());
        if (!l)
            return std::nullopt;
        // With no row after it, the block runs to the last row that has text; an empty row at the
        // very end stays outside unless the block itself ends there.
        qsizetype b = m_paragraphs.size() - 1;
        while (b > 0 && m_paragraphs.rangeAt(b).length == 0)
            --b;
        return std::pair { *a, std::max(b, *l) };
    };

    m_lastAppliedRowShifts.clear();
    m_lastMovedRowIDs.clear();
    m_lastReopenedRowIDs.clear();
    QList<QUuid> unfolded;
    // Counted while the folds are still closed, so that they can close over the same rows. A move
    // without shifts leaves folds closed and needs no counts.
    const QHash<QUuid, qsizetype> hiddenCounts = shifting ? foldedRowCounts() : QHash<QUuid, qsizetype>();
    if (shifting) {
        // Tab and level changes must reach hidden children too. An opened section can show further
        // folded rows, so the search starts again after each one until the block has none.
        for (int round = 0; round < kMaxUnfoldRounds; ++round) {
            const auto range = blockRange();
            if (!range)
                break;
            std::optional<qsizetype> folded;
            for (qsizetype i = range->second; i >= range->first; --i) {
                if (m_paragraphs.at(i).childrenAreFolded) {
                    folded = i;
                    break;
                }
            }
            if (!folded)
                break;
            unfolded.append(m_paragraphs.at(*folded).id);
            unfold(*folded);
        }
        const auto range = blockRange();
        if (!range) {
            // The flag has to be restored on this way out as well, or later edits would register
            // no undo.
            m_suppressUndoRegistration = suppressed;
            return changes;
        }
        // A row named by the step is an owner; the rows after it that the step does not name
        // follow its shift.
        const QSet<QUuid> moving(rowIDs.cbegin(), rowIDs.cend());
        struct Edit {
            qsizetype index;
            QHRowShift shift;
        };
        QList<Edit> edits;
        bool hasOwner = false;
        bool ownerIsHeading = false;
        QHRowShift ownerShift;
        for (qsizetype i = range->first; i <= range->second; ++i) {
            const Paragraph &p = m_paragraphs.at(i);
            if (moving.contains(p.id)) {
                hasOwner = true;
                ownerIsHeading = p.type.isHeading();
                ownerShift = shifts.value(p.id);
                if (!ownerShift.isZero())
                    edits.append(Edit { i, ownerShift });
                continue;
            }
            // An undo's shifts are exact: a row that came along with a shift of its own takes
            // exactly that, also under a row that itself did not change; a row the move did not
            // shift (one it left hidden) takes none.
            const auto own = shifts.constFind(p.id);
            if (!renumbersLists && hasOwner) {
                if (own != shifts.cend() && !own->isZero())
                    edits.append(Edit { i, *own });
                continue;
            }
            // Rows ahead of the first owner, or under one that does not shift, stay as they are.
            if (!hasOwner || ownerShift.isZero())
                continue;
            if (own != shifts.cend()) {
                if (!own->isZero())
                    edits.append(Edit { i, *own });
                continue;
            }
            // Under a heading that changes level, the headings in its section change with it while
            // its lines keep their tabs. Under a line that changes depth, lines follow but
            // headings do not.
            if (p.type.isHeading()) {
                if (ownerIsHeading && ownerShift.levelDelta != 0)
                    edits.append(Edit { i, QHRowShift { ownerShift.levelDelta, 0 } });
            } else if (p.type.kind == ParagraphType::Case::isEmpty) {
                if (shiftsBlankLines && !ownerIsHeading && ownerShift.tabDelta != 0)
                    edits.append(Edit { i, QHRowShift { 0, ownerShift.tabDelta } });
            } else if (!ownerIsHeading && ownerShift.tabDelta != 0) {
                edits.append(Edit { i, QHRowShift { 0, ownerShift.tabDelta } });
            }
        }
        // From last to first, so that adding or removing characters does not move the rows still
        // to be edited.
        for (qsizetype e = edits.size() - 1; e >= 0; --e) {
            const Edit &edit = edits.at(e);
            const Paragraph &p = m_paragraphs.at(edit.index);
            const QHRange range = m_paragraphs.rangeAt(edit.index);
            if (range.length == 0)
                continue;
            const QString line = mutator.substring(range);
            const QUuid id = p.id;
            QHRowShift applied;
            // An undo gives back the tabs it took from a line that has since come to read as a
            // heading (its fence moved away).
            const bool tabsOnly = !renumbersLists && edit.shift.levelDelta == 0 && edit.shift.tabDelta != 0;
            if (!tabsOnly && (p.type.isHeading() || takesLevelShift(line, edit.shift))) {
                const qsizetype n = leadingCount(line, u'#');
                // Levels stay within 1 to 6: "##" asked to go three up stops at level 1, and the
                // recorded change is -1.
                const qsizetype level = std::clamp<qsizetype>(n + edit.shift.levelDelta, 1, 6);
                applied.levelDelta = int(level - n);
                if (level != n)
                    replaceTextRegisteringUndo({ range.location, n }, QString(level, u'#'));
            } else if (edit.shift.tabDelta > 0) {
                applied.tabDelta = edit.shift.tabDelta;
                replaceTextRegisteringUndo({ range.location, 0 }, QString(edit.shift.tabDelta, u'\t'));
            } else if (edit.shift.tabDelta < 0) {
                // No more tabs are taken than the line has: asked for two with one there, it loses
                // one and -1 is recorded.
                const qsizetype n = std::min<qsizetype>(-edit.shift.tabDelta, leadingCount(line, u'\t'));
                applied.tabDelta = -int(n);
                if (n > 0)
                    replaceTextRegisteringUndo({ range.location, n }, QString());
            }
            // Recorded even when it comes to zero, so that undo does not reverse a change that
            // never took place.
            m_lastAppliedRowShifts.insert(id, applied);
        }
    }

    const auto renumberAt = [&](const std::optional<QUuid> &id) {
        if (!id)
            return;
        const std::optional<qsizetype> row = indexOfRow(*id);
        if (!row || m_paragraphs.rangeAt(*row).length == 0)
            return;
        renumberOrderedList(m_paragraphs.rangeAt(*row).location);
    };
    // While the body runs, rewritten numbers are recorded for this move; the earlier recorder is
    // then put back, so recordings can nest.
    const auto recording = [&](const std::function<void()> &body) {
        std::shared_ptr<ListNumberChanges> earlier = std::exchange(m_listNumberRecorder, changes);
        body();
        m_listNumberRecorder = std::move(earlier);
    };

    const auto range = blockRange();
    bool movedText = false;
    if (range) {
        // Taken after the folds were opened, so it also names the rows that came out of them.
        for (qsizetype i = range->first; i <= range->second; ++i)
            m_lastMovedRowIDs.append(m_paragraphs.at(i).id);
        const qsizetype start = m_paragraphs.rangeAt(range->first).location;
        const qsizetype end = m_paragraphs.rangeAt(range->second).end();
        // Without a row to land before, the block goes to the end of the text.
        qsizetype destination = mutator.length();
        if (before) {
            if (const std::optional<qsizetype> b = indexOfRow(*before))
                destination = m_paragraphs.rangeAt(*b).location;
        }
        // A destination on the block's own start or end leaves the text where it is; just the
        // shifts above then take effect.
        if (destination < start || destination > end) {
            moveRowText(range->first, range->second, destination, renumbersLists, changes);
            movedText = true;
            if (renumbersLists && firstIsOrdered) {
                recording([&] {
                    // These two rows stood on either side of the gap, and their numbers must run
                    // on without the block.
                    renumberAt(previousID);
                    renumberAt(nextID);
                });
            }
        }
    }
    // A change of depth in place still takes the item out of one list and into another, so both
    // neighbours and the item itself are renumbered.
    if (!movedText && renumbersLists && firstIsOrdered && shifting) {
        recording([&] {
            renumberAt(previousID);
            renumberAt(nextID);
            renumberAt(rowIDs.constFirst());
        });
    }

    // The note keeps no final line break it did not have, but for the one a folded row that came
    // to stand last needs before its hidden rows.
    const qsizetype length = mutator.length();
    if (endedOpen && length > 0 && mutator.substring({ length - 1, 1 }) == QStringLiteral("\n")) {
        const std::optional<qsizetype> last = findParagraphIndex({ length - 1, 0 });
        if (!last || !m_paragraphs.at(*last).childrenAreFolded)
            mutator.deleteCharacters({ length - 1, 1 });
    }
    // An undo folds each row again hiding the rows it hid, where the rules may no longer fold it.
    refoldRows(unfolded, hiddenCounts, !renumbersLists);
    // Kept for runInOpenGroup, which compares them with the folds as they stand now.
    m_lastReopenedRowIDs = unfolded;
    m_lastReopenedRowCounts = hiddenCounts;
    // Set after the folding, which changes where the rows stand.
    restoreRowMoveSelection(selection);
    m_suppressUndoRegistration = suppressed;
    return changes;
}

// Cuts the rows from a through b and inserts them at the destination, given as a location in the
// text before the cut. The attributed text and the rows travel together, and each line break added
// on the way is matched in the rows' ranges, or the rows would no longer cover the text.
void QHDocumentCore::moveRowText(
    qsizetype a, qsizetype b, qsizetype destination, bool renumbers, const std::shared_ptr<ListNumberChanges> &changes)
{
    QHTextMutator &mutator = *m_mutator;
    const qsizetype location = m_paragraphs.rangeAt(a).location;
    const qsizetype length = m_paragraphs.rangeAt(b).end() - location;
    QHMutableAttributedString copied = mutator.attributedSubstring({ location, length });
    QList<Paragraph> moved;
    QList<Paragraph> placeholders;
    for (qsizetype i = a; i <= b; ++i) {
        const Paragraph &p = m_paragraphs.at(i);
        moved.append(p);
        Paragraph placeholder(p.id, p.range, QStringLiteral("Deleted"));
        placeholder.type = ParagraphType::undefined();
        placeholders.append(placeholder);
    }
    m_deletedParagraphs = placeholders;
    // Stays set through both the deletion and the insertion, as the two edits are halves of one
    // move.
    m_justDroppedParagraph = true;
    mutator.beginEditing();
    mutator.deleteCharacters({ location, length });
    mutator.endEditing();
    // Whether a row has children depends on the rows after it: decided again where the rows left.
    if (!m_paragraphs.isEmpty())
        regroupRows(std::clamp<qsizetype>(a - 1, 0, m_paragraphs.size() - 1), std::min(a, m_paragraphs.size() - 1));
    // The cut pulled everything after it forward: a block of 10 characters at 10 that is bound for
    // 50 goes in at 40.
    if (location < destination)
        destination -= length;

    // A block from the end of the note can lack a line break and would run into the row after it.
    if (copied.length() == 0 || copied.characterAt(copied.length() - 1) != u'\n') {
        const QVariantMap attributes = copied.length() > 0 ? copied.attributes(copied.length() - 1) : QVariantMap();
        copied.append(QHMutableAttributedString(QStringLiteral("\n"), attributes));
        moved.last().range.length += 1;
    }
    const qsizetype textLength = mutator.length();
    if (destination >= textLength && textLength > 0
        && mutator.substring({ textLength - 1, 1 }) != QStringLiteral("\n")) {
        // The last row has no line break, so one goes in ahead of the block. In "a\nb", moving the
        // first row to the end leaves "b" and inserts "\na\n"; applyRowMove then removes the last
        // break, which gives "b\na".
        const QVariantMap attributes = copied.length() > 0 ? copied.attributes(0) : QVariantMap();
        copied.replaceCharacters({ 0, 0 }, QHMutableAttributedString(QStringLiteral("\n"), attributes));
        const qsizetype last = m_paragraphs.size() - 1;
        if (last >= 0)
            m_paragraphs.update(last, [](Paragraph &p) { p.range.length += 1; });
        m_droppedParagraphsAtEnd = true;
        // The added break belongs to the row before, so the block's rows start one character
        // later.
        for (Paragraph &p : moved)
            p.range.location += 1;
    }
    m_newParagraphs = moved;
    mutator.beginEditing();
    mutator.replaceCharacters({ destination, 0 }, copied);
    mutator.endEditing();
    m_justDroppedParagraph = false;
    // And where they came in.
    if (const std::optional<qsizetype> start = indexOfRow(moved.constFirst().id)) {
        regroupRows(std::max<qsizetype>(*start - 1, 0), std::min(*start + moved.size(), m_paragraphs.size() - 1));
    }
    // An undo passes false here, as restoreListNumbers has already put its numbers back.
    if (renumbers) {
        std::shared_ptr<ListNumberChanges> earlier = std::exchange(m_listNumberRecorder, changes);
        adjustListAfterDrop({ destination, copied.length() });
        m_listNumberRecorder = std::move(earlier);
    }
}

// Finds the selection by row id, as the locations from before the move no longer hold. If a row it
// needs is not in view, or the two ends have changed order, the selection is left alone.
void QHDocumentCore::restoreRowMoveSelection(const RowMoveSelection &selection)
{
    QHTextMutator &mutator = *m_mutator;
    QHRange range;
    if (selection.kind == RowMoveSelection::Kind::lines) {
        const std::optional<qsizetype> first = indexOfRow(selection.firstID);
        const std::optional<qsizetype> last = indexOfRow(selection.lastID);
        if (!first || !last || *last < *first)
            return;
        const qsizetype start = m_paragraphs.rangeAt(*first).location;
        range = { start, contentEnd(m_paragraphs.rangeAt(*last)) - start };
    } else {
        const std::optional<qsizetype> row = indexOfRow(selection.lineID);
        if (!row)
            return;
        const QHRange rowRange = m_paragraphs.rangeAt(*row);
        // The caret's offset counts from behind the tabs, so it keeps its place in the words when
        // the depth changes: in a row at 10 with two tabs, offset 3 gives 15, or the end of the
        // content if that comes sooner.
        const qsizetype tabs = leadingCount(mutator.substring(rowRange), u'\t');
        const qint64 end = contentEnd(rowRange);
        range = { qsizetype(std::min<qint64>(end, rowRange.location + tabs + selection.contentOffset)), 0 };
    }
    mutator.setSelectedRange(range);
    mutator.scrollRangeToVisible(range);
}

QHash<QUuid, qsizetype> QHDocumentCore::foldedRowCounts() const
{
    // A row folded where it shows is counted by its own section first: the counts a section
    // keeps for the folds inside it can name a row that has since come out and folded anew.
    QHash<QUuid, qsizetype> counts;
    QList<const FoldedSection *> own;
    for (const FoldedSection &section : m_foldedSections) {
        // If two sections carry the same id, the first one counts.
        if (section.id && !counts.contains(*section.id)) {
            counts.insert(*section.id, section.paragraphs().size());
            own.append(&section);
        }
    }
    // The pointers stay valid because the list of sections is not changed in between.
    for (const FoldedSection *section : own)
        QHFoldRules::countHiddenRows(*section, counts);
    return counts;
}

void QHDocumentCore::refoldRows(const QList<QUuid> &ids, const QHash<QUuid, qsizetype> &counts, bool exactly)
{
    if (ids.isEmpty())
        return;
    // The ids become a set, as the fold tests each row it looks at against them.
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    const bool suppressed = m_suppressUndoRegistration;
    m_suppressUndoRegistration = true;
    // The counts tell how many rows each one hid, and the last argument says whether those numbers
    // must be met exactly.
    foldRows([&wanted](qsizetype, const Paragraph &row) { return wanted.contains(row.id); }, &counts, exactly);
    m_suppressUndoRegistration = suppressed;
}

