/*
 * Turns edits of a text storage into undo steps that swap text back and forth. The record methods
 * put the replaced text into a Change and register a closure for it on the undo manager. Running
 * that closure calls revert(), which saves the present text as a reverse Change, puts the old text
 * in and registers the reverse in turn. The latest typing Change is shared by m_typing and its
 * closure, so later keystrokes can widen a step that the manager already holds.
 */
#include "QHTypingUndo.h"

#include "QHTextStorage.h"
#include "QHUndoManager.h"

QHTypingUndo::QHTypingUndo(QHTextStorage &storage, QHUndoManager &undoManager)
    : m_storage(storage)
    , m_undoManager(&undoManager)
{
}

QHTypingUndo::~QHTypingUndo()
{
    // The registered closures capture this, so they must not outlive it. The pointer is null when
    // the manager was destroyed first.
    if (m_undoManager)
        m_undoManager->removeAllActions(this);
}

void QHTypingUndo::setSelectionAccess(std::function<QHRange()> selection, std::function<void(QHRange)> setSelection)
{
    m_selection = std::move(selection);
    m_setSelection = std::move(setSelection);
}

bool QHTypingUndo::canRecord() const
{
    return m_undoManager && !m_undoManager->isUndoing() && !m_undoManager->isRedoing()
        && m_undoManager->isUndoRegistrationEnabled();
}

bool QHTypingUndo::isCoalescing() const
{
    // The manager's revision moves with every step registered, undone or removed, so an equal
    // value means the typing step is still the last one and may be widened.
    return m_typing && m_undoManager && m_undoManager->revision() == m_typingRevision;
}

std::shared_ptr<QHTypingUndo::Change> QHTypingUndo::change(QHRange range, qsizetype replacementLength) const
{
    range = qhRangeWithin(range, m_storage.length());
    return std::make_shared<Change>(Change { { range.location, replacementLength },
        m_storage.attributedSubstring(range), m_selection ? m_selection() : QHRange {} });
}

void QHTypingUndo::recordTyping(QHRange range, qsizetype replacementLength)
{
    if (!canRecord()) {
        breakUndoCoalescing();
        return;
    }
    range = qhRangeWithin(range, m_storage.length());
    if (isCoalescing()) {
        // The change goes on from the end of what was typed: what it removes there was typed
        // (forgotten), and what it removes around it was there before (kept for undo).
        Change &typing = *m_typing;
        const QHRange typed = typing.range;
        // With typed text at 5 to 8, a backspace of {7, 1} reaches its end and coalesces, while an
        // insertion at {6, 0} does not and starts a new step.
        if (range.location <= typed.end() && typed.end() <= range.end()) {
            if (range.location < typed.location)
                typing.original.replaceCharacters(
                    { 0, 0 }, m_storage.attributedSubstring({ range.location, typed.location - range.location }));
            if (range.end() > typed.end())
                typing.original.append(m_storage.attributedSubstring({ typed.end(), range.end() - typed.end() }));
            // That backspace gives {5, 7 + 0 - 5}, which is {5, 2}; replacing 3 to 8 by one
            // character gives {3, 1}.
            const qsizetype start = std::min(range.location, typed.location);
            typing.range = { start, range.location + replacementLength - start };
            return;
        }
    }
    m_typing = change(range, replacementLength);
    registerStep(m_typing, QStringLiteral("Typing"));
    // Read after registering, since registering itself moves the revision.
    m_typingRevision = m_undoManager->revision();
}

void QHTypingUndo::recordChange(QHRange range, qsizetype replacementLength, const QString &actionName)
{
    breakUndoCoalescing();
    if (canRecord())
        registerStep(change(range, replacementLength), actionName);
}

void QHTypingUndo::recordReplacement(
    QHRange range, const QHMutableAttributedString &original, QHRange selection, const QString &actionName)
{
    breakUndoCoalescing();
    if (canRecord())
        registerStep(std::make_shared<Change>(Change { range, original, selection }), actionName);
}

void QHTypingUndo::registerStep(std::shared_ptr<Change> change, const QString &actionName)
{
    m_undoManager->beginUndoGrouping(actionName);
    m_undoManager->registerUndo(this, [this, change = std::move(change)] { revert(*change); });
    m_undoManager->endUndoGrouping();
}

void QHTypingUndo::revert(const Change &change)
{
    breakUndoCoalescing();
    // Text shortened elsewhere since: the step does nothing and leaves no reverse.
    if (change.range.end() > m_storage.length())
        return;
    // The reverse has to copy the text before replaceCharacters() overwrites it.
    auto reverse = std::make_shared<Change>(Change { { change.range.location, change.original.length() },
        m_storage.attributedSubstring(change.range), m_selection ? m_selection() : change.selection });
    m_storage.replaceCharacters(change.range, change.original);
    if (m_setSelection)
        m_setSelection(change.selection);
    if (m_undoManager)
        registerStep(std::move(reverse), QString());
}
