// Backspace: a folded row is opened instead of being cut; joining two lines drops the second
// line's tabs and marker and leaves one space between the texts; a number marker, a lone marker
// or a style's delimiter pair goes as a whole; ordered lists are renumbered after every change
// that touches them. Each edit of the core is one "Delete" step.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHTypingKeys.h"
#include "QHCore/StructuralEdits/QHTextStyleHelper.h"

namespace {

// Backspace is handled by two entry points, handleSingleDelete for one character and
// handleMultipleDelete for a longer range. Both map the range to rows of m_paragraphs and pick a
// special case; false means the key is settled here, whether by an edit, by opening a fold or by
// refusing, while true means nothing was changed and the plain deletion is left to the caller. An
// edit opens an undo group, replaces text, sets the caret and then renumbers, in that order,
// because renumbering looks up rows as they stand after the edit.
const QString kDelete = QStringLiteral("Delete");

qsizetype leadingSpaceCount(const QString &text)
{
    qsizetype count = 0;
    while (count < text.size() && text.at(count) == u' ')
        ++count;
    return count;
}

bool isFoldedRow(const Paragraph &row)
{
    return row.hasChildren && row.childrenAreFolded;
}

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// How much a join deletes from the line break of the line above on, by the lower line's type, and
// what it puts in place of it.
struct Join {
    // Counts the upper line's break as well, so 1 deletes just the break.
    qsizetype length = 0;
    QString replacement;
};

Join joinBelow(const Paragraph &lower, qsizetype tabs)
{
    using Case = ParagraphType::Case;
    // Where a marker ends in a space, that space is left standing as the gap between the texts, so
    // the replacement stays empty. A lower line "12. cd" gives 2 + 2 = 4, which covers the break
    // and "12." but not the space; a heading with payload 2 gives 3, the break and "##". A plain
    // line has no such space and gets one from the replacement.
    switch (lower.type.kind) {
    case Case::heading:
        return { tabs + lower.type.payload + 1, {} };
    case Case::ordered:
        return { tabs + QHTypingKeys::decimalDigits(lower.type.payload) + 2, {} };
    case Case::unordered:
        return { tabs + 2, {} };
    case Case::blockQuote:
        return { tabs + 2 * qsizetype(lower.quoteLevel), {} };
    case Case::task:
    case Case::doneTask:
    case Case::inProgressTask:
    case Case::cancelledTask:
        return { tabs + 6, {} };
    case Case::isEmpty:
        return { tabs + 1, {} };
    default:
        return { tabs + 1, QStringLiteral(" ") };
    }
}

} // namespace

bool QHDocumentCore::handleSingleDelete(QHRange range)
{
    // The location of the character to be removed, not of the caret.
    const qsizetype a = range.location;
    const std::optional<qsizetype> pIndex = findParagraphIndex(range);
    const std::optional<qsizetype> qIndex = findParagraphIndex({ range.end(), 0 });
    if (!pIndex || !qIndex)
        return true;
    // Both rows are copied, as their type and level are still needed after the edit has changed
    // the list.
    const Paragraph p = m_paragraphs.at(*pIndex);
    const Paragraph q = m_paragraphs.at(*qIndex);
    const qsizetype pTabs = QHTypingKeys::leadingTabs(text(), p.range);
    const qsizetype pContentStart = p.range.location + pTabs;
    const qsizetype pLastCharacter = p.range.end() - 1;

    // Folded rows are opened, never edited.
    if (isFoldedRow(p) && (a == pLastCharacter || a <= pContentStart)) {
        // Reached for the row's line break, its tabs and the first character after them. The key
        // press is used up by opening the row, and the text stays as it was.
        unfold(*pIndex);
        return false;
    }
    // The caret has to stand at the start of the lower row, which is where Backspace over the line
    // break above it begins.
    if (!isFoldedRow(p) && isFoldedRow(q) && text().selectedRange().location == q.range.location) {
        unfold(*qIndex);
        return false;
    }

    // The range's end falls in another row, so the character being removed is normally the line
    // break of the upper row.
    if (*pIndex != *qIndex) {
        // The line break next to a fence is never deleted.
        if (p.type.kind == ParagraphType::Case::codeBlockFence || q.type.kind == ParagraphType::Case::codeBlockFence)
            return false;
        if (a != pLastCharacter)
            return true;
        // The line break is left out, so an empty row counts as blank. Blank and non-blank upper
        // rows part here: a non-blank one takes in the lower text without its marker, a blank one
        // is removed whole, so the lower row keeps its tabs and marker.
        const QString upper = text().substring({ p.range.location, p.range.length - 1 });
        if (!isBlank(upper)) {
            const Join join = joinBelow(q, QHTypingKeys::leadingTabs(text(), q.range));
            text().beginUndoGrouping(kDelete);
            // With "ab" above "\t12. cd", a is 2 and the length 1 + 2 + 2 = 5, which leaves "ab
            // cd" with the caret at 2. With a plain "cd" below, the break becomes a space and the
            // caret goes to 3, after it.
            replaceTextRegisteringUndo({ a, join.length }, join.replacement);
            text().setSelectedRange({ a + join.replacement.size(), 0 });
            if (q.type.kind == ParagraphType::Case::ordered) {
                // The joined row now has the upper index and the row that followed the lower one
                // comes next. Both are renumbered, since the lower item has left its place in the
                // list; the size check covers a lower row that was the last.
                renumberOrderedList(m_paragraphs.rangeAt(*pIndex).location);
                if (*pIndex + 1 < m_paragraphs.size())
                    renumberOrderedList(m_paragraphs.rangeAt(*pIndex + 1).location);
            }
            text().endUndoGrouping();
            return false;
        }
        // The blank root line of a hoist stays.
        if (isHoisted() && *pIndex == 0 && hoistedRootID() == p.id)
            return false;
        text().beginUndoGrouping(kDelete);
        replaceTextRegisteringUndo(p.range, QString());
        text().setSelectedRange({ p.range.location, 0 });
        if (q.type.kind == ParagraphType::Case::ordered) {
            // The upper row is gone, so its index now names the former lower row.
            if (*pIndex < m_paragraphs.size())
                renumberOrderedList(m_paragraphs.rangeAt(*pIndex).location);
            if (*pIndex + 1 < m_paragraphs.size())
                renumberOrderedList(m_paragraphs.rangeAt(*pIndex + 1).location);
        }
        text().endUndoGrouping();
        return false;
    }

    using Case = ParagraphType::Case;
    const bool ordered = p.type.kind == Case::ordered;
    const bool markerType = ordered || p.type.kind == Case::unordered
        || (p.type.kind == Case::blockQuote && p.quoteLevel > 0) || p.type.isTaskState();
    // Reads the list when called, so it must run after the edit, when the row below still has the
    // index after p. With sameLevelOnly it leaves alone a row that is no ordered item or sits at
    // another tab level.
    const auto renumberNext = [&](bool sameLevelOnly) {
        const qsizetype next = *pIndex + 1;
        if (next >= m_paragraphs.size())
            return;
        const Paragraph &row = m_paragraphs.at(next);
        if (sameLevelOnly && (row.type.kind != Case::ordered || row.tabLevel != p.tabLevel))
            return;
        renumberOrderedList(row.range.location);
    };

    // A row that is only its marker loses the marker; its tabs stay.
    if (markerType && paragraphIsOnlyPrefix(*pIndex)) {
        text().beginUndoGrouping(kDelete);
        // Only rows with a marker may get here, because the prefix length is dereferenced without
        // a fallback.
        replaceTextRegisteringUndo({ pContentStart, *QHTypingKeys::prefixLength(p, pTabs) }, QString());
        text().setSelectedRange({ pContentStart, 0 });
        if (ordered)
            renumberNext(true);
        text().endUndoGrouping();
        return false;
    }
    // Inside an item's number marker the whole marker goes.
    const qsizetype digits = ordered ? QHTypingKeys::decimalDigits(p.type.payload) : 0;
    // For "12. x" the two digits, the point and the space are offsets 0 to 3, so hitting one of
    // them removes digits + 2 = 4 characters. The row stops being an item, and numbering is taken
    // up again from the row below.
    if (ordered && a >= pContentStart && a <= pContentStart + digits + 1) {
        text().beginUndoGrouping(kDelete);
        replaceTextRegisteringUndo({ pContentStart, digits + 2 }, QString());
        text().setSelectedRange({ pContentStart, 0 });
        renumberNext(false);
        text().endUndoGrouping();
        return false;
    }
    // Leading spaces go all at once.
    if (!ordered && a == pContentStart) {
        // Only a hit on the first space counts. In "\t   x" that is offset 1, and all three spaces
        // go while the tab stays; a later space is deleted like ordinary text.
        const qsizetype spaces = leadingSpaceCount(text().substring(p.range).mid(pTabs));
        if (spaces > 0) {
            text().beginUndoGrouping(kDelete);
            replaceTextRegisteringUndo({ a, spaces }, QString());
            text().setSelectedRange({ a, 0 });
            text().endUndoGrouping();
            return false;
        }
    }
    // The result is inverted: the helper says true when it removed a pair, which here means the
    // key is settled.
    if (a >= pContentStart || !ordered)
        return !deleteStyleDelimiters(range);
    // One of an item's leading tabs: the item changes level.
    text().beginUndoGrouping(kDelete);
    replaceTextRegisteringUndo(range, QString());
    text().setSelectedRange({ a, 0 });
    // The item now belongs to another level and the row below has lost its neighbour, so both are
    // renumbered.
    renumberOrderedList(m_paragraphs.rangeAt(*pIndex).location);
    if (*pIndex + 1 < m_paragraphs.size())
        renumberOrderedList(m_paragraphs.rangeAt(*pIndex + 1).location);
    text().endUndoGrouping();
    return false;
}

// Returns true only after removing a pair. The first style in allCases() with a delimiter under
// the range wins.
bool QHDocumentCore::deleteStyleDelimiters(QHRange range)
{
    const qsizetype a = range.location;
    if (a >= text().length())
        return false;
    const QVariantMap here = text().attributes(a);
    const QSet<QString> &styleKeys = QHTextStyleHelper::styleAttributeKeys();
    // A quick way out for unstyled characters, before the line is copied and each style is tried
    // on it.
    if (std::none_of(here.keyBegin(), here.keyEnd(), [&](const QString &key) { return styleKeys.contains(key); }))
        return false;
    const auto overlaps = [&](QHRange delimiter) {
        // Ranges that merely touch do not overlap: { 0, 2 } and { 2, 1 } give 2 < 2, which is
        // false.
        return std::max(delimiter.location, range.location) < std::min(delimiter.end(), range.end());
    };
    // Only the paragraph around the location is read: the spans of the style keys never cross a line.
    const QHTypingKeys::TextLines lines(text());
    const QHRange line = lines.lineAt(a);
    const QHMutableAttributedString styled = text().attributedSubstring(line);
    // The boundary search works on the copied line, so positions are made relative to it here and
    // turned back into document positions below.
    const QHRange local { a - line.location, range.length };
    for (TextStyle style : QHTextStyles::allCases()) {
        const std::optional<StyleBoundary> found = QHTextStyleHelper::styleBoundary(local.location, style, styled);
        if (!found)
            continue;
        const QHRange left { found->leftRange.location + line.location, found->leftRange.length };
        const QHRange right { found->rightRange.location + line.location, found->rightRange.length };
        if (!overlaps(left) && !overlaps(right))
            continue;
        text().beginUndoGrouping(kDelete);
        // In "a **b** c" the pair is { 2, 2 } and { 5, 2 }. A hit on the left one puts the caret
        // at 2, before "b"; a hit on the right one at 2 + 1 = 3, after it.
        const qsizetype caret = overlaps(left) ? left.location : left.location + found->contentRange.length;
        const QHRange later = left.location > right.location ? left : right;
        const QHRange earlier = left.location > right.location ? right : left;
        // The later delimiter goes first, so the earlier one's offsets still hold.
        replaceTextRegisteringUndo(later, QString());
        replaceTextRegisteringUndo(earlier, QString());
        text().setSelectedRange({ caret, 0 });
        text().endUndoGrouping();
        return true;
    }
    return false;
}

bool QHDocumentCore::handleMultipleDelete(QHRange range)
{
    const std::optional<qsizetype> first = findParagraphIndex(range);
    const std::optional<qsizetype> last = findParagraphIndex({ range.end(), 0 });
    if (!first || !last)
        return true;
    // A deletion over folded rows opens them and deletes what came back with it, in one step.
    bool cutsFoldedRow = false;
    for (qsizetype index = *first; index <= *last && index < m_paragraphs.size(); ++index) {
        const QHRange row = m_paragraphs.rangeAt(index);
        // The last row can begin exactly at the range's end; it is then untouched and does not
        // count as cut.
        if (m_paragraphs.at(index).childrenAreFolded && row.location < range.end() && range.location < row.end()) {
            cutsFoldedRow = true;
            break;
        }
    }
    if (cutsFoldedRow) {
        // The group is opened before the rows are, so that one undo restores both the text and the
        // folds.
        text().beginUndoGrouping(kDelete);
        const QHRange opened = unfoldFoldsForDeletion(range);
        replaceTextRegisteringUndo(opened, QString());
        text().setSelectedRange({ range.location, 0 });
        renumberOrderedList(std::min(range.location, text().length()));
        text().endUndoGrouping();
        return false;
    }
    // Only the rows at both ends are checked, as those between them go whole.
    if (m_paragraphs.at(*first).type.kind != ParagraphType::Case::ordered
        && m_paragraphs.at(*last).type.kind != ParagraphType::Case::ordered)
        return true;
    // Taken before the edit, while the index still matches the list.
    const qsizetype firstLocation = m_paragraphs.rangeAt(*first).location;
    text().beginUndoGrouping(kDelete);
    replaceTextRegisteringUndo(range, QString());
    text().setSelectedRange({ range.location, 0 });
    renumberOrderedList(std::min(firstLocation, text().length()));
    text().endUndoGrouping();
    return false;
}
