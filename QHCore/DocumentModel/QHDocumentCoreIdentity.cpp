// Row identities across a rebuild of the cache: the rebuilt rows take the identities of the rows
// they continue, matched by their lines' text, and folds follow their rows.

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include "QHCore/Diff/QHLineDiffScript.h"

#include "QHPlatform/QHUnicode.h"

#include <QHash>

#include <vector>

// Rebuilds the rows from the text, then hands them the ids and fold flags of the rows they
// replace. The old rows are copied before the list is cleared, because they are the sole source of
// those ids once buildParagraphCache has run. adoptParagraphIdentities asks alignParagraphLines
// for two lists of index pairs: matches, where a new row continues an old one, and reassignments,
// where an old row is gone and a new row takes over its fold. Matches are applied first, so a
// reassignment sees the final id of its target row. Sections in m_foldedSections are tied to rows
// by id alone, which is why a lost id would cut a fold off from its text.
void QHDocumentCore::rebuildParagraphCachePreservingIdentity()
{
    m_cacheValid = false;
    const QList<Paragraph> old = m_paragraphs.toList();
    m_paragraphs.clear();
    m_parCopy.clear();
    buildParagraphCache();
    adoptParagraphIdentities(old);
}

void QHDocumentCore::adoptParagraphIdentities(const QList<Paragraph> &old)
{
    // With no old rows there is nothing to adopt, and with no new rows nothing can adopt it; in
    // both cases the sections stay as they are.
    if (old.isEmpty() || m_paragraphs.isEmpty())
        return;
    QStringList oldLines;
    oldLines.reserve(old.size());
    for (const Paragraph &row : old)
        oldLines.append(row.text.value_or(QString()));
    QStringList newLines;
    newLines.reserve(m_paragraphs.size());
    for (const Paragraph &row : std::as_const(m_paragraphs))
        newLines.append(row.text.value_or(QString()));
    const LineAlignment alignment = alignParagraphLines(oldLines, newLines);

    bool folded = false;
    for (const auto &[o, n] : alignment.matches) {
        const Paragraph &before = old[o];
        // The flag is carried over only while a section with the old id still exists, so adoption
        // does not mark a row as folded when it has no stored children.
        const bool keepsFold = before.childrenAreFolded && hasSectionWithID(before.id);
        m_paragraphs.update(n, [&](Paragraph &row) {
            row.id = before.id;
            if (keepsFold) {
                row.childrenAreFolded = true;
                row.hasChildren = true;
            }
        });
        folded = folded || keepsFold;
    }
    // The fold of a deleted row hangs under the row that took its place, so its text is never lost.
    for (const auto &[o, n] : alignment.reassignments) {
        const Paragraph &before = old[o];
        if (!before.childrenAreFolded)
            continue;
        // Looked up afresh for each pair, since removeAt further down shifts the indexes of later
        // sections.
        const std::optional<qsizetype> section = foldedSectionIndex(before.id);
        if (!section)
            continue;
        const QUuid anchor = m_paragraphs.at(n).id;
        const std::optional<qsizetype> anchorSection = foldedSectionIndex(anchor);
        modifyFoldedSections([&](QList<FoldedSection> &sections) {
            // A target without a fold simply takes over the section by id. If two folded rows were
            // deleted and share one target, the first section is renamed to the target's id, and
            // the second then finds it and is merged into it.
            if (!anchorSection) {
                sections[*section].id = anchor;
                return;
            }
            FoldedSection &target = sections[*anchorSection];
            // The sum is taken before the append and stored after it, so the total does not depend
            // on what appendParagraphs does to the count. The source section is removed last,
            // because its rows and the reference to the target are needed until then.
            const qsizetype characters = target.characters + sections[*section].characters;
            target.appendParagraphs(sections[*section].paragraphs());
            target.characters = characters;
            sections.removeAt(*section);
        });
        m_paragraphs.update(n, [](Paragraph &row) {
            row.childrenAreFolded = true;
            row.hasChildren = true;
        });
        folded = true;
    }
    // A fence that is folded now takes no part in pairing, and a folded table row stands alone.
    if (folded)
        grouping(m_paragraphs).regroup(0, m_paragraphs.size() - 1);
    // The copy is renewed here so that it holds the adopted ids and flags and not those of the
    // fresh build.
    m_parCopy = m_paragraphs.toList();
}

// Strips the common lines at both ends, then aligns what is left with an edit script, or as one
// block if it is too big. Lines are compared in canonical form, so two encodings of the same
// accented text count as equal.
QHDocumentCore::LineAlignment QHDocumentCore::alignParagraphLines(
    const QStringList &oldLines, const QStringList &newLines)
{
    LineAlignment alignment;
    QStringList oldCanonical;
    oldCanonical.reserve(oldLines.size());
    for (const QString &line : oldLines)
        oldCanonical.append(QHUnicode::canonical(line));
    QStringList newCanonical;
    newCanonical.reserve(newLines.size());
    for (const QString &line : newLines)
        newCanonical.append(QHUnicode::canonical(line));
    const int oldCount = int(oldCanonical.size());
    const int newCount = int(newCanonical.size());

    int p = 0;
    while (p < oldCount && p < newCount && oldCanonical[p] == newCanonical[p])
        ++p;
    int s = 0;
    // Bounded by what the prefix left over, so no line is counted twice. For old a, a and new a
    // the prefix takes one line and the suffix none, which leaves the second old a as removed.
    while (s < oldCount - p && s < newCount - p && oldCanonical[oldCount - 1 - s] == newCanonical[newCount - 1 - s])
        ++s;
    for (int k = 0; k < p; ++k)
        alignment.matches.append({ k, k });

    const int oldMiddle = oldCount - p - s;
    const int newMiddle = newCount - p - s;
    if (oldMiddle > 0 || newMiddle > 0) {
        // The product is formed in 64 bits because two large line counts could overflow an int.
        if (qint64(oldMiddle) * qint64(newMiddle) <= kMaxAlignmentProduct) {
            // Lines become symbols for the edit script.
            QHash<QString, int> symbols;
            // Both sides share one table, so equal lines get equal numbers: x, y, x becomes 0, 1,
            // 0.
            const auto symbolsOf = [&](const QStringList &lines, int count) {
                std::vector<int> out;
                out.reserve(size_t(count));
                for (int i = 0; i < count; ++i) {
                    auto it = symbols.constFind(lines[p + i]);
                    if (it == symbols.cend())
                        it = symbols.insert(lines[p + i], int(symbols.size()));
                    out.push_back(it.value());
                }
                return out;
            };
            const std::vector<int> a = symbolsOf(oldCanonical, oldMiddle);
            const std::vector<int> b = symbolsOf(newCanonical, newMiddle);
            const QHLineDiffScript::Script script = QHLineDiffScript::compute(a, b);

            int oldAt = 0;
            int newAt = 0;
            // The last new row known to continue an old one; -1 when the text differs from its
            // first line on. Removed lines with nothing inserted in their place go to it, and with
            // -1 they get no target.
            int anchor = p - 1;
            for (;;) {
                QList<int> removed;
                while (oldAt < oldMiddle && script.removed[size_t(oldAt)])
                    removed.append(oldAt++);
                QList<int> inserted;
                while (newAt < newMiddle && script.inserted[size_t(newAt)])
                    inserted.append(newAt++);
                // An edited line keeps its identity: the first removed line goes to the first new one.
                if (!removed.isEmpty() && !inserted.isEmpty())
                    alignment.matches.append({ p + removed.takeFirst(), p + inserted.constFirst() });
                // With p = 1, two removed lines and one inserted line, the first removed line is
                // matched as 1 to 1 and the second is reassigned from 2 to 1.
                const int target = !inserted.isEmpty() ? p + inserted.constLast() : anchor;
                if (target >= 0) {
                    for (int line : std::as_const(removed))
                        alignment.reassignments.append({ p + line, target });
                }
                if (oldAt == oldMiddle || newAt == newMiddle)
                    break;
                // Neither line is flagged here, so both belong to the common text and continue
                // each other.
                alignment.matches.append({ p + oldAt, p + newAt });
                anchor = p + newAt;
                ++oldAt;
                ++newAt;
                if (oldAt == oldMiddle && newAt == newMiddle)
                    break;
            }
        } else {
            // Too large to diff: the whole middle is one replaced block.
            int from = 0;
            if (oldMiddle > 0 && newMiddle > 0) {
                alignment.matches.append({ p, p });
                from = 1;
            }
            // The last row of the new block takes the rest: with p = 2 and a new block of four
            // rows, the old rows after the first go to row 5.
            const int target = newMiddle > 0 ? p + newMiddle - 1 : p - 1;
            if (target >= 0) {
                for (int line = from; line < oldMiddle; ++line)
                    alignment.reassignments.append({ p + line, target });
            }
        }
    }
    // Counted from the ends, as the two lengths may differ: with 5 old lines, 7 new ones and a
    // suffix of 2, row 3 continues as 5 and row 4 as 6.
    for (int k = 0; k < s; ++k)
        alignment.matches.append({ oldCount - s + k, newCount - s + k });
    return alignment;
}
