#pragma once
// Undo for the changes of a text storage. Each change is recorded just before it happens and
// becomes one step that puts the replaced styled text back; undoing it registers the reverse step,
// so undo and redo alternate for as long as the text still fits. Consecutive typing coalesces into
// one "Typing" step while each change goes on where the last one stopped; breakUndoCoalescing(), a
// caret jump, an undo or redo, or another step registered meanwhile starts a new one. Main thread only.

#include "QHMutableAttributedString.h"
#include "QHRange.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QHTextStorage;
class QHUndoManager;

class QHTypingUndo {
public:
    QHTypingUndo(QHTextStorage &storage, QHUndoManager &undoManager);
    QHTypingUndo(const QHTypingUndo &) = delete;
    QHTypingUndo &operator=(const QHTypingUndo &) = delete;
    // Takes its steps off the undo manager.
    ~QHTypingUndo();

    // The view's selection, which undo and redo put back; without it they leave it alone.
    void setSelectionAccess(std::function<QHRange()> selection, std::function<void(QHRange)> setSelection);

    // Call right before range is replaced by replacementLength characters (for a change of
    // attributes only, replacementLength is range.length). Nothing is recorded while the undo
    // manager undoes or redoes: the step that runs registers its reverse itself.
    void recordTyping(QHRange range, qsizetype replacementLength);
    void recordChange(QHRange range, qsizetype replacementLength, const QString &actionName = QString());
    // The same after the fact: range now holds the new text, original is what it replaced and
    // selection the selection before the change.
    void recordReplacement(QHRange range, const QHMutableAttributedString &original, QHRange selection,
        const QString &actionName = QString());
    void breakUndoCoalescing() { m_typing.reset(); }
    bool isCoalescing() const;

private:
    // Range holds the text that replaced original; selection is the one before the change.
    struct Change {
        QHRange range;
        QHMutableAttributedString original;
        QHRange selection;
    };

    bool canRecord() const;
    std::shared_ptr<Change> change(QHRange range, qsizetype replacementLength) const;
    void registerStep(std::shared_ptr<Change> change, const QString &actionName);
    void revert(const Change &change);

    QHTextStorage &m_storage;
    QPointer<QHUndoManager> m_undoManager;
    std::function<QHRange()> m_selection;
    std::function<void(QHRange)> m_setSelection;
    // The step that typing goes on, and the manager's revision right after it was registered.
    std::shared_ptr<Change> m_typing;
    quint64 m_typingRevision = 0;
};
