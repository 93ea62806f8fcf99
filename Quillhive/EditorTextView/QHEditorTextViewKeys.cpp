// The keyboard side of the text view: the key-down chain, commands by selector, Tab, Return,
// the deletions, caret movement and selection extension, undo, and the plain clipboard.

#include "QHEditorTextView.h"
#include "QHEditorPanels.h"

#include "QHEditorFindBar.h"
#include "QHEditorKeyBindings.h"
#include "QHEditorTextViewPanels.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Rendering/QHNeatTableSelection.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHTypingUndo.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QScrollBar>

// Turns key presses into text, caret moves and commands. keyDown offers a key to the open panels,
// then to the fold shortcut, then to baseKeyDown, which tries a bound selector and falls back on
// typing the key's text. doCommandBySelector leads to the editing methods, which deal with tables,
// folded tables and code before they reach the core's outliner rules or the base operations.
// Movement and deletion by unit share boundary(), and work from m_selection, with m_anchor marking
// the fixed end. Deletions finish with markEmptiedStorage(), and those that correct the caret must
// measure the text length beforehand.
Q_LOGGING_CATEGORY(qhRowMoveLog, "com.quillhive.RowMove")

namespace {

// The text of the line holding index and where it starts (its line break left out).
struct Line {
    qsizetype start = 0;
    QString text;
};

Line lineAt(const QString &text, qsizetype index)
{
    const QHRange line = QHEditorTextView::textLineOf(text, index);
    return { line.location, text.mid(line.location, line.length) };
}

// Backspace runs itself again after widening the selection; never more often than this.
constexpr int maxBackspaceRounds = 4;

} // namespace

// ---- The key-down chain ----

void QHEditorTextView::keyPressEvent(QKeyEvent *event)
{
    keyDown(event);
}

// The whole chain runs between beginUserAction and endUserAction, so a new branch must not return
// early and leave the action open. A key taken by a panel or by the fold shortcut leaves
// m_deleteEmptiedStorage as it was.
void QHEditorTextView::keyDown(QKeyEvent *event)
{
    beginUserAction();
    // This branch just logs. The key still goes on through the chain below.
    if (QHEditorKeyBindings::isRowMoveKey(event->keyCombination())) {
        // Qt's special keys have values wider than 16 bits, so the log holds their low half:
        // Key_Up, 0x01000013, shows as 19.
        qCInfo(qhRowMoveLog, "Ctrl-Cmd arrow reached keyDown, keyCode %hu, flags %lu — menu did not handle it",
            static_cast<unsigned short>(event->key() & 0xffff), static_cast<unsigned long>(event->modifiers().toInt()));
    }
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.editorEngaged"));
    if (offerKeyToPanels(event)) {
        // 4. An open panel took the key.
    } else if ((event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::ShiftModifier)
        && event->key() == Qt::Key_L) {
        if (m_editorDelegate)
            m_editorDelegate->toggleFoldAtCaret();
    } else {
        // Cleared before the key runs and not after, because a deletion made by this same key may
        // set it again through markEmptiedStorage().
        m_deleteEmptiedStorage = nullptr;
        baseKeyDown(event);
    }
    endUserAction();
}

void QHEditorTextView::baseKeyDown(QKeyEvent *event)
{
    // A selector that returns false does not end the key: it goes on to the text check below.
    // cancelOperation: does this when no find bar is visible.
    if (const std::optional<QString> selector = QHEditorKeyBindings::selector(event->keyCombination())) {
        if (doCommandBySelector(*selector))
            return;
    }
    const QString text = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl with Alt is AltGr on many keyboards: it types.
    const bool commandKey = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    // Return, Tab and Escape carry control characters as their text. The isPrint test keeps those
    // out of the note when no selector took them.
    if (!text.isEmpty() && !commandKey && text.front().isPrint()) {
        insertText(text);
        ensureCaretVisible();
        return;
    }
    // Qt passes an ignored key event on to the parent widget, so a key with no use here can still
    // be used there.
    event->ignore();
}

// ---- Commands ----

bool QHEditorTextView::doCommandBySelector(const QString &selector)
{
    // Plain caret movements are marked for the selection filter.
    const bool plainMove = (selector.startsWith(QStringLiteral("move")) || selector == QStringLiteral("pageUp:")
                               || selector == QStringLiteral("pageDown:"))
        && !selector.contains(QStringLiteral("AndModifySelection")) && !selector.contains(QStringLiteral("Row"));
    // moveRowUp: and moveRowDown: also start with "move", so the exclusion of "Row" above is what
    // lets them reach the command table. Without it they would end in baseMove, which doesn't know
    // them, and the row would stay put. The result of baseMove is dropped here: a plain move
    // counts as handled even when the caret can't go further.
    if (plainMove) {
        // The old value is put back instead of false, so a move started inside another one doesn't
        // clear the mark too early.
        const bool was = m_movingCaretByKey;
        m_movingCaretByKey = true;
        if (selector == QStringLiteral("moveLeft:") || selector == QStringLiteral("moveBackward:"))
            moveLeft();
        else
            baseMove(selector);
        m_movingCaretByKey = was;
        return true;
    }
    if (selector.contains(QStringLiteral("AndModifySelection"))) {
        const bool right
            = selector.startsWith(QStringLiteral("moveRight")) || selector.startsWith(QStringLiteral("moveForward"));
        const bool left
            = selector.startsWith(QStringLiteral("moveLeft")) || selector.startsWith(QStringLiteral("moveBackward"));
        // Just the one-character selectors set a step. moveWordRightAndModifySelection: starts
        // with "moveWord", so it passes with m_selectionStep unset. The step holds for this one
        // baseMove call and is reset right after.
        if (right || left)
            m_selectionStep = right ? SelectionStep::right : SelectionStep::left;
        baseMove(selector);
        m_selectionStep.reset();
        return true;
    }
    using Command = void (QHEditorTextView::*)();
    static const QHash<QString, Command> commands {
        { QStringLiteral("insertTab:"), &QHEditorTextView::insertTab },
        { QStringLiteral("insertBacktab:"), &QHEditorTextView::insertBacktab },
        { QStringLiteral("indentRow:"), &QHEditorTextView::indentRow },
        { QStringLiteral("outdentRow:"), &QHEditorTextView::outdentRow },
        { QStringLiteral("insertNewline:"), &QHEditorTextView::insertNewline },
        { QStringLiteral("insertLineBreak:"), &QHEditorTextView::insertNewline },
        { QStringLiteral("deleteBackward:"), &QHEditorTextView::deleteBackward },
        { QStringLiteral("deleteForward:"), &QHEditorTextView::deleteForward },
        { QStringLiteral("deleteWordBackward:"), &QHEditorTextView::deleteWordBackward },
        { QStringLiteral("deleteToBeginningOfLine:"), &QHEditorTextView::deleteToBeginningOfLine },
        { QStringLiteral("performFindPanelAction:"), &QHEditorTextView::performTextFinderAction },
        { QStringLiteral("moveRowUp:"), &QHEditorTextView::moveRowUp },
        { QStringLiteral("moveRowDown:"), &QHEditorTextView::moveRowDown },
    };
    static const QHash<QString, FoldCommand> folds {
        { QStringLiteral("foldRow:"), FoldCommand::fold },
        { QStringLiteral("unfoldRow:"), FoldCommand::unfold },
        { QStringLiteral("foldRowCompletely:"), FoldCommand::foldCompletely },
        { QStringLiteral("unfoldRowCompletely:"), FoldCommand::unfoldCompletely },
    };
    if (const auto fold = folds.constFind(selector); fold != folds.constEnd()) {
        performFoldCommand(*fold);
        return true;
    }
    // Commands from this table count as handled even if they beep or change nothing, so their key
    // is not typed as text afterwards.
    if (const auto found = commands.constFind(selector); found != commands.constEnd()) {
        (this->*(*found))();
        ensureCaretVisible();
        return true;
    }
    QHTextStorage *storage = textStorage();
    if (selector == QStringLiteral("deleteWordForward:")) {
        baseDeleteByUnit(TextUnit::word, true);
        markEmptiedStorage();
        return true;
    }
    // The end here is that of the text line, not of the wrapped line on screen. With the caret
    // already at that end, boundary() answers one position further, so the line break goes and the
    // next line is joined.
    if (selector == QStringLiteral("deleteToEndOfLine:")) {
        baseDeleteByUnit(TextUnit::paragraph, true);
        markEmptiedStorage();
        return true;
    }
    if (selector == QStringLiteral("selectAll:")) {
        if (storage)
            setSelectedRange({ 0, storage->length() });
        return true;
    }
    // The typing run is closed before the manager is asked, so typing after the undo starts a run
    // of its own. With no manager, or nothing to undo, the command still counts as handled.
    if (selector == QStringLiteral("undo:") || selector == QStringLiteral("redo:")) {
        if (QHUndoManager *undo = undoManager()) {
            breakUndoCoalescing();
            if (selector == QStringLiteral("undo:") && undo->canUndo())
                undo->undo();
            else if (selector == QStringLiteral("redo:") && undo->canRedo())
                undo->redo();
            ensureCaretVisible();
        }
        return true;
    }
    if (selector == QStringLiteral("copy:")) {
        copy();
        return true;
    }
    if (selector == QStringLiteral("cut:")) {
        cut();
        return true;
    }
    if (selector == QStringLiteral("paste:")) {
        paste();
        return true;
    }
    if (selector == QStringLiteral("showLinkEditor:")) {
        showLinkEditor();
        return true;
    }
    // Both conditions must hold: the command is valid at the moment and a maker for the panel is
    // installed. Otherwise the key is used up without effect.
    if (selector == QStringLiteral("showBikeRowAttributes:")) {
        if (validateMenuItem(selector) && QHEditorPanelMakers::installed().showBikeRowAttributes)
            QHEditorPanelMakers::installed().showBikeRowAttributes(this, m_selection.location);
        return true;
    }
    if (selector == QStringLiteral("cancelOperation:")) {
        if (m_findBar && m_findBar->isVisible()) {
            m_findBar->hide();
            return true;
        }
        return false;
    }
    return false;
}

// ---- Tab and Shift-Tab ----

void QHEditorTextView::insertTab()
{
    if (selectedNeatTableRange()) {
        beep();
        return;
    }
    if (caretIsOnFoldedTable())
        return;
    if (selectionIsInLiteralText()) {
        // The caret's place is worked out first, because the insertion changes m_selection. A tab
        // over the selection 4 to 7 should leave the caret at 5; if reactions to the edit moved
        // it, it is put back. The check against the length covers an insertion that did not take
        // place at the end of the text: with 10 characters and the caret at 10, position 11 does
        // not exist.
        const qsizetype expected = m_selection.location + 1;
        baseInsertText(QStringLiteral("\t"), m_selection);
        if (!(m_selection.length == 0 && m_selection.location == expected) && expected <= textStorage()->length()) {
            setSelectedRange({ expected, 0 });
            keepCaretAtTypewriterPosition();
        }
        return;
    }
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (!model || !model->core())
        return;
    model->setNeedsFullDisplayRefresh();
    if (!model->core()->handleTab(m_selection)) {
        beep();
        notice(QStringLiteral("Headings cannot be indented"));
    }
}

void QHEditorTextView::insertBacktab()
{
    if (selectedNeatTableRange()) {
        beep();
        return;
    }
    // In code and comments Shift-Tab does nothing and gives no sound. outdentRow tests for this
    // case itself so that it can beep.
    if (selectionIsInLiteralText())
        return;
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (!model || !model->core())
        return;
    model->setNeedsFullDisplayRefresh();
    model->core()->outdent(m_selection);
}

void QHEditorTextView::indentRow()
{
    // insertTab would type a tab character in code and return without a sound on a folded table. A
    // row command should do neither, so both cases are stopped here. A selected neat table is left
    // to insertTab, which beeps for it.
    if (selectionIsInLiteralText() || caretIsOnFoldedTable()) {
        beep();
        return;
    }
    insertTab();
}

void QHEditorTextView::outdentRow()
{
    if (selectionIsInLiteralText()) {
        beep();
        return;
    }
    insertBacktab();
}

// ---- Return ----

void QHEditorTextView::insertNewline()
{
    // 1. A whole selected neat table opens for editing.
    if (selectedNeatTableRange()) {
        editSelectedNeatTable();
        return;
    }
    QHDocumentCore *core = this->core();
    // 2. On a folded table a line may go in above it.
    if (caretIsOnFoldedTable()) {
        // Return on a folded table never types a line break at the caret. If the Markdown is
        // showing, there is no core, or the core adds no line, the key ends here without a change.
        if (m_layout->hidesMarkdown() && core && core->addLineAboveFoldedTable(m_selection))
            scrollRangeToVisible(m_selection);
        return;
    }
    // 3. An anchored note link helper closes.
    if (m_panels && m_panels->backlinkHelperAnchor)
        closeBacklinkHelper();
    // 4. Code and comments take a plain line break.
    if (selectionIsInLiteralText()) {
        const qsizetype expected = m_selection.location + 1;
        baseInsertText(QStringLiteral("\n"), m_selection);
        if (!(m_selection.length == 0 && m_selection.location == expected) && expected <= textStorage()->length()) {
            setSelectedRange({ expected, 0 });
            keepCaretAtTypewriterPosition();
        }
        return;
    }
    // 5. The core's outliner rules.
    if (!core) {
        baseInsertText(QStringLiteral("\n"), m_selection);
        return;
    }
    // True means the core has done the whole Return, so nothing below may run, or a second line
    // break would follow.
    if (core->handleReturn(m_selection))
        return;
    // 6. The line break and the new paragraph, one undo step.
    QHUndoManager *undo = undoManager();
    // The group opens before the line break goes in, so one undo takes back both the break and
    // what beginNewParagraph() adds. Breaking the typing run here and again after the group keeps
    // the words before and after Return in undo steps of their own. The flag is read again at the
    // end, and the group is closed just if it still stands.
    if (undo) {
        breakUndoCoalescing();
        undo->beginUndoGrouping();
        m_returnUndoGroupOpen = true;
    }
    // These three fields must be set before the insertion, since code that reacts to the edit
    // works with them. If m_pendingBeginNewParagraph is still true afterwards, nobody has dealt
    // with the new paragraph and it is begun below. If it was cleared and a continuation position
    // was left, the caret goes there instead.
    m_continuationCursorPosition.reset();
    m_pendingBeginNewParagraph = true;
    m_expectedCursorAfterNewline = m_selection.location + 1;
    baseInsertText(QStringLiteral("\n"), m_selection);
    if (m_pendingBeginNewParagraph) {
        m_pendingBeginNewParagraph = false;
        restoreExpectedCaretAfterNewline();
        // The core is fetched afresh, so the pointer taken before the insertion need not have
        // outlived it. The caret is restored first, so the new paragraph begins from the expected
        // place.
        if (QHDocumentCore *now = this->core())
            now->beginNewParagraph();
    } else if (m_continuationCursorPosition) {
        setSelectedRange(*m_continuationCursorPosition);
        keepCaretAtTypewriterPosition();
    }
    m_continuationCursorPosition.reset();
    m_expectedCursorAfterNewline.reset();
    if (m_returnUndoGroupOpen) {
        m_returnUndoGroupOpen = false;
        if (undo) {
            undo->endUndoGrouping();
            undo->setActionName(QStringLiteral("Return"));
        }
        breakUndoCoalescing();
    }
    // Text typed next starts in the body font, whatever font the line that was left had.
    m_typingAttributes.insert(QHTextAttributes::font(), QHEditorSettings::shared().bodyFont());
}

// ---- Neat tables ----

void QHEditorTextView::editSelectedNeatTable()
{
    if (!selectedNeatTableRange() || !core())
        return;
    if (isReadOnlyNote()) {
        beep();
        return;
    }
    // The handler wants a table's ID, not a range, so the ID is read from the paragraph at the
    // start of the selected table.
    if (const std::optional<Paragraph> first = paragraphAt(selectedNeatTableRange()->location);
        first && first->inTable && m_tableHandler)
        m_tableHandler->beginEditing(first->tableID);
}

void QHEditorTextView::deleteSelectedNeatTable()
{
    if (!selectedNeatTableRange())
        return;
    if (m_viewControl && (m_viewControl->isShowingArchivedNote() || m_viewControl->isShowingTrashedNote())) {
        beep();
        return;
    }
    QHTextStorage *storage = textStorage();
    // The table goes with its line breaks, so no empty line stays behind.
    const std::optional<QHRange> found = m_layout->hiddenNeatTableRange(m_selection.location);
    if (!found)
        return;
    const std::optional<QHRange> table = QHNeatTableSelection::deletion(*found, storage->string());
    // The order matters. The hoist check comes first, so a refused deletion doesn't open folds.
    // baseShouldChangeText comes last, directly before the edit, and is matched by didChangeText()
    // after it. If one of them refuses, text and selection stay as they are.
    if (caretDeleteRemovesHoistRoot(*table, QString()) || !unfoldBeforeReplacing(*table, QString())
        || !baseShouldChangeText(*table, QString()))
        return;
    storage->deleteCharacters(*table);
    didChangeText();
    setSelectedRange({ std::min(table->location, storage->length()), 0 });
}

// ---- Deletions ----

void QHEditorTextView::markEmptiedStorage()
{
    QHTextStorage *storage = textStorage();
    if (!storage || storage->length() != 0)
        return;
    // A note that still has text returned above, so deletions can call this afterwards without
    // checking whether they removed anything. The mark is the storage itself and lasts until the
    // next key that reaches baseKeyDown, or the next input method commit.
    m_deleteEmptiedStorage = storage;
    // The composition is drawn over the text and isn't part of it, so emptying the storage doesn't
    // remove it. It is dropped here, and the input method is reset below so that it doesn't carry
    // on with a composition the view no longer has.
    if (!m_preedit.isEmpty()) {
        m_preedit.clear();
        viewport()->update();
    }
    if (QInputMethod *method = QGuiApplication::inputMethod())
        method->reset();
}

void QHEditorTextView::baseDelete(QHRange range)
{
    QHTextStorage *storage = textStorage();
    if (!storage || range.length <= 0)
        return;
    // The start is limited to the text length before the range is cut to fit, so a range from
    // before a shortening edit can't reach past the end.
    range = qhRangeWithin({ std::min(range.location, storage->length()), range.length }, storage->length());
    if (!shouldChangeTextInRange(range, QString()))
        return;
    storage->deleteCharacters(range);
    // The caret moves before didChangeText(), so code run by that call doesn't find a selection
    // that still covers deleted text.
    setSelectedRange({ range.location, 0 });
    didChangeText();
}

qsizetype QHEditorTextView::boundary(qsizetype position, TextUnit unit, bool forward) const
{
    const QHTextStorage *storage = textStorage();
    if (!storage)
        return 0;
    const QString text = storage->string();
    // The unit functions see one line and count from its start, so positions are turned into
    // offsets and back. In "ab\ncd", going backward from 3 crosses the break to 2, and going
    // forward from 2 gives 3. From 4, the paragraph unit gives 3 backward and 5 forward. At either
    // end of the text the position comes back unchanged, which makes a deletion of length zero
    // that baseDelete ignores.
    const Line line = lineAt(text, position);
    const qsizetype lineEnd = line.start + line.text.size();
    // Across a line break one character at a time, whatever the unit.
    if (!forward && position == line.start)
        return std::max<qsizetype>(position - 1, 0);
    if (forward && position == lineEnd)
        return std::min(position + 1, text.size());
    const qsizetype offset = position - line.start;
    switch (unit) {
    case TextUnit::character:
        return line.start
            + (forward ? QHUnicode::graphemeBoundaryAfter(line.text, offset)
                       : QHUnicode::graphemeBoundaryBefore(line.text, offset));
    case TextUnit::word:
        return line.start
            + (forward ? QHUnicode::wordEndAfter(line.text, offset) : QHUnicode::wordStartBefore(line.text, offset));
    case TextUnit::paragraph:
        return forward ? lineEnd : line.start;
    }
    return position;
}

void QHEditorTextView::baseDeleteByUnit(TextUnit unit, bool forward)
{
    if (!textStorage())
        return;
    if (m_selection.length > 0) {
        baseDelete(m_selection);
        return;
    }
    const qsizetype caret = m_selection.location;
    const qsizetype to = boundary(caret, unit, forward);
    // Works in both directions: from caret 5 a boundary at 2 gives the range {2, 3}, and one at 8
    // gives {5, 3}.
    baseDelete({ std::min(caret, to), std::abs(to - caret) });
}

void QHEditorTextView::baseDeleteToBeginningOfLine()
{
    if (m_selection.length > 0) {
        baseDelete(m_selection);
        return;
    }
    const qsizetype caret = m_selection.location;
    // This is the line as laid out on screen, so in a wrapped paragraph the deletion stops at the
    // wrap. With the caret already at its start, one character before it goes instead: caret 12 on
    // a line starting at 12 gives {11, 1}. At 0 the range is empty and nothing happens.
    const QHRange line = m_layout->lineRange(caret);
    const qsizetype from = line.location < caret ? line.location : std::max<qsizetype>(caret - 1, 0);
    baseDelete({ from, caret - from });
}

void QHEditorTextView::deleteBackward()
{
    // The rounds of Backspace call deleteBackwardRunning and not this method, so the panel
    // deletion begins and ends once for a key press, however many rounds it takes.
    const unsigned anchored = selectedNeatTableRange() ? 0 : beginPanelDeletion();
    deleteBackwardRunning(0);
    endPanelDeletion(anchored);
}

void QHEditorTextView::deleteBackwardRunning(int depth)
{
    QHTextStorage *storage = textStorage();
    // 1. A whole selected neat table.
    if (selectedNeatTableRange()) {
        deleteSelectedNeatTable();
        return;
    }
    // 3. A folded table.
    if (caretIsOnFoldedTable())
        return;
    // 4.
    m_pendingBeginNewParagraph = false;
    // 5. Never join a line with a code fence line.
    if (caretTouchesCodeFence()) {
        beep();
        return;
    }
    // 6. Code and comments.
    if (selectionIsInLiteralText()) {
        const qsizetype caret = m_selection.location;
        if (m_selection.length == 0 && caret > 0 && isCodeFenceLine(caret - 1)) {
            deleteCharactersDirectly({ caret - 1, 1 });
            markEmptiedStorage();
            return;
        }
        const QHRange before = m_selection;
        // The length is taken before the deletion to learn how much really went. Caret 10 and a
        // text shrinking from 50 to 48 put the caret at 8. If the deletion was refused, the
        // difference is 0 and the caret stays at 10. A deleted selection leaves the caret at its
        // start.
        const qsizetype length = storage->length();
        baseDeleteByUnit(TextUnit::character, false);
        markEmptiedStorage();
        correctCaret(before.length > 0 ? before.location
                                       : std::max<qsizetype>(before.location - (length - storage->length()), 0));
        return;
    }
    // 7. Without a model or core.
    QHDocumentCore *core = this->core();
    if (!core || !storage) {
        baseDeleteByUnit(TextUnit::character, false);
        markEmptiedStorage();
        return;
    }
    // Once the limit is reached, steps 8 to 10 are skipped and the plain deletion below ends the
    // run. Step 10 needs the limit most, as it doesn't ask for an empty selection and could find a
    // quote range again each round.
    const bool again = depth < maxBackspaceRounds;
    // 8. An empty first line goes.
    if (again && m_selection == QHRange { 0, 0 } && !core->isHoisted() && storage->length() > 0
        && storage->characterAt(0) == u'\n') {
        // A caret at 0 has nothing before it, and step 11 would just return. Selecting the line
        // break gives the next round a selection that step 12 can delete.
        setSelectedRange({ 0, 1 });
        deleteBackwardRunning(depth + 1);
        return;
    }
    // 9. A hidden task marker goes whole.
    if (again && m_selection.length == 0 && m_selection.location > 0) {
        // The lookup asks about the character before the caret, and the marker must end exactly at
        // the caret. A marker {4, 6} with the caret at 10 is selected whole, and the next round
        // deletes it as a selection.
        if (const std::optional<QHRange> marker = hiddenTaskMarkerRange(m_selection.location - 1);
            marker && marker->end() == m_selection.location) {
            setSelectedRange(*marker);
            deleteBackwardRunning(depth + 1);
            return;
        }
    }
    // 10. The last level of hidden quote marks.
    if (again) {
        if (const std::optional<QHRange> quote = lastQuoteLevelRange()) {
            setSelectedRange(*quote);
            deleteBackwardRunning(depth + 1);
            return;
        }
    }
    if (m_selection.length == 0) {
        // 11. A caret.
        const qsizetype caret = m_selection.location;
        if (caret == 0)
            return;
        const qsizetype before = caret - 1;
        QHRange meta;
        if (storage->attributedString()
                .attribute(QStringLiteral("qhTaskMeta"), before, &meta, { 0, storage->length() })
                .isValid()) {
            // The whole attribute run goes at once, with one space before it if there is one. A
            // run {12, 8} after a space at 11 becomes {11, 9}, so no stray space is left at the
            // end of the line.
            qsizetype start = meta.location;
            if (start >= 1 && storage->characterAt(start - 1) == u' ')
                --start;
            const QHRange range { start, meta.end() - start };
            if (!caretDeleteRemovesHoistRoot(range, QString()) && unfoldBeforeReplacing(range, QString())
                && baseShouldChangeText(range, QString())) {
                storage->deleteCharacters(range);
                didChangeText();
            }
            // This stands outside the condition: even when the deletion was refused, the caret
            // ends up before the run.
            setSelectedRange({ std::min(start, storage->length()), 0 });
            markEmptiedStorage();
            return;
        }
        // Mind the sense, which is the reverse of handleReturn: false means no plain deletion may
        // follow. The storage is still checked, as the core may have emptied it.
        if (!core->handleSingleDelete({ before, 1 })) {
            markEmptiedStorage();
            return;
        }
        if (isCodeFenceLine(before)) {
            deleteCharactersDirectly({ before, 1 });
            markEmptiedStorage();
            return;
        }
        // The character before the caret may be several units long (a surrogate pair, a cluster).
        const qsizetype length = storage->length();
        baseDeleteByUnit(TextUnit::character, false);
        markEmptiedStorage();
        correctCaret(std::max<qsizetype>(caret - (length - storage->length()), 0));
        return;
    }
    // 12. A selection.
    const QHRange selection = m_selection;
    core->unfoldRowJoined(selection, QString());
    const QHRange widened = core->unfoldFoldsForDeletion(selection);
    // baseDeleteByUnit deletes m_selection and takes no range, so the widened range has to become
    // the selection first, or the text added by the widening would stay.
    if (widened != selection)
        setSelectedRange(widened);
    if (!core->handleMultipleDelete(widened)) {
        markEmptiedStorage();
        return;
    }
    baseDeleteByUnit(TextUnit::character, false);
    markEmptiedStorage();
    correctCaret(widened.location);
}

void QHEditorTextView::deleteForward()
{
    if (selectedNeatTableRange()) {
        deleteSelectedNeatTable();
        return;
    }
    if (m_selection.length == 0) {
        if (const std::optional<QHRange> marker = hiddenTaskMarkerRange(m_selection.location);
            marker && marker->location == m_selection.location) {
            // The marker is selected and handed to deleteBackward, so it goes through the same
            // selection rules as with Backspace. This needs the caret exactly at the marker's
            // start.
            setSelectedRange(*marker);
            deleteBackward();
            return;
        }
    }
    baseDeleteByUnit(TextUnit::character, true);
    markEmptiedStorage();
}

void QHEditorTextView::deleteWordBackward()
{
    if (selectedNeatTableRange()) {
        deleteSelectedNeatTable();
        return;
    }
    if (m_selection.length == 0 && m_selection.location > 0) {
        const std::optional<QHRange> marker = hiddenTaskMarkerRange(m_selection.location - 1);
        // A hidden marker or quote level directly before the caret isn't a word the user can see,
        // so it is removed by Backspace's rules and no visible word goes with it.
        if ((marker && marker->end() == m_selection.location) || lastQuoteLevelRange()) {
            deleteBackward();
            return;
        }
    }
    const QHRange before = m_selection;
    const qsizetype length = textStorage() ? textStorage()->length() : 0;
    baseDeleteByUnit(TextUnit::word, false);
    markEmptiedStorage();
    if (textStorage())
        correctCaret(before.length > 0 ? before.location
                                       : std::max<qsizetype>(before.location - (length - textStorage()->length()), 0));
}

void QHEditorTextView::deleteToBeginningOfLine()
{
    // Both branches delete the same range. In code and comments the caret is also corrected
    // afterwards from the change in length: caret 20 with 8 characters removed gives 12.
    if (!selectionIsInLiteralText()) {
        baseDeleteToBeginningOfLine();
        markEmptiedStorage();
        return;
    }
    const QHRange before = m_selection;
    const qsizetype length = textStorage() ? textStorage()->length() : 0;
    baseDeleteToBeginningOfLine();
    markEmptiedStorage();
    if (textStorage())
        correctCaret(before.length > 0 ? before.location
                                       : std::max<qsizetype>(before.location - (length - textStorage()->length()), 0));
}

// ---- Caret movement ----

void QHEditorTextView::moveLeft()
{
    if (m_selection.length == 0 && m_selection.location > 0) {
        if (const std::optional<QHRange> marker = hiddenTaskMarkerRange(m_selection.location - 1);
            marker && marker->end() == m_selection.location) {
            // A single step crosses the whole marker: with {4, 6} and the caret at 10, it lands at
            // 4 and not at 9, inside text the user can't see.
            setSelectedRange({ marker->location, 0 });
            scrollRangeToVisible(m_selection);
            return;
        }
    }
    baseMove(QStringLiteral("moveLeft:"));
}

bool QHEditorTextView::baseMove(const QString &selectorName)
{
    const QHTextStorage *storage = textStorage();
    if (!storage)
        return false;
    const QString text = storage->string();
    const qsizetype length = text.size();
    const bool extending = selectorName.contains(QStringLiteral("AndModifySelection"));
    QString selector = selectorName;
    selector.remove(QStringLiteral("AndModifySelection"));
    // Brings the spellings together so that each move needs one branch:
    // moveWordBackwardAndModifySelection: becomes moveWordLeft:, with extending set.
    selector.replace(QStringLiteral("Backward"), QStringLiteral("Left"))
        .replace(QStringLiteral("Forward"), QStringLiteral("Right"));

    // The end that moves: the caret, or the end of the selection away from the anchor.
    const qsizetype anchor = m_anchor;
    // For the selection {5, 4}, an anchor at 5 makes 9 the moving end, and an anchor at 9 makes it
    // 5.
    const qsizetype active = m_selection.length == 0
        ? m_selection.location
        : (anchor == m_selection.location ? m_selection.end() : m_selection.location);
    const bool vertical = selector == QStringLiteral("moveUp:") || selector == QStringLiteral("moveDown:")
        || selector == QStringLiteral("pageUp:") || selector == QStringLiteral("pageDown:");
    if (!vertical)
        m_goalX.reset();

    qsizetype to = active;
    const Line line = lineAt(text, active);
    // A plain arrow key on a selection goes to its edge without a further step: for {5, 4}, left
    // gives 5 and right gives 9. Word moves don't do this and start from the moving end.
    const bool collapses = !extending && m_selection.length > 0;
    if (selector == QStringLiteral("moveLeft:")) {
        to = collapses ? m_selection.location : boundary(active, TextUnit::character, false);
    } else if (selector == QStringLiteral("moveRight:")) {
        to = collapses ? m_selection.end() : boundary(active, TextUnit::character, true);
    } else if (selector == QStringLiteral("moveWordLeft:")) {
        to = boundary(active, TextUnit::word, false);
    } else if (selector == QStringLiteral("moveWordRight:")) {
        to = boundary(active, TextUnit::word, true);
    } else if (vertical && collapses && selectedNeatTableRange()) {
        // A selected table is left from its first or last character.
        const bool up = selector == QStringLiteral("moveUp:") || selector == QStringLiteral("pageUp:");
        to = up ? m_selection.location : m_selection.end();
    } else if (vertical) {
        const QRectF caret = m_layout->caretRect(active);
        // The column is kept from the first vertical move on, so passing through a short line
        // doesn't pull the caret left for good. Any other move resets it above.
        if (!m_goalX)
            m_goalX = caret.left();
        // A page is the window height less one line, so a line of the old page stays in sight: 600
        // with a caret height of 20 gives 580. It is at least one line, even in a tiny window.
        const qreal step = selector.startsWith(QStringLiteral("page"))
            ? std::max(viewport()->height() - caret.height(), caret.height())
            : caret.height();
        const bool up = selector == QStringLiteral("moveUp:") || selector == QStringLiteral("pageUp:");
        // Aims at the middle of the target line, away from the edges between lines. With a caret
        // top of 100 and a height of 20, down gives 130 and up gives 90.
        const qreal y = up ? caret.top() - step + caret.height() / 2 : caret.top() + step + caret.height() / 2;
        if (y < 0)
            to = 0;
        else if (y >= m_layout->documentHeight())
            to = length;
        else
            to = m_layout->hitTest({ *m_goalX, y });
        if (selector.startsWith(QStringLiteral("page"))) {
            QScrollBar *bar = verticalScrollBar();
            // The view scrolls by the same step as the caret, so the caret keeps roughly its
            // height in the window.
            bar->setValue(bar->value() + (up ? -1 : 1) * int(step));
        }
    } else if (selector == QStringLiteral("moveToBeginningOfLine:")) {
        to = m_layout->lineRange(active).location;
    } else if (selector == QStringLiteral("moveToEndOfLine:")) {
        const QHRange visual = m_layout->lineRange(active);
        to = visual.end();
        // The laid out line can include its line break, and the caret belongs before it: {10, 6}
        // ending in a break gives 15, not 16. The first test keeps an empty range from looking at
        // the character before the line.
        if (to > visual.location && to <= length && text.at(to - 1) == u'\n')
            --to;
    } else if (selector == QStringLiteral("moveToBeginningOfParagraph:")) {
        to = line.start;
    } else if (selector == QStringLiteral("moveToEndOfParagraph:")) {
        to = line.start + line.text.size();
    } else if (selector == QStringLiteral("moveToBeginningOfDocument:")) {
        to = 0;
    } else if (selector == QStringLiteral("moveToEndOfDocument:")) {
        to = length;
    } else {
        return false;
    }
    to = std::clamp<qsizetype>(to, 0, length);
    // Kept aside and put back after the selection is set, so a run of vertical moves doesn't lose
    // its column on the way.
    const std::optional<qreal> goal = m_goalX;
    QHRange proposed = extending ? QHRange { std::min(anchor, to), std::abs(to - anchor) } : QHRange { to, 0 };
    if (m_viewControl)
        proposed = m_viewControl->filterSelection(m_selection, proposed);
    // Runs on the filtered range. True means the move is already complete, so the selection must
    // not be set again here.
    if (makeRoomForNeatTable(m_selection, proposed))
        return true;
    proposed = adjustedForNeatTables(m_selection, proposed);
    setSelectedRange(proposed, vertical ? Affinity::downstream : Affinity::upstream);
    // Restored after the selection is set, so the next extension still turns around the same end.
    // The filter or the tables may have changed the range, hence the clamp: an anchor at 9 with a
    // range {2, 4} becomes 6.
    if (extending)
        m_anchor = std::clamp<qsizetype>(anchor, proposed.location, proposed.end());
    m_goalX = goal;
    ensureCaretVisible();
    return true;
}

// ---- Find and reveal ----

void QHEditorTextView::performTextFinderAction()
{
    // Folds are opened first, so that matches inside folded rows can be shown.
    if (QHDocumentCore *core = this->core())
        core->unfoldAll();
    if (m_findBar)
        m_findBar->showBar();
}

bool QHEditorTextView::revealFirstOccurrence(const QString &text, bool skippingLabels)
{
    const QHTextStorage *storage = textStorage();
    if (!storage || text.isEmpty())
        return false;
    const std::optional<qsizetype> found = firstOccurrence(storage->string(), text, skippingLabels);
    if (!found)
        return false;
    const QHRange match { *found, text.size() };
    scrollRangeToVisible(match);
    setSelectedRange(match);
    if (m_findBar)
        m_findBar->flash(match);
    return true;
}

std::optional<qsizetype> QHEditorTextView::firstOccurrence(const QString &in, const QString &text, bool skippingLabels)
{
    qsizetype from = 0;
    // With skippingLabels, a match directly followed by a colon is passed over: searching "Due: x,
    // Due" for "Due" skips 0 and returns 8. The text must not be empty, or the search could stand
    // still at a colon; revealFirstOccurrence checks this.
    while (true) {
        const qsizetype found = in.indexOf(text, from, Qt::CaseSensitive);
        if (found < 0)
            return std::nullopt;
        const qsizetype end = found + text.size();
        if (!skippingLabels || end >= in.size() || in.at(end) != u':')
            return found;
        from = end;
    }
}

// ---- Folds ----

bool QHEditorTextView::toggleFold(const QUuid &rowID, bool completely)
{
    QHDocumentCore *core = this->core();
    if (!core)
        return false;
    qsizetype index = -1;
    for (qsizetype i = 0; i < core->paragraphs().size(); ++i) {
        if (core->paragraphs().at(i).id == rowID) {
            index = i;
            break;
        }
    }
    if (index < 0 || !core->hasChildren(index))
        return false;
    // A copy and not a reference, because folding may change the core's list of paragraphs.
    const Paragraph row = core->paragraphs().at(index);
    if (completely) {
        const std::optional<qsizetype> done
            = row.childrenAreFolded ? core->unfoldRowCompletely(row.range) : core->foldRowCompletely(row.range);
        if (!done)
            return false;
    } else {
        // The animated path returns here, so the layout and scroll bar updates below serve the
        // complete fold alone.
        toggleFoldAnimated(index, row.range);
        return true;
    }
    // The layout is invalidated before the scroll bars are updated, since they depend on the new
    // document height.
    m_layout->invalidateAll();
    updateScrollBars();
    viewport()->update();
    return true;
}
