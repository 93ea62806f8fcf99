/*
 * Answers the text view out of macOSLayoutManager by shifting geometry between two coordinate
 * systems. Points and rectangles gain the container's origin on the way in, and rectangles lose it
 * on the way out, while character indexes pass through unchanged. The origin is asked of the
 * manager on every call, so nothing here goes stale when the insets or the accessory height
 * change. Selection and spelling marks become temporary attributes, clipped to the length those
 * attributes cover, and the changed characters are then invalidated for display.
 */
#include "QHLayoutManagerViewLayout.h"

#include "QHPlatform/QHTextAttributes.h"

#include <QPainter>

QHLayoutManagerViewLayout::QHLayoutManagerViewLayout(macOSLayoutManager &manager)
    : m_manager(manager)
{
}

void QHLayoutManagerViewLayout::attach(QHTextStorage *storage)
{
    m_manager.setTextStorage(storage);
}

void QHLayoutManagerViewLayout::textChanged(QHRange, qsizetype, bool) { }

void QHLayoutManagerViewLayout::invalidateAll()
{
    // Layout can be dropped for a known range while a storage is attached; the redraw is asked for
    // with or without one.
    if (QHTextStorage *storage = m_manager.textStorage())
        m_manager.invalidateLayout({ 0, storage->length() });
    m_manager.invalidateDisplayForWholeText();
}

void QHLayoutManagerViewLayout::setWidth(qreal width)
{
    m_manager.setContainerWidth(width);
}

void QHLayoutManagerViewLayout::setContainerInsets(QSizeF insets)
{
    m_manager.setOwnTextContainerInsets(insets);
}

void QHLayoutManagerViewLayout::setTopAccessoryHeight(qreal height)
{
    m_manager.setOwnTopAccessoryHeight(height);
}

// With a manager height of 1000, an origin at y 50 and an inset height of 20, the text is 930
// high. A manager height smaller than what is taken off gives 0, not a negative height.
qreal QHLayoutManagerViewLayout::documentHeight()
{
    // Less the insets above and below and the accessory.
    return std::max<qreal>(m_manager.documentHeight() - origin().y() - m_manager.ownTextContainerInsets().height(), 0);
}

QRectF QHLayoutManagerViewLayout::caretRect(qsizetype index)
{
    return m_manager.caretRect(index).translated(-origin());
}

void QHLayoutManagerViewLayout::ensureLayout(const QRectF &rect)
{
    m_manager.ensureLayout(rect.translated(origin()));
}

QList<QRectF> QHLayoutManagerViewLayout::rectsForRange(QHRange range)
{
    QList<QRectF> rects = m_manager.rectsForCharacterRange(range);
    for (QRectF &rect : rects)
        rect.translate(-origin());
    return rects;
}

qsizetype QHLayoutManagerViewLayout::hitTest(QPointF point)
{
    return m_manager.characterIndexForPoint(point + origin());
}

QHRange QHLayoutManagerViewLayout::lineRange(qsizetype index)
{
    return m_manager.lineFragment(index).characterRange;
}

void QHLayoutManagerViewLayout::draw(QPainter *painter, const QRectF &rect)
{
    painter->save();
    // With the origin at (10, 40), the manager draws the text's top at y 40 and this shift brings
    // it back to the caller's 0. The rectangle moves the opposite way, so that the manager is
    // asked for the same text.
    painter->translate(-origin());
    m_manager.draw(painter, rect.translated(origin()));
    painter->restore();
}

namespace {

// The part of range inside the manager's temporary attributes.
QHRange within(const QHTemporaryAttributes &attributes, QHRange range)
{
    const qsizetype length = attributes.length();
    // With a length of 10, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}. Using start as the
    // lower bound for the end keeps the length from going negative.
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    return { start, std::clamp<qsizetype>(range.end(), start, length) - start };
}

} // namespace

bool QHLayoutManagerViewLayout::showSelection(QHRange previous, QHRange selection, const QColor &color)
{
    QHTemporaryAttributes &attributes = m_manager.temporaryAttributes();
    const QHRange now = within(attributes, selection);
    // The view's previous selection has followed the edits since as the highlight has (which
    // leaves out characters put in); a character either side covers where they differ.
    const QHRange around = within(attributes, { previous.location - 1, previous.length + 2 });
    // The old highlight goes before the new one is added: the two may overlap, and the other order
    // would wipe part of the new one. A previous {5, 3} clears characters 4 up to 9.
    if (around.length > 0) {
        attributes.removeAttribute(QHTextAttributes::backgroundColor(), around);
        m_manager.invalidateDisplay(around);
    }
    if (now.length > 0) {
        attributes.addAttribute(QHTextAttributes::backgroundColor(), color, now);
        m_manager.invalidateDisplay(now);
    }
    return true;
}

bool QHLayoutManagerViewLayout::showSpellingMark(QHRange range, bool marked)
{
    QHTemporaryAttributes &attributes = m_manager.temporaryAttributes();
    const QHRange mark = within(attributes, range);
    // A mark clipped to nothing still answers true, because false would tell the view to draw it
    // itself.
    if (mark.length == 0)
        return true;
    if (marked) {
        attributes.addAttribute(QHTextAttributes::underlineStyle(), 1, mark);
        attributes.addAttribute(QHTextAttributes::underlineColor(), QColor(Qt::red), mark);
    } else {
        attributes.removeAttribute(QHTextAttributes::underlineStyle(), mark);
        attributes.removeAttribute(QHTextAttributes::underlineColor(), mark);
    }
    m_manager.invalidateDisplay(mark);
    return true;
}

bool QHLayoutManagerViewLayout::hidesMarkdown() const
{
    return m_manager.hidesMarkdown();
}

void QHLayoutManagerViewLayout::setHidesMarkdown(bool hides)
{
    m_manager.setHidesMarkdown(hides);
}

std::optional<QHRange> QHLayoutManagerViewLayout::hiddenNeatTableRange(qsizetype location) const
{
    return m_manager.hiddenNeatTableRange(location);
}
