// Tab and Shift-Tab nest rows by one leading tab each; a typed space completes a task box or an
// ordered-list marker. Each key press is one undo step with its own name, and ordered lists stay
// numbered.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHTypingKeys.h"

#include "QHPlatform/QHRegex.h"

namespace {

// A row is indented only up to this many tabs; Tab can bring it to one more.
constexpr int kMaxIndentableTabLevel = 21;

const QString kIndent = QStringLiteral("Indent");

} // namespace

// With no rows there are no identities to keep, so the cache is built from scratch. Otherwise the
// rebuild must preserve the row ids, which folds and the caret handling use to find their rows
// again.
void QHDocumentCore::prepareCacheForKeys()
{
    if (m_cacheValid)
        return;
    if (m_paragraphs.isEmpty())
        buildParagraphCache();
    else
        rebuildParagraphCachePreservingIdentity();
}

// A row {10, 6} that ends in a line feed gives 15 instead of 16. An empty range, or one reaching
// past the text, is answered as it is, so nothing outside the text is read.
qsizetype QHDocumentCore::contentEnd(QHRange range) const
{
    const qsizetype end = range.end();
    if (range.length == 0 || end > text().length())
        return end;
    return text().substring({ end - 1, 1 }) == QStringLiteral("\n") ? end - 1 : end;
}

// The caret is placed by its distance from the end of the line, because renumbering can change the
// width of the marker at the front. With the content ending at 52 and a distance of 4 it lands at
// 48, and it never goes before the start of the row.
void QHDocumentCore::restoreCaret(const QUuid &id, qsizetype distanceFromContentEnd)
{
    const std::optional<qsizetype> index = indexOfRow(id);
    if (!index)
        return;
    const QHRange row = m_paragraphs.rangeAt(*index);
    text().setSelectedRange({ std::max(row.location, contentEnd(row) - distanceFromContentEnd), 0 });
}

// False is returned only for a caret in a row that may not be indented; a key press that finds no
// row answers true as well.
bool QHDocumentCore::handleTab(QHRange range)
{
    prepareCacheForKeys();
    const qsizetype a = range.location;
    const qsizetype b = range.length;
    if (m_paragraphs.isEmpty()) {
        text().beginUndoGrouping(kIndent);
        replaceTextRegisteringUndo(range, QStringLiteral("\t"));
        text().setSelectedRange({ 1, 0 });
        text().endUndoGrouping();
        return true;
    }
    const std::optional<qsizetype> first = findParagraphIndex(range);
    if (!first)
        return true;
    // The last row is looked up from the last selected character. With rows at 0 to 9 and 10 to
    // 19, a selection from 3 to 10 looks at 9 and takes the first row only.
    if (b > 0) {
        // A selection that ends at the start of a line does not take that line.
        const std::optional<qsizetype> last = findParagraphIndex({ a + b - 1, 0 });
        if (!last || *last < *first)
            return true;
        text().beginUndoGrouping(kIndent);
        qsizetype indented = 0;
        for (qsizetype i = *first; i <= *last && i < m_paragraphs.size(); ++i) {
            // The row is read again on each pass, since every tab put in moves the rows after it.
            // This is a reference into the cache, so it is not to be used after the edit below.
            const Paragraph &row = m_paragraphs.at(i);
            if (row.type.isHeading() || row.tabLevel > kMaxIndentableTabLevel)
                continue;
            replaceTextRegisteringUndo({ row.range.location, 0 }, QStringLiteral("\t"));
            ++indented;
        }
        if (*first != *last)
            arrangeListAfterTab(*last);
        // The first tab goes in ahead of the selection and moves its start; the others lie inside
        // and lengthen it. With three rows indented, {3, 14} becomes {4, 16}, and the end moves
        // from 17 to 20.
        text().setSelectedRange({ a + 1, b + indented - 1 });
        text().endUndoGrouping();
        return true;
    }
    const Paragraph row = m_paragraphs.at(*first);
    // The caret on the empty last line after a final line break, which has no row of its own.
    if (a == row.range.end() && rangeEndsWithLineBreak(row.range) && *first == m_paragraphs.size() - 1) {
        // The lookup answers the last row for this caret, so without this branch the tab would go
        // to the front of the line above.
        text().beginUndoGrouping(kIndent);
        replaceTextRegisteringUndo({ a, 0 }, QStringLiteral("\t"));
        text().setSelectedRange({ a + 1, 0 });
        text().endUndoGrouping();
        return true;
    }
    // Turned down before an undo group is opened, so the refused key leaves no undo step.
    if (row.childrenAreFolded || row.type.isHeading() || row.tabLevel > kMaxIndentableTabLevel)
        return false;
    text().beginUndoGrouping(kIndent);
    replaceTextRegisteringUndo({ row.range.location, 0 }, QStringLiteral("\t"));
    // Arranging the list can edit more text, so the caret is set after it.
    arrangeListAfterTab(*first);
    text().setSelectedRange({ a + 1, 0 });
    text().endUndoGrouping();
    return true;
}

void QHDocumentCore::outdent(QHRange range)
{
    prepareCacheForKeys();
    if (m_paragraphs.isEmpty())
        return;
    const qsizetype a = range.location;
    const qsizetype b = range.length;
    const std::optional<qsizetype> first = findParagraphIndex(range);
    // Unlike Tab, a selection that ends at the start of a line takes that line too.
    const std::optional<qsizetype> last = findParagraphIndex({ a + b, 0 });
    if (!first || !last)
        return;
    text().beginUndoGrouping(QStringLiteral("Outdent"));
    qsizetype outdented = 0;
    for (qsizetype i = *first; i <= *last && i < m_paragraphs.size(); ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        // Only a real leading tab is ever removed, so a row that is already at the margin loses
        // none of its text.
        if (row.type.isHeading() || row.childrenAreFolded || QHTypingKeys::leadingTabs(text(), row.range) == 0)
            continue;
        replaceTextRegisteringUndo({ row.range.location, 1 }, QString());
        ++outdented;
    }
    arrangeListAfterOutdent(*first);
    if (*last != *first && *last < m_paragraphs.size())
        arrangeListAfterOutdent(*last);
    // With nothing removed the selection stays as it is. The limits matter for a plain caret,
    // whose length would otherwise become -1, and for a caret at the very start of the note.
    if (outdented > 0)
        text().setSelectedRange({ std::max<qsizetype>(0, a - 1), std::max<qsizetype>(0, b - outdented) });
    text().endUndoGrouping();
}

// False means that the space was put in here; true means that nothing was edited and the key is
// left to the caller.
bool QHDocumentCore::handleSpace(QHRange range)
{
    const qsizetype a = range.location;
    const std::optional<qsizetype> index = findParagraphIndex(range);
    if (!index)
        return true;
    // A copy, because the id is still needed after the edits have changed the cache.
    const Paragraph row = m_paragraphs.at(*index);
    // Measured before any edit, from the end of the selection: the text behind it is not replaced,
    // so the distance still holds afterwards.
    const qsizetype distance = std::max<qsizetype>(0, contentEnd(row.range) - range.end());
    // The bounds check lets callers pass a neighbour's index without looking: -1 above the first
    // row or one past the last does nothing.
    const auto renumberRow = [&](qsizetype at) {
        if (at >= 0 && at < m_paragraphs.size())
            renumberOrderedList(m_paragraphs.rangeAt(at).location);
    };

    if (row.type.kind == ParagraphType::Case::ordered) {
        const qsizetype contentStart = row.range.location + QHTypingKeys::leadingTabs(text(), row.range);
        const qsizetype digits = QHTypingKeys::decimalDigits(row.type.payload);
        // Only a space in front of the number or right behind its digits changes the marker. For a
        // row at 30 with one tab and the number 12, those are positions up to 31 and position 33;
        // anywhere else it is an ordinary space.
        if (a > contentStart && a != contentStart + digits)
            return true;
        text().beginUndoGrouping(QStringLiteral("Space"));
        replaceTextRegisteringUndo(range, QStringLiteral(" "));
        if (a == contentStart + digits) {
            // Between the number and its dot: the line stops being an item.
            renumberRow(*index + 1);
        } else {
            renumberRow(*index);
        }
        // The list above is numbered too, since the edited row may now part it from the rows
        // below.
        renumberRow(*index - 1);
        restoreCaret(row.id, distance);
        text().endUndoGrouping();
        return false;
    }

    QString line = text().substring(qhRangeWithin(row.range, text().length()));
    if (line.endsWith(u'\n'))
        line.chop(1);
    qsizetype tabs = 0;
    while (tabs < line.size() && line.at(tabs) == u'\t')
        ++tabs;
    const QString marker = line.mid(tabs);
    // The whole line after its tabs must be the marker. A space typed at the end of "- [" makes "-
    // [ ] ", with the caret three further on, behind the finished box.
    if (marker == QStringLiteral("- [")) {
        text().beginUndoGrouping(QStringLiteral("Task"));
        replaceTextRegisteringUndo(range, QStringLiteral(" ] "));
        text().setSelectedRange({ a + 3, 0 });
        text().endUndoGrouping();
        return false;
    }
    static const QStringList taskBoxes { QStringLiteral("- [ ]"), QStringLiteral("- [x]"), QStringLiteral("- [X]"),
        QStringLiteral("- [/]"), QStringLiteral("- [-]") };
    if (taskBoxes.contains(marker)) {
        text().beginUndoGrouping(QStringLiteral("Task"));
        replaceTextRegisteringUndo(range, QStringLiteral(" "));
        text().setSelectedRange({ a + 1, 0 });
        text().endUndoGrouping();
        return false;
    }
    // Ordered rows were dealt with above, so this is a line that becomes an item with this space:
    // "12." matches, "12.a" does not. Renumbering may then change the number, hence the caret is
    // restored from the line's end.
    static const QHRegex numberAndDot(QStringLiteral("^\\t*\\d+\\.$"));
    if (numberAndDot.matchesWhole(line)) {
        text().beginUndoGrouping(QStringLiteral("List"));
        replaceTextRegisteringUndo(range, QStringLiteral(" "));
        renumberRow(*index);
        restoreCaret(row.id, distance);
        text().endUndoGrouping();
        return false;
    }
    return true;
}
