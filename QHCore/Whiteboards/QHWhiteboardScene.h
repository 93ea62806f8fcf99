#pragma once
// One board drawn as a tree of layers: the dotted grid, frames with their titles, connectors
// with arrow heads and labels, the cards as pictures, and the overlay of the gesture in
// progress. Cards near the view get their pictures first, a few at once and the rest in the
// background; far pictures are released on large boards, and after the view stops moving the
// scene draws what the new zoom needs. A batch of layer changes ends in one changed(rect).
// Main thread only.

#include "QHCore/Canvas/QHCanvasGeometry.h"
#include "QHCore/CanvasCards/QHCanvasCardLayout.h"
#include "QHCore/CanvasCards/QHCanvasPalette.h"
#include "QHCore/Whiteboards/QHSceneLayer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// When the scene's settle runs; tests stand in a clock of their own.
class QHSceneTimer {
public:
    virtual ~QHSceneTimer() = default;
    // Replaces what was pending.
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

class QHWhiteboardScene : public QObject {
    Q_OBJECT
public:
    struct Overlay {
        QList<QRectF> selection;
        QList<QPointF> handles;
        std::optional<QPointF> resizeHandle;
        std::optional<QRectF> marquee;
        std::optional<QHCanvasCurve> liveCurve;
        std::optional<QRectF> preview;
        std::optional<QRectF> drop;
    };

    explicit QHWhiteboardScene(QObject *parent = nullptr);
    ~QHWhiteboardScene() override;

    QPointF toWorld(const QPointF &view) const;
    QPointF toView(const QPointF &world) const;
    QRectF toView(const QRectF &world) const;
    QRectF visibleWorldRect() const;
    qreal scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    QSizeF viewSize() const { return m_viewSize; }
    // The zoom step pictures are drawn for: 0.5, 1, 2 or 4.
    static qreal scaleBucket(qreal scale);

    void setViewSize(const QSizeF &size);
    void setView(qreal scale, const QPointF &offset);
    qreal screenScale() const { return m_screenScale; }
    void setScreenScale(qreal scale);
    const QHCanvasPalette &palette() const { return m_palette; }
    void setPalette(const QHCanvasPalette &palette);

    // Brings the layers in line with the document. With layouts, they replace the ones kept;
    // changed names the cards whose layout is new (all of them when it is none).
    void apply(const QHCanvasDocument &document, const std::optional<QHash<QString, QHCanvasCardLayout>> &layouts,
        const std::optional<QSet<QString>> &changed, int drawnAtOnce);
    void updateCard(const QString &id, const QHCanvasCardLayout &layout);
    void redrawCards(const QSet<QString> &ids);
    void refreshCardRasters(int drawnAtOnce);
    void setSelectedEdge(const std::optional<QString> &id);
    void setOverlay(const Overlay &overlay);
    std::optional<QRectF> edgeLabelRect(const QString &id) const;
    std::optional<QRectF> frameLabelRect(const QString &id) const;

    // Composites the layers that meet the rectangle (view coordinates) with the painter.
    void render(QPainter &painter, const QRectF &dirty);

    // Replaces the timer the settle runs on (a QTimer by default).
    void setTimer(std::unique_ptr<QHSceneTimer> timer);

    // What the layers hold, for the board view and tests.
    const QHSceneLayer &gridLayer() const { return *m_grid; }
    qreal gridPitch() const { return m_lastGridPitch; }
    const QHSceneLayer *cardLayer(const QString &id) const;
    const QHSceneLayer *edgeLine(const QString &id) const;
    const QHSceneLayer *edgeHead(const QString &id) const;
    const QHSceneLayer *edgeTail(const QString &id) const;
    const QHSceneLayer *frameLayer(const QString &id) const;
    // Whether the card's picture is the one for its layout and the present zoom step.
    bool hasCurrentPicture(const QString &id) const;

signals:
    void changed(const QRectF &viewRect);
    // A settle ran after the view stopped changing.
    void settled();

private:
    struct CardEntry;
    struct FrameEntry;
    struct EdgeEntry;

    void begin();
    void commit();
    void touch(const QRectF &viewRect);
    void touchAll();
    void applyPalette();
    void redrawAll();
    void updateGrid();
    void updateLineWidths();
    void updateNodeLayers(const std::optional<QHash<QString, QHCanvasCardLayout>> &layouts,
        const std::optional<QSet<QString>> &changed);
    void updateFrameLayer(const QHCanvasNode &node, int z);
    void updateCardLayer(const QHCanvasNode &node, int z, bool due);
    void updateEdgeLayers();
    void scheduleSettle(int milliseconds);
    void settle();
    void drawNow(CardEntry &entry);
    void drawInBackground(const QString &id, CardEntry &entry);
    void install(CardEntry &entry, QImage image, QImage small, qreal margin);
    qreal rasterScale() const { return m_screenScale * scaleBucket(m_scale); }
    qreal frameLineWidth() const;
    // The pre-blurred shadow of cards at that opacity, made once.
    QImage shadowImage(qreal opacity);

    std::unique_ptr<QHSceneLayer> m_root;
    std::unique_ptr<QHSceneLayer> m_content;
    std::unique_ptr<QHSceneLayer> m_grid;
    std::unique_ptr<QHSceneLayer> m_world;
    std::unique_ptr<QHSceneLayer> m_frameGroup;
    std::unique_ptr<QHSceneLayer> m_edgeGroup;
    std::unique_ptr<QHSceneLayer> m_cardGroup;
    std::unique_ptr<QHSceneLayer> m_labelGroup;
    std::unique_ptr<QHSceneLayer> m_overlay;
    std::unique_ptr<QHSceneLayer> m_selection, m_handles, m_resize, m_marquee, m_live, m_liveHead, m_drop;

    qreal m_scale = 1;
    QPointF m_offset;
    QSizeF m_viewSize;
    qreal m_screenScale = 2;
    QHCanvasPalette m_palette = QHCanvasPalette::plain();
    QHash<QString, std::shared_ptr<CardEntry>> m_cards;
    QHash<QString, std::shared_ptr<FrameEntry>> m_frames;
    QHash<QString, std::shared_ptr<EdgeEntry>> m_edges;
    qreal m_lastGridPitch = 0;
    QSizeF m_lastGridSize;
    QImage m_gridImage;
    bool m_gridCurrent = false;
    QHCanvasDocument m_lastDocument;
    std::optional<QString> m_selectedEdge;
    QHash<QString, QHCanvasCardLayout> m_lastLayouts;
    std::unique_ptr<QHSceneTimer> m_timer;
    QHash<int, QImage> m_shadows;
    int m_batch = 0;
    QRectF m_dirty;
};
