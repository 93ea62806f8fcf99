#include "QHCore/Whiteboards/QHSceneLayer.h"

#include <QPainter>

#include <algorithm>
#include <functional>

QHSceneLayer::~QHSceneLayer()
{
    removeFromParent();
    for (QHSceneLayer *child : std::as_const(m_children))
        child->m_parent = nullptr;
}

QRectF QHSceneLayer::frame() const
{
    return QRectF(position.x() - anchor.x() * size.width(), position.y() - anchor.y() * size.height(), size.width(),
        size.height());
}

void QHSceneLayer::addChild(QHSceneLayer *child)
{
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
    const bool hasContent = !image.isNull() || background || shadowOpacity > 0 || !path.isEmpty();
    if (hasContent) {
        // A shadow reaches 12 points beyond the card; a stroke half its width.
        const qreal reach = std::max(shadowOpacity > 0 ? 12.0 : 0.0, lineWidth);
        const QRectF extent = path.isEmpty() ? box : path.boundingRect().translated(box.topLeft()).united(box);
        if (extent.adjusted(-reach, -reach, reach, reach).intersects(context.dirty))
            drawSelf(painter, context, box);
    }
    if (m_children.isEmpty())
        return;
    if (!m_sorted) {
        std::stable_sort(m_children.begin(), m_children.end(), [](QHSceneLayer *a, QHSceneLayer *b) { return a->z < b->z; });
        m_sorted = true;
    }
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
    if (shadowOpacity > 0 && context.shadow && 5 * context.scale >= 0.5) {
        // Nine parts of a blurred rounded rectangle, offset 2 points down.
        const QImage &shadow = context.shadow(shadowOpacity);
        const qreal m = 20;
        const QRectF s = box.translated(0, 2).adjusted(-10, -10, 10, 10);
        const qreal sw = shadow.width() / shadow.devicePixelRatio();
        const qreal sh = shadow.height() / shadow.devicePixelRatio();
        const qreal r = shadow.devicePixelRatio();
        const qreal xs[] = { s.left(), s.left() + m, s.right() - m, s.right() };
        const qreal ys[] = { s.top(), s.top() + m, s.bottom() - m, s.bottom() };
        const qreal us[] = { 0, m, sw - m, sw };
        const qreal vs[] = { 0, m, sh - m, sh };
        if (s.width() > 2 * m && s.height() > 2 * m) {
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    if (i == 1 && j == 1)
                        continue;
                    painter.drawImage(QRectF(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]), shadow,
                        QRectF(us[i] * r, vs[j] * r, (us[i + 1] - us[i]) * r, (vs[j + 1] - vs[j]) * r));
                }
        } else {
            painter.drawImage(s, shadow);
        }
    }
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
        painter.drawImage(box, picture);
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
