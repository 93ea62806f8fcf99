#pragma once
// The live model of one open note in the editor. The text itself lives in the editor's text
// storage, which the core reads and changes only through its QHTextMutator; over it the core keeps
// the paragraph cache (one typed row per visible line, each with an identity that follows it
// through edits), the folded sections and the hoist levels, and one-shot flags that tell the
// editor what an edit changed. It rebuilds the whole note, every fold opened and every hoist left,
// for saving. Main thread only.
//
// Every operation is virtual. The editor calls handleStorageEdit() from its text storage's
// will-process hook for every edit of the characters, and the core's own edits go through
// replaceTextRegisteringUndo() and come back the same way. Folding, unfolding, hoisting and
// unhoisting change the text through the mutator too; they raise a one-shot flag first, and the
// edit entry then splices their rows instead of reading the text again.
//
// The core is a QObject only so that notifications can name it and undo steps can hold it weakly.

#include "QHCore/Bike/QHBikeAttributeValues.h"
#include "QHCore/DocumentModel/QHDocumentValues.h"
#include "QHCore/DocumentModel/QHParagraphGrouping.h"
#include "QHCore/DocumentModel/QHParagraphList.h"
#include "QHCore/DocumentModel/QHRecentlyDeletedLines.h"
#include "QHCore/DocumentModel/QHTextMutator.h"
#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Rendering/QHRenderContext.h"
#include "QHCore/StructuralEdits/ListNumberChanges.h"
#include "QHCore/StructuralEdits/QHEditorCapabilities.h"
#include "QHCore/StructuralEdits/QHRowMoveReplay.h"
#include "QHCore/StructuralEdits/QHRowMoveTypes.h"
#include "QHCore/StructuralEdits/QHTextStyleHelper.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// Posted with the document core as object whenever the hoisted view changes.
inline const QString qhHoistChanged = QStringLiteral("com.quillhive.hoistChanged");

class QHDocumentCore : public QObject {
public:
    // What the note file stores: the whole text and, beside it, the task identities, the folded
    // rows and the cursor.
    struct SavableState {
        QString body;
        QList<QHFileFrontMatter::TaskEntry> taskEntries;
        // Indices among the rows of the whole text.
        QList<int> foldedIndices;
        // A position in the text storage plus the length hidden above the hoist.
        qsizetype cursorIndex = 0;
        // Folded rows whose owner row is gone: kept at the end of the body, listed here.
        QList<QUuid> orphanedRowIDs;
    };

    struct UndoSnapshot {
        QHMutableAttributedString text;
        QHRange selection;
    };

    // A whole text and the row identities it had when the storage was wiped or replaced.
    struct WipedRows {
        QString text;
        QList<QUuid> ids;
    };

    // What one edit of the characters did to the cache.
    enum class EditHandling {
        ignored, // not a character edit
        structural, // a fold, hoist or unhoist whose rows were already in place
        unfolded, // the rows of an unfold were spliced in
        dropRemoved, // the rows of a drag left the cache
        dropInserted, // the dropped rows were spliced in
        emptied, // the storage became empty
        filled, // text went into an empty storage
        wholeTextReplaced,
        built, // the cache was built from the whole text
        rebuilt, // rebuilt from the whole text, identities adopted
        reconciled, // only the touched rows were brought in line
    };

    // Pairs of (old index, new index) of two lists of lines.
    struct LineAlignment {
        QList<std::pair<int, int>> matches;
        QList<std::pair<int, int>> reassignments;
    };

    // What a step out of a hoist level leaves for its undo.
    struct HoistExit {
        HoistState state { QUuid() };
        // The lengths of the text put back before and after (an added line break not counted).
        qsizetype prefixLength = 0;
        qsizetype suffixLength = 0;
        QHRange selection;
        // The unhoist was an undo step of its own, not part of a user's edit.
        bool ownStep = false;
        // A line break went in before the suffix.
        bool addedLineBreak = false;
    };

    // One pending insertion of a batch unfold: the rows that come back after a folded row.
    struct Insertion {
        qsizetype location = 0;
        qsizetype cacheIndex = 0;
        QList<Paragraph> paragraphs;
        // The text to put in: the section's kept text when it has one, else the rows' joined.
        QHAttributedString attrString;
        std::shared_ptr<QHMutableAttributedString> keptText;
        qsizetype length() const { return keptText ? keptText->length() : attrString.length(); }
    };

    // Where a search of the whole note landed: the row and the offset in it.
    struct SearchMatch {
        QUuid rowID;
        qsizetype offset = 0;
        qsizetype length = 0;
    };

    static constexpr qsizetype kMaxWipedRows = 8;
    // Bounds of the loops that unfold and unhoist until a row shows.
    static constexpr int kMaxRevealSteps = 100;
    // The product of the changed old and new line counts up to which lines are aligned by a
    // shortest edit script; above it the changed lines count as one replaced block.
    static constexpr qint64 kMaxAlignmentProduct = 4'000'000;

    QHDocumentCore();
    // The mutator is not owned: it outlives the core (the editor's model owns both).
    explicit QHDocumentCore(QHTextMutator *mutator);
    virtual ~QHDocumentCore();
    QHDocumentCore(const QHDocumentCore &) = delete;
    QHDocumentCore &operator=(const QHDocumentCore &) = delete;

    // Stored fields.
    virtual QHTextMutator *mutator() const { return m_mutator; }
    virtual void setMutator(QHTextMutator *mutator) { m_mutator = mutator; }
    virtual const QHParagraphList &paragraphs() const { return m_paragraphs; }
    virtual QHParagraphList &paragraphs() { return m_paragraphs; }
    virtual void setParagraphs(const QList<Paragraph> &paragraphs) { m_paragraphs = QHParagraphList(paragraphs); }
    virtual const QList<FoldedSection> &foldedSections() const { return m_foldedSections; }
    virtual void setFoldedSections(QList<FoldedSection> sections);
    // Changes the sections in place (edit receives QList<FoldedSection> &).
    template <typename Edit> void modifyFoldedSections(Edit &&edit)
    {
        std::forward<Edit>(edit)(m_foldedSections);
        indexFoldedSections();
    }
    virtual double lastFoldTime() const { return m_lastFoldTime; }
    virtual void setLastFoldTime(double seconds) { m_lastFoldTime = seconds; }
    virtual bool foldJustOccurred() const { return m_foldJustOccurred; }
    virtual void setFoldJustOccurred(bool value) { m_foldJustOccurred = value; }
    virtual bool unfoldJustOccurred() const { return m_unfoldJustOccurred; }
    virtual void setUnfoldJustOccurred(bool value) { m_unfoldJustOccurred = value; }
    virtual const std::optional<QList<Paragraph>> &newParagraphs() const { return m_newParagraphs; }
    virtual void setNewParagraphs(std::optional<QList<Paragraph>> paragraphs)
    {
        m_newParagraphs = std::move(paragraphs);
    }
    virtual const QList<HoistState> &hoistStack() const { return m_hoistStack; }
    virtual void setHoistStack(QList<HoistState> stack)
    {
        m_hoistStack = std::move(stack);
        m_hoistLineStates.clear();
    }
    virtual bool isHoisted() const { return !m_hoistStack.isEmpty(); }
    virtual std::optional<QUuid> hoistedRootID() const;
    virtual bool hoistJustOccurred() const { return m_hoistJustOccurred; }
    virtual void setHoistJustOccurred(bool value) { m_hoistJustOccurred = value; }
    virtual bool unhoistJustOccurred() const { return m_unhoistJustOccurred; }
    virtual void setUnhoistJustOccurred(bool value) { m_unhoistJustOccurred = value; }
    virtual bool justDroppedParagraph() const { return m_justDroppedParagraph; }
    virtual void setJustDroppedParagraph(bool value) { m_justDroppedParagraph = value; }
    virtual bool codeBlockPairingChanged() const { return m_codeBlockPairingChanged; }
    virtual void setCodeBlockPairingChanged(bool value) { m_codeBlockPairingChanged = value; }
    virtual bool taskCountsChanged() const { return m_taskCountsChanged; }
    virtual void setTaskCountsChanged(bool value) { m_taskCountsChanged = value; }
    virtual bool tableGroupingChanged() const { return m_tableGroupingChanged; }
    virtual void setTableGroupingChanged(bool value) { m_tableGroupingChanged = value; }
    virtual bool isReRenderingTables() const { return m_isReRenderingTables; }
    virtual void setIsReRenderingTables(bool value) { m_isReRenderingTables = value; }
    virtual const QList<int> &headingFoldOrphanedIndices() const { return m_headingFoldOrphanedIndices; }
    virtual void setHeadingFoldOrphanedIndices(QList<int> indices)
    {
        m_headingFoldOrphanedIndices = std::move(indices);
    }
    virtual bool isPerformingReplacements() const { return m_isPerformingReplacements; }
    virtual void setIsPerformingReplacements(bool value) { m_isPerformingReplacements = value; }
    virtual const QList<QUuid> &codeRecolourFrom() const { return m_codeRecolourFrom; }
    virtual void setCodeRecolourFrom(QList<QUuid> ids) { m_codeRecolourFrom = std::move(ids); }
    virtual const QList<Paragraph> &deletedParagraphs() const { return m_deletedParagraphs; }
    virtual void setDeletedParagraphs(QList<Paragraph> paragraphs) { m_deletedParagraphs = std::move(paragraphs); }
    using DoneDateChanged = std::function<void(const QUuid &taskID, const std::optional<QString> &doneDate)>;
    virtual const DoneDateChanged &onDoneDateChanged() const { return m_onDoneDateChanged; }
    virtual void setOnDoneDateChanged(DoneDateChanged hook) { m_onDoneDateChanged = std::move(hook); }
    virtual bool droppedParagraphsAtEnd() const { return m_droppedParagraphsAtEnd; }
    virtual void setDroppedParagraphsAtEnd(bool value) { m_droppedParagraphsAtEnd = value; }
    virtual bool suppressUndoRegistration() const { return m_suppressUndoRegistration; }
    virtual void setSuppressUndoRegistration(bool value) { m_suppressUndoRegistration = value; }
    using RowMoveReplayHook = std::function<void(const QHRowMoveReplay &, const std::function<void()> &work)>;
    virtual const RowMoveReplayHook &rowMoveReplayHook() const { return m_rowMoveReplayHook; }
    virtual void setRowMoveReplayHook(RowMoveReplayHook hook) { m_rowMoveReplayHook = std::move(hook); }
    using FoldReplayHook = std::function<void(const QHFoldReplay &, const std::function<void()> &work)>;
    virtual const FoldReplayHook &foldReplayHook() const { return m_foldReplayHook; }
    virtual void setFoldReplayHook(FoldReplayHook hook) { m_foldReplayHook = std::move(hook); }
    virtual bool lastUnhoistKeptSelection() const { return m_lastUnhoistKeptSelection; }
    virtual const QHEditorCapabilities &capabilities() const { return m_capabilities; }
    virtual void setCapabilities(const QHEditorCapabilities &capabilities) { m_capabilities = capabilities; }
    using TaskChanged = std::function<void(const QUuid &taskID)>;
    virtual const TaskChanged &onTaskDiscreteChange() const { return m_onTaskDiscreteChange; }
    virtual void setOnTaskDiscreteChange(TaskChanged hook) { m_onTaskDiscreteChange = std::move(hook); }

    // The one way an edit of the characters reaches the cache; the editor's will-process hook
    // calls it with what the storage reports for the round. An external Bike outline keeps its
    // row identities when its whole text is replaced.
    virtual EditHandling handleStorageEdit(bool charactersEdited, QHRange editedRange, qsizetype changeInLength,
        bool wholeReplacementKeepsRowIdentity = false);
    virtual EditHandling processEditing(
        bool charactersEdited, QHRange range, qsizetype changeInLength, bool wholeReplacementKeepsRowIdentity = false);

    // The paragraph cache.
    virtual void clearCaches(bool changedParagraphStack);
    virtual void resetCacheForEmptiedStorage();
    virtual void rebuildCacheForTextInEmptyStorage();
    virtual void rebuildCacheForWholeTextReplacement(bool preservingRowIdentity);
    // Brings the cache in step with one edit of the storage: the edited range in the text as it
    // is now and the change in length.
    virtual void enumerateStorage(QHRange newCharRange, qsizetype delta);
    virtual void ensureCacheIsBuilt();
    // The rows of a whole text and the copy kept beside them. Built from the text given alone, so
    // any thread may build them; adoptCache() takes them over without copying.
    struct BuiltCache {
        QHParagraphList rows;
        QList<Paragraph> copy;
    };
    static BuiltCache buildCache(const QString &string, const QHMutableAttributedString &styled, bool tables);
    virtual void adoptCache(BuiltCache &&cache);
    virtual void adoptBuiltParagraphs(const QList<Paragraph> &paragraphs, const QList<FoldedSection> &foldedSections);
    virtual void buildParagraphCache();
    virtual std::optional<QList<int>> headings();
    virtual QList<Outline> loadOutline() { return {}; }
    // The row that holds the range's location; the end of the text belongs to the last row.
    virtual std::optional<qsizetype> findParagraphIndex(QHRange range);
    virtual QList<qsizetype> paragraphIndices(const QUuid &tableID) const;
    virtual QString cacheStatus() const;
    virtual std::optional<qsizetype> foldedSectionIndex(const QUuid &id) const;
    virtual void removeFoldedRows(qsizetype from, qsizetype through, qsizetype shift);
    virtual void insertUnfoldedText(qsizetype location);

    // Rows that already exist as values spliced into the cache, or taken out, around the storage
    // edit of an unfold or a row drop (the edit entry calls them).
    virtual void addParagraphsAfterUnfold(qsizetype startLocation);
    virtual void removeParagraphsFromCache(qsizetype startLocation);
    virtual void addParagraphsAfterDrop(qsizetype startLocation);

    // Folding one row: its children leave the text for a folded section and come back unchanged.
    // Answers how many rows were hidden.
    virtual int fold(qsizetype from);
    virtual void unfold(qsizetype to);
    // The last row of a row's subtree; none outside the rows.
    virtual std::optional<qsizetype> paragraphSubtreeEnd(qsizetype from) const;
    virtual void moveCaretToRow(const QUuid &id);

    // Folding and unfolding many rows in one storage batch, from the end of the note to its
    // start; neither registers undo.
    using RowFilter = std::function<bool(qsizetype position, const Paragraph &row)>;
    virtual void foldRows(const RowFilter &filter);
    virtual void foldAllRows();
    virtual void foldHeadings(int level);
    virtual void foldHeadingsFromLevel(int level);
    virtual void foldRows(qsizetype from, qsizetype through);
    using RowPredicate = std::function<bool(const Paragraph &row)>;
    // Opens one level of the accepted folded rows; answers where each text went in, from the end
    // of the note to its start.
    virtual QList<QHRange> unfoldRows(const RowPredicate &predicate);
    virtual QList<QHRange> unfoldAllRowsOnce();
    virtual QList<QHRange> unfoldRows(const QSet<QUuid> &ids);
    virtual QList<QHRange> unfoldHeadings(int level);

    // Hoisting: the editor shows one heading's section only.
    virtual bool isMeaningfullyHoistable(qsizetype index) const;
    virtual bool hoist(qsizetype from);
    virtual void unhoist();
    virtual void unhoistAll();
    virtual void unhoistTopLevel(const std::optional<QString> &actionName, bool ownStep);
    virtual bool caretDeleteRemovesHoistRoot(QHRange range) const;
    virtual void unhoistIfRootDeleted(bool inUserAction);
    virtual void undoHoist(int expectedDepth, const std::optional<QUuid> &token);
    virtual void reenterHoist(const HoistExit &exit);

    // Finding rows wherever they are hidden, and showing them.
    virtual std::optional<qsizetype> revealRow(const QUuid &id);
    // find answers the first match in the whole note's text, location -1 for none.
    using TextSearch = std::function<QHRange(const QString &text)>;
    virtual std::optional<SearchMatch> firstSearchMatch(const TextSearch &find) const;
    virtual bool containsRowInScope(const QUuid &id) const;
    virtual bool containsRow(const QUuid &id) const;
    virtual QList<QUuid> unfoldToReveal(const QUuid &id);
    // The rows that show when the section's row opens; the folds nested in it become sections of
    // their own. None when section is not an index of foldedSections.
    virtual std::optional<QList<Paragraph>> paragraphsForUnfold(qsizetype section);
    // (true, the owner's index) when the row lies directly in the section of a visible row.
    virtual std::optional<std::pair<bool, qsizetype>> isParagraphIdFolded(const QUuid &id) const;

    // The user's fold commands. A range names the row findParagraphIndex() gives; indices are of
    // shown rows. The bulk commands and the complete folds are one fold-state undo step each.
    virtual void toggleFold(QHRange range);
    // The last row under the row as a fold would hide it; the row itself when it is folded, has
    // no children or is outside the rows.
    virtual qsizetype descendantEndIndex(qsizetype of) const;
    virtual std::optional<qsizetype> foldableRowIndex(QHRange range);
    virtual std::optional<qsizetype> foldRow(QHRange range);
    virtual std::optional<qsizetype> unfoldRow(QHRange range);
    virtual std::optional<qsizetype> foldRowCompletely(QHRange range);
    virtual std::optional<qsizetype> unfoldRowCompletely(QHRange range);
    virtual std::optional<qsizetype> unfoldSubtree(qsizetype of);
    virtual void foldAll();
    virtual void foldAllHeadings(int level);
    virtual void foldToLevel(int level);
    virtual void unfoldAllHeadings(int level);
    virtual void unfoldAll();

    // The fold state as a value (the folded rows, nested ones included, and the selection), which
    // the undo of bulk fold changes puts back whole.
    virtual QSet<QUuid> foldedRowIDs() const;
    virtual void restoreFoldedRows(const QSet<QUuid> &ids, QHRange selection);
    virtual void performFoldChange(const QString &name, bool registeringUndo, const std::function<void()> &body);
    // Folds the shown rows with these ids in one batch; registers no undo.
    virtual void refoldRows(const QSet<QUuid> &ids);
    // The folds a note stores, by row index: one fold (and one edit) per row, or one batch.
    virtual void restoreFoldState(const QList<int> &indices);
    virtual void restoreFoldStateBatched(const QList<int> &indices);

    // Before an edit reaches the storage, the host opens the folded rows it would split, join or
    // cut through, so that hidden rows never end up under the wrong row or lost. Each opening is
    // a fold-state undo step inside the edit's group.
    virtual void unfoldIfNeeded(QHRange range);
    virtual bool unfoldFoldsOverlapping(QHRange range);
    virtual QHRange unfoldFoldsForDeletion(QHRange range);
    virtual bool unfoldRowJoined(QHRange byReplacing, const QString &with);
    virtual bool unfoldRowSplit(QHRange byReplacing, const QString &with);
    virtual QHRange unfoldFoldsForReplacement(QHRange range, const QString &with);
    // The host's replacement of a range it widened: one "Typing" step, caret after the text.
    virtual void replaceText(QHRange range, const QString &string);
    virtual QList<QHRange> unfoldRowsOverlapping(QHRange range);
    // The last of the rows hidden under the shown row at index ends in a bare carriage return.
    bool hiddenTextEndsInCarriageReturn(qsizetype index) const;
    virtual QList<QHRange> unfoldRowsStartingAt(qsizetype location);
    virtual QList<QHRange> unfoldRowsCoveredByReplacementOf(QHRange range);
    // Seconds of a monotonic clock; fold times and the guard against unfolding a row just folded
    // read it. Tests set their own.
    using UptimeClock = std::function<double()>;
    virtual void setUptimeClock(UptimeClock clock) { m_uptimeClock = std::move(clock); }
    double uptime() const;

    // Folds and the hoist across a reload of the whole text, found again by their rows' text and
    // nearest position, since the rows of a reloaded note have new identities.
    struct PendingFoldRestoration {
        QString parentText;
        int approximateIndex = 0;
    };
    struct PendingHoistRestoration {
        QString rootText;
        int approximateIndex = 0;
    };
    virtual QList<PendingFoldRestoration> captureFoldsForReload() const;
    virtual QList<int> resolveFoldsAfterReload(const QList<PendingFoldRestoration> &pending) const;
    virtual std::optional<PendingHoistRestoration> captureHoistForReload() const;
    virtual void restoreHoist(const std::optional<PendingHoistRestoration> &pending);

    // Copy and cut: the text of a range with the rows folded under it, and whole tables.
    virtual QString getParagraphString(QHRange range) const;
    virtual QString textForRange(QHRange range, bool includingFoldedChildren);
    virtual QList<FoldedSection> removeFoldedSectionsInRange(QHRange range);
    struct TableSelectionInfo {
        bool touchesTable = false;
        bool isCompleteTable = false;
        QSet<QUuid> partialTableIDs;
        std::optional<QHRange> expandedRange;
    };
    virtual TableSelectionInfo analyzeTableSelection(QHRange range) const;
    virtual std::optional<QHRange> rangeForParagraphIndex(qsizetype index) const;
    static bool isEmpty(const QString &str);

    // A row's styled text; a row kept without one gives its plain text, so that what goes back
    // into the storage is as long as the cache takes the row to be.
    static QHMutableAttributedString styledText(const Paragraph &row);
    // The styled texts of the rows one after another.
    static QHAttributedString joinedStyledText(const QList<Paragraph> &rows);

    // Queries over the folded sections.
    virtual QList<QUuid> orderedTaskUUIDs() const;
    // The index in foldedSections of the first section holding the text (NFC, case-sensitive).
    virtual std::optional<qsizetype> searchFoldedSections(const QString &text, const QUuid &id) const;
    virtual bool childrenFolded(qsizetype index) const;

    // The typing keys, asked by the editor before it acts. Return: true when the core took the
    // key; otherwise the editor inserts the line break in its own "Return" group and then calls
    // beginNewParagraph(), which continues the line above's indentation and list, task or quote.
    struct NewParagraph {
        bool began = false;
        bool isTask = false;
        qsizetype newIndex = -1;
    };
    virtual bool handleReturn(QHRange selectedRange);
    // The row holding the range when it is a table row whose children are folded.
    virtual std::optional<QHRange> foldedTableLine(QHRange range);
    virtual bool addLineAboveFoldedTable(QHRange range);
    virtual NewParagraph beginNewParagraph();
    // The row is only its tabs and list prefix (and its line break).
    virtual bool paragraphIsOnlyPrefix(qsizetype index);
    // Backspace over one character, or over a selection: true when the editor deletes the range
    // itself; false when the core did the edit or refused it.
    virtual bool handleSingleDelete(QHRange range);
    virtual bool handleMultipleDelete(QHRange range);
    // Tab: false when a single row was refused (the editor beeps).
    virtual bool handleTab(QHRange range);
    // Shift-Tab.
    virtual void outdent(QHRange range);
    // A space typed over range: true when the editor inserts it itself.
    virtual bool handleSpace(QHRange range);

    // Formatting of the open note: inline styles toggled at the caret or over a selection,
    // formatting cleared, a line made a heading or plain again. Each command is one undo step and
    // changes only markup characters; lines that may not be styled are left alone.
    virtual bool canStyleParagraph(qsizetype index);
    virtual bool canApplyStyle(TextStyle style, qsizetype index);
    // A quote line holding only a callout marker such as "[!NOTE]".
    virtual bool isCalloutHeader(const Paragraph &paragraph) const;
    // Characters from the row's start to its content: its tabs and its line marker.
    static qsizetype styleableOffset(const Paragraph &paragraph);
    // Where a task row's metadata words begin; none for other rows or a task without them.
    virtual std::optional<qsizetype> taskMetadataLocation(const Paragraph &paragraph) const;
    virtual void toggleStyle(TextStyle style, QHRange range);
    virtual void clearAllFormatting(QHRange range);
    // A ready-made block written over range as one undo step.
    virtual void insertBlock(const QString &text, QHRange range);
    // Level 1 to 6 makes the row a heading of that level, 0 plain text; other levels do nothing.
    virtual void setHeadingLevel(int level, QHRange range);

    // Focus mode: the whole table or fenced code block at a location (none elsewhere: the editor
    // focuses the paragraph or sentence itself), every table's range merged where they touch, and
    // what to dim around the focused range, in text order.
    virtual std::optional<QHRange> focusBlockRange(qsizetype location);
    virtual QList<QHRange> tableRanges();
    virtual QList<QHRange> focusDimRanges(QHRange focused, bool keepingTables);

    // Code blocks are coloured line by line from the state the line above left open. A memo per
    // code line (its block's language, the highlighter's state at its start and end, a hash of its
    // text) gives any line's context without rescanning its block; lines whose colours must be
    // redone because a line above now ends otherwise, or the block's language changed, are queued.
    struct CodeLineMemo {
        size_t textHash = 0;
        std::optional<QString> language;
        QHCodeLineState start;
        QHCodeLineState end;
        friend bool operator==(const CodeLineMemo &, const CodeLineMemo &) = default;
    };
    struct CodeLineRecolour {
        qsizetype index = -1;
        QHRenderContext context;
    };
    // The memo of a code line that follows the line of memo above in its block, or without one,
    // of the first line of a block that fenceLine opens; and the context a memo gives its line.
    // Pure: rows styled away from a core (at a load) colour their code as the core does.
    static CodeLineMemo nextCodeLineMemo(const QString &line, const CodeLineMemo *above, const QString &fenceLine);
    static QHRenderContext codeLineContext(const CodeLineMemo &memo);
    // Memos by row id; lines that no longer exist keep theirs.
    virtual const QHash<QUuid, CodeLineMemo> &codeLineMemos() const { return m_codeLineMemos; }
    virtual QHRenderContext codeBlockContext(const Paragraph &paragraph);
    virtual QHRenderContext codeBlockContext(qsizetype index);
    // From the row with the id on, while the lines' memo inputs keep changing, in index order.
    virtual QList<CodeLineRecolour> codeLinesToRecolour(const QUuid &id);

    // After an edit the editor restyles the row holding range's location: the row's text, type,
    // tab level and render context go to renderParagraph, and what it returns is written back,
    // attributes only. A rendering of another length or with other characters is logged and not
    // written. Registers no undo and leaves the rows alone.
    using RenderParagraph = std::function<QHMutableAttributedString(
        const QString &text, const ParagraphType &type, int tabLevel, const QHRenderContext &context)>;
    // While it renders and writes, isPerformingReplacements() is true and a nested call does nothing.
    virtual void performReplacements(QHRange range, const RenderParagraph &renderParagraph);

    // Ordered lists read 1, 2, 3: each renumbers the list around a line, rewriting only wrong
    // numbers inside the caller's undo group.
    virtual void renumberOrderedList(qsizetype location);
    virtual void renumberAllOrderedLists();
    virtual void adjustList(qsizetype paragraphIndex);
    // The lists at both ends of text just inserted.
    virtual void adjustListAfterDrop(QHRange range);
    // After the item at index moved one level deeper.
    virtual void arrangeListAfterTab(qsizetype index);

    // Line classification.
    virtual void updateItemProperties(qsizetype from, qsizetype to);
    virtual void markTables(QHParagraphList &list);
    virtual void regroupTables(QHParagraphList &list, qsizetype from, qsizetype to);
    virtual void groupTables(
        QHParagraphList &list, qsizetype from, qsizetype to, const QHash<qsizetype, QUuid> &keepingIDs);
    virtual bool isTableSeparator(const Paragraph &paragraph) const;
    virtual void pairCodeFences(QHParagraphList &list);
    virtual void markCommentSpans(QHParagraphList &list);
    static int blockQuoteLevel(const QString &text, QHRange range);

    // Identities across rebuilds.
    virtual void rebuildParagraphCachePreservingIdentity();
    virtual void adoptParagraphIdentities(const QList<Paragraph> &old);
    // Pairs the old lines with the new lines that continue them; an old line that disappeared
    // names the new line that takes over what it carried. Lines compare in NFC.
    static LineAlignment alignParagraphLines(const QStringList &oldLines, const QStringList &newLines);

    // The whole note, for saving: every hoist left and every fold opened. None changes the model.
    virtual qsizetype countOfCharactersCurrentlyFolded() const;
    virtual std::optional<QString> fullDocumentText() const;
    virtual SavableState savableState(std::optional<QHRange> cursorRange) const;
    virtual std::optional<QString> visibleDocumentText() const;
    virtual qsizetype hoistPrefixCharLength() const;
    virtual QList<Paragraph> virtualFullParagraphs() const;
    virtual std::optional<qsizetype> fullDocIndex(const QUuid &paragraphID) const;
    virtual QList<int> foldedParentIndices() const;
    struct TaskParagraphEntry {
        int paragraphIndex = 0;
        QUuid id;
        QString hash;
    };
    virtual QList<TaskParagraphEntry> taskParagraphEntries() const;

    // Tasks of the note. A task's identity is its row's id; the note file keeps it beside the
    // task's line number and hash, and restoreTaskIdentities() gives it back to the rows of a
    // freshly built cache, before any fold is restored.
    virtual void restoreTaskIdentities(const QList<QHFileFrontMatter::TaskEntry> &from);
    // The visible task rows and, after each folded row, the task rows directly in its section
    // (their paragraphIndex is the folded row's).
    virtual QList<TaskDisplayInfo> collectTaskInfo() const;
    // A visible task row only.
    virtual std::optional<TaskDisplayInfo> taskDisplayInfo(const QUuid &paragraphID) const;

    // Task checkboxes and status: one undo step each, then onTaskDiscreteChange. Done tasks of a
    // collection note carry " done:" and the day; a repeating one gets its next occurrence.
    // The id of the task whose checkbox changed; none when nothing changed.
    virtual std::optional<QUuid> cycleTaskCheckbox(qsizetype at);
    // False when nothing changed: no such task, a raw value outside 0 to 3 or the same status.
    virtual bool setTaskStatus(const QUuid &paragraphID, int toStatusRaw);
    // One edit of the text: a removal of -delta characters at location, or an insertion of delta.
    struct TextEdit {
        qsizetype location = 0;
        qsizetype delta = 0;
        friend bool operator==(const TextEdit &, const TextEdit &) = default;
    };
    // Closes the repeat rule of the completed task on row at and inserts its next occurrence
    // below the task's block; the edits in the order made. Joins the caller's undo group.
    virtual QList<TextEdit> advanceRepeatingTask(qsizetype at, const QDateTime &completedOn);
    // The clock behind "now" and "today"; tests set a fixed one. None restores the system clock.
    using TimeSource = std::function<QDateTime()>;
    virtual void setClock(TimeSource clock) { m_clock = std::move(clock); }
    virtual QDateTime now() const;

    // What lies under a row, folded children read in place.
    virtual TaskSummary taskStats(qsizetype forParagraph) const;
    using EstimateLookup = std::function<std::optional<QString>(const QUuid &rowID)>;
    // The sum of the readable estimates of the open rows under the row, field by field; none when
    // nothing under it has one or the sum is zero.
    virtual std::optional<QHBikeAttributeValues::Duration> estimateTotal(
        qsizetype forParagraph, const EstimateLookup &estimateFor) const;
    // A heading's rows up to the next heading of its rank or higher; any other row's deeper or
    // empty rows.
    virtual QList<qsizetype> childIndices(qsizetype of) const;
    virtual bool hasChildren(qsizetype index) const;

    // The metadata words of a task's text: what follows "due:", "done:", "priority:" and
    // "scheduled:" (the last word of a key wins).
    struct TaskMetadataValues {
        std::optional<QString> due;
        std::optional<QString> done;
        std::optional<QString> priority;
        std::optional<QString> scheduled;
        friend bool operator==(const TaskMetadataValues &, const TaskMetadataValues &) = default;
    };
    static TaskMetadataValues parseTaskMetadata(const QString &text);
    // The text without its "due:", "done:" and "priority:" words, single-spaced; a "scheduled:"
    // word stays.
    static QString stripTaskMetadata(const QString &text);

    // Moving rows as outline units: up and down, under another row ("Move To") and by drag and
    // drop. Each move is one undo step ("Move" or "Move To") that undo and redo replay by row id.
    using RowUnit = QHRowUnit;
    using BikeRow = QHBikeRow;
    using RowMoveSelection = QHRowMoveSelection;
    static QList<RowUnit> rowUnits(const QList<Paragraph> &paragraphs);
    static QList<RowUnit> rowUnits(const QHParagraphList &paragraphs);
    static QList<BikeRow> bikeRows(const QList<RowUnit> &units, const QHParagraphList &paragraphs);
    static QList<BikeRow> bikeRows(const QList<RowUnit> &units, const QList<Paragraph> &paragraphs);
    struct BikeRowShape {
        bool isHeading = false;
        int level = 0;
        int tab = 0;
    };
    static QList<int> bikeDepths(const QList<BikeRowShape> &rows);
    static bool unitsContainHeading(const QList<RowUnit> &units, qsizetype from, qsizetype through);
    virtual QHSelectedRowUnits selectedRowUnits(QHRange selection, QHRowMoveRule rule, const QList<RowUnit> &units);
    virtual RowMoveSelection rowMoveSelection(QHRange selection, qsizetype fallbackIndex);
    virtual std::optional<qsizetype> indexForParagraphId(const QUuid &id) const;
    // The proposed outline order (every unit once) checked: the nesting change of each moved row by
    // unit index, or none when the outline is not allowed.
    virtual std::optional<QHash<qsizetype, QHRowShift>> bikeOutlineShifts(
        const QList<BikeRow> &rows, const QSet<qsizetype> &moved, const QList<QHRowBikeEntry> &order) const;
    static QHRowShifts paragraphShifts(
        const QHash<qsizetype, QHRowShift> &shifts, const QList<BikeRow> &rows, const QHParagraphList &paragraphs);
    virtual int deepestFoldedHeadingLevel(const QUuid &inFoldOf) const;
    // The one applier of every row move; answers the list numbers it rewrote.
    virtual std::shared_ptr<ListNumberChanges> applyRowMove(const QList<QUuid> &rowIDs,
        const std::optional<QUuid> &before, const QHRowShifts &shifts, bool shiftsBlankLines,
        const RowMoveSelection &selection, bool renumbersLists);
    virtual QHRowMovePlanResult planRowMove(QHRange selection, QHRowMoveDirection direction, QHRowMoveRule rule);
    virtual QHRowMoveOutcome moveRows(QHRange selection, QHRowMoveDirection direction, QHRowMoveRule rule);
    virtual QList<QHMoveTarget> moveToTargets(QHRange selection, QHRowMoveRule rule, bool allRows);
    virtual QList<QHMoveTarget> moveToTargets(QHRange selection, QHRowMoveRule rule, const QString &query);
    virtual QHRowMoveOutcome moveRows(QHRange selection, const QUuid &to, QHRowMoveRule rule, QHMoveToMode mode);
    virtual std::optional<QHRowDrag> rowDrag(qsizetype fromParagraph, QHRowMoveRule rule);
    virtual std::optional<qsizetype> rowDropLocation(qsizetype location, const QHRowDrag &drag) const;
    virtual QHRowMoveOutcome dropRows(const QHRowDrag &drag, qsizetype location, QHRowMoveRule rule);
    // The nesting changes the last row move made to its rows, by id: a line gives up no more tabs
    // than it has, and heading levels stay between 1 and 6, so these can be less than asked.
    const QHRowShifts &lastAppliedRowShifts() const { return m_lastAppliedRowShifts; }
    // The rows the last applied move took along, in order, and the folded rows it opened for a
    // shift with how many rows each hid.
    const QList<QUuid> &lastMovedRowIDs() const { return m_lastMovedRowIDs; }
    const QList<QUuid> &lastReopenedRowIDs() const { return m_lastReopenedRowIDs; }
    const QHash<QUuid, qsizetype> &lastReopenedRowCounts() const { return m_lastReopenedRowCounts; }
    // How many rows each folded row's section holds, by the row's id.
    QHash<QUuid, qsizetype> foldedRowCounts() const;
    // Folds the shown rows with these ids in one batch, each hiding no more rows than counts says
    // (rows that came to stand under it since stay shown); registers no undo.
    // With exactly (for undo), each hides exactly the rows counts says, whatever the fold rules now
    // make of the rows (a move can change which fences pair up); a row without a count folds by
    // the rules.
    void refoldRows(const QList<QUuid> &ids, const QHash<QUuid, qsizetype> &counts, bool exactly = false);

    // Fold consistency, written to the log; none repairs anything.
    virtual void checkFoldedSectionsIntegrity(const QString &context) const;
    virtual void logFoldIntegrityIfBroken(const QString &context) const;
    virtual int reportFoldIntegrity(const QString &context) const;

    // Paragraphs kept outside the storage (folded sections, hoist levels).
    struct RefreshCounts {
        int rendered = 0;
        int kept = 0;
    };
    using StashRenderer = std::function<std::shared_ptr<const QHAttributedString>(const Paragraph &)>;
    virtual RefreshCounts refreshStashedAttrText(const StashRenderer &render);
    struct StashCounts {
        int sections = 0;
        int paragraphs = 0;
    };
    virtual StashCounts stashDiagnostics() const;
    virtual bool hasStashedContent() const;
    // The view's rows with every fold opened; none when the cache is empty.
    virtual std::optional<QList<Paragraph>> virtualUnfoldAll() const;

protected:
    virtual const QList<Paragraph> &parCopy() const { return m_parCopy; }
    virtual const QHRecentlyDeletedLines &recentlyDeletedParagraphs() const { return m_recentlyDeleted; }
    virtual bool cacheValid() const { return m_cacheValid; }
    virtual qsizetype lastIndexFound() const { return m_lastIndexFound; }
    virtual const std::shared_ptr<ListNumberChanges> &listNumberRecorder() const { return m_listNumberRecorder; }
    virtual void setListNumberRecorder(std::shared_ptr<ListNumberChanges> recorder)
    {
        m_listNumberRecorder = std::move(recorder);
    }
    // Helpers of the typing keys.
    virtual bool rangeEndsWithLineBreak(QHRange range) const;
    virtual bool shouldInsertNewlineOnReturn(qsizetype index);
    // Empties the row at index down to nothing (an empty list item ended by Return).
    virtual void handleReturnAfterNewParagraph(qsizetype index);
    // Removes the delimiter pair of the style span whose delimiter range touches; true when it did.
    virtual bool deleteStyleDelimiters(QHRange range);
    // The caret distance characters before the end of the row's content, not before its start.
    virtual void restoreCaret(const QUuid &id, qsizetype distanceFromContentEnd);
    // The end of range less a final line feed.
    virtual qsizetype contentEnd(QHRange range) const;
    // After the item at index moved one level shallower.
    virtual void arrangeListAfterOutdent(qsizetype index);
    virtual const QList<WipedRows> &wipedRows() const { return m_wipedRows; }
    virtual bool hoistUndoSuppressed() const { return m_hoistUndoSuppressed; }
    virtual void setHoistUndoSuppressed(bool value) { m_hoistUndoSuppressed = value; }

    virtual UndoSnapshot undoSnapshot(QHRange range) const;

    // The rows of a section as they show again, and the sections of the folds nested in them.
    struct OpenedSection {
        QList<Paragraph> rows;
        QList<FoldedSection> sections;
    };
    // nestedCounts: the section's own record of how many rows each folded row in it hides;
    // following: the character the rows come to stand before.
    static OpenedSection openSection(
        QList<Paragraph> rows, const QHash<QUuid, qsizetype> &nestedCounts, QChar following = QChar());
    // The same with the folds nested in it opened too, as opening its rows level by level would
    // open them: no section is left.
    static OpenedSection openSectionCompletely(QList<Paragraph> rows);

    // The one primitive through which the core's editing operations change the text; the cache
    // follows through the storage's hook.
    virtual void replaceTextRegisteringUndo(QHRange range, const QString &string);

    virtual void rememberWipedRows();
    virtual void restoreWipedRowIdentities();
    virtual void syncFoldFlags(qsizetype from, qsizetype to);
    virtual void rememberDeletedParagraphs(qsizetype from, qsizetype to);
    virtual void rememberDeletedParagraph(qsizetype index);
    // Each answers the range around which the caller classifies the rows again.
    virtual QHRange removeTextFromCache(qsizetype location, qsizetype length);
    // Moves the fold of row from to row to, whose line the rest of from's line joined.
    virtual void handOverFold(qsizetype from, qsizetype to);
    virtual QHRange insertTextIntoCache(qsizetype location, qsizetype length, qsizetype delta);

    // Appends the rows of sections no row owns (ids not yet in the list); answers their ids.
    QList<QUuid> appendOrphanedFoldedChildren(
        const QList<FoldedSection> &sections, QList<Paragraph> &paragraphs, bool log = true) const;
    static void appendLineBreak(const QHAttributedString &lineBreak, Paragraph &paragraph);

private:
    QHTextMutator &text() const;
    // A row's characters read from the storage; empty when the row lies past its end.
    QString lineText(const Paragraph &row) const;
    QHParagraphGrouping grouping(QHParagraphList &list) const;
    // The rows of the whole text, each lexed on its own, with every grouping decided.
    static QHParagraphList buildRows(const QString &string, const QHMutableAttributedString &styled, bool tables);
    // Lexes rows from..to again from the storage; answers whether a row became or stopped being
    // a fence or a table row.
    struct Relexed {
        bool fences = false;
        bool tableRows = false;
    };
    Relexed relex(qsizetype from, qsizetype to);
    // A fresh row of an edit, taking a recently deleted line's identity when its text matches.
    Paragraph newEditRow(QHRange range, const QString &text);
    std::optional<QUuid> takeRecentlyDeletedID(const QString &text);
    // Whether the rows from..to are each exactly one line of the text.
    bool rowsMatchLines(qsizetype from, qsizetype to) const;
    QList<Paragraph> virtualFullParagraphs(QList<QUuid> *orphans) const;
    void indexFoldedSections();
    // The first visible row with the id; hint is tried first.
    std::optional<qsizetype> indexOfRow(const QUuid &id, qsizetype hint = -1) const;
    // A copy of the row with its characters and attributes as styled shows them (styled holds
    // the storage's text from offset on; characters reads its characters, rows in text order
    // reading them fastest).
    using CharacterReader = QHMutableAttributedString::CharacterReader;
    static Paragraph stashedCopy(
        const Paragraph &row, const QHMutableAttributedString &styled, CharacterReader &characters, qsizetype offset);
    // The same in place: the row takes its characters and attributes from styled.
    static void readStyledText(
        Paragraph &row, const QHMutableAttributedString &styled, CharacterReader &characters, qsizetype offset);
    // The same for each of the rows, in order.
    static void readStyledText(
        QList<Paragraph> &rows, const QHMutableAttributedString &styled, CharacterReader &characters, qsizetype offset);
    // Rows going into the cache: rows that come back from a code block or a comment have their
    // own type read again, so that the groupings can be decided anew.
    void insertRows(qsizetype index, const QList<Paragraph> &rows);
    void insertRows(qsizetype index, QList<Paragraph> &&rows);
    void adoptRows(const QList<Paragraph> &rows);
    void adoptRows(QList<Paragraph> &&rows);
    // After rows were removed or inserted in many places of the list: what adoptRows() does with
    // the rows the list now holds, without moving them.
    void regroupAllRowsInPlace();
    // Code and comment lines carry no type of their own: the type each one's text gives, read
    // while the rows lie side by side before they go into the list, by place among them.
    using LexedTypes = std::vector<std::pair<qsizetype, ParagraphType>>;
    LexedTypes relexedHiddenTypes(const QList<Paragraph> &rows) const;
    // Gives the rows from index from on the types read for them.
    void setLexedTypes(qsizetype from, const LexedTypes &types);
    ParagraphType relexedType(const Paragraph &row) const;
    // Decides the groupings again from rows first..last on, as far as a change reaches.
    void regroupRows(qsizetype first, qsizetype last);
    // addedLineBreak: the fold gave the last row of the note the line break it lacked; undoing
    // the fold takes it away again.
    // shownRows: for the undo of an unfold, how many rows came out (the fold again hides no more).
    void registerFoldUndo(const QUuid &id, bool folded, bool addedLineBreak, qsizetype shownRows = -1);
    // A fold that hides the rows its rules take, or, given most (an undone unfold or a redone
    // fold, whose text is as the step left it), exactly that many rows as far as the note goes.
    int foldAtMost(qsizetype from, qsizetype most);
    void dropAddedLineBreak();
    // Folds or unfolds the row through the editor's replay hook; false when the row is gone.
    bool runFoldReplay(const QUuid &id, bool folding, qsizetype most = -1);
    // Where the row stands with every fold open; -1 when it is nowhere.
    qsizetype openedIndexOfRow(const QUuid &id) const;
    // The row a fold undo step changes: the row with its id while it stands at place with every
    // fold open, else the shown row standing there when it can be folded (folding, by most rows
    // when most >= 0) or opened, else the row with its id.
    std::optional<QUuid> foldReplayRow(const QUuid &id, qsizetype place, bool folding, qsizetype most) const;
    // Renumbers the item at index and the list it left, one level away by neighbourLevel.
    void arrangeListAfterLevelChange(qsizetype index, int neighbourLevel);
    // The rows before the typing keys read them: rebuilt when the cache is not valid.
    void prepareCacheForKeys();
    void registerHoistUndo(int depth, const QUuid &token);
    // Moves the rows before first and after last out of the list into the level's prefix and
    // suffix, with their characters and attributes as styled (the storage before the hoist's
    // edit) shows them and their line states kept by the level's token; answers the ids among
    // them that own a folded section.
    QSet<QUuid> stashRowsAround(
        qsizetype first, qsizetype last, const QHMutableAttributedString &styled, HoistState &level);
    // Moves the folded sections of the rows named by ids out of the core, into a hoist level.
    void stashFoldedSections(const QSet<QUuid> &ids, QList<FoldedSection> &into);
    void postHoistChanged();
    bool hasSectionWithID(const QUuid &id) const { return m_sectionIDCounts.contains(id); }
    // notStarted, inProgress, done or cancelled for the four task types; none for any other.
    static std::optional<TaskStatus> taskStatus(const ParagraphType &type);
    // The record of a task row from its line (the characters it holds).
    static TaskDisplayInfo taskInfo(const Paragraph &row, const QString &line, int paragraphIndex);
    // What a new checkbox brings with it.
    struct TaskStep {
        QChar checkbox;
        bool becomesDone = false;
        bool stopsBeingDone = false;
        // A stamp goes when the task stops being done even where done days are only reported.
        bool unstampsAlways = false;
        bool advancesRepeat = false;
    };
    struct TaskEdits {
        std::optional<TextEdit> stamp;
        QList<TextEdit> repeat;
    };
    // Replaces the checkbox of the task row (the caller has checked it and opened the undo group),
    // then stamps, reports and advances; line is the row's text before the change.
    TaskEdits applyTaskStep(qsizetype index, const QString &line, qsizetype checkboxAt, const TaskStep &step);
    // After the undo group: a row no longer done loses its strikethrough, and the application hears.
    void finishTaskChange(qsizetype index, const QUuid &id);
    // The checkbox position of a task row; none when the row is not a task line or the position
    // lies past the text.
    std::optional<qsizetype> checkboxLocation(const Paragraph &row, const QString &line) const;
    // The index of the first section of each folded row's id.
    QHash<QUuid, qsizetype> firstSectionsByID() const;
    // Visits what the counts under a row read: a folded row's section, else each child followed by
    // its own folded section. False for a folded row without a section.
    bool forEachRowUnder(qsizetype index, const std::function<void(const Paragraph &)> &visit) const;
    struct FoldStateSnapshot {
        QSet<QUuid> ids;
        QHRange selection;
        // How many rows each shown folded row hid: folding it again hides no more, so that rows
        // added right after it since stay in sight, where the text's own undo expects them.
        QHash<QUuid, qsizetype> hiddenCounts;
        // Where each folded row stands with every fold open.
        QHash<QUuid, qsizetype> openedIndices;
        // The note had no final line break: a fold that hid its last rows since gave it one,
        // which putting this state back takes away again.
        bool endedOpen = false;
    };
    FoldStateSnapshot foldStateSnapshot() const;
    // Where the rows with these ids stand in virtualUnfoldAll() (with foldedRowsOnly, the folded
    // rows with them), counted without building it; false (indices untouched) where only
    // building it tells.
    bool openedIndicesOf(const QSet<QUuid> &ids, QHash<QUuid, qsizetype> &indices, bool foldedRowsOnly) const;
    void applyFoldState(const FoldStateSnapshot &snapshot);
    // Takes away the final "\n" a fold gave a note that had none, once every fold is open.
    void dropLineBreakAddedByFold();
    // With hiddenCounts, a row named in it hides at most that many rows; with exactCounts too, it
    // hides exactly that many, whatever the rules take (undo puts back the folds it recorded).
    void foldRows(const RowFilter &filter, const QHash<QUuid, qsizetype> *hiddenCounts, bool exactCounts = false);
    // The fold-state undo step: puts restore back and registers the step that puts back the state
    // it found.
    void registerFoldStateUndo(std::shared_ptr<const FoldStateSnapshot> restore);
    // The guards' common rule: opens the accepted folded rows in one pass, as a fold-state undo
    // step when one may be recorded.
    QList<QHRange> unfoldRecordingFoldState(const RowPredicate &accepts);
    // Opens every fold with the folds nested in it in one pass (further passes only for folds
    // that pass could not reach), at most kMaxRevealSteps passes.
    void unfoldEverything();
    // With nestedToo, each accepted row opens with every fold inside it.
    QList<QHRange> unfoldRows(const RowPredicate &predicate, bool nestedToo);
    // A row's end less its final line break.
    qsizetype textEnd(const Paragraph &row) const;
    QString foldedText(const QUuid &id, QSet<QUuid> &visited) const;
    RowPredicate coveredByReplacementOf(QHRange range) const;
    // An edit at the end of a folded row whose line ends in a bare carriage return, that puts a
    // line feed right after it: the row opens and the edit moves past what came back.
    QHRange movePastRowJoinedByLineFeed(QHRange range, const QString &with);

    // Row moves: the block of rows a...b leaves the text and goes in at destination (a location of
    // the text before the move); the selection of a move is put back by row id.
    void moveRowText(qsizetype a, qsizetype b, qsizetype destination, bool renumbers,
        const std::shared_ptr<ListNumberChanges> &changes);
    void restoreRowMoveSelection(const RowMoveSelection &selection);
    // The units holding the selection's first and last rows; none on the empty last line or
    // outside every unit.
    std::optional<std::pair<qsizetype, qsizetype>> unitsUnderSelection(const QList<RowUnit> &units, QHRange selection);
    // The last outline row of the block first...last: each row takes its deeper rows below it.
    static qsizetype bikeBlockEnd(const QList<BikeRow> &rows, qsizetype first, qsizetype last);
    // The deepest heading level folded under each row's unit, for the outline check.
    std::function<int(qsizetype unit)> bikeDeepestFolded(const QList<BikeRow> &rows) const;
    QHRowMovePlanResult planBikeMove(
        const QList<RowUnit> &units, qsizetype first, qsizetype lastSelected, QHRowMoveDirection direction) const;
    // Where units firstUnit...lastUnit go under the row of targetUnit.
    QHRowMovePlanResult planMoveUnderRow(const QList<RowUnit> &units, qsizetype firstUnit, qsizetype lastUnit,
        qsizetype targetUnit, bool isSection, QHRowMoveRule rule) const;

    QHRowShifts m_lastAppliedRowShifts;
    QList<QUuid> m_lastMovedRowIDs;
    QList<QUuid> m_lastReopenedRowIDs;
    QHash<QUuid, qsizetype> m_lastReopenedRowCounts;
    QHTextMutator *m_mutator = nullptr;
    QHParagraphList m_paragraphs;
    QList<Paragraph> m_parCopy;
    QList<FoldedSection> m_foldedSections;
    double m_lastFoldTime = 0;
    UptimeClock m_uptimeClock;
    bool m_foldJustOccurred = false;
    bool m_unfoldJustOccurred = false;
    // Whether the last fold gave the note's last row the line break it lacked.
    bool m_foldAddedLineBreak = false;
    // How many rows the last unfold showed.
    qsizetype m_lastUnfoldedRowCount = 0;
    std::optional<QList<Paragraph>> m_newParagraphs;
    QList<HoistState> m_hoistStack;
    // The line states of the rows a hoist level set aside, by the level's token: rows that come
    // back with them need grouping again only where the section meets them.
    struct StashedLineStates {
        std::vector<QHParagraphList::LineState> prefix;
        std::vector<QHParagraphList::LineState> suffix;
    };
    QHash<QUuid, StashedLineStates> m_hoistLineStates;
    bool m_hoistJustOccurred = false;
    bool m_unhoistJustOccurred = false;
    bool m_justDroppedParagraph = false;
    bool m_codeBlockPairingChanged = false;
    bool m_taskCountsChanged = false;
    bool m_tableGroupingChanged = false;
    bool m_isReRenderingTables = false;
    QList<int> m_headingFoldOrphanedIndices;
    bool m_isPerformingReplacements = false;
    QList<QUuid> m_codeRecolourFrom;
    QList<Paragraph> m_deletedParagraphs;
    DoneDateChanged m_onDoneDateChanged;
    QHRecentlyDeletedLines m_recentlyDeleted;
    bool m_droppedParagraphsAtEnd = false;
    bool m_cacheValid = false;
    qsizetype m_lastIndexFound = 0;
    bool m_suppressUndoRegistration = false;
    RowMoveReplayHook m_rowMoveReplayHook;
    std::shared_ptr<ListNumberChanges> m_listNumberRecorder;
    FoldReplayHook m_foldReplayHook;
    QList<WipedRows> m_wipedRows;
    bool m_lastUnhoistKeptSelection = false;
    bool m_hoistUndoSuppressed = false;
    QHEditorCapabilities m_capabilities = QHEditorCapabilities::all();
    TaskChanged m_onTaskDiscreteChange;
    TimeSource m_clock;
    // How many sections carry each id.
    QHash<QUuid, int> m_sectionIDCounts;
    // Code colouring and restyling.
    CodeLineMemo codeLineMemo(qsizetype index);
    QString paragraphText(qsizetype index) const;
    void queueCodeRecolour(qsizetype after);
    QHash<QUuid, CodeLineMemo> m_codeLineMemos;
};
