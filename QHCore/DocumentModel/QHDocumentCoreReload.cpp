// Folds and the hoist across a reload of the whole text. The rows of a reloaded note have new
// identities, so before the reload the folded rows and the hoisted heading are described by their
// text and their place in the whole note, and afterwards the nearest row with that text is taken.

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include "QHPlatform/QHUnicode.h"

namespace {

QString trimmedText(const Paragraph &row, bool consultStyledText)
{
    if (row.text)
        return QHUnicode::trimmedWhitespaceAndNewlines(*row.text);
    if (consultStyledText && row.attrText)
        return QHUnicode::trimmedWhitespaceAndNewlines(row.attrText->string());
    return {};
}

// The index of the accepted row nearest to near; the lower one on a tie.
std::optional<qsizetype> nearestRow(
    const QHParagraphList &rows, int near, const std::function<bool(const Paragraph &)> &accepts)
{
    std::optional<qsizetype> best;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!accepts(rows.at(i)))
            continue;
        if (!best || std::abs(i - near) < std::abs(*best - near))
            best = i;
    }
    return best;
}

} // namespace

QList<QHDocumentCore::PendingFoldRestoration> QHDocumentCore::captureFoldsForReload() const
{
    const QList<int> indices = foldedParentIndices();
    QList<qsizetype> folded;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        if (m_paragraphs.at(i).childrenAreFolded)
            folded.append(i);
    }
    // Folds kept by a hoist, or bookkeeping out of step: nothing to pair them with.
    if (indices.size() != folded.size())
        return {};
    QList<PendingFoldRestoration> pending;
    for (qsizetype k = 0; k < folded.size(); ++k) {
        const QString text = trimmedText(m_paragraphs.at(folded[k]), true);
        if (!text.isEmpty())
            pending.append({ text, indices[k] });
    }
    return pending;
}

QList<int> QHDocumentCore::resolveFoldsAfterReload(const QList<PendingFoldRestoration> &pending) const
{
    QList<int> indices;
    if (pending.isEmpty() || m_paragraphs.isEmpty())
        return indices;
    for (const PendingFoldRestoration &entry : pending) {
        const std::optional<qsizetype> row
            = nearestRow(m_paragraphs, entry.approximateIndex, [&entry](const Paragraph &candidate) {
                  return candidate.hasChildren && trimmedText(candidate, false) == entry.parentText;
              });
        if (row && !indices.contains(int(*row)))
            indices.append(int(*row));
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

std::optional<QHDocumentCore::PendingHoistRestoration> QHDocumentCore::captureHoistForReload() const
{
    if (!isHoisted() || m_paragraphs.isEmpty())
        return std::nullopt;
    const QString text = trimmedText(m_paragraphs.at(0), true);
    if (text.isEmpty())
        return std::nullopt;
    // Only the innermost level is described; its place counts the rows every level keeps above.
    int index = 0;
    for (const HoistState &level : m_hoistStack)
        index += int(level.prefixParagraphs.size());
    return PendingHoistRestoration { text, index };
}

void QHDocumentCore::restoreHoist(const std::optional<PendingHoistRestoration> &pending)
{
    if (!pending || m_paragraphs.isEmpty())
        return;
    const std::optional<qsizetype> row
        = nearestRow(m_paragraphs, pending->approximateIndex, [&pending](const Paragraph &candidate) {
              return candidate.type.isHeading() && candidate.tabLevel == 0
                  && trimmedText(candidate, true) == pending->rootText;
          });
    if (!row)
        return;
    // A restored hoist is no step of the user's: it opens no group and leaves no undo.
    const bool suppressed = hoistUndoSuppressed();
    setHoistUndoSuppressed(true);
    hoist(*row);
    setHoistUndoSuppressed(suppressed);
}
