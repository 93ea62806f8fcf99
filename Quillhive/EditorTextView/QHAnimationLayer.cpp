/*
 * Paints pictures or plain fills over the viewport and animates their frame and opacity.
 * animateLayer and fadeLayer add animations to a caller's group, and runAndRemove starts it and
 * clears up at its end. Each animation step comes back through setFrame or setLayerOpacity, which
 * place or repaint the widget. Two static lists name the running layers, so a move or fold can be
 * cut short.
 */
#include "Quillhive/EditorTextView/QHAnimationLayer.h"

#include <QAnimationGroup>
#include <QEasingCurve>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

QHAnimationLayer::QHAnimationLayer(QWidget *viewport, QScrollBar *verticalScrollBar)
    : QWidget(viewport)
    , m_scrollBar(verticalScrollBar)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    show();
}

void QHAnimationLayer::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void QHAnimationLayer::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void QHAnimationLayer::setLayerOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void QHAnimationLayer::setFrame(const QRectF &frame)
{
    m_frame = frame;
    // The offset is read on each call: a frame at y 500 with the bar at 480 lands at y 20 in the
    // viewport.
    const qreal scroll = m_scrollBar ? m_scrollBar->value() : 0;
    setGeometry(frame.translated(0, -scroll).toAlignedRect());
    raise();
}

void QHAnimationLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    if (m_fill.isValid())
        painter.fillRect(rect(), m_fill);
    if (!m_picture.isNull()) {
        // Pixels become logical units first: 800 pixels at ratio 2 are 400 wide, so in a layer 300
        // wide the picture starts at -50 and loses 50 on each side.
        const qreal width = m_picture.width() / m_picture.devicePixelRatio();
        painter.drawPixmap(QPointF((this->width() - width) / 2, 0), m_picture);
    }
}

namespace QHAnimationLayers {

QHAnimationLayerList &activeRowMoveLayers()
{
    static QHAnimationLayerList layers;
    return layers;
}

QHAnimationLayerList &activeFoldLayers()
{
    static QHAnimationLayerList layers;
    return layers;
}

void removeAnimationLayers(QHAnimationLayerList &list)
{
    // The list is emptied before the first delete, so nothing run by the deletions finds dying
    // layers in it.
    const QHAnimationLayerList layers = std::exchange(list, {});
    // The later layers first: the first one owns the animation that moves the others.
    for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
        if (QHAnimationLayer *layer = *it)
            delete layer;
    }
}

void removeAllAnimationLayers()
{
    removeAnimationLayers(activeRowMoveLayers());
    removeAnimationLayers(activeFoldLayers());
}

double slideDuration(qreal distance)
{
    const double t = (distance - 100) / 500;
    // A distance of 350 gives t 0.5 and 0.365 s; below 100, t is negative and held at 0.
    return t >= 1 ? 0.55 : 0.18 + 0.37 * std::max(t, 0.0);
}

void animateLayer(QHAnimationLayer *layer, const QRectF &rect, double seconds, QAnimationGroup *group)
{
    auto *animation = new QVariantAnimation(group);
    // The slide starts from the frame held at this call, not at the group's start, so place the
    // layer first.
    animation->setStartValue(layer->frame());
    animation->setEndValue(rect);
    animation->setDuration(int(seconds * 1000));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, layer,
        [layer = QPointer<QHAnimationLayer>(layer)](const QVariant &value) {
            if (layer)
                layer->setFrame(value.toRectF());
        });
    group->addAnimation(animation);
}

void fadeLayer(QHAnimationLayer *layer, qreal from, qreal to, double seconds, QAnimationGroup *group)
{
    layer->setLayerOpacity(from);
    auto *animation = new QVariantAnimation(group);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(int(seconds * 1000));
    QObject::connect(animation, &QVariantAnimation::valueChanged, layer,
        [layer = QPointer<QHAnimationLayer>(layer)](const QVariant &value) {
            if (layer)
                layer->setLayerOpacity(value.toReal());
        });
    group->addAnimation(animation);
}

void runAndRemove(QAnimationGroup *group, const QHAnimationLayerList &layers, QHAnimationLayerList &list)
{
    const QPointer<QHAnimationLayer> first = layers.value(0);
    QObject::connect(group, &QAbstractAnimation::finished, group, [layers, first, &list] {
        // A newer run may have put its own layers in the list; those stay.
        if (!list.isEmpty() && first && list.first() == first)
            list.clear();
        for (const QPointer<QHAnimationLayer> &layer : layers) {
            if (layer) {
                layer->hide();
                // The signal comes from the group, which the first layer owns, so deleting at once
                // would destroy the sender inside its own signal.
                layer->deleteLater();
            }
        }
    });
    group->start();
}

} // namespace QHAnimationLayers
