#pragma once
// A small layer tree that a board is composited from: each layer has a place, a size, a depth,
// and may show a picture, a fill with rounded corners, a shadow, and a path with stroke and fill;
// a layer's transform applies to its children. Main thread only.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <memory>
#include <optional>

class QPainter;

class QHSceneLayer {
public:
    QHSceneLayer() = default;
    QHSceneLayer(const QHSceneLayer &) = delete;
    QHSceneLayer &operator=(const QHSceneLayer &) = delete;
    ~QHSceneLayer();

    // Where the anchor point sits in the parent's coordinates.
    QPointF position;
    QSizeF size;
    // As fractions of the size: (0, 0) top left, (0.5, 0.5) centre, (0, 1) bottom left.
    QPointF anchor;
    qreal z = 0;
    // Applied to the children, after the position.
    QTransform transform;
    bool hidden = false;

    // The picture, drawn stretched to the bounds, and the quarter-size copy the compositor
    // draws when the board is zoomed far out.
    QImage image;
    QImage smallImage;
    // How far the picture reaches beyond the bounds on every side (a card's shadow is part of
    // its picture).
    qreal imageMargin = 0;
    std::optional<QColor> background;
    qreal cornerRadius = 0;
    // The opacity of the shadow the layer's picture is drawn with; 0 casts none.
    qreal shadowOpacity = 0;

    QPainterPath path;
    std::optional<QColor> fill;
    std::optional<QColor> stroke;
    qreal lineWidth = 1;
    QList<qreal> dashes;
    Qt::PenCapStyle cap = Qt::FlatCap;

    QRectF frame() const;
    void addChild(QHSceneLayer *child);
    void removeFromParent();
    const QList<QHSceneLayer *> &children() const { return m_children; }
    QHSceneLayer *parent() const { return m_parent; }
    // Keeps the children in depth order for drawing; call after changing a child's z.
    void childOrderChanged() { m_sorted = false; }

    struct Context {
        // Device pixels per unit of the current transform, for choosing picture sizes.
        qreal scale = 1;
        // In the coordinates of the layer's parent.
        QRectF dirty;
        // Draw quarter-size copies when present.
        bool useSmallImages = false;
    };
    void render(QPainter &painter, const Context &context);

private:
    void drawSelf(QPainter &painter, const Context &context, const QRectF &frame);
    QList<QHSceneLayer *> m_children;
    QHSceneLayer *m_parent = nullptr;
    bool m_sorted = true;
};
