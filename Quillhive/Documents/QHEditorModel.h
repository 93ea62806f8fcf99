#pragma once
// What a note document asks of the editor's model bound to it (the document's `editorModel`):
// the editor keeps text, folds, task entries and their dates and the cursor while the user types,
// and hands them to the document whenever the document is read; after the document read its file
// again, the editor takes its text back.

#include "QHCore/Lexer/Paragraph.h"
#include "QHPlatform/QHRange.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QHTextStorage;
class QHUndoManager;

// What the editor's model asks of each text view showing its storage (the editor's text view
// implements it), and what an edit made for the user asks of the first one.
class QHEditorModelView {
public:
    virtual ~QHEditorModelView() = default;
    virtual bool allowsUndo() const = 0;
    // The next change starts an undo step of its own instead of joining the typing before it.
    virtual void breakUndoCoalescing() = 0;
    // Announces a change of the ranges (one replacement per range); true when the view takes it
    // as an undoable edit.
    virtual bool shouldChangeTextInRanges(const QList<QHRange> &ranges, const QStringList &replacements) = 0;
    // Ends an announced change.
    virtual void didChangeText() = 0;

    // What the editor's model asks of each view showing its storage. A view that has none of
    // these shows no selection and records no undo.
    virtual QHRange selectedRange() const { return {}; }
    virtual void setSelectedRange(QHRange range) { Q_UNUSED(range) }
    // The view that has the keyboard focus of its window.
    virtual bool isFirstResponder() const { return false; }
    virtual QHUndoManager *undoManager() const { return nullptr; }
    virtual void scrollRangeToVisible(QHRange range) { Q_UNUSED(range) }
    virtual QVariantMap typingAttributes() const { return {}; }
    virtual void setTypingAttributes(const QVariantMap &attributes) { Q_UNUSED(attributes) }

    // What the editor's model asks of a view's focus mode, layout and decorations around an edit.
    // While a fold, unfold, hoist or unhoist is processed, focus dimming stands still.
    virtual void setFocusSuppressed(bool suppressed) { Q_UNUSED(suppressed) }
    // After a fold the laid-out table offsets of the rows no longer apply.
    virtual void dropTableOffsets(const QList<Paragraph> &paragraphs, const QList<FoldedSection> &foldedSections)
    {
        Q_UNUSED(paragraphs)
        Q_UNUSED(foldedSections)
    }
    // Lays out inline images again over the whole text (a view without inline images does nothing).
    virtual void relayoutInlineImages() { }
    // Removes spelling and grammar marks from range.
    virtual void removeSpellingMarks(QHRange range) { Q_UNUSED(range) }
    // Applies parts-of-speech colouring again (to the paragraphs of range, or with none to the
    // whole text) and, when focus mode is on, refreshes the focus.
    virtual void refreshDecorations(std::optional<QHRange> range = std::nullopt) { Q_UNUSED(range) }
    // Redraws the whole text.
    virtual void invalidateWholeDisplay() { }
};

class QHEditorModel {
public:
    virtual ~QHEditorModel() = default;

    // Writes the editor's current state into its document, before a save or any other reading of
    // the document's fields. Main thread.
    virtual void handStateToDocument() = 0;
    // Replaces the editor's text and paragraphs with the document's, after the document read its
    // file again. Main thread.
    virtual void reloadFromDocument() = 0;
    // The document's file states another id for the note than the one it was opened with.
    virtual void followNoteID(const QUuid &id) { Q_UNUSED(id) }

    // Whether the editor shows only one hoisted branch of the note.
    virtual bool isHoisted() const { return false; }
    // Every paragraph of the note, those hidden by folds and hoists included; none without a core.
    virtual std::optional<QList<Paragraph>> virtualFullParagraphs() const { return std::nullopt; }
    // The storage holding the editor's text, and the first view on it; null when there is none.
    virtual QHTextStorage *textStorage() { return nullptr; }
    virtual QHEditorModelView *firstTextView() { return nullptr; }
};
