/*
 * Wraps the changes to a styled text in bookkeeping: the base class makes the change, replaced
 * characters also drop the cached string and shift the layouts' temporary attributes, and edited()
 * then joins the change to the round. With no batch open the round is processed at once, otherwise
 * by the outermost endEditing. m_phase keeps edits made by the delegate's hooks from starting a
 * second round inside the first. Storage and layouts point at each other, and addLayout,
 * removeLayout and both destructors keep the two sides in step.
 */
#include "QHTextStorage.h"

#include "QHMainThread.h"

#include <algorithm>

QHTextStorage::QHTextStorage() = default;

QHTextStorage::QHTextStorage(const QHMutableAttributedString &contents)
    : QHMutableAttributedString(contents)
{
}

QHTextStorage::~QHTextStorage()
{
    // A layout may outlive the storage; clearing its pointer keeps its destructor from calling
    // removeLayout on a dead object.
    for (QHTextStorageLayout *layout : m_layouts)
        layout->m_storage = nullptr;
}

QString QHTextStorage::string() const
{
    // Only charactersReplaced clears the flag, so attribute edits keep the cached string.
    if (!m_stringIsCurrent) {
        m_string = QHMutableAttributedString::string();
        m_stringIsCurrent = true;
    }
    return m_string;
}

void QHTextStorage::enumerateAttributes(
    QHRange range, const QHAttributeRuns::AttributesVisitor &visit, QHEnumerationOrder order)
{
    walk(range, order, [&](qsizetype index, QHRange limit, bool &stop) {
        QHRange found;
        const QVariantMap values = attributes(index, &found, limit);
        visit(values, found, stop);
        return found;
    });
}

void QHTextStorage::enumerateAttribute(
    const QString &name, QHRange range, const QHAttributeRuns::AttributeVisitor &visit, QHEnumerationOrder order)
{
    walk(range, order, [&](qsizetype index, QHRange limit, bool &stop) {
        QHRange found;
        const QVariant value = attribute(name, index, &found, limit);
        visit(value, found, stop);
        return found;
    });
}

void QHTextStorage::walk(QHRange range, QHEnumerationOrder order, const Step &step)
{
    range = qhRangeWithin(range, length());
    bool stop = false;
    if (order == QHEnumerationOrder::reverse) {
        // Going backwards, a change inside the visited stretch can't move the text before it, so
        // the stretch's start serves as the next end without correction.
        for (qsizetype end = range.end(); !stop && end > range.location;)
            end = step(end - 1, { range.location, end - range.location }, stop).location;
        return;
    }
    // Changes happen inside the visited stretch, so the text after the range keeps its length.
    const qsizetype after = length() - range.end();
    for (qsizetype at = range.location; !stop && at < length() - after;) {
        const qsizetype lengthBefore = length();
        const QHRange found = step(at, { at, length() - after - at }, stop);
        // The visitor may have resized the stretch, so the next position shifts by the same
        // amount, but not to before the stretch. After a stretch {2,3} that lost one character, at
        // becomes 5 - 1 = 4.
        at = std::max(found.end() + length() - lengthBefore, found.location);
    }
}

void QHTextStorage::replaceCharacters(QHRange range, const QString &string)
{
    range = qhRangeWithin(range, length());
    if (range.length == 0 && string.isEmpty())
        return;
    QHMutableAttributedString::replaceCharacters(range, string);
    // Must come before edited(), which may process the round at once: hooks and layouts would
    // otherwise read an old string and misplaced temporary attributes.
    charactersReplaced(range, string.size());
    edited(editedCharacters, range, string.size() - range.length);
}

void QHTextStorage::replaceCharacters(QHRange range, const QHMutableAttributedString &attributedString)
{
    replaceStyledCharacters(range, attributedString);
}

void QHTextStorage::replaceCharacters(QHRange range, QHMutableAttributedString &&attributedString)
{
    replaceStyledCharacters(range, std::move(attributedString));
}

void QHTextStorage::replaceCharacters(QHRange range, const QHAttributedString &attributedString)
{
    replaceStyledCharacters(range, attributedString);
}

template <typename Styled> void QHTextStorage::replaceStyledCharacters(QHRange range, Styled &&attributedString)
{
    range = qhRangeWithin(range, length());
    // Measured before the text is forwarded below, since a moved-from text need not keep its
    // length.
    const qsizetype inserted = attributedString.length();
    if (range.length == 0 && inserted == 0)
        return;
    QHMutableAttributedString::replaceCharacters(range, std::forward<Styled>(attributedString));
    charactersReplaced(range, inserted);
    edited(editedCharacters | editedAttributes, range, inserted - range.length);
}

void QHTextStorage::setAttributes(const QVariantMap &attributes, QHRange range)
{
    changeAttributes(range, [&](QHMutableAttributedString &text, QHRange at) { text.setAttributes(attributes, at); });
}

void QHTextStorage::addAttribute(const QString &name, const QVariant &value, QHRange range)
{
    changeAttributes(range, [&](QHMutableAttributedString &text, QHRange at) { text.addAttribute(name, value, at); });
}

void QHTextStorage::addAttributes(const QVariantMap &attributes, QHRange range)
{
    changeAttributes(range, [&](QHMutableAttributedString &text, QHRange at) { text.addAttributes(attributes, at); });
}

void QHTextStorage::removeAttribute(const QString &name, QHRange range)
{
    changeAttributes(range, [&](QHMutableAttributedString &text, QHRange at) { text.removeAttribute(name, at); });
}

void QHTextStorage::changeAttributes(
    QHRange range, const std::function<void(QHMutableAttributedString &, QHRange)> &change)
{
    range = qhRangeWithin(range, length());
    if (range.length == 0)
        return;
    // Passed as the base type, so the callers' lambdas reach the base class's setters and not the
    // ones here, which would lead back into this method.
    change(*this, range);
    edited(editedAttributes, range, 0);
}

void QHTextStorage::charactersReplaced(QHRange range, qsizetype length)
{
    m_stringIsCurrent = false;
    m_string.clear();
    // Done at each replacement and not once per round, so temporary attributes match the text even
    // in the middle of a batch. range is the place as it was before the replacement.
    for (QHTextStorageLayout *layout : m_layouts)
        layout->m_temporaryAttributes.textReplaced(range, length);
}

void QHTextStorage::beginEditing()
{
    Q_ASSERT_X(qhIsMainThread(), "QHTextStorage::beginEditing", "called off the main thread");
    ++m_editingDepth;
}

void QHTextStorage::endEditing()
{
    Q_ASSERT_X(m_editingDepth > 0, "QHTextStorage::endEditing", "no batch is open");
    if (m_editingDepth == 0)
        return;
    // Inside a hook the phase isn't idle, so a batch closed there leaves its changes to the
    // processEditing already running. A batch without changes tells no one.
    if (--m_editingDepth == 0 && m_phase == Phase::idle && m_editedMask)
        processEditing();
}

void QHTextStorage::edited(EditedMask mask, QHRange range, qsizetype changeInLength)
{
    Q_ASSERT_X(qhIsMainThread(), "QHTextStorage::edited", "called off the main thread");
    Q_ASSERT_X(m_phase != Phase::didProcess || !(mask & editedCharacters), "QHTextStorage::edited",
        "characters changed after the will-process hook");
    Q_ASSERT_X(m_phase != Phase::layouts, "QHTextStorage::edited", "a layout changed the text it was told about");
    const QHRange now { range.location, range.length + changeInLength };
    if (!m_editedMask) {
        m_editedRange = now;
        m_changeInLength = changeInLength;
    } else {
        // The range gathered so far, carried into the text after this change, joined with it. Its
        // start can only move when it lies after the change's start, and then the change's start wins.
        const qsizetype start = std::min(m_editedRange.location, now.location);
        // If {4,3} is gathered and {1,2} then grows by 5, the end moves from 7 to 12, giving
        // {1,11}. If {5,4} is deleted instead, the old end lay inside the deleted part and falls
        // back to 5, giving {4,1}. Untouched text between two distant changes becomes part of the
        // range.
        qsizetype end = m_editedRange.end();
        if (end >= range.end())
            end += changeInLength;
        else if (end > range.location)
            end = now.end();
        end = std::max(end, now.end());
        m_editedRange = { start, end - start };
        m_changeInLength += changeInLength;
    }
    m_editedMask |= mask;
    if (m_editingDepth == 0 && m_phase == Phase::idle)
        processEditing();
}

void QHTextStorage::processEditing()
{
    m_phase = Phase::willProcess;
    if (m_delegate)
        m_delegate->willProcessEditing(*this, m_editedMask, m_editedRange, m_changeInLength);
    // The round's fields are read again for the next call, so didProcessEditing sees the range as
    // widened by edits made in willProcessEditing.
    m_phase = Phase::didProcess;
    if (m_delegate)
        m_delegate->didProcessEditing(*this, m_editedMask, m_editedRange, m_changeInLength);
    m_phase = Phase::layouts;
    // A layout may remove itself or another one while it is told.
    const std::vector<QHTextStorageLayout *> layouts = m_layouts;
    // The lookup skips a layout removed meanwhile, whose pointer may be dead. One added meanwhile
    // isn't in the copy and isn't told of this round.
    for (QHTextStorageLayout *layout : layouts)
        if (std::find(m_layouts.begin(), m_layouts.end(), layout) != m_layouts.end())
            layout->processEditing(*this, m_editedMask, m_editedRange, m_changeInLength);
    m_editedMask = {};
    m_editedRange = {};
    m_changeInLength = 0;
    m_phase = Phase::idle;
}

void QHTextStorage::addLayout(QHTextStorageLayout *layout)
{
    if (layout->m_storage == this)
        return;
    if (layout->m_storage)
        layout->m_storage->removeLayout(layout);
    m_layouts.push_back(layout);
    layout->m_storage = this;
    // Starts empty but sized to the present text, so that later replacements find matching
    // positions.
    layout->m_temporaryAttributes = QHTemporaryAttributes(length());
}

void QHTextStorage::removeLayout(QHTextStorageLayout *layout)
{
    const auto found = std::find(m_layouts.begin(), m_layouts.end(), layout);
    if (found == m_layouts.end())
        return;
    m_layouts.erase(found);
    layout->m_storage = nullptr;
    layout->m_temporaryAttributes = QHTemporaryAttributes();
}

void QHTextStorageDelegate::willProcessEditing(QHTextStorage &, QHTextStorage::EditedMask, QHRange, qsizetype) { }

void QHTextStorageDelegate::didProcessEditing(QHTextStorage &, QHTextStorage::EditedMask, QHRange, qsizetype) { }

QHTextStorageLayout::~QHTextStorageLayout()
{
    // The derived part is already gone here, but removeLayout touches only members of this class,
    // which live until this body has finished.
    if (m_storage)
        m_storage->removeLayout(this);
}
