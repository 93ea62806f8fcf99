// The fold commands the editor offers: toggling, folding and unfolding a row or its whole subtree,
// and the bulk commands over the note. The bulk commands and the complete folds undo as one step
// that treats the fold state as a value (the folded rows and the selection): undo opens
// everything and folds again exactly the rows that were folded, so a step never depends on
// which rows the command happened to touch.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldRules.h"
#include "QHCore/DocumentModel/QHSectionsByID.h"
#include "QHCore/Lexer/QHLineSeparators.h"

#include <QPointer>

#include <vector>

namespace {

bool isFoldableHeading(const Paragraph &row, int level, bool orDeeper)
{
    const std::optional<qint64> heading = row.type.headingLevel();
    if (!heading || !row.hasChildren || row.childrenAreFolded)
        return false;
    return orDeeper ? *heading >= level : *heading == level;
}

} // namespace

qsizetype QHDocumentCore::descendantEndIndex(qsizetype of) const
{
    const qsizetype count = m_paragraphs.size();
    if (of < 0 || of >= count - 1)
        return of;
    const Paragraph &row = m_paragraphs.at(of);
    if (!row.hasChildren || row.childrenAreFolded)
        return of;
    QHFoldRules rules = QHFoldRules::forFold(row);
    qsizetype last = of;
    while (last + 1 < count && rules.take(m_paragraphs.at(last + 1)))
        ++last;
    return last;
}

std::optional<qsizetype> QHDocumentCore::foldableRowIndex(QHRange range)
{
    const std::optional<qsizetype> named = findParagraphIndex(range);
    if (!named)
        return std::nullopt;
    if (m_paragraphs.at(*named).hasChildren)
        return named;
    for (qsizetype i = *named - 1; i >= 0; --i) {
        const Paragraph &row = m_paragraphs.at(i);
        if (row.hasChildren && !row.childrenAreFolded && descendantEndIndex(i) >= *named)
            return i;
    }
    return std::nullopt;
}

void QHDocumentCore::toggleFold(QHRange range)
{
    const std::optional<qsizetype> index = findParagraphIndex(range);
    if (!index)
        return;
    if (m_paragraphs.at(*index).childrenAreFolded)
        unfold(*index);
    else
        fold(*index);
}

std::optional<qsizetype> QHDocumentCore::foldRow(QHRange range)
{
    const std::optional<qsizetype> index = foldableRowIndex(range);
    if (!index || m_paragraphs.at(*index).childrenAreFolded)
        return std::nullopt;
    if (fold(*index) > 0 || m_paragraphs.at(*index).childrenAreFolded)
        return index;
    return std::nullopt;
}

std::optional<qsizetype> QHDocumentCore::unfoldRow(QHRange range)
{
    const std::optional<qsizetype> index = findParagraphIndex(range);
    if (!index || !m_paragraphs.at(*index).childrenAreFolded)
        return std::nullopt;
    unfold(*index);
    return index;
}

std::optional<qsizetype> QHDocumentCore::unfoldSubtree(qsizetype of)
{
    if (of < 0 || of >= m_paragraphs.size())
        return std::nullopt;
    const QUuid id = m_paragraphs.at(of).id;
    for (int pass = 0; pass < kMaxRevealSteps; ++pass) {
        const std::optional<qsizetype> index = indexOfRow(id, of);
        if (!index)
            break;
        // A folded row measures as itself: the first pass opens it, the next ones what it held.
        const qsizetype end = descendantEndIndex(*index);
        QSet<QUuid> folded;
        for (qsizetype i = *index; i <= end; ++i) {
            if (m_paragraphs.at(i).childrenAreFolded)
                folded.insert(m_paragraphs.at(i).id);
        }
        if (folded.isEmpty())
            break;
        const qsizetype sections = m_foldedSections.size();
        if (unfoldRows(folded).isEmpty() && m_foldedSections.size() == sections)
            break;
    }
    return indexOfRow(id, of);
}

std::optional<qsizetype> QHDocumentCore::foldRowCompletely(QHRange range)
{
    const std::optional<qsizetype> named = findParagraphIndex(range);
    if (!named)
        return std::nullopt;
    std::optional<qsizetype> index = named;
    if (!m_paragraphs.at(*named).hasChildren) {
        if (*named == 0)
            return std::nullopt;
        index = foldableRowIndex(range);
        if (!index)
            return std::nullopt;
    }
    const QUuid id = m_paragraphs.at(*index).id;
    performFoldChange(QStringLiteral("Fold Completely"), true, [this, id, hint = *index] {
        const std::optional<qsizetype> opened = unfoldSubtree(hint);
        const std::optional<qsizetype> row = opened ? indexOfRow(id, *opened) : std::nullopt;
        if (!row)
            return;
        const qsizetype end = descendantEndIndex(*row);
        if (end > *row)
            foldRows(*row, end);
    });
    const std::optional<qsizetype> folded = indexOfRow(id, *index);
    if (!folded || !m_paragraphs.at(*folded).childrenAreFolded)
        return std::nullopt;
    return folded;
}

std::optional<qsizetype> QHDocumentCore::unfoldRowCompletely(QHRange range)
{
    const std::optional<qsizetype> index = findParagraphIndex(range);
    if (!index)
        return std::nullopt;
    const qsizetype end = std::max(*index, descendantEndIndex(*index));
    bool anyFolded = false;
    for (qsizetype i = *index; i <= end && !anyFolded; ++i)
        anyFolded = m_paragraphs.at(i).childrenAreFolded;
    std::optional<qsizetype> result;
    performFoldChange(QStringLiteral("Unfold Completely"), anyFolded, [&] { result = unfoldSubtree(*index); });
    return result;
}

void QHDocumentCore::foldAll()
{
    bool any = false;
    for (qsizetype i = 0; i < m_paragraphs.size() && !any; ++i)
        any = m_paragraphs.at(i).hasChildren && !m_paragraphs.at(i).childrenAreFolded;
    performFoldChange(QStringLiteral("Fold All"), any, [this] { foldAllRows(); });
}

void QHDocumentCore::foldAllHeadings(int level)
{
    bool any = false;
    for (qsizetype i = 0; i < m_paragraphs.size() && !any; ++i)
        any = isFoldableHeading(m_paragraphs.at(i), level, false);
    performFoldChange(QStringLiteral("Fold Headings"), any, [this, level] { foldHeadings(level); });
}

void QHDocumentCore::foldToLevel(int level)
{
    if (level < 1 || level > 6)
        return;
    bool any = !m_foldedSections.isEmpty();
    for (qsizetype i = 0; i < m_paragraphs.size() && !any; ++i)
        any = isFoldableHeading(m_paragraphs.at(i), level, true);
    performFoldChange(QStringLiteral("Fold to Level"), any, [this, level] {
        if (!m_foldedSections.isEmpty())
            unfoldEverything();
        foldHeadingsFromLevel(level);
    });
}

void QHDocumentCore::unfoldAllHeadings(int level)
{
    if (m_foldedSections.isEmpty())
        return;
    bool any = false;
    for (qsizetype i = 0; i < m_paragraphs.size() && !any; ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        any = row.childrenAreFolded && row.type.headingLevel() == level;
    }
    performFoldChange(QStringLiteral("Unfold Headings"), any, [this, level] { unfoldHeadings(level); });
}

void QHDocumentCore::unfoldAll()
{
    if (m_foldedSections.isEmpty())
        return;
    performFoldChange(QStringLiteral("Unfold All"), true, [this] { unfoldEverything(); });
}

void QHDocumentCore::unfoldEverything()
{
    const RowPredicate folded = [](const Paragraph &row) { return row.childrenAreFolded; };
    for (int pass = 0; pass < kMaxRevealSteps && m_paragraphs.foldedRowCount() > 0; ++pass) {
        const qsizetype sections = m_foldedSections.size();
        // Folded rows without a section stay folded; passes that open nothing end the loop.
        if (unfoldRows(folded, true).isEmpty() && m_foldedSections.size() == sections)
            break;
    }
}

// Fold state as a value

QSet<QUuid> QHDocumentCore::foldedRowIDs() const
{
    QSet<QUuid> ids;
    qsizetype count = 0;
    for (const FoldedSection &section : m_foldedSections)
        count += 1 + section.foldedPositions().size();
    ids.reserve(count);
    for (const FoldedSection &section : m_foldedSections) {
        if (!section.id)
            continue;
        ids.insert(*section.id);
        for (const qsizetype at : section.foldedPositions())
            ids.insert(section.paragraphs()[at].id);
    }
    return ids;
}

void QHDocumentCore::refoldRows(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    foldRows([&ids](qsizetype, const Paragraph &row) { return ids.contains(row.id); });
}

void QHDocumentCore::restoreFoldedRows(const QSet<QUuid> &ids, QHRange selection)
{
    applyFoldState(FoldStateSnapshot { ids, selection, {}, {} });
}

QHDocumentCore::FoldStateSnapshot QHDocumentCore::foldStateSnapshot() const
{
    FoldStateSnapshot snapshot { foldedRowIDs(), text().selectedRange(), {}, {} };
    const QHTextMutator &mutator = text();
    const qsizetype length = mutator.length();
    snapshot.endedOpen = length > 0 && !QHLineSeparators::isTerminator(mutator.substring({ length - 1, 1 }).at(0));
    snapshot.hiddenCounts.reserve(snapshot.ids.size());
    for (const FoldedSection &section : m_foldedSections) {
        if (section.id && m_paragraphs.hasFoldedRowWithID(*section.id)) {
            snapshot.hiddenCounts.insert(*section.id, section.paragraphs().size());
            QHFoldRules::countHiddenRows(section, snapshot.hiddenCounts);
        }
    }
    if (!snapshot.ids.isEmpty() && !openedIndicesOf(snapshot.ids, snapshot.openedIndices, true)) {
        // Opening clears the rows' fold flags: every row with one of the ids counts here.
        const QList<Paragraph> opened = virtualUnfoldAll().value_or(QList<Paragraph>());
        for (qsizetype i = 0; i < opened.size(); ++i) {
            if (snapshot.ids.contains(opened[i].id))
                snapshot.openedIndices.insert(opened[i].id, i);
        }
    }
    return snapshot;
}

bool QHDocumentCore::openedIndicesOf(
    const QSet<QUuid> &ids, QHash<QUuid, qsizetype> &indices, bool foldedRowsOnly) const
{
    // The rows of virtualUnfoldAll() counted in its order (every section opened at the first row
    // with its id, depth first) without copying them; looking for folded rows only, the rows
    // between them are only counted, not read. A section no row opens would add its rows at the
    // end: that rare case is left to virtualUnfoldAll() itself.
    if (m_paragraphs.isEmpty())
        return false;
    QHSectionsByID byID(m_foldedSections);
    QHash<QUuid, qsizetype> found;
    found.reserve(ids.size());
    qsizetype index = 0;
    qsizetype opened = 0;
    const auto note = [&](const Paragraph &row) {
        const qsizetype at = index++;
        if (ids.contains(row.id))
            found.insert(row.id, at);
    };
    // Passes over rows that are not folded.
    const auto pass = [&](const QList<Paragraph> &rows, qsizetype from, qsizetype to) {
        if (foldedRowsOnly) {
            index += to - from;
            return;
        }
        for (qsizetype i = from; i < to; ++i)
            note(rows[i]);
    };
    // The section the folded row at index opens, if any.
    const auto visit = [&](const Paragraph &row) -> const FoldedSection * {
        note(row);
        const std::optional<qsizetype> section = byID.first(row.id);
        if (!section)
            return nullptr;
        byID.use(*section);
        ++opened;
        return &m_foldedSections[*section];
    };
    struct Frame {
        const FoldedSection *section;
        // The next of its folded positions, and the first of its rows not counted yet.
        qsizetype next;
        qsizetype counted;
    };
    std::vector<Frame> stack;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        if (!m_paragraphs.isFoldedAt(i)) {
            if (foldedRowsOnly)
                ++index;
            else
                note(m_paragraphs.at(i));
            continue;
        }
        if (const FoldedSection *section = visit(m_paragraphs.at(i)))
            stack.push_back({ section, 0, 0 });
        while (!stack.empty()) {
            Frame &frame = stack.back();
            const QList<qsizetype> &folded = frame.section->foldedPositions();
            const QList<Paragraph> &rows = frame.section->paragraphs();
            if (frame.next >= folded.size()) {
                pass(rows, frame.counted, rows.size());
                stack.pop_back();
                continue;
            }
            const qsizetype at = folded[frame.next++];
            pass(rows, frame.counted, at);
            frame.counted = at + 1;
            if (const FoldedSection *section = visit(rows[at]))
                stack.push_back({ section, 0, 0 });
        }
    }
    if (opened != m_foldedSections.size())
        return false;
    indices = std::move(found);
    return true;
}

void QHDocumentCore::applyFoldState(const FoldStateSnapshot &snapshot)
{
    const QSet<QUuid> &ids = snapshot.ids;
    const QHRange selection = snapshot.selection;
    const bool suppressed = m_suppressUndoRegistration;
    m_suppressUndoRegistration = true;
    if (!m_foldedSections.isEmpty())
        unfoldEverything();
    if (snapshot.endedOpen)
        dropLineBreakAddedByFold();
    if (!ids.isEmpty()) {
        // A row that took another identity since (an undone edit can hand a line the identity of
        // one deleted earlier with the same text, and hand this row's to another line) is found
        // at its place with every fold open; the text is the one the snapshot saw. The row there
        // may even carry another folded row's identity, when that one's place is elsewhere.
        QSet<QUuid> rows;
        QHash<QUuid, qsizetype> counts;
        for (const QUuid &id : ids) {
            QUuid found = id;
            const qsizetype at = snapshot.openedIndices.value(id, -1);
            if (at >= 0 && at < m_paragraphs.size()) {
                const QUuid there = m_paragraphs.at(at).id;
                if (!ids.contains(there) || snapshot.openedIndices.value(there, -1) != at)
                    found = there;
            }
            rows.insert(found);
            if (const auto count = snapshot.hiddenCounts.constFind(id); count != snapshot.hiddenCounts.cend())
                counts.insert(found, *count);
        }
        // Each hides the rows it hid, also where the rules no longer fold it (a move made its
        // fence close another one).
        foldRows([&rows](qsizetype, const Paragraph &row) { return rows.contains(row.id); }, &counts, true);
    }
    QHTextMutator &mutator = text();
    const qsizetype length = mutator.length();
    const qsizetype location = std::min(selection.location, length);
    mutator.setSelectedRange({ location, std::min(selection.length, length - location) });
    m_suppressUndoRegistration = suppressed;
}

void QHDocumentCore::dropLineBreakAddedByFold()
{
    if (m_paragraphs.isEmpty() || m_paragraphs.last().childrenAreFolded)
        return;
    QHTextMutator &mutator = text();
    const qsizetype length = mutator.length();
    if (length < 2)
        return;
    // A fold adds "\n" only after a character that ends no line.
    const QString tail = mutator.substring({ length - 2, 2 });
    if (tail.at(1) != u'\n' || QHLineSeparators::isTerminator(tail.at(0)))
        return;
    mutator.beginEditing();
    mutator.deleteCharacters({ length - 1, 1 });
    mutator.endEditing();
}

void QHDocumentCore::performFoldChange(const QString &name, bool registeringUndo, const std::function<void()> &body)
{
    if (!registeringUndo || m_suppressUndoRegistration) {
        body();
        return;
    }
    QHTextMutator &mutator = text();
    if (mutator.isUndoing() || mutator.isRedoing()) {
        body();
        return;
    }
    auto before = std::make_shared<const FoldStateSnapshot>(foldStateSnapshot());
    mutator.beginUndoGrouping(name);
    body();
    registerFoldStateUndo(before);
    mutator.endUndoGrouping();
}

void QHDocumentCore::registerFoldStateUndo(std::shared_ptr<const FoldStateSnapshot> restore)
{
    QPointer<QHDocumentCore> core(this);
    text().registerUndoAction([core, restore] {
        if (!core)
            return;
        // The state the step takes away is read as it runs: it is what redo gives back.
        auto now = std::make_shared<const FoldStateSnapshot>(core->foldStateSnapshot());
        core->applyFoldState(*restore);
        core->registerFoldStateUndo(std::move(now));
    });
}

// The folds a note stores

void QHDocumentCore::restoreFoldState(const QList<int> &indices)
{
    if (indices.isEmpty())
        return;
    const QSet<int> wanted(indices.cbegin(), indices.cend());
    // Folding a row removes only rows after it, so the rows still to come keep their places.
    for (qsizetype p = m_paragraphs.size() - 1; p >= 0; --p) {
        if (!wanted.contains(int(p)) || p >= m_paragraphs.size())
            continue;
        const Paragraph &row = m_paragraphs.at(p);
        if (row.hasChildren && !row.childrenAreFolded)
            fold(p);
    }
}

void QHDocumentCore::restoreFoldStateBatched(const QList<int> &indices)
{
    if (indices.isEmpty())
        return;
    const QSet<int> wanted(indices.cbegin(), indices.cend());
    foldRows([&wanted](qsizetype position, const Paragraph &) { return wanted.contains(int(position)); });
}
