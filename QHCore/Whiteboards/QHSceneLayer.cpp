/*
 * Draws a tree of layers back to front: a layer paints its own content first, then its children in
 * ascending z, so z only ranks siblings. Parents and children hold plain pointers and do not own
 * each other. Each level hands its children a context whose dirty area is mapped into their
 * coordinates, which lets a layer skip its own painting when it lies outside that area.
 */
#include "QHCore/Whiteboards/QHSceneLayer.h"

#include <QPainter>

#include <algorithm>

// Unlinks both ways so that no pointer to this layer remains. The children are not deleted; they
// are left without a parent.
QHSceneLayer::~QHSceneLayer()
{
    removeFromParent();
    for (QHSceneLayer *child : std::as_const(m_children))
        child->m_parent = nullptr;
}

// A position of (100, 50), a size of 40 by 20 and a centre anchor give a top left corner of (80,
// 40).
QRectF QHSceneLayer::frame() const
{
    return QRectF(position.x() - anchor.x() * size.width(), position.y() - anchor.y() * size.height(), size.width(),
        size.height());
}

void QHSceneLayer::addChild(QHSceneLayer *child)
{
    // A layer has one parent at most, so it leaves the old one first. Adding it again to the same
    // parent moves it to the end of the list.
    child->removeFromParent();
    child->m_parent = this;
    m_children.append(child);
    m_sorted = false;
}

void QHSceneLayer::removeFromParent()
{
    if (!m_parent)
        return;
    m_parent->m_children.removeOne(this);
    m_parent = nullptr;
}

void QHSceneLayer::render(QPainter &painter, const Context &context)
{
    if (hidden)
        return;
    const QRectF box = frame();
    const bool hasContent = !image.isNull() || background || !path.isEmpty();
    if (hasContent) {
        const qreal reach = std::max(imageMargin, lineWidth);
        // The path is relative to the box's corner and may extend past the box, so both count
        // towards the area tested.
        const QRectF extent = path.isEmpty() ? box : path.boundingRect().translated(box.topLeft()).united(box);
        if (extent.adjusted(-reach, -reach, reach, reach).intersects(context.dirty))
            drawSelf(painter, context, box);
    }
    // Reached even when the layer's own content was skipped, since children may lie outside its
    // box.
    if (m_children.isEmpty())
        return;
    if (!m_sorted) {
        // The stable sort keeps siblings of equal z in their list order.
        std::stable_sort(m_children.begin(), m_children.end(), [](QHSceneLayer *a, QHSceneLayer *b) { return a->z < b->z; });
        m_sorted = true;
    }
    // The transform applies first, then the move to the box's corner: with a scale of 2 and a
    // corner at (10, 5), a child's point (3, 4) lands on (16, 13).
    const QTransform local = transform * QTransform::fromTranslate(box.x(), box.y());
    Context inner = context;
    if (!local.isIdentity()) {
        inner.dirty = local.inverted().mapRect(context.dirty);
        inner.scale = context.scale * std::max(std::abs(transform.m11()), 1e-9);
        painter.save();
        painter.setTransform(local, true);
    }
    for (QHSceneLayer *child : std::as_const(m_children))
        child->render(painter, inner);
    if (!local.isIdentity())
        painter.restore();
}

void QHSceneLayer::drawSelf(QPainter &painter, const Context &context, const QRectF &box)
{
    if (background) {
        if (cornerRadius > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*background);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawRoundedRect(box, cornerRadius, cornerRadius);
            painter.setRenderHint(QPainter::Antialiasing, false);
        } else {
            painter.fillRect(box, *background);
        }
    }
    const QImage &picture = context.useSmallImages && !smallImage.isNull() ? smallImage : image;
    if (!picture.isNull())
        painter.drawImage(box.adjusted(-imageMargin, -imageMargin, imageMargin, imageMargin), picture);
    if (!path.isEmpty() && (fill || stroke)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(box.topLeft());
        if (fill)
            painter.fillPath(path, *fill);
        if (stroke && lineWidth > 0) {
            QPen pen(*stroke, lineWidth);
            pen.setCapStyle(cap);
            if (!dashes.isEmpty()) {
                // Dashes are given in points; the pen counts them in widths.
                QList<qreal> pattern;
                // A dash of 6 at a line width of 2 becomes 3; the width was checked to be above
                // zero before this division.
                for (qreal dash : dashes)
                    pattern.append(dash / lineWidth);
                pen.setDashPattern(pattern);
            }
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
        painter.restore();
    }
}
