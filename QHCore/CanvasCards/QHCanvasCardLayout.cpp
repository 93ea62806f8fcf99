/*
 * Answers what lies under a point on a laid-out card and where its rows are now. Points arrive in
 * card coordinates; for cards with a body, bodyPoint() turns down those outside the frame and adds
 * the scroll offset before they are compared with the stored targets. Rectangles handed back go
 * the other way, with the offset taken off.
 */
#include "QHCore/CanvasCards/QHCanvasCardLayout.h"

namespace {

// Minimum edges inside, maximum edges outside.
bool holds(const QRectF &rect, const QPointF &p)
{
    // Leaving out the right and bottom edges means that a point on the border between two
    // adjoining rows belongs to just one of them.
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom();
}

QRectF grown(const QRectF &rect, qreal by)
{
    return rect.adjusted(-by, -by, by, by);
}

} // namespace

namespace {

std::optional<QPointF> bodyPoint(const QHCanvasCardLayout &layout, const QPointF &p)
{
    if (!layout.bodyFrame || !holds(*layout.bodyFrame, p))
        return std::nullopt;
    // With the body scrolled by 50, a point at y 30 on the card is at y 80 in the body.
    return QPointF(p.x(), p.y() + layout.scrollOffset);
}

} // namespace

std::optional<QHCanvasCardLayout::TaskRowHit> QHCanvasCardLayout::taskRow(const QPointF &point, qreal slop) const
{
    const auto q = bodyPoint(*this, point);
    if (!q)
        return std::nullopt;
    for (const TaskRowTarget &target : taskRows) {
        // The row itself must hold the point first, so the enlarged circle and menu cannot reach
        // into a neighbouring row.
        if (!holds(target.row, *q))
            continue;
        const qreal e = 4 + slop;
        // Tested before the menu, so the circle wins where the two enlarged areas overlap.
        if (holds(grown(target.circle, e), *q))
            return TaskRowHit { target.id, TaskRowPart::circle };
        if (holds(grown(target.menu, e), *q))
            return TaskRowHit { target.id, TaskRowPart::menu };
        return TaskRowHit { target.id, TaskRowPart::row };
    }
    return std::nullopt;
}

std::optional<QRectF> QHCanvasCardLayout::taskMenuRect(const QUuid &id) const
{
    for (const TaskRowTarget &target : taskRows)
        if (target.id == id)
            return target.menu.translated(0, -scrollOffset);
    // An id without a row gives none. A found menu is not cut to the body frame, so it may lie
    // outside the visible part.
    return std::nullopt;
}

std::optional<QRectF> QHCanvasCardLayout::taskRowRect(const QUuid &id) const
{
    for (const TaskRowTarget &target : taskRows) {
        if (target.id != id)
            continue;
        const QRectF row = target.row.translated(0, -scrollOffset);
        // A row scrolled fully out of view gives an empty rectangle, not an absent one.
        return bodyFrame ? row.intersected(*bodyFrame) : row;
    }
    return std::nullopt;
}

bool QHCanvasCardLayout::isOnShowAll(const QPointF &point) const
{
    const auto q = bodyPoint(*this, point);
    return q && showAllTarget && holds(*showAllTarget, *q);
}

qreal QHCanvasCardLayout::maxScrollOffset() const
{
    // A body of 500 in a frame of 200 scrolls by at most 300; one that fits gives 0.
    return std::max(bodyHeight - (bodyFrame ? bodyFrame->height() : 0), 0.0);
}

bool QHCanvasCardLayout::canScroll() const
{
    if (!bodyFrame)
        return false;
    // An incomplete body counts as scrollable even when its height fits the frame.
    return !isComplete || maxScrollOffset() > 0;
}

std::optional<QString> QHCanvasCardLayout::link(const QPointF &point) const
{
    // Without a body the link rectangles are in card coordinates, and the point is used as it
    // came.
    QPointF q = point;
    if (bodyFrame) {
        const auto inBody = bodyPoint(*this, point);
        if (!inBody)
            return std::nullopt;
        q = *inBody;
    }
    for (const LinkTarget &target : linkTargets)
        if (holds(target.rect, q))
            return target.target;
    return std::nullopt;
}

std::optional<QString> QHCanvasCardLayout::foldTarget(const QPointF &point, qreal slop) const
{
    const auto q = bodyPoint(*this, point);
    if (!q)
        return std::nullopt;
    // The target of an open heading answers only while open arrows are shown; a folded one always
    // does.
    for (const FoldTarget &target : foldTargets)
        if ((target.isFolded || showsOpenArrows) && holds(grown(target.rect, slop), *q))
            return target.heading;
    return std::nullopt;
}

std::pair<qreal, qreal> QHCanvasCardLayout::verticalExtent(const Element &element)
{
    // The ends may come in either order. minmax returns references to these temporary values,
    // which are copied within this statement; kept in an auto variable they would dangle.
    if (const auto *line = std::get_if<Line>(&element))
        return std::minmax(line->start.y(), line->end.y());
    if (const auto *line = std::get_if<DashedLine>(&element))
        return std::minmax(line->start.y(), line->end.y());
    return std::visit(
        [](const auto &e) -> std::pair<qreal, qreal> {
            // The visitor is compiled for the line types too, which have no rect, so the other
            // branch is needed. A new element type without a rect would get an extent of 0 unless
            // it has a case above.
            if constexpr (requires { e.rect; })
                return { e.rect.top(), e.rect.bottom() };
            else
                return { 0, 0 };
        },
        element);
}
