/*
 * Keeps the paragraph rows in step with a text that lives in the storage behind the mutator. The
 * core's own edits go through replaceTextRegisteringUndo(); the storage hook then reports them to
 * handleStorageEdit(), which uses rows already prepared when a one-shot flag announces them and
 * otherwise lets processEditing() choose between rebuilding the cache and reconciling the touched
 * rows. A structural operation must therefore raise its flag before it changes the text. The other
 * methods find rows, index folded sections and run the fence, comment and table groupings over a
 * row list.
 */
#include "QHCore/DocumentModel/QHDocumentCore.h"

#include "QHCore/Lexer/QHLineSeparators.h"

// The mutator stays null here, so setMutator() has to come before any operation that reads or
// changes the text.
QHDocumentCore::QHDocumentCore() = default;

QHDocumentCore::QHDocumentCore(QHTextMutator *mutator)
    : m_mutator(mutator)
{
}

QHDocumentCore::~QHDocumentCore() = default;

QHTextMutator &QHDocumentCore::text() const
{
    // Reading or changing the text without a mutator is a programming error.
    Q_ASSERT_X(m_mutator, "QHDocumentCore", "an operation on the text needs a mutator");
    return *m_mutator;
}

QString QHDocumentCore::lineText(const Paragraph &row) const
{
    if (row.range.end() > text().length())
        return {};
    return text().substring(row.range);
}

// The grouping reads row texts through a callback that captures this core, so it must not outlive
// the core.
QHParagraphGrouping QHDocumentCore::grouping(QHParagraphList &list) const
{
    return QHParagraphGrouping(list, m_capabilities.tables, [this](const Paragraph &row) { return lineText(row); });
}

// containsID() settles an unknown id without a scan. The hint is checked against the row that
// stands there, so a stale one only costs the search from the start.
std::optional<qsizetype> QHDocumentCore::indexOfRow(const QUuid &id, qsizetype hint) const
{
    if (!m_paragraphs.containsID(id))
        return std::nullopt;
    if (hint >= 0 && hint < m_paragraphs.size() && m_paragraphs.at(hint).id == id)
        return hint;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        if (m_paragraphs.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

// Hoists can nest; the last level on the stack is the current one.
std::optional<QUuid> QHDocumentCore::hoistedRootID() const
{
    if (m_hoistStack.isEmpty())
        return std::nullopt;
    return m_hoistStack.constLast().rootID;
}

void QHDocumentCore::setFoldedSections(QList<FoldedSection> sections)
{
    m_foldedSections = std::move(sections);
    indexFoldedSections();
}

// Has to run after every change of m_foldedSections, or hasSectionWithID() answers from the old
// sections. Sections without an id are not counted.
void QHDocumentCore::indexFoldedSections()
{
    m_sectionIDCounts.clear();
    for (const FoldedSection &section : std::as_const(m_foldedSections)) {
        if (section.id)
            ++m_sectionIDCounts[*section.id];
    }
}

QHDocumentCore::UndoSnapshot QHDocumentCore::undoSnapshot(QHRange range) const
{
    UndoSnapshot snapshot;
    // An empty range, or one that reaches past the text, leaves the snapshot without text but
    // still with the selection.
    if (range.length >= 1 && range.end() <= text().length())
        snapshot.text = text().attributedSubstring(range);
    snapshot.selection = text().selectedRange();
    return snapshot;
}

void QHDocumentCore::replaceTextRegisteringUndo(QHRange range, const QString &string)
{
    QHTextMutator &mutator = text();
    // While undoing, redoing or suppressed, the text changes without registering a step here.
    if (mutator.isUndoing() || mutator.isRedoing() || m_suppressUndoRegistration) {
        mutator.replaceCharacters(range, string);
        return;
    }
    // Taken before the replacement, which destroys the old characters. The step is registered for
    // the range the new text fills: "x" written over 3 characters at 5 registers location 5,
    // length 1, with the 3 old characters.
    const UndoSnapshot snapshot = undoSnapshot(range);
    mutator.replaceCharacters(range, string);
    mutator.registerUndoForTextChange({ range.location, string.size() }, snapshot.text, snapshot.selection);
}

QHDocumentCore::EditHandling QHDocumentCore::handleStorageEdit(
    bool charactersEdited, QHRange editedRange, qsizetype changeInLength, bool wholeReplacementKeepsRowIdentity)
{
    // An attribute edit returns before the flags are read, so a raised flag waits for the
    // character edit it announces.
    if (!charactersEdited)
        return EditHandling::ignored;
    // A structural operation of the core caused this edit: its rows are in place already, or
    // staged to be spliced in; the text is not read again.
    if (m_foldJustOccurred) {
        // Lowered at once, so that the flag covers a single edit and the next one is read from the
        // text again.
        m_foldJustOccurred = false;
        return EditHandling::structural;
    }
    if (m_hoistJustOccurred) {
        m_hoistJustOccurred = false;
        return EditHandling::structural;
    }
    if (m_unhoistJustOccurred) {
        m_unhoistJustOccurred = false;
        return EditHandling::structural;
    }
    if (m_unfoldJustOccurred) {
        m_unfoldJustOccurred = false;
        addParagraphsAfterUnfold(editedRange.location);
        return EditHandling::unfolded;
    }
    // A row drag arrives as two edits. The flag stays raised through the removal, and the
    // insertion lowers it once the staged rows are in.
    if (m_justDroppedParagraph) {
        if (changeInLength < 0 && !m_deletedParagraphs.isEmpty()) {
            removeParagraphsFromCache(editedRange.location);
            return EditHandling::dropRemoved;
        }
        if (changeInLength > 0 && m_newParagraphs) {
            addParagraphsAfterDrop(editedRange.location);
            m_justDroppedParagraph = false;
            return EditHandling::dropInserted;
        }
    }
    return processEditing(charactersEdited, editedRange, changeInLength, wholeReplacementKeepsRowIdentity);
}

// The order of the tests matters: emptying or filling the storage can also span the whole text and
// would otherwise pass for a replacement. Filling is told by the lengths: 12 characters after a
// change of +12 mean that there were none before.
QHDocumentCore::EditHandling QHDocumentCore::processEditing(
    bool charactersEdited, QHRange range, qsizetype changeInLength, bool wholeReplacementKeepsRowIdentity)
{
    if (!charactersEdited)
        return EditHandling::ignored;
    QHTextMutator &mutator = text();
    const qsizetype length = mutator.length();
    // Emptying keeps the rows' identities, so that undoing a select-all delete gives them back.
    if (length == 0) {
        resetCacheForEmptiedStorage();
        return EditHandling::emptied;
    }
    // Text arriving in an empty storage, whether its cache was never built, built empty or reset.
    if (changeInLength > 0 && length == changeInLength) {
        rebuildCacheForTextInEmptyStorage();
        return EditHandling::filled;
    }
    // One line replaced by one line goes on to the narrower handling below; the whole text counts
    // as replaced only when the old rows or the new text have several lines. The row count is
    // asked first, which spares reading the text.
    if (range.location == 0 && range.length == length) {
        bool multiline = m_paragraphs.size() > 1;
        if (!multiline) {
            const QString string = mutator.string();
            multiline = std::any_of(string.cbegin(), string.cend(), QHLineSeparators::isTerminator);
        }
        if (multiline) {
            rebuildCacheForWholeTextReplacement(wholeReplacementKeepsRowIdentity);
            return EditHandling::wholeTextReplaced;
        }
    }
    if (m_paragraphs.isEmpty()) {
        clearCaches(false);
        ensureCacheIsBuilt();
        return EditHandling::built;
    }
    // With no row at the edit there is nowhere to start reconciling, so all rows are built again.
    if (!findParagraphIndex(range)) {
        rebuildParagraphCachePreservingIdentity();
        return EditHandling::rebuilt;
    }
    enumerateStorage(range, changeInLength);
    return EditHandling::reconciled;
}

int QHDocumentCore::blockQuoteLevel(const QString &text, QHRange range)
{
    return QHLineClassification::blockQuoteLevel(text, range);
}

// The bounds name the first and last row, so an empty list passes 0 and -1 to the grouping.
void QHDocumentCore::pairCodeFences(QHParagraphList &list)
{
    QHParagraphGrouping rows = grouping(list);
    rows.finish(rows.pairCodeFences(0, list.size() - 1));
}

void QHDocumentCore::markCommentSpans(QHParagraphList &list)
{
    QHParagraphGrouping rows = grouping(list);
    rows.finish(rows.markCommentSpans(0, list.size() - 1));
}

void QHDocumentCore::markTables(QHParagraphList &list)
{
    QHParagraphGrouping rows = grouping(list);
    rows.finish(rows.regroupTables(0, list.size() - 1, false));
}

void QHDocumentCore::regroupTables(QHParagraphList &list, qsizetype from, qsizetype to)
{
    if (list.isEmpty())
        return;
    QHParagraphGrouping rows = grouping(list);
    rows.finish(rows.regroupTables(from, to));
}

// Does nothing when the editor's capabilities leave tables out. regroupTables() has no such test
// and relies on the grouping, which is given the same setting.
void QHDocumentCore::groupTables(
    QHParagraphList &list, qsizetype from, qsizetype to, const QHash<qsizetype, QUuid> &keepingIDs)
{
    if (list.isEmpty() || !m_capabilities.tables)
        return;
    QHParagraphGrouping rows = grouping(list);
    rows.finish(rows.groupTables(from, to, keepingIDs));
}

// A row that carries its own text is judged by that, so rows outside the storage can be asked
// about too. Only a row without one is read from the storage by its range, which needs a mutator.
bool QHDocumentCore::isTableSeparator(const Paragraph &paragraph) const
{
    return QHLineClassification::isTableSeparator(paragraph.text ? *paragraph.text : lineText(paragraph));
}
