/*
 * Holds a text storage, selection and undo manager in memory so that a document core can run
 * without a text view. An edit is recorded for undo first, then changes the storage, which calls
 * back into willProcessEditing, and from there the core updates itself. The core's own undo
 * requests go to the same undo manager.
 */
#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"

QHHeadlessTextMutator::QHHeadlessTextMutator(const QString &text)
    : QHStorageTextMutator(m_storage)
    , m_storage(QHMutableAttributedString(text))
    , m_typing(m_storage, m_undoManager)
{
    // Without an event loop to close them, steps outside a group are entries of their own.
    m_undoManager.setGroupsByEvent(false);
    m_typing.setSelectionAccess([this] { return m_selection; }, [this](QHRange range) { setSelectedRange(range); });
    m_storage.setDelegate(this);
    setCore(std::make_unique<QHDocumentCore>(this));
}

QHHeadlessTextMutator::~QHHeadlessTextMutator()
{
    // Members outlive this body, so the storage must not keep a delegate that is already being
    // destroyed.
    m_storage.setDelegate(nullptr);
}

void QHHeadlessTextMutator::setCore(std::unique_ptr<QHDocumentCore> core)
{
    m_core = std::move(core);
    m_core->setMutator(this);
    m_core->buildParagraphCache();
}

void QHHeadlessTextMutator::edit(QHRange range, const QString &text, const QString &actionName)
{
    // Clamped first, so the undo record and the storage see the same range.
    range = qhRangeWithin(range, m_storage.length());
    if (actionName == QStringLiteral("Typing"))
        m_typing.recordTyping(range, text.size());
    else
        m_typing.recordChange(range, text.size(), actionName);
    // Must follow the recording, which gets only the range and new length and so needs the old
    // text still in place.
    m_storage.replaceCharacters(range, text);
    // Replacing { 4, 3 } by two characters puts the caret at 6. Set directly, because
    // setSelectedRange would end the coalescing of typing.
    m_selection = { range.location + text.size(), 0 };
}

void QHHeadlessTextMutator::willProcessEditing(
    QHTextStorage &, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength)
{
    const bool characters = mask.testFlag(QHTextStorage::editedCharacters);
    if (characters)
        ++m_characterEditRounds;
    if (m_core)
        m_core->handleStorageEdit(characters, editedRange, changeInLength);
}

void QHHeadlessTextMutator::setSelectedRange(QHRange range)
{
    m_selection = qhRangeWithin(range, m_storage.length());
    m_typing.breakUndoCoalescing();
}

void QHHeadlessTextMutator::registerUndoForTextChange(
    QHRange replacedRange, const QHMutableAttributedString &originalText, QHRange originalSelectedRange)
{
    m_typing.recordReplacement(replacedRange, originalText, originalSelectedRange);
}

void QHHeadlessTextMutator::registerUndoAction(std::function<void()> action)
{
    m_undoManager.registerUndo(this, std::move(action));
}

void QHHeadlessTextMutator::afterUndoStep(std::function<bool()> check)
{
    m_undoManager.afterCurrentStep([this, check = std::move(check)] {
        if (check() && m_undoManager.canUndo() && !m_undoManager.isUndoing() && !m_undoManager.isRedoing())
            m_undoManager.undo();
    });
}

void QHHeadlessTextMutator::resetTypingAttributes()
{
    const qsizetype length = m_storage.length();
    if (length == 0)
        return;
    // A caret at the end has no character after it: with length 5 and location 5, index 4 is read.
    m_typingAttributes = m_storage.attributes(std::min(m_selection.location, length - 1));
}
