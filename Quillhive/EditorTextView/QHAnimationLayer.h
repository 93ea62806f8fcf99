#pragma once
// Pictures laid over the editor's text while rows move, fold or unfold: a layer is a widget on the
// viewport that paints a picture (top aligned, centred, clipped to its bounds) or a plain colour.
// Its rectangle is kept in the text view's content coordinates (the viewport scrolled back), so it
// stays with the text it covers. The layers of the running row move and of the running fold are
// kept in two application-wide lists; removing a list cancels its animation. Main thread only.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QAnimationGroup;
class QScrollBar;

class QHAnimationLayer : public QWidget {
    Q_OBJECT

public:
    // A layer on viewport, placed by the scroll bar's offset; it shows at once.
    QHAnimationLayer(QWidget *viewport, QScrollBar *verticalScrollBar);

    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    void setFillColor(const QColor &color);
    void setLayerOpacity(qreal opacity);
    qreal layerOpacity() const { return m_opacity; }
    // The rectangle in content coordinates.
    void setFrame(const QRectF &frame);
    QRectF frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QColor m_fill;
    qreal m_opacity = 1;
    QRectF m_frame;
    QPointer<QScrollBar> m_scrollBar;
};

using QHAnimationLayerList = QList<QPointer<QHAnimationLayer>>;

namespace QHAnimationLayers {
// The layers of the running row move; the first is the running animator's cover.
QHAnimationLayerList &activeRowMoveLayers();
// The layers of the running fold or unfold; the first is its lower layer.
QHAnimationLayerList &activeFoldLayers();
// Removes every layer of the list at once (cancelling its animations) and empties it.
void removeAnimationLayers(QHAnimationLayerList &list);
// Both lists.
void removeAllAnimationLayers();
// How long a picture takes to slide a distance: 0.18 s up to 100 points, growing to 0.55 s at 600.
double slideDuration(qreal distance);
// Slides and resizes the layer from its frame to rect with ease-out, in group; the frame is rect
// at once as far as the layer's model goes.
void animateLayer(QHAnimationLayer *layer, const QRectF &rect, double seconds, QAnimationGroup *group);
// Fades the layer's opacity linearly, in group.
void fadeLayer(QHAnimationLayer *layer, qreal from, qreal to, double seconds, QAnimationGroup *group);
// Runs group (owned by the first layer) and, when it ends, removes the layers and empties list
// when its first layer is still the first of them.
void runAndRemove(QAnimationGroup *group, const QHAnimationLayerList &layers, QHAnimationLayerList &list);
} // namespace QHAnimationLayers
