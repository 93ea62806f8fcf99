#pragma once
// The view that draws the note graph: it lays the nodes out off the main thread, keeps their
// positions, fits them into its rectangle and paints links, dots, rings and labels at the current
// zoom and pan. The pointer hovers, clicks, drags (pinning a dot while the rest settles), pans and
// zooms. It holds the filter state the filter bar changes: search hits, the tag highlight and
// whether orphans show. Main thread only.

#include "QHCore/Graph/QHForceLayout.h"
#include "QHCore/Graph/QHGraphSnapshot.h"
#include "QHCore/Graph/Quadtree.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPainter;

class QHGraphViewDelegate {
public:
    virtual ~QHGraphViewDelegate() = default;
    virtual void graphViewDidClickNode(const QUuid &id) = 0;
};

class QHGraphView : public QWidget {
    Q_OBJECT

public:
    // Both the one-shot layout and the stepper; the quadtree repulsion starts at 400 nodes.
    static QHForceLayoutConfig layoutConfig();
    static constexpr double hitRadius = 20;
    static constexpr double minimumScale = 0.02;
    static constexpr double maximumScale = 8;
    static constexpr int maximumLabels = 150;

    explicit QHGraphView(QWidget *parent = nullptr);
    ~QHGraphView() override;

    // Held weakly: the delegate must outlive the view or clear itself.
    void setGraphDelegate(QHGraphViewDelegate *delegate) { m_graphDelegate = delegate; }

    // Replaces the graph and lays it out off the main thread.
    void setGraph(const QList<GraphNode> &nodes, const QList<GraphEdge> &edges);
    // A computed layout for the graph of that generation; one for an older generation is dropped.
    void applyLayout(const QList<QHGraphPoint> &positions, qint64 generation);
    // Marks the nodes whose title holds the text, in any case, and centres one of them.
    void applySearch(const QString &query);

    void setFilteredTagName(const std::optional<QString> &tag);
    std::optional<QString> filteredTagName() const { return m_filteredTagName; }
    void setShowOrphans(bool show);
    bool showOrphans() const { return m_showOrphans; }
    void setSearchResultIndices(const QSet<qsizetype> &indices);
    const QSet<qsizetype> &searchResultIndices() const { return m_searchResultIndices; }

    // A build's start: a layout still running for the old graph is not applied.
    qint64 layoutGeneration() const { return m_layoutGeneration; }
    void bumpLayoutGeneration() { ++m_layoutGeneration; }
    void startSpinner();
    void stopSpinner();
    bool isSpinning() const;

    void zoomToFit(bool animated);
    void zoom(double factor, QPointF anchor);
    void startSimulationTimer();
    // One tick of the simulation timer: a step, the viewport tree, the fit while auto-fitting, a
    // redraw asked for; the timer stops once the layout is at rest.
    void simulationTick();
    void rebuildViewportTree();
    // The nearest node within radius view points; none when nothing is that close.
    std::optional<qsizetype> nodeIndex(QPointF viewPoint, double radius) const;
    void showTooltip(qsizetype index, QPointF location);
    void themeChanged();

    QPointF viewPoint(QHGraphPoint graphPoint) const;
    QHGraphPoint graphPoint(QPointF viewPoint) const;

    const QList<GraphNode> &nodes() const { return m_nodes; }
    const QList<GraphEdge> &edges() const { return m_edges; }
    const QList<QHGraphPoint> &positions() const { return m_positions; }
    const QList<std::pair<qsizetype, qsizetype>> &edgeIndices() const { return m_edgeIndices; }
    const QList<qsizetype> &labelOrder() const { return m_labelOrder; }
    double scale() const { return m_scale; }
    void setScale(double scale);
    QPointF translation() const { return m_translation; }
    void setTranslation(QPointF translation);
    double fitScale() const { return m_fitScale; }
    bool isAutoFitting() const { return m_isAutoFitting; }
    bool isSimulating() const { return m_simulationTimer.isActive(); }
    bool isFitAnimating() const { return m_fitAnimationTimer.isActive(); }
    std::optional<qsizetype> hoveredNodeIndex() const { return m_hoveredNodeIndex; }
    std::optional<qsizetype> draggedNodeIndex() const { return m_draggedNodeIndex; }
    QLabel *tooltipLabel();
    QHForceLayoutStepper &stepper() { return m_stepper; }
    const Quadtree *viewportTree() const { return m_viewportTree.get(); }

    // A node's label text: the title, cut to 23 characters and "…" from 26 on.
    static QString labelTitle(const QString &title);
    // The labels the last painting drew, by node index, in the order drawn.
    const QList<qsizetype> &drawnLabels() const { return m_drawnLabels; }
    // The grid cells a rectangle covers, as keys.
    static QList<qint64> labelCells(const QRectF &rect, double cellSize);

    // Paints the whole view; painting calls it and the benchmarks time it alone.
    void paintGraph(QPainter &painter);

signals:
    void layoutApplied();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct LabelText {
        QString text;
        QSizeF size;
    };
    struct FitAnimation {
        QElapsedTimer clock;
        double fromScale = 1;
        QPointF fromTranslation;
        double toScale = 1;
        QPointF toTranslation;
    };

    void press(QPointF p);
    void dragTo(QPointF p);
    void hover(QPointF p);
    void endHover();
    void fitAnimationTick();
    // visible holds one flag per node.
    void drawEdges(QPainter &painter, const std::vector<char> &visible);
    void drawNodes(QPainter &painter, const QList<qsizetype> &visible);
    void drawLabels(QPainter &painter, const std::vector<char> &visible);
    const LabelText &labelText(qsizetype index);
    const QImage &disc(QRgb color, double radius, qreal ratio);
    double nodeRadius(const GraphNode &node) const;
    QHGraphView::FitAnimation fitTarget() const;

    QHGraphViewDelegate *m_graphDelegate = nullptr;
    QList<GraphNode> m_nodes;
    QList<GraphEdge> m_edges;
    QList<QHGraphPoint> m_positions;
    QList<std::pair<qsizetype, qsizetype>> m_edgeIndices;
    QHash<QUuid, qsizetype> m_idToIndex;
    std::unique_ptr<Quadtree> m_viewportTree;
    QHForceLayoutStepper m_stepper;
    QTimer m_simulationTimer;
    bool m_isAutoFitting = true;
    // A fit asked for while the view had no size, made once it has one.
    bool m_fitPending = false;
    qint64 m_layoutGeneration = 0;
    double m_scale = 1;
    QPointF m_translation;
    double m_fitScale = 1;
    QTimer m_fitAnimationTimer;
    FitAnimation m_fitAnimation;
    std::optional<qsizetype> m_draggedNodeIndex;
    bool m_didDrag = false;
    std::optional<qsizetype> m_hoveredNodeIndex;
    QTimer m_hoverTimer;
    QPointF m_hoverLocation;
    QLabel *m_tooltipLabel = nullptr;
    QProgressBar *m_spinner = nullptr;
    std::optional<QString> m_filteredTagName;
    bool m_showOrphans = true;
    QSet<qsizetype> m_searchResultIndices;
    QHash<qsizetype, LabelText> m_labelCache;
    QList<qsizetype> m_labelOrder;
    QList<qsizetype> m_drawnLabels;
    QColor m_cachedBackground;
    QColor m_cachedBodyText;
    QColor m_cachedLightText;
    QColor m_cachedAccentText;
    QList<QColor> m_cachedClusterColors;
    // The links of one painting, drawn on a layer of the view's size and then laid over it at once.
    QImage m_linkLayer;
    // Pre-drawn antialiased discs by colour and radius in quarter device pixels.
    QHash<quint64, QImage> m_discs;
};
