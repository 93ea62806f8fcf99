// Edits around folded rows. A folded row's children are not in the text storage, so an edit that
// splits or joins the row, or replaces text across its line break, would leave them under the
// wrong row or under none. Before such an edit reaches the storage the host asks the core to open
// the rows it touches and widens the edit over the text that came back. Opening is a fold-state
// undo step inside the edit's own group, so undoing the edit folds the rows again.
//
// A line that ends in a bare carriage return is a case of its own: a line feed arriving right
// after it would join it into one "\r\n" line end, while in the whole note the hidden rows stand
// between the two. The row opens first and the edit moves past its hidden rows, where it lands in
// the whole note too.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Lexer/QHLineSeparators.h"

#include "QHPlatform/QHUnicode.h"

#include <QElapsedTimer>

namespace {

// An edit this soon after a fold leaves the folded row alone while the selection moves over it.
constexpr double kUnfoldDelayAfterFold = 0.5;

bool overlapsRow(const QHRange &row, qsizetype start, qsizetype end)
{
    return row.location < end && start < row.end();
}

QHDocumentCore::RowPredicate overlapping(QHRange range)
{
    const qsizetype start = range.location;
    const qsizetype end = range.end();
    return [start, end](const Paragraph &row) { return row.childrenAreFolded && overlapsRow(row.range, start, end); };
}

QHDocumentCore::RowPredicate startingAt(qsizetype location)
{
    return [location](const Paragraph &row) { return row.childrenAreFolded && row.range.location == location; };
}

QHDocumentCore::RowPredicate withID(const QUuid &id)
{
    return [id](const Paragraph &row) { return row.childrenAreFolded && row.id == id; };
}

qsizetype insertedUpTo(const QList<QHRange> &inserted, qsizetype end)
{
    qsizetype length = 0;
    for (const QHRange &range : inserted) {
        if (range.location <= end)
            length += range.length;
    }
    return length;
}

} // namespace

double QHDocumentCore::uptime() const
{
    if (m_uptimeClock)
        return m_uptimeClock();
    QElapsedTimer timer;
    timer.start();
    return double(timer.msecsSinceReference()) / 1000.0;
}

qsizetype QHDocumentCore::textEnd(const Paragraph &row) const
{
    const qsizetype end = row.range.end();
    if (row.range.length < 1 || end > text().length())
        return end;
    return QHLineSeparators::isTerminator(text().substring({ end - 1, 1 }).front()) ? end - 1 : end;
}

QList<QHRange> QHDocumentCore::unfoldRecordingFoldState(const RowPredicate &accepts)
{
    bool any = false;
    for (qsizetype i = 0; i < m_paragraphs.size() && !any; ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        any = row.childrenAreFolded && hasSectionWithID(row.id) && accepts(row);
    }
    if (!any)
        return {};
    QHTextMutator &mutator = text();
    const bool recording = !m_suppressUndoRegistration && !mutator.isUndoing() && !mutator.isRedoing();
    std::shared_ptr<const FoldStateSnapshot> before;
    if (recording)
        before = std::make_shared<const FoldStateSnapshot>(foldStateSnapshot());
    const QList<QHRange> inserted = unfoldRows(accepts);
    if (recording)
        registerFoldStateUndo(before);
    return inserted;
}

QList<QHRange> QHDocumentCore::unfoldRowsOverlapping(QHRange range)
{
    return unfoldRows(overlapping(range));
}

QList<QHRange> QHDocumentCore::unfoldRowsStartingAt(qsizetype location)
{
    return unfoldRows(startingAt(location));
}

QList<QHRange> QHDocumentCore::unfoldRowsCoveredByReplacementOf(QHRange range)
{
    return unfoldRows(coveredByReplacementOf(range));
}

QHDocumentCore::RowPredicate QHDocumentCore::coveredByReplacementOf(QHRange range) const
{
    const qsizetype start = range.location;
    const qsizetype end = range.end();
    return [this, start, end](const Paragraph &row) {
        return row.childrenAreFolded && overlapsRow(row.range, start, end)
            && (start < row.range.location || end > textEnd(row));
    };
}

void QHDocumentCore::unfoldIfNeeded(QHRange range)
{
    if (range.length < 1 || !(uptime() > m_lastFoldTime + kUnfoldDelayAfterFold))
        return;
    const QList<QHRange> inserted = unfoldRecordingFoldState(overlapping(range));
    if (inserted.isEmpty())
        return;
    // The selection keeps the characters it held, with the rows that came back among them: a
    // copy, cut or deletion of it then takes what was selected, never the start of a hidden row.
    // Rows that came back after its end stay out of it, as for a deletion.
    const qsizetype start = range.location + insertedUpTo(inserted, range.location);
    const qsizetype end = range.end() + insertedUpTo(inserted, range.end());
    text().setSelectedRange({ start, end - start });
}

bool QHDocumentCore::unfoldFoldsOverlapping(QHRange range)
{
    const qsizetype sections = m_foldedSections.size();
    unfoldRecordingFoldState(overlapping(range));
    return m_foldedSections.size() != sections;
}

QHRange QHDocumentCore::movePastRowJoinedByLineFeed(QHRange range, const QString &with)
{
    if (m_paragraphs.foldedRowCount() == 0 || range.location < 1)
        return range;
    QHTextMutator &mutator = text();
    QChar following = with.isEmpty() ? QChar() : with.front();
    if (with.isEmpty() && range.end() < mutator.length())
        following = mutator.substring({ range.end(), 1 }).front();
    if (following != u'\n')
        return range;
    // The rows that come back can end in a folded row of their own, which now hides the carriage
    // return: it opens in turn.
    for (;;) {
        const qsizetype location = range.location;
        const std::optional<qsizetype> index = findParagraphIndex({ location - 1, 0 });
        if (!index || m_paragraphs.rangeAt(*index).end() != location || !m_paragraphs.at(*index).childrenAreFolded)
            return range;
        // The row's own line, or the last of its hidden rows, ends in a bare carriage return.
        if (mutator.substring({ location - 1, 1 }).front() != u'\r' && !hiddenTextEndsInCarriageReturn(*index))
            return range;
        const QList<QHRange> inserted = unfoldRecordingFoldState(withID(m_paragraphs.at(*index).id));
        if (inserted.isEmpty())
            return range;
        range.location += insertedUpTo(inserted, location);
    }
}

bool QHDocumentCore::hiddenTextEndsInCarriageReturn(qsizetype index) const
{
    const std::optional<qsizetype> section = foldedSectionIndex(m_paragraphs.at(index).id);
    if (!section || m_foldedSections[*section].paragraphs().isEmpty())
        return false;
    const QString last = m_foldedSections[*section].paragraphs().constLast().text.value_or(QString());
    return last.endsWith(u'\r');
}

QHRange QHDocumentCore::unfoldFoldsForDeletion(QHRange range)
{
    range = movePastRowJoinedByLineFeed(range, QString());
    for (;;) {
        const QList<QHRange> inserted = unfoldRecordingFoldState(overlapping(range));
        if (inserted.isEmpty())
            return range;
        // Text that came back after the end does not belong to the deletion.
        range.length += insertedUpTo(inserted, range.end());
    }
}

bool QHDocumentCore::unfoldRowJoined(QHRange byReplacing, const QString &with)
{
    QHTextMutator &mutator = text();
    if (byReplacing.length <= 0 || byReplacing.end() >= mutator.length())
        return false;
    QChar before;
    if (!with.isEmpty()) {
        before = with.back();
    } else {
        if (byReplacing.location == 0)
            return false;
        before = mutator.substring({ byReplacing.location - 1, 1 }).front();
    }
    if (QHLineSeparators::isTerminator(before))
        return false;
    return !unfoldRecordingFoldState(startingAt(byReplacing.end())).isEmpty();
}

bool QHDocumentCore::unfoldRowSplit(QHRange byReplacing, const QString &with)
{
    // Text put between the two characters of a folded row's "\r\n" ends the row at the "\r",
    // with or without a line break of its own.
    if (byReplacing.length == 0 && !with.isEmpty() && m_paragraphs.foldedRowCount() > 0 && byReplacing.location > 0) {
        const std::optional<qsizetype> index = findParagraphIndex({ byReplacing.location, 0 });
        if (index && m_paragraphs.at(*index).childrenAreFolded
            && m_paragraphs.rangeAt(*index).end() == byReplacing.location + 1
            && text().substring({ byReplacing.location - 1, 2 }) == QStringLiteral("\r\n"))
            return !unfoldRecordingFoldState(withID(m_paragraphs.at(*index).id)).isEmpty();
    }
    if (std::none_of(with.cbegin(), with.cend(), [](QChar c) { return QHUnicode::isNewline(c.unicode()); }))
        return false;
    std::optional<QUuid> split;
    for (qsizetype i = 0; i < m_paragraphs.size() && !split; ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        if (row.range.location > byReplacing.location)
            break;
        // A new line typed right before a folded row leaves the row whole.
        if (!row.childrenAreFolded || textEnd(row) <= byReplacing.end()
            || (byReplacing.location == row.range.location && byReplacing.length == 0))
            continue;
        split = row.id;
    }
    if (!split)
        return false;
    return !unfoldRecordingFoldState(withID(*split)).isEmpty();
}

QHRange QHDocumentCore::unfoldFoldsForReplacement(QHRange range, const QString &with)
{
    if (m_paragraphs.foldedRowCount() == 0)
        return range;
    range = movePastRowJoinedByLineFeed(range, with);
    if (range.length <= 0)
        return range;
    while (m_paragraphs.foldedRowCount() > 0) {
        const QList<QHRange> inserted = unfoldRecordingFoldState(coveredByReplacementOf(range));
        if (inserted.isEmpty())
            break;
        range.length += insertedUpTo(inserted, range.end());
    }
    return range;
}

void QHDocumentCore::replaceText(QHRange range, const QString &string)
{
    QHTextMutator &mutator = text();
    mutator.beginUndoGrouping(QStringLiteral("Typing"));
    replaceTextRegisteringUndo(range, string);
    mutator.setSelectedRange({ range.location + string.size(), 0 });
    mutator.endUndoGrouping();
}
