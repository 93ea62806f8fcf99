#pragma once
// A note's text with its document core and no editor widget: a text storage whose will-process
// hook hands every edit to the core, an undo manager with typing undo, and a selection. Tests,
// benchmarks and fuzzing drive the core through it the way the editor does; user edits go in
// through edit(), which records undo as the editor's text view would. Main thread only.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHStorageTextMutator.h"

#include "QHPlatform/QHTextStorage.h"
#include "QHPlatform/QHTypingUndo.h"
#include "QHPlatform/QHUndoManager.h"

#include <memory>

class QHHeadlessTextMutator : public QHStorageTextMutator, private QHTextStorageDelegate {
public:
    // The core's cache is built from the text.
    explicit QHHeadlessTextMutator(const QString &text = QString());
    ~QHHeadlessTextMutator() override;

    QHTextStorage &storage() { return m_storage; }
    QHUndoManager &undoManager() { return m_undoManager; }
    QHDocumentCore &core() { return *m_core; }
    // Another core (a test's subclass, say), built over this text.
    void setCore(std::unique_ptr<QHDocumentCore> core);

    // A user's edit: the range replaced by text, undoable as one step ("Typing" steps coalesce);
    // the caret ends after the new text.
    void edit(QHRange range, const QString &text, const QString &actionName = QStringLiteral("Typing"));
    QVariantMap typingAttributes() const { return m_typingAttributes; }
    QHRange lastScrolledRange() const { return m_scrolled; }
    // How many editing rounds of the storage changed characters, each processed once.
    int characterEditRounds() const { return m_characterEditRounds; }

    QHRange selectedRange() const override { return m_selection; }
    void setSelectedRange(QHRange range) override;
    void scrollRangeToVisible(QHRange range) override { m_scrolled = range; }
    bool isUndoing() const override { return m_undoManager.isUndoing(); }
    bool isRedoing() const override { return m_undoManager.isRedoing(); }
    void beginUndoGrouping(const QString &actionName) override { m_undoManager.beginUndoGrouping(actionName); }
    void endUndoGrouping() override { m_undoManager.endUndoGrouping(); }
    void registerUndoForTextChange(
        QHRange replacedRange, const QHMutableAttributedString &originalText, QHRange originalSelectedRange) override;
    void registerUndoAction(std::function<void()> action) override;
    void afterUndoStep(std::function<bool()> check) override;
    void resetTypingAttributes() override;

private:
    void willProcessEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength) override;

    QHTextStorage m_storage;
    QHUndoManager m_undoManager;
    QHTypingUndo m_typing;
    QHRange m_selection;
    QHRange m_scrolled;
    QVariantMap m_typingAttributes;
    int m_characterEditRounds = 0;
    std::unique_ptr<QHDocumentCore> m_core;
};
