// Folding and unfolding many rows in one pass with one editing batch of the text storage. Rows are
// taken from the end of the note towards its start, so a row's descendants fold before the row
// itself and their hidden rows join its section. The cache is laid out again once per pass, so a
// pass costs what the note's length costs however many rows it folds or opens; an unfold pass
// then classifies again only the rows it opened and as far as their groupings reach. Neither
// engine registers undo; the commands around them do. A section made of one stretch of the text
// keeps that text, so that opening it whole puts it back without joining its rows' copies.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldRules.h"
#include "QHCore/DocumentModel/QHSectionsByID.h"
#include "QHCore/Lexer/QHLineSeparators.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// How many rows a section made in one stretch holds at least for it to keep its text.
constexpr qsizetype kRowsWorthKeepingText = 8;

} // namespace

void QHDocumentCore::foldRows(const RowFilter &filter)
{
    foldRows(filter, nullptr);
}

void QHDocumentCore::foldRows(const RowFilter &filter, const QHash<QUuid, qsizetype> *hiddenCounts, bool exactCounts)
{
    const qsizetype count = m_paragraphs.size();
    if (count < 2)
        return;
    // The rows are read in place; the ones this pass folds are marked beside them.
    const QHParagraphList &rows = m_paragraphs;
    std::vector<bool> foldedNow(size_t(count), false);
    const auto isFolded = [&](qsizetype j) { return foldedNow[size_t(j)] || rows[j].childrenAreFolded; };
    QList<FoldedSection> sections = m_foldedSections;
    QHSectionsByID byID(sections);
    // For each row folded in this pass: the last row it hides, and the length of all the text
    // under it, the text of the folds inside it included.
    std::vector<qsizetype> hiddenThrough(size_t(count), -1);
    std::vector<qsizetype> hiddenLength(size_t(count), 0);
    // The sections this pass adds are filled once the walk is done: each is recorded as the rows
    // it hides (a row's index, or a section whose rows it takes in, in order), so that the rows
    // move out of the list rather than being copied. The pieces of all sections lie in one list,
    // each section's from where its own start.
    struct Piece {
        qsizetype row = -1;
        qsizetype section = -1;
    };
    QList<FoldedSection> added;
    std::vector<Piece> pieces;
    std::vector<std::pair<size_t, size_t>> pieceSpans;
    const auto piecesOf = [&](qsizetype a) {
        const auto [first, end] = pieceSpans[size_t(a)];
        return std::span<const Piece>(pieces.data() + first, end - first);
    };
    std::vector<qsizetype> addedRowCount;
    // The row each added section belongs to.
    std::vector<qsizetype> addedOwner;
    const auto sectionAt = [&](qsizetype s) -> FoldedSection & {
        return s < sections.size() ? sections[s] : added[s - sections.size()];
    };
    const auto rowCountOf = [&](qsizetype s) {
        return s < sections.size() ? sections[s].paragraphs().size() : addedRowCount[size_t(s - sections.size())];
    };
    QList<QHRange> deletions;
    const auto nextShown
        = [&](qsizetype j) { return hiddenThrough[size_t(j)] >= 0 ? hiddenThrough[size_t(j)] + 1 : j + 1; };

    const QHTextMutator &storage = text();
    // Whether the fold of a row whose line ends in a bare carriage return would bring a line feed
    // right after it (QHFoldRules::wouldJoinLineEnds): the rows it would hide are found as below,
    // without taking any.
    const auto joinsLineEnds = [&](qsizetype i, const Paragraph &owner, qsizetype most, bool exact) {
        if (owner.range.length < 1 || storage.characterAt(owner.range.end() - 1) != u'\r')
            return false;
        QHFoldRules probe = QHFoldRules::forFold(owner);
        qsizetype taken = 0;
        qsizetype through = -1;
        for (qsizetype j = i + 1; j < count && (most < 0 || taken < most) && (exact || probe.take(rows[j]));
             j = nextShown(j)) {
            ++taken;
            through = hiddenThrough[size_t(j)] >= 0 ? hiddenThrough[size_t(j)] : j;
            if (const std::optional<qsizetype> section = isFolded(j) ? byID.first(rows[j].id) : std::nullopt)
                taken += rowCountOf(*section);
        }
        return through >= 0 && through + 1 < count
            && QHFoldRules::wouldJoinLineEnds(u'\r', storage.characterAt(rows[through + 1].range.location));
    };

    // The last row never folds, and folding a row moves none of the rows before it.
    for (qsizetype i = count - 2; i >= 0; --i) {
        const Paragraph &owner = rows[i];
        const qsizetype most = hiddenCounts ? hiddenCounts->value(owner.id, -1) : -1;
        const bool exact = exactCounts && most >= 0 && QHFoldRules::canOwnRows(owner);
        if ((!owner.hasChildren && !exact) || owner.childrenAreFolded || !filter(i, owner))
            continue;
        if (joinsLineEnds(i, owner, most, exact))
            continue;
        QHFoldRules rules = QHFoldRules::forFold(owner);
        const size_t firstPiece = pieces.size();
        qsizetype hiddenRows = 0;
        qsizetype through = -1;
        qsizetype nestedDeleted = 0;
        for (qsizetype j = i + 1; j < count && (most < 0 || hiddenRows < most) && (exact || rules.take(rows[j]));
             j = nextShown(j)) {
            const Paragraph &row = rows[j];
            pieces.push_back({ j, -1 });
            ++hiddenRows;
            through = j;
            if (hiddenThrough[size_t(j)] >= 0) {
                through = hiddenThrough[size_t(j)];
                nestedDeleted += hiddenLength[size_t(j)];
            }
            if (!isFolded(j))
                continue;
            // The folded row's hidden rows follow it and its section goes, whatever the rule (as
            // for one row): a section from before the pass first, as the first one with the id
            // is taken.
            if (const std::optional<qsizetype> section = byID.first(row.id)) {
                const qsizetype held = rowCountOf(*section);
                pieces.push_back({ -1, *section });
                hiddenRows += held;
                byID.use(*section);
            }
        }
        if (pieces.size() == firstPiece)
            continue;
        FoldedSection section(owner.id);
        // The text of the folds inside left the storage before this row's.
        const qsizetype start = rows[i + 1].range.location;
        const qsizetype length = rows[through].range.end() - start - nestedDeleted;
        foldedNow[size_t(i)] = true;
        hiddenThrough[size_t(i)] = through;
        hiddenLength[size_t(i)] = length + nestedDeleted;
        byID.add(section, sections.size() + added.size());
        added.append(std::move(section));
        pieceSpans.emplace_back(firstPiece, pieces.size());
        addedRowCount.push_back(hiddenRows);
        addedOwner.push_back(i);
        deletions.append({ start, length });
    }
    if (deletions.isEmpty())
        return;

    // The hidden rows leave the list where they stand, from the end of the note, so that the
    // rows that stay are not moved or copied; then all are laid out again once.
    std::vector<std::pair<qsizetype, qsizetype>> removals;
    for (qsizetype j = 0; j < count; j = nextShown(j)) {
        if (!foldedNow[size_t(j)])
            continue;
        // A row folded by its count alone has children from now on all the same.
        m_paragraphs.update(j, [](Paragraph &row) {
            row.childrenAreFolded = true;
            row.hasChildren = true;
        });
        removals.emplace_back(j + 1, hiddenThrough[size_t(j)] - j);
    }
    std::vector<QHParagraphList::TakenRows> taken = m_paragraphs.take(removals);
    std::vector<Paragraph *> takenRow(size_t(count), nullptr);
    for (size_t k = 0; k < removals.size(); ++k) {
        QList<Paragraph> &stretch = taken[k].rows;
        for (qsizetype r = 0; r < stretch.size(); ++r)
            takenRow[size_t(removals[k].first + r)] = &stretch[r];
    }
    // Only the outermost sections this pass makes are filled: a section another one takes in goes
    // with the pass, so its rows move once, straight into the outermost one, with the counts of
    // the folds they hold.
    const QHMutableAttributedString styled = text().attributedString();
    CharacterReader characters(styled);
    std::vector<bool> takenIn(size_t(added.size()), false);
    for (const Piece &piece : pieces) {
        if (piece.section >= sections.size())
            takenIn[size_t(piece.section - sections.size())] = true;
    }
    const auto fill
        = [&](const auto &self, qsizetype a, QList<Paragraph> &into, QHash<QUuid, qsizetype> &counts) -> void {
        for (const Piece &piece : piecesOf(a)) {
            if (piece.row >= 0) {
                Paragraph &row = *takenRow[size_t(piece.row)];
                readStyledText(row, styled, characters, 0);
                if (foldedNow[size_t(piece.row)]) {
                    row.childrenAreFolded = true;
                    row.hasChildren = true;
                }
                into.append(std::move(row));
                continue;
            }
            // The folded row's hidden rows follow it, and its count as it folds now wins over
            // any older one its section kept.
            FoldedSection &inner = sectionAt(piece.section);
            const qsizetype held = rowCountOf(piece.section);
            if (piece.section >= sections.size()) {
                self(self, piece.section - sections.size(), into, counts);
            } else {
                counts.insert(inner.nestedCounts);
                inner.updateParagraphs([&](QList<Paragraph> &held) {
                    into.append(std::move(held));
                    held.clear();
                });
            }
            if (inner.id)
                counts.insert(*inner.id, held);
        }
    };
    // Whether a section made in this pass holds exactly the rows from next on, in their order,
    // and the sections it takes in only those made in this pass for the rows before them (then
    // its rows are the stretch taken out after its row); gathers the counts of its folds as
    // fill() does.
    const auto inOrder = [&](const auto &self, qsizetype a, qsizetype &next, QHash<QUuid, qsizetype> &counts) -> bool {
        for (const Piece &piece : piecesOf(a)) {
            if (piece.row >= 0) {
                if (piece.row != next)
                    return false;
                ++next;
                continue;
            }
            const qsizetype inner = piece.section - sections.size();
            if (inner < 0 || addedOwner[size_t(inner)] != next - 1 || !self(self, inner, next, counts))
                return false;
            if (const std::optional<QUuid> &id = added[inner].id)
                counts.insert(*id, addedRowCount[size_t(inner)]);
        }
        return true;
    };
    for (qsizetype a = 0; a < added.size(); ++a) {
        if (takenIn[size_t(a)])
            continue;
        QList<Paragraph> hidden;
        QHash<QUuid, qsizetype> counts;
        // Made of rows of the list alone, the section's rows are the stretch taken out after its
        // row: the stretch becomes the section as it is.
        const qsizetype first = addedOwner[size_t(a)] + 1;
        const auto stretch = std::lower_bound(removals.cbegin(), removals.cend(), first,
            [](const std::pair<qsizetype, qsizetype> &removal, qsizetype at) { return removal.first < at; });
        const size_t k = size_t(stretch - removals.cbegin());
        qsizetype next = first;
        bool whole = false;
        if (stretch != removals.cend() && stretch->first == first && inOrder(inOrder, a, next, counts)
            && next - first == taken[k].rows.size()) {
            whole = true;
            hidden = std::move(taken[k].rows);
            readStyledText(hidden, styled, characters, 0);
            for (qsizetype r = 0; r < hidden.size(); ++r) {
                if (foldedNow[size_t(first + r)]) {
                    hidden[r].childrenAreFolded = true;
                    hidden[r].hasChildren = true;
                }
            }
        } else {
            counts.clear();
            hidden.reserve(addedRowCount[size_t(a)]);
            fill(fill, a, hidden, counts);
        }
        Paragraph &tail = hidden.last();
        const QHRange span { hidden.constFirst().range.location,
            tail.range.end() - hidden.constFirst().range.location };
        if (tail.text && !tail.text->isEmpty() && !QHLineSeparators::isTerminator(tail.text->back())) {
            appendLineBreak(QHAttributedString(QStringLiteral("\n")), tail);
            whole = false;
        }
        const qsizetype length = qhLengthOf(hidden);
        added[a].setParagraphs(std::move(hidden));
        added[a].characters = length;
        added[a].nestedCounts = std::move(counts);
        // A stretch read from the text as it stands is that text: the section keeps it, to give
        // it back as it was when it opens whole. A few rows are joined again for less than
        // keeping their text costs.
        if (whole && added[a].paragraphs().size() >= kRowsWorthKeepingText && span.location >= 0
            && span.length == length && span.end() <= styled.length())
            added[a].keepText(std::make_shared<QHMutableAttributedString>(styled.attributedSubstring(span)));
    }
    regroupAllRowsInPlace();
    QList<FoldedSection> kept;
    kept.reserve(sections.size() + added.size());
    for (qsizetype s = 0; s < sections.size() + added.size(); ++s) {
        if (!byID.isUsed(s))
            kept.append(std::move(s < sections.size() ? sections[s] : added[s - sections.size()]));
    }
    setFoldedSections(std::move(kept));

    // Recorded from the end of the note, each in the text the ones before it leave.
    m_foldJustOccurred = true;
    QHTextMutator &mutator = text();
    mutator.beginEditing();
    for (const QHRange &range : std::as_const(deletions))
        mutator.deleteCharacters(range);
    mutator.endEditing();
}

void QHDocumentCore::foldAllRows()
{
    foldRows([](qsizetype, const Paragraph &) { return true; });
}

void QHDocumentCore::foldHeadings(int level)
{
    foldRows([level](qsizetype, const Paragraph &row) { return row.type.headingLevel() == level; });
}

void QHDocumentCore::foldHeadingsFromLevel(int level)
{
    foldRows([level](qsizetype, const Paragraph &row) {
        const std::optional<qint64> heading = row.type.headingLevel();
        return heading && *heading >= level;
    });
}

void QHDocumentCore::foldRows(qsizetype from, qsizetype through)
{
    foldRows(
        [from, through](qsizetype position, const Paragraph &) { return position >= from && position <= through; });
}

QList<QHRange> QHDocumentCore::unfoldRows(const RowPredicate &predicate)
{
    return unfoldRows(predicate, false);
}

QList<QHRange> QHDocumentCore::unfoldRows(const RowPredicate &predicate, bool nestedToo)
{
    const qsizetype count = m_paragraphs.size();
    // The rows are read in place; the ones this pass opens are marked beside them.
    const QHParagraphList &rows = m_paragraphs;
    std::vector<bool> openedNow(size_t(count), false);
    // Taken for the pass, so that the rows of the sections it opens can move on.
    QList<FoldedSection> sections = std::exchange(m_foldedSections, {});
    QHSectionsByID byID(sections);
    QList<Insertion> insertions;
    // The code and comment rows among the returning ones, lexed again while they lie side by
    // side, before they move into the list: after which opened row each comes back, and where
    // among its rows.
    std::vector<std::pair<qsizetype, LexedTypes>> relexed;
    bool opened = false;
    qsizetype firstOpened = count;
    for (qsizetype i = count - 1; i >= 0; --i) {
        // Only a folded row has a section to open; the others are passed over unread.
        if (!rows.isFoldedAt(i))
            continue;
        const Paragraph &row = rows[i];
        if (!predicate(row))
            continue;
        const std::optional<qsizetype> section = byID.first(row.id);
        if (!section)
            continue;
        opened = true;
        openedNow[size_t(i)] = true;
        firstOpened = i;
        // Marked open while the walk holds the row, rather than in a walk of its own.
        m_paragraphs.update(i, [](Paragraph &opening) { opening.childrenAreFolded = false; });
        QList<Paragraph> hiddenRows;
        std::shared_ptr<QHMutableAttributedString> kept = nestedToo ? sections[*section].takeKeptText() : nullptr;
        sections[*section].updateParagraphs([&](QList<Paragraph> &held) { hiddenRows = std::move(held); });
        OpenedSection shown = nestedToo
            ? openSectionCompletely(std::move(hiddenRows))
            : openSection(std::move(hiddenRows), sections[*section].nestedCounts, text().characterAt(row.range.end()));
        byID.use(*section);
        for (const FoldedSection &nested : std::as_const(shown.sections)) {
            byID.add(nested, sections.size());
            sections.append(nested);
        }
        if (shown.rows.isEmpty())
            continue;
        if (LexedTypes types = relexedHiddenTypes(shown.rows); !types.empty())
            relexed.emplace_back(i, std::move(types));
        Insertion insertion;
        insertion.location = row.range.end();
        insertion.cacheIndex = i + 1;
        // Opened whole, the rows are the ones the section's text was read with.
        if (nestedToo && kept && kept->length() == qhLengthOf(shown.rows))
            insertion.keptText = std::move(kept);
        else
            insertion.attrString = joinedStyledText(shown.rows);
        insertion.paragraphs = std::move(shown.rows);
        insertions.append(std::move(insertion));
    }
    if (!opened) {
        m_foldedSections = std::move(sections);
        return {};
    }

    // The returning rows go in where they stand, from the end of the note (the insertions are
    // in that order), so that the rows already shown are not moved or copied; then the rows are
    // laid out again once, from the first opened row on.
    // How many rows come back after each opened row, by its index before the pass.
    std::vector<qsizetype> shownAfter(size_t(count), 0);
    m_paragraphs.deferIDCounts();
    for (Insertion &insertion : insertions) {
        shownAfter[size_t(insertion.cacheIndex - 1)] = insertion.paragraphs.size();
        m_paragraphs.insert(insertion.cacheIndex, std::move(insertion.paragraphs));
        // What the rows leave behind goes while its memory is at hand.
        insertion.paragraphs = QList<Paragraph>();
    }
    m_paragraphs.countDeferredIDs();
    m_paragraphs.layOutFrom(firstOpened);
    // Each opened row and the rows it showed are classified again where they now stand, from the
    // start of the note, as one unfold does it; the groupings reach past them as far as they
    // change. Every returning row has its own type read first: a grouping reaching into the rows
    // of a later opened row must not take them out of a comment or code block before their types
    // are read again.
    const auto forEachOpened = [&](const auto &visit) {
        qsizetype shift = 0;
        for (qsizetype i = firstOpened; i < count; ++i) {
            if (!openedNow[size_t(i)])
                continue;
            const qsizetype shown = shownAfter[size_t(i)];
            visit(i, i + shift + 1, shown);
            shift += shown;
        }
    };
    // The rows were lexed from the end of the note, and are placed from its start.
    size_t next = relexed.size();
    forEachOpened([&](qsizetype i, qsizetype at, qsizetype) {
        if (next > 0 && relexed[next - 1].first == i)
            setLexedTypes(at, relexed[--next].second);
    });
    QHParagraphGrouping regrouping = grouping(m_paragraphs);
    forEachOpened([&](qsizetype, qsizetype at, qsizetype shown) { regrouping.regroup(at - 1, at + shown); });
    QList<FoldedSection> kept;
    kept.reserve(sections.size());
    for (qsizetype s = 0; s < sections.size(); ++s) {
        if (!byID.isUsed(s))
            kept.append(std::move(sections[s]));
    }
    setFoldedSections(std::move(kept));
    if (insertions.isEmpty())
        return {};

    // From the end of the note, so that each goes in where no earlier one has moved the text.
    m_foldJustOccurred = true;
    QList<QHRange> ranges;
    QHTextMutator &mutator = text();
    mutator.beginEditing();
    for (Insertion &insertion : insertions) {
        ranges.append({ insertion.location, insertion.length() });
        // A kept text no copy of its section shares any more goes into the note as it is.
        if (insertion.keptText && insertion.keptText.use_count() == 1)
            mutator.replaceCharacters({ insertion.location, 0 }, std::move(*insertion.keptText));
        else if (insertion.keptText)
            mutator.replaceCharacters({ insertion.location, 0 }, std::as_const(*insertion.keptText));
        else
            mutator.replaceCharacters({ insertion.location, 0 }, insertion.attrString);
    }
    mutator.endEditing();
    return ranges;
}

QList<QHRange> QHDocumentCore::unfoldAllRowsOnce()
{
    return unfoldRows([](const Paragraph &row) { return row.childrenAreFolded; });
}

QList<QHRange> QHDocumentCore::unfoldRows(const QSet<QUuid> &ids)
{
    return unfoldRows([&ids](const Paragraph &row) { return ids.contains(row.id); });
}

QList<QHRange> QHDocumentCore::unfoldHeadings(int level)
{
    return unfoldRows(
        [level](const Paragraph &row) { return row.childrenAreFolded && row.type.headingLevel() == level; });
}
