// Rows that already exist as values go back into the cache, or leave it, around the storage edit
// of an unfold or a row drop: they keep their identities, types and fold flags and are not read
// from the text again; the rows after them move by the length that came or went.

#include "QHCore/DocumentModel/QHDocumentCore.h"

void QHDocumentCore::addParagraphsAfterUnfold(qsizetype startLocation)
{
    const std::optional<qsizetype> found = findParagraphIndex({ startLocation, 0 });
    if (!found || !m_newParagraphs)
        return;
    const qsizetype last = m_paragraphs.size() - 1;
    const qsizetype at = *found == last && startLocation == m_paragraphs.rangeAt(last).end() ? *found + 1 : *found;
    const QList<Paragraph> rows = qhRowsLaidFrom(*m_newParagraphs, startLocation);
    insertRows(at, rows);
    m_paragraphs.shiftLocations(at + rows.size(), qhLengthOf(rows));
    // The rows keep what they were when they were folded; only the groupings around them (a
    // code block or a table they now meet) are decided again.
    regroupRows(at - 1, at + rows.size());
}

void QHDocumentCore::addParagraphsAfterDrop(qsizetype startLocation)
{
    const std::optional<qsizetype> found = findParagraphIndex({ startLocation, 0 });
    if (!found || !m_newParagraphs)
        return;
    const qsizetype p = *found;
    const qsizetype last = m_paragraphs.size() - 1;
    bool after = p == last && startLocation == m_paragraphs.rangeAt(last).end();
    if (m_droppedParagraphsAtEnd) {
        // The dropped text starts after the line break the drop added at the end of the note.
        m_droppedParagraphsAtEnd = false;
        after = true;
        ++startLocation;
    }
    const qsizetype at = after ? p + 1 : p;
    const QList<Paragraph> rows = qhRowsLaidFrom(*m_newParagraphs, startLocation);
    insertRows(at, rows);
    m_paragraphs.shiftLocations(at + rows.size(), qhLengthOf(rows));
    if (text().length() > 0) {
        qsizetype q = std::max(p, at + rows.size() - 1);
        if (q + 1 < m_paragraphs.size())
            ++q;
        if (q >= p && q < m_paragraphs.size())
            updateItemProperties(p, q);
    }
    m_newParagraphs = QList<Paragraph>();
}

void QHDocumentCore::removeParagraphsFromCache(qsizetype startLocation)
{
    Q_UNUSED(startLocation)
    const QList<Paragraph> staged = std::exchange(m_deletedParagraphs, {});
    if (staged.isEmpty())
        return;
    const std::optional<qsizetype> first = findParagraphIndex(staged.constFirst().range);
    if (!first)
        return;
    const std::optional<qsizetype> last = findParagraphIndex(staged.constLast().range);
    if (!last || *last < *first) {
        // The storage lost every staged row, but the cache cannot tell which rows those are: it
        // is built again from the text, each row keeping its identity where its line survived.
        // The sections of dragged rows stay, since those rows come back with the drop.
        if (!m_justDroppedParagraph) {
            rebuildParagraphCachePreservingIdentity();
            return;
        }
        const QList<FoldedSection> sections = m_foldedSections;
        setFoldedSections({});
        rebuildParagraphCachePreservingIdentity();
        setFoldedSections(sections);
        syncFoldFlags(0, m_paragraphs.size() - 1);
        if (m_paragraphs.foldedRowCount() > 0)
            regroupRows(0, m_paragraphs.size() - 1);
        return;
    }
    QSet<QUuid> removed;
    for (qsizetype i = *first; i <= *last; ++i)
        removed.insert(m_paragraphs.at(i).id);
    m_paragraphs.remove(*first, *last - *first + 1);
    if (!m_justDroppedParagraph) {
        modifyFoldedSections([&](QList<FoldedSection> &sections) {
            sections.removeIf(
                [&](const FoldedSection &section) { return section.id && removed.contains(*section.id); });
        });
    }
    if (*first < m_paragraphs.size()) {
        const qsizetype start = *first == 0 ? 0 : m_paragraphs.rangeAt(*first - 1).end();
        m_paragraphs.shiftLocations(*first, start - m_paragraphs.rangeAt(*first).location);
        if (text().length() > 0)
            updateItemProperties(*first, *first);
    }
}
