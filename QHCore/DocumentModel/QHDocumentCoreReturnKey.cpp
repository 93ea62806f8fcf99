// Return: a folded row is never split, an empty list item is ended instead of continued, and the
// line the editor's line break opens takes the tabs and the list, task or quote prefix of the line
// above it.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHTypingKeys.h"

#include <cstdio>

namespace {

// Handles Return in two steps around the editor's own line break. Before it, handleReturn tells
// whether the key is already dealt with, either because the row is folded or because an item
// holding only its prefix has been emptied. After it, beginNewParagraph looks at the row above the
// caret, inserts the tabs and prefix that continue it, and renumbers the list below. Both rely on
// the row list matching the text at the time of the call.
QString rangeText(QHRange range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

// What a new line after row starts with besides the tabs.
QString continuedPrefix(const Paragraph &row, const QString &afterTabs)
{
    using Case = ParagraphType::Case;
    // An ordered row with payload 3 continues as "4. " and a quote of level 2 as "> > ". A task in
    // any state continues as an open one.
    switch (row.type.kind) {
    case Case::ordered:
        return QString::number(row.type.payload + 1) + QStringLiteral(". ");
    case Case::unordered:
        return afterTabs.startsWith(QStringLiteral("- ")) ? QStringLiteral("- ") : QStringLiteral("* ");
    case Case::blockQuote:
        return QStringLiteral("> ").repeated(row.quoteLevel);
    case Case::task:
    case Case::doneTask:
    case Case::inProgressTask:
    case Case::cancelledTask:
        return QStringLiteral("- [ ] ");
    default:
        return {};
    }
}

} // namespace

// Also false when the range runs past the text, so a stale range counts as having no break.
bool QHDocumentCore::rangeEndsWithLineBreak(QHRange range) const
{
    const qsizetype end = range.end();
    if (end > text().length() || end < 1)
        return false;
    return text().substring({ end - 1, 1 }) == QStringLiteral("\n");
}

// Returns true when the editor should insert its line break. This is more than a question: a row
// that holds nothing but its prefix is emptied here before false is returned, so ask once per key
// press.
bool QHDocumentCore::shouldInsertNewlineOnReturn(qsizetype index)
{
    if (index < 0 || index >= m_paragraphs.size())
        return true;
    const Paragraph &row = m_paragraphs.at(index);
    const qsizetype tabs = QHTypingKeys::leadingTabs(text(), row.range);
    const std::optional<qsizetype> prefix = QHTypingKeys::prefixLength(row, tabs);
    if (!prefix)
        return true;
    // For a row "\t- \n" with a prefix length of 2, the sum is 1 + 2 + 1 = 4, which is the row's
    // length, so the item is empty. One more character makes the lengths differ and the break goes
    // in.
    const qsizetype expected = tabs + *prefix + (rangeEndsWithLineBreak(row.range) ? 1 : 0);
    if (row.range.length != expected)
        return true;
    handleReturnAfterNewParagraph(index);
    return false;
}

void QHDocumentCore::handleReturnAfterNewParagraph(qsizetype index)
{
    // A copy, because the replacement below may change the list while the row's range and type are
    // still needed.
    const Paragraph row = m_paragraphs.at(index);
    QHRange toDelete = row.range;
    // The line break stays, so the row becomes an empty line and the rows below keep their
    // indices.
    if (rangeEndsWithLineBreak(row.range))
        --toDelete.length;
    const qsizetype length = text().length();
    if (toDelete.length < 1 || toDelete.end() > length) {
        // A stale cache: say so and leave everything as it is.
        const QString line = QStringLiteral("[RETURN-BUG] handleReturnAfterNewParagraph: STALE RANGE — rangeToDelete=")
            + rangeText(toDelete) + QStringLiteral(" docLen=") + QString::number(length) + QStringLiteral(" paraRange=")
            + rangeText(row.range) + QStringLiteral(" type=") + toString(row.type) + QStringLiteral(" index=")
            + QString::number(index) + QStringLiteral(" paraCount=") + QString::number(m_paragraphs.size());
        std::fputs(line.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
        return;
    }
    // The deletion and the renumbering share one group, so a single undo brings back both.
    text().beginUndoGrouping(QStringLiteral("Delete Line"));
    replaceTextRegisteringUndo(toDelete, QString());
    text().setSelectedRange({ row.range.location, 0 });
    // The emptied row splits an ordered list. The items below at the same level are renumbered
    // from the next row; a row of another kind or level is left alone.
    if (row.type.kind == ParagraphType::Case::ordered && index + 1 < m_paragraphs.size()) {
        const Paragraph &next = m_paragraphs.at(index + 1);
        if (next.type.kind == ParagraphType::Case::ordered && next.tabLevel == row.tabLevel)
            renumberOrderedList(next.range.location);
    }
    text().endUndoGrouping();
}

// True means the Return is used up and no line break should follow; false, also when no row is
// found, leaves it to the editor.
bool QHDocumentCore::handleReturn(QHRange selectedRange)
{
    const std::optional<qsizetype> index = findParagraphIndex(selectedRange);
    if (!index)
        return false;
    const Paragraph &row = m_paragraphs.at(*index);
    // A folded row is never split; at the last position of its line the Return goes on.
    if (row.childrenAreFolded && foldedSectionIndex(row.id) && selectedRange.location < row.range.end() - 1)
        return true;
    return !shouldInsertNewlineOnReturn(*index);
}

std::optional<QHRange> QHDocumentCore::foldedTableLine(QHRange range)
{
    const std::optional<qsizetype> index = findParagraphIndex(range);
    if (!index)
        return std::nullopt;
    const Paragraph &row = m_paragraphs.at(*index);
    if (row.inTable && row.childrenAreFolded)
        return row.range;
    return std::nullopt;
}

// Puts the break in front of the folded row and the caret on the empty line this opens, so the row
// and its hidden rows stay together. False means the range is not on such a row and nothing was
// changed.
bool QHDocumentCore::addLineAboveFoldedTable(QHRange range)
{
    const std::optional<QHRange> line = foldedTableLine(range);
    if (!line)
        return false;
    text().beginUndoGrouping(QStringLiteral("Return"));
    replaceTextRegisteringUndo({ line->location, 0 }, QStringLiteral("\n"));
    text().setSelectedRange({ line->location, 0 });
    text().endUndoGrouping();
    return true;
}

// Call it once the line break is in the text and the rows are up to date. An empty result can also
// follow an insertion, when the list has no row after the continued one.
QHDocumentCore::NewParagraph QHDocumentCore::beginNewParagraph()
{
    const QHRange selection = text().selectedRange();
    const std::optional<qsizetype> found = findParagraphIndex(selection);
    if (!found)
        return {};
    // With the caret inside the text, the row found is the new one and the row above is continued:
    // found 5 gives 4. At the end of the text the row found is itself continued.
    const qsizetype continued = selection.end() == text().length() ? *found : *found - 1;
    if (continued < 0 || continued >= m_paragraphs.size())
        return {};
    const Paragraph row = m_paragraphs.at(continued);
    const qsizetype tabs = QHTypingKeys::leadingTabs(text(), row.range);
    QString afterTabs;
    // Only a bullet needs the text behind its tabs, to keep "- " apart from "* ".
    if (row.type.kind == ParagraphType::Case::unordered)
        afterTabs = text().substring(qhRangeWithin(row.range, text().length())).mid(tabs);
    const QString prefix = QString(tabs, u'\t') + continuedPrefix(row, afterTabs);
    if (prefix.isEmpty())
        return {};
    replaceTextRegisteringUndo({ selection.location, 0 }, prefix);
    // Only a break made within the text has rows below it to renumber; the new row is then at
    // *found.
    if (row.type.kind == ParagraphType::Case::ordered && continued == *found - 1 && *found < m_paragraphs.size())
        renumberOrderedList(m_paragraphs.rangeAt(*found).location);
    // Set from the selection read at the start: location 40 and prefix "\t- " put the caret at 43.
    const QHRange caret { selection.location + prefix.size(), 0 };
    text().setSelectedRange(caret);
    text().scrollRangeToVisible(caret);
    if (continued + 1 < m_paragraphs.size())
        return { true, row.type.isTaskState(), continued + 1 };
    return {};
}

// The same length test as in shouldInsertNewlineOnReturn, but without changing the text. A row
// with no prefix length, or an index out of range, gives false.
bool QHDocumentCore::paragraphIsOnlyPrefix(qsizetype index)
{
    if (index < 0 || index >= m_paragraphs.size())
        return false;
    const Paragraph &row = m_paragraphs.at(index);
    const qsizetype tabs = QHTypingKeys::leadingTabs(text(), row.range);
    const std::optional<qsizetype> prefix = QHTypingKeys::prefixLength(row, tabs);
    if (!prefix)
        return false;
    const qsizetype expected = tabs + *prefix;
    return row.range.length == (rangeEndsWithLineBreak(row.range) ? expected + 1 : expected);
}
