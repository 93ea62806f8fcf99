// Typing, the change gate every change of the text passes, the work after each change, the
// guarded edits the view makes itself, and the predicates about the caret.

#include "QHEditorTextView.h"

#include "QHEditorSpelling.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHInlineImage.h"
#include "QHCore/Rendering/QHNeatTableSelection.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHTypingUndo.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QGuiApplication>
#include <QInputMethod>

// ---- Paragraphs and predicates ----

std::optional<Paragraph> QHEditorTextView::paragraphAt(qsizetype index) const
{
    // Returns a copy, which stays usable after the core's list changes, though its range then
    // describes the text before that change. No core, no match or an index outside the list all
    // give nullopt.
    QHDocumentCore *core = this->core();
    if (!core)
        return std::nullopt;
    const std::optional<qsizetype> found = core->findParagraphIndex({ index, 0 });
    if (!found || *found < 0 || *found >= core->paragraphs().size())
        return std::nullopt;
    return core->paragraphs().at(*found);
}

std::optional<Paragraph> QHEditorTextView::paragraphAtSelection() const
{
    QHDocumentCore *core = this->core();
    if (!core)
        return std::nullopt;
    // Looks up the whole selection, where paragraphAt passes a range of zero length.
    const std::optional<qsizetype> found = core->findParagraphIndex(m_selection);
    if (!found || *found < 0 || *found >= core->paragraphs().size())
        return std::nullopt;
    return core->paragraphs().at(*found);
}

bool QHEditorTextView::selectionIsInLiteralText() const
{
    const std::optional<Paragraph> paragraph = paragraphAtSelection();
    const QHTextStorage *storage = textStorage();
    // A paragraph that runs past the end of the text counts as not literal, before its characters
    // are read below.
    if (!paragraph || !storage || paragraph->range.end() > storage->length())
        return false;
    using Case = ParagraphType::Case;
    if (paragraph->inCodeBlock || paragraph->type.kind == Case::codeBlockFence || paragraph->inComment
        || paragraph->type.kind == Case::htmlCommentOpen || paragraph->type.kind == Case::htmlCommentClose)
        return true;
    const QString text = QHUnicode::trimmedWhitespaceAndNewlines(storage->substring(paragraph->range));
    // Catches a comment that opens and closes on one line. The size test rejects "<!-->" and
    // "<!--->", where the opening and closing marks share dashes; the shortest text accepted is
    // "<!---->" with 7 characters.
    return text.startsWith(QStringLiteral("<!--")) && text.endsWith(QStringLiteral("-->")) && text.size() > 6;
}

bool QHEditorTextView::caretIsOnFoldedTable() const
{
    const std::optional<Paragraph> paragraph = paragraphAtSelection();
    return paragraph && paragraph->inTable && paragraph->childrenAreFolded;
}

bool QHEditorTextView::isTaskParagraph(qsizetype at) const
{
    const std::optional<Paragraph> paragraph = paragraphAt(at);
    return paragraph && paragraph->type.isTaskState();
}

bool QHEditorTextView::isCodeFenceLine(qsizetype at) const
{
    const std::optional<Paragraph> paragraph = paragraphAt(at);
    return paragraph && paragraph->type.kind == ParagraphType::Case::codeBlockFence;
}

std::optional<QHRange> QHEditorTextView::selectedNeatTableRange() const
{
    // Gives back the selection itself, not the table's own range, and only when isWhole accepts
    // the selection as the whole table.
    if (!m_layout->hidesMarkdown() || m_selection.length == 0)
        return std::nullopt;
    const std::optional<QHRange> table = m_layout->hiddenNeatTableRange(m_selection.location);
    if (table && QHNeatTableSelection::isWhole(m_selection, *table, string()))
        return m_selection;
    return std::nullopt;
}

std::optional<QHRange> QHEditorTextView::hiddenTaskMarkerRange(qsizetype at) const
{
    const QHTextStorage *storage = textStorage();
    if (!storage || !m_layout->hidesMarkdown() || at < 0 || at >= storage->length())
        return std::nullopt;
    QHRange effective;
    // The lookup fills effective with the stretch around the offset that carries the marker,
    // searched over the whole text, so any offset inside a marker yields that stretch.
    const QVariant marker = storage->attributedString().attribute(
        QHHiddenMarkdown::taskMarkerKey(), at, &effective, { 0, storage->length() });
    if (!marker.isValid())
        return std::nullopt;
    return effective;
}

// True only when the caret stands on the border between two paragraphs, that is when the offsets
// on both sides of it belong to different ones, and at least one of them is a fence line.
bool QHEditorTextView::caretTouchesCodeFence() const
{
    if (m_selection.length != 0 || m_selection.location < 1)
        return false;
    QHDocumentCore *core = this->core();
    if (!core)
        return false;
    const std::optional<qsizetype> here = core->findParagraphIndex({ m_selection.location, 0 });
    const std::optional<qsizetype> before = core->findParagraphIndex({ m_selection.location - 1, 0 });
    if (!here || !before || *here == *before)
        return false;
    return isCodeFenceLine(m_selection.location) || isCodeFenceLine(m_selection.location - 1);
}

std::optional<QHRange> QHEditorTextView::lastQuoteLevelRange() const
{
    const QHTextStorage *storage = textStorage();
    if (!storage || !m_layout->hidesMarkdown() || m_selection.length != 0 || m_selection.location < 1)
        return std::nullopt;
    const std::optional<Paragraph> paragraph = paragraphAt(m_selection.location);
    if (!paragraph)
        return std::nullopt;
    const QString text = storage->string();
    const std::optional<QHRange> marks = QHHiddenMarkdown::quoteMarks(text, paragraph->range);
    // The caret must stand directly after the quote marks. With marks from 30 to 34, only a caret
    // at 34 passes.
    if (!marks || marks->length == 0 || marks->end() != m_selection.location)
        return std::nullopt;
    // Quote characters alone are not enough: the first must also carry the marker attribute.
    if (!storage->attributedString().attribute(QHHiddenMarkdown::markerKey(), marks->location).isValid())
        return std::nullopt;
    return QHHiddenMarkdown::lastQuoteLevel(*marks, text);
}

std::optional<QUuid> QHEditorTextView::paragraphID(qsizetype at) const
{
    const std::optional<Paragraph> paragraph = paragraphAt(at);
    if (!paragraph)
        return std::nullopt;
    return paragraph->id;
}

// ---- The change gate ----

bool QHEditorTextView::caretDeleteRemovesHoistRoot(QHRange range, const std::optional<QString> &replacement)
{
    // Concerns plain deletions at a bare caret only: the replacement must be present and empty.
    // When this returns true, the callers drop the edit.
    if (!replacement || !replacement->isEmpty() || m_selection.length != 0)
        return false;
    // Undo and redo replay earlier edits and must not be stopped here.
    if (QHUndoManager *undo = undoManager(); undo && (undo->isUndoing() || undo->isRedoing()))
        return false;
    QHDocumentCore *core = this->core();
    return core && core->caretDeleteRemovesHoistRoot(range);
}

// Tells the caller whether it may still write. True means its range holds as it is; false means
// the core has already replaced the text over a different range, so writing again would apply the
// edit twice.
bool QHEditorTextView::unfoldBeforeReplacing(QHRange range, const QString &with)
{
    QHDocumentCore *core = this->core();
    if (!core)
        return true;
    // Only a range with a length can join rows, while the split check also runs for a pure
    // insertion.
    if (range.length > 0)
        core->unfoldRowJoined(range, with);
    core->unfoldRowSplit(range, with);
    const QHRange moved = core->unfoldFoldsForReplacement(range, with);
    if (moved == range)
        return true;
    core->replaceText(moved, with);
    return false;
}

// Undo is recorded in the last step, so an edit turned away by the first two leaves no typing
// record here. A missing replacement skips the unfolding and is passed on as empty text.
bool QHEditorTextView::shouldChangeTextInRange(QHRange range, const std::optional<QString> &replacement)
{
    if (caretDeleteRemovesHoistRoot(range, replacement))
        return false;
    if (replacement && !unfoldBeforeReplacing(range, *replacement))
        return false;
    return baseShouldChangeText(range, replacement.value_or(QString()));
}

bool QHEditorTextView::shouldChangeTextInRanges(const QList<QHRange> &ranges, const QStringList &replacements)
{
    // The hoist and fold guards run only for a single range; several ranges go straight to the
    // undo record.
    if (ranges.size() == 1) {
        const std::optional<QString> first
            = replacements.isEmpty() ? std::nullopt : std::optional(replacements.first());
        if (caretDeleteRemovesHoistRoot(ranges.first(), first))
            return false;
        if (replacements.size() == 1 && !unfoldBeforeReplacing(ranges.first(), replacements.first()))
            return false;
    }
    if (!m_editable)
        return false;
    if (ranges.isEmpty())
        return true;
    // One undo step for all the ranges: the stretch from the first to the last, as it will read.
    qsizetype start = ranges.first().location;
    qsizetype end = ranges.first().end();
    qsizetype delta = 0;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        // Ranges {2,3} and {10,2} replaced by "x" and "" give start 2, end 12 and delta -2 - 2 =
        // -4, so a stretch of 10 characters is recorded as becoming 6. A range without a
        // replacement adds nothing to delta.
        start = std::min(start, ranges.at(i).location);
        end = std::max(end, ranges.at(i).end());
        if (i < replacements.size())
            delta += replacements.at(i).size() - ranges.at(i).length;
    }
    if (QHTypingUndo *undo = allowsUndo() ? typingUndo() : nullptr)
        undo->recordChange({ start, end - start }, end - start + delta);
    return true;
}

bool QHEditorTextView::baseShouldChangeText(QHRange range, const QString &replacement)
{
    if (!m_editable || !textStorage())
        return false;
    // Called before the storage changes, so the range still describes the old text; of the new
    // text only the length is passed.
    if (QHTypingUndo *undo = allowsUndo() ? typingUndo() : nullptr)
        undo->recordTyping(range, replacement.size());
    return true;
}

// Called after each write to the storage. It finishes a pending new paragraph first, then tells
// the delegate, and lets the view control settle the selection last.
void QHEditorTextView::didChangeText()
{
    updateScrollBars();
    viewport()->update();
    if (m_pendingBeginNewParagraph) {
        // Cleared before the core is called, so a change made inside beginNewParagraph cannot
        // start another paragraph.
        m_pendingBeginNewParagraph = false;
        const std::shared_ptr<macOSDocumentModel> model = documentModel();
        if (model && model->core()) {
            // Must come before beginNewParagraph, so that the core starts from the expected caret.
            restoreExpectedCaretAfterNewline();
            model->core()->beginNewParagraph();
            QHEditorModelView *focused = model->activeTextView();
            // Takes the active view's selection if that view has the focus, this view's own if it
            // is the active one without focus, and {0, 0} when another view or none is active.
            m_continuationCursorPosition = focused && focused->isFirstResponder()
                ? focused->selectedRange()
                : (focused == this ? m_selection : QHRange { 0, 0 });
        }
    }
    if (m_editorDelegate)
        m_editorDelegate->editorTextDidChange();
    if (m_viewControl)
        m_viewControl->settleSelectionAfterEdit();
}

void QHEditorTextView::restoreExpectedCaretAfterNewline()
{
    if (!m_expectedCursorAfterNewline)
        return;
    const qsizetype expected = *m_expectedCursorAfterNewline;
    const std::optional<QHRange> table = selectedNeatTableRange();
    // With a whole table selected, an expected offset within its bounds counts as right, so the
    // selection stays. An ordinary selection with a length is also left alone, unlike in
    // correctCaret, which collapses it.
    const bool elsewhere = table ? !(table->location <= expected && expected <= table->end())
                                 : m_selection.length == 0 && m_selection.location != expected;
    if (elsewhere) {
        setSelectedRange({ std::min(expected, textStorage()->length()), 0 });
        keepCaretAtTypewriterPosition();
    }
}

// ---- Guarded edits ----

void QHEditorTextView::replaceCharactersDirectly(QHRange range, const QString &text)
{
    // Writes without the typing rules of insertText but still passes the hoist, fold and undo
    // steps. A range outside the text is ignored, not clipped.
    QHTextStorage *storage = textStorage();
    if (!storage || range.location < 0 || range.length < 0 || range.end() > storage->length())
        return;
    if (caretDeleteRemovesHoistRoot(range, text) || !unfoldBeforeReplacing(range, text))
        return;
    if (!baseShouldChangeText(range, text))
        return;
    storage->replaceCharacters(range, QHMutableAttributedString(text, m_typingAttributes));
    didChangeText();
    // Set after didChangeText, so it overrides where the listeners left the caret. Callers that
    // want it elsewhere must move it after this returns.
    setSelectedRange({ text.isEmpty() ? range.location : range.location + text.size(), 0 }, Affinity::upstream);
}

// Differs from replaceCharactersDirectly in leaving the selection to the caller and in not
// checking the range, which must lie within the text. False means this method wrote nothing; the
// core may still have made the replacement itself while unfolding.
bool QHEditorTextView::guardedReplace(QHRange range, const QString &text)
{
    QHTextStorage *storage = textStorage();
    if (!storage)
        return false;
    if (caretDeleteRemovesHoistRoot(range, text) || !unfoldBeforeReplacing(range, text))
        return false;
    if (!baseShouldChangeText(range, text))
        return false;
    storage->replaceCharacters(range, QHMutableAttributedString(text, m_typingAttributes));
    didChangeText();
    return true;
}

void QHEditorTextView::endUserAction()
{
    // User actions can nest. Only the end of the outermost one looks at the hoist, once all edits
    // of the action are done; a reload is left out.
    --m_userActionDepth;
    if (m_userActionDepth != 0)
        return;
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (model && !model->isReloading() && model->core() && model->core()->isHoisted())
        model->core()->unhoistIfRootDeleted(true);
}

// ---- The plain text view's insertion ----

bool QHEditorTextView::baseInsertText(const QString &text, QHRange range)
{
    QHTextStorage *storage = textStorage();
    if (!storage)
        return false;
    // A location beyond the end becomes the end, so late or stale ranges append instead of
    // failing.
    range = qhRangeWithin({ std::min(range.location, storage->length()), range.length }, storage->length());
    if (!shouldChangeTextInRange(range, text))
        return false;
    storage->replaceCharacters(range, QHMutableAttributedString(text, m_typingAttributes));
    // Here the caret is set before didChangeText, so the listeners already find it after the new
    // text; replaceCharactersDirectly does it the other way round.
    setSelectedRange({ range.location + text.size(), 0 }, Affinity::downstream);
    didChangeText();
    return true;
}

// Puts the caret where typing should have left it if something moved it during the edit. A whole
// selected table that contains the offset is accepted as it is; any other selection collapses to
// the offset.
void QHEditorTextView::correctCaret(qsizetype expected)
{
    const QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    const std::optional<QHRange> table = selectedNeatTableRange();
    const bool there = table ? (table->location <= expected && expected <= table->end())
                             : (m_selection.length == 0 && m_selection.location == expected);
    if (there)
        return;
    setSelectedRange({ std::min(expected, storage->length()), 0 });
    keepCaretAtTypewriterPosition();
}

bool QHEditorTextView::insertionIsAtSelection(std::optional<QHRange> replacementRange) const
{
    return !replacementRange || *replacementRange == m_selection;
}

void QHEditorTextView::insertText(const QString &text, std::optional<QHRange> replacementRange)
{
    // The order of the steps decides which rule wins: a step that returns keeps the text from all
    // later ones.
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHTextStorage *storage = textStorage();
    // 1. No note open: the text becomes a new note.
    if (!model || !model->currentDocument() || !storage) {
        // While a trashed note is showing, typed text creates nothing.
        if (m_viewControl && !m_viewControl->isShowingTrashedNote())
            m_viewControl->createNote(text);
        return;
    }
    // 2. Typing on a folded table does nothing.
    if (caretIsOnFoldedTable())
        return;
    // 3. A whole selected neat table cannot be typed over.
    if (insertionIsAtSelection(replacementRange) && selectedNeatTableRange()) {
        beep();
        return;
    }
    // 4. After a deletion emptied the note, only a key press types again.
    if (m_deleteEmptiedStorage == storage && storage->length() == 0)
        return;
    // Getting here means the storage holds text again or is a different one, so the mark has
    // served its purpose.
    m_deleteEmptiedStorage = nullptr;
    // 5. A language picker is open.
    if (m_languagePicker && m_languagePicker->isShowing())
        return;
    // 6. Typing before a hidden task marker lands after it.
    if (m_selection.length == 0 && insertionIsAtSelection(replacementRange) && !text.endsWith(u'\n')) {
        // A marker at 10 with length 6 moves the caret from 10 to 16, so the text does not land in
        // front of the marker. Text ending in a newline is exempt and goes in before it.
        if (const std::optional<QHRange> marker = hiddenTaskMarkerRange(m_selection.location);
            marker && marker->location == m_selection.location) {
            setSelectedRange({ marker->end(), 0 });
            // The explicit range must move along, because it takes precedence over the selection
            // when range is computed below.
            if (replacementRange)
                replacementRange = QHRange { marker->end(), 0 };
        }
    }
    const QHRange range = replacementRange.value_or(m_selection);
    // The rest of a task box the core has just completed steps over what it wrote.
    if (std::optional<TaskBoxTail> tail = std::exchange(m_taskBoxTail, std::nullopt)) {
        // The core has written "- [ ] " while the user may still type the "] " that belongs to it.
        // The "]" is dropped and leaves " " as the rest; a space then is dropped too and ends the
        // tail. The exchange above clears the tail, so a moved caret, a changed length or any
        // other character ends it and is handled normally.
        if (tail->storage == storage && range == QHRange { tail->caret, 0 } && storage->length() == tail->length
            && text.size() == 1 && tail->rest.startsWith(text)) {
            if (tail->rest.size() > 1) {
                tail->rest.remove(0, 1);
                m_taskBoxTail = tail;
            }
            return;
        }
    }
    // 7. The language of a code block's opening fence.
    if (text.size() >= 1 && QHUnicode::graphemeCount(text) == 1
        && QHUnicode::isLetter(QHUnicode::toScalars(text).front())) {
        // Only a single letter asks for a language; pasted words and digits go on to the literal
        // insertion below.
        if (const std::optional<CodeFenceContext> context = codeFenceLanguageContext(replacementRange)) {
            showCodeBlockLanguagePicker(*context, text);
            return;
        }
    }
    // 8. Code and comments take text literally.
    if (selectionIsInLiteralText()) {
        // Fence lines are written directly and leave the caret to that method; other literal text
        // takes the plain insertion, with the caret checked afterwards.
        if (isCodeFenceLine(range.location)) {
            replaceCharactersDirectly(range, text);
            return;
        }
        baseInsertText(text, range);
        const qsizetype expected = range.location + text.size();
        if (!(m_selection.length == 0 && m_selection.location == expected) && expected <= storage->length()) {
            setSelectedRange({ expected, 0 });
            keepCaretAtTypewriterPosition();
        }
        return;
    }
    // 9. A space may be the core's (list and task prefixes).
    if (text == QStringLiteral(" ")) {
        QHDocumentCore *core = model->core();
        // False from handleSpace means the core has dealt with the space, so it must not be
        // inserted as well.
        if (core && !core->handleSpace(range)) {
            // Recognises a task box just completed from "- [". With that text at 20 the space
            // falls at 23, the core's "- [ ] " fills 20 to 26, and the caret stands at 26, which
            // is range.location + 3.
            if (range.location >= 3 && m_selection.length == 0 && m_selection.location == range.location + 3
                && storage->substring(qhRangeWithin({ range.location - 3, 6 }, storage->length()))
                    == QStringLiteral("- [ ] "))
                m_taskBoxTail = TaskBoxTail { storage, m_selection.location, storage->length(), QStringLiteral("] ") };
            return;
        }
        if (core && isCodeFenceLine(range.location)) {
            replaceCharactersDirectly(range, text);
            return;
        }
    }
    // 10. Ordinary insertion.
    baseInsertText(text, range);
    // Listeners called from didChangeText may have moved the caret, so it is checked again here.
    // Empty text sets no new place for it.
    if (!text.isEmpty())
        correctCaret(range.location + text.size());
    // 11. A third backtick may open a block that needs its closing fence.
    if (text == QStringLiteral("`"))
        closeUnpairedCodeFence();
    // 12. The helper panels' triggers.
    runTypedTriggers(text);
}

// ---- Code fences ----

std::optional<QHEditorTextView::CodeFenceContext> QHEditorTextView::codeFenceLanguageContext(
    std::optional<QHRange> replacementRange) const
{
    // A given replacement range takes precedence over the selection, both for its length and for
    // the caret's place.
    const bool atCaret = replacementRange ? replacementRange->length == 0 : m_selection.length == 0;
    if (!atCaret)
        return std::nullopt;
    const qsizetype caret = replacementRange ? replacementRange->location : m_selection.location;
    QHDocumentCore *core = this->core();
    const QHTextStorage *storage = textStorage();
    if (!core || !storage)
        return std::nullopt;
    const std::optional<qsizetype> index = core->findParagraphIndex({ caret, 0 });
    if (!index)
        return std::nullopt;
    const Paragraph &paragraph = core->paragraphs().at(*index);
    // A fence without children gets no language picker, which leaves out a closing fence.
    if (paragraph.type.kind != ParagraphType::Case::codeBlockFence || !core->hasChildren(*index))
        return std::nullopt;
    // Only the place right after the three backticks counts: for a line at 40 that is 43.
    if (caret != paragraph.range.location + 3)
        return std::nullopt;
    QString line = storage->substring(qhRangeWithin(paragraph.range, storage->length()));
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    // Anything but blanks after the backticks means a language is already there, and the letter is
    // then typed normally.
    if (!line.startsWith(QStringLiteral("```")) || !QHUnicode::trimmedWhitespace(line.mid(3)).isEmpty())
        return std::nullopt;
    // The picker hangs from the third backtick; if the layout has no rectangle for it, a 1 by 1
    // one stands in.
    const QRectF glyph = m_layout->rectsForRange({ paragraph.range.location + 2, 1 }).value(0, QRectF(0, 0, 1, 1));
    return CodeFenceContext { *index, caret, glyph.translated(contentOffset()).toAlignedRect() };
}

// A single match is written at once without a popup. With no match or no picker, the typed letter
// itself is written, so the key press is not lost.
void QHEditorTextView::showCodeBlockLanguagePicker(const CodeFenceContext &context, const QString &typed)
{
    const QStringList matches = m_languagePicker ? m_languagePicker->matches(typed) : QStringList();
    if (matches.size() == 1) {
        insertCharactersDirectly(matches.first(), context.caret);
        return;
    }
    if (matches.isEmpty() || !m_languagePicker) {
        insertCharactersDirectly(typed, context.caret);
        return;
    }
    // The choice comes after this method has returned, hence the guarded view pointer. The
    // captured offset stays right against typing because insertText drops text while the picker is
    // showing. An empty choice writes nothing.
    m_languagePicker->show(this, context.anchor, typed,
        [view = QPointer<QHEditorTextView>(this), caret = context.caret](const QString &chosen) {
            if (view && !chosen.isEmpty())
                view->insertCharactersDirectly(chosen, caret);
        });
}

// Runs after the typed backtick is in the text. It adds the closing fence only when the line is
// exactly three backticks and the note's fences do not already pair up.
void QHEditorTextView::closeUnpairedCodeFence()
{
    QHDocumentCore *core = this->core();
    QHTextStorage *storage = textStorage();
    const qsizetype caret = m_selection.location;
    if (!core || !storage || caret < 3)
        return;
    // The caret stands after the new backtick, so caret - 1 is that backtick and surely lies on
    // its line.
    const std::optional<Paragraph> paragraph = paragraphAt(caret - 1);
    if (!paragraph)
        return;
    QString line = storage->substring(qhRangeWithin(paragraph->range, storage->length()));
    if (line.endsWith(u'\n'))
        line.chop(1);
    if (line != QStringLiteral("```"))
        return;
    qsizetype fences = 0;
    for (qsizetype i = 0; i < core->paragraphs().size(); ++i) {
        if (core->paragraphs().at(i).type.kind == ParagraphType::Case::codeBlockFence)
            ++fences;
    }
    // An opening fence makes the count 1 and gets its partner; typing a closing one by hand makes
    // it 2 and adds nothing. A count of 0 goes on, because the line's text has already shown it to
    // be a fence.
    if (fences > 0 && fences % 2 == 0)
        return;
    const QString closing = QStringLiteral("\n\n```");
    const QHRange at { caret, 0 };
    if (caretDeleteRemovesHoistRoot(at, closing) || !unfoldBeforeReplacing(at, closing))
        return;
    if (!baseShouldChangeText(at, closing))
        return;
    storage->replaceCharacters(at, QHMutableAttributedString(closing, m_typingAttributes));
    didChangeText();
    // A caret at 3 after "```" gives "```", an empty line and "```"; offset 4 is that empty line,
    // ready for the code.
    setSelectedRange({ caret + 1, 0 });
}

// ---- Typing attributes ----

void QHEditorTextView::refreshTypingAttributesForCaret()
{
    const QHTextStorage *storage = textStorage();
    if (m_selection.length != 0 || !storage)
        return;
    const std::optional<Paragraph> paragraph = paragraphAt(m_selection.location);
    if (!paragraph)
        return;
    // New text in a code block takes the look of the line's first character, so there must be one
    // to read.
    if (paragraph->inCodeBlock && paragraph->range.length > 0 && paragraph->range.location < storage->length()) {
        m_typingAttributes = storage->attributes(paragraph->range.location);
        return;
    }
    // Typing attributes that still switch the spell checker off would carry that into ordinary
    // text, where setSpellingState would then refuse marks. Only in that case are they reset to
    // the body font.
    if (m_typingAttributes.value(QHTextAttributes::spellCheckerIdentifier()).toString() == QStringLiteral("disabled"))
        m_typingAttributes = { { QHTextAttributes::font(), QHEditorSettings::shared().bodyFont() } };
}

// ---- Spelling marks ----

void QHEditorTextView::setSpellingState(int state, QHRange range)
{
    // Sets or clears a spelling mark. State 0 skips the tests further down, so a mark can still be
    // removed from text that has since become code, a table or a link.
    QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    QHTemporaryAttributes &marks = QHTextStorageLayout::temporaryAttributes();
    auto setMark = [&](QHRange clipped) {
        if (state == 0)
            marks.removeAttribute(spellingStateKey(), clipped);
        else
            marks.addAttribute(spellingStateKey(), state, clipped);
        // The temporary attributes and the layout must change together, and the viewport is
        // repainted to show the result.
        m_layoutShowsSpelling = m_layout->showSpellingMark(clipped, state != 0);
        viewport()->update();
    };
    if (range.location >= storage->length() || state == 0) {
        if (range.location < storage->length())
            setMark(qhRangeWithin(
                { range.location, std::min(range.length, storage->length() - range.location) }, storage->length()));
        return;
    }
    // In a text of 20 characters, {15, 10} is cut to {15, 5}.
    const QHRange clipped { range.location, std::min(range.end(), storage->length()) - range.location };
    if (clipped.length <= 0)
        return;
    const std::optional<Paragraph> paragraph = paragraphAt(clipped.location);
    // Only the paragraph of the range's first character is tested.
    if (paragraph) {
        if (paragraph->inCodeBlock || paragraph->type.kind == ParagraphType::Case::codeBlockFence || paragraph->inTable)
            return;
        const QString text = storage->substring(qhRangeWithin(paragraph->range, storage->length()));
        // The search for a bracket spares lines without one the image parser.
        if (text.contains(u'[')) {
            for (const auto &image : QHInlineImageParser::parseAll(text)) {
                const QHRange imageRange { paragraph->range.location + image.range.location, image.range.length };
                // Ranges that only touch do not overlap: an image at {10, 5} leaves a word at {15,
                // 4} free to be marked. The image's range counts from the paragraph's start, so
                // that start was added above.
                if (imageRange.location < clipped.end() && clipped.location < imageRange.end())
                    return;
            }
        }
    }
    bool refused = false;
    // One excluded run anywhere in the range refuses the whole mark, so the walk stops at the
    // first.
    storage->attributedString().enumerateAttributes(clipped, [&](const QVariantMap &attributes, QHRange, bool &stop) {
        if (attributes.contains(QStringLiteral("qhBacklink")) || attributes.contains(QStringLiteral("qhInlineCode"))
            || attributes.contains(QStringLiteral("qhTag"))
            || attributes.value(QHTextAttributes::spellCheckerIdentifier()).toString() == QStringLiteral("disabled")) {
            refused = true;
            stop = true;
        }
    });
    if (refused)
        return;
    setMark(clipped);
}
