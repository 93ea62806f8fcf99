/*
 * Lays out a graph of notes away from the widget, then draws it with pan, zoom, filters, search
 * marks and labels. setGraph starts the layout, applyLayout takes its positions, prepares the
 * stepper and fits the view, and simulationTick later moves the nodes step by step. Nodes are
 * known by their index in m_nodes throughout: m_positions, the edge pairs, the search hits, the
 * label cache and the quadtree use the same index, so they have to be renewed together. Drawing
 * and hit testing share one transform, viewPoint and its inverse graphPoint, and ask the quadtree
 * which nodes are near.
 */
#include "QHGraphView.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/GraphView/QHLinkStroke.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Trace/QHLaunchTrace.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The box of the positions; coordinates that are not numbers are left out.
struct Bounds {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // While this is false the four numbers are only zeros and describe no box.
    bool any = false;
};

Bounds boundsOf(const QList<QHGraphPoint> &positions)
{
    Bounds b;
    for (const QHGraphPoint &p : positions) {
        if (std::isnan(p.x) || std::isnan(p.y))
            continue;
        // The first usable point seeds the box. Starting from zeros would pull the origin in: x
        // values of 100 and 200 have to give 100 to 200, not 0 to 200.
        if (!b.any) {
            b = { p.x, p.y, p.x, p.y, true };
            continue;
        }
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QFont labelFont(QFont font)
{
    font.setPointSizeF(11);
    return font;
}

} // namespace

// Used both for the full layout in setGraph and for m_stepper, so the two run under the same
// settings; a change here affects both.
QHForceLayoutConfig QHGraphView::layoutConfig()
{
    QHForceLayoutConfig config;
    config.maxIterations = 300;
    config.barnesHutTheta = 0.8f;
    config.energyThreshold = 0.01f;
    config.coolingFactor = 0.95f;
    config.barnesHutThreshold = 400;
    config.edgeLengthFactor = 1.0f;
    return config;
}

QHGraphView::QHGraphView(QWidget *parent)
    : QWidget(parent)
    , m_stepper(layoutConfig())
{
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint event, so paintGraph has to fill the whole
    // rectangle each time, even when there is no graph to draw.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_simulationTimer.setTimerType(Qt::PreciseTimer);
    m_simulationTimer.setInterval(16);
    connect(&m_simulationTimer, &QTimer::timeout, this, &QHGraphView::simulationTick);
    m_fitAnimationTimer.setTimerType(Qt::PreciseTimer);
    m_fitAnimationTimer.setInterval(16);
    connect(&m_fitAnimationTimer, &QTimer::timeout, this, &QHGraphView::fitAnimationTick);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(300);
    // The hovered node can be reset while the 300 ms run, so it is checked again before the
    // tooltip is shown.
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        if (m_hoveredNodeIndex)
            showTooltip(*m_hoveredNodeIndex, m_hoverLocation);
    });
    themeChanged();
    QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { themeChanged(); });
}

QHGraphView::~QHGraphView() = default;

void QHGraphView::themeChanged()
{
    const QHTheme &theme = QHTheme::shared();
    m_cachedBackground = theme.containerBackground();
    m_cachedBodyText = theme.bodyText();
    m_cachedLightText = theme.lightText();
    m_cachedAccentText = theme.accentText();
    m_cachedClusterColors = { theme.heading1Color(), theme.heading2Color(), theme.heading3Color(),
        theme.heading4Color(), theme.heading5Color(), theme.accentText(), theme.linkText() };
    m_labelCache.clear();
    m_discs.clear();
    update();
}

// ---- The graph and its layout ----

void QHGraphView::setGraph(const QList<GraphNode> &nodes, const QList<GraphEdge> &edges)
{
    // A tick between here and applyLayout would put the stepper's positions for the old graph back
    // into m_positions.
    m_simulationTimer.stop();
    m_nodes = nodes;
    m_edges = edges;
    // Hits, hover and drag are indices into the old node list and would point at other notes in
    // the new one.
    m_searchResultIndices.clear();
    m_hoveredNodeIndex.reset();
    m_draggedNodeIndex.reset();
    m_didDrag = false;
    m_hoverTimer.stop();
    if (m_tooltipLabel)
        m_tooltipLabel->hide();
    m_labelCache.clear();
    m_labelOrder.clear();
    m_idToIndex.clear();
    for (qsizetype i = 0; i < m_nodes.size(); ++i)
        m_idToIndex.insert(m_nodes[i].id, i);
    m_edgeIndices.clear();
    // An edge with an end that is not among the nodes gets no index pair and is not drawn, though
    // m_edges still holds it for the layout. If two nodes share an id, the later one gets the
    // edges.
    for (const GraphEdge &edge : edges) {
        const auto source = m_idToIndex.constFind(edge.sourceID);
        const auto target = m_idToIndex.constFind(edge.targetID);
        if (source != m_idToIndex.cend() && target != m_idToIndex.cend())
            m_edgeIndices.append({ *source, *target });
    }
    // With no positions, paintGraph stops after the background and nodeIndex finds nothing until a
    // layout is applied.
    m_positions.clear();
    m_viewportTree.reset();
    if (m_nodes.isEmpty()) {
        stopSpinner();
        update();
        return;
    }
    // If two graphs with nodes follow each other and get numbers 4 and 5, a result that arrives
    // with 4 is dropped by applyLayout. The work captures its own copies of the nodes and edges,
    // so it does not read the view's lists while they change.
    const qint64 generation = ++m_layoutGeneration;
    startSpinner();
    update();
    qhOffMain(
        this, [nodes, edges] { return QHForceLayout(layoutConfig()).computeLayout(nodes, edges); },
        [this, generation](const QList<QHGraphPoint> &positions) { applyLayout(positions, generation); });
}

void QHGraphView::applyLayout(const QList<QHGraphPoint> &positions, qint64 generation)
{
    if (generation != m_layoutGeneration)
        return;
    // The positions have to be in the nodes before the stepper is prepared from them just below.
    for (qsizetype i = 0; i < std::min(m_nodes.size(), positions.size()); ++i)
        m_nodes[i].position = positions[i];
    m_positions = positions;
    m_stepper.prepare(m_nodes, m_edges, true);
    m_labelOrder.resize(m_nodes.size());
    std::iota(m_labelOrder.begin(), m_labelOrder.end(), qsizetype(0));
    // The order in which labels compete for room: the current note, then by falling degree, with
    // ties in node order. For degrees 2, 7, 7 and a current note of degree 1 at index 3, the order
    // is 3, 1, 2, 0.
    std::stable_sort(m_labelOrder.begin(), m_labelOrder.end(), [this](qsizetype a, qsizetype b) {
        if (m_nodes[a].isCurrent != m_nodes[b].isCurrent)
            return m_nodes[a].isCurrent;
        return m_nodes[a].degree > m_nodes[b].degree;
    });
    rebuildViewportTree();
    // While this is set, each simulation step fits the view again, so a graph that spreads stays
    // in sight.
    m_isAutoFitting = true;
    zoomToFit(false);
    stopSpinner();
    update();
    pipeLog(QStringLiteral("graphView.layout"),
        QStringLiteral("nodes=%1 edges=%2").arg(m_nodes.size()).arg(m_edges.size()));
    emit layoutApplied();
}

void QHGraphView::startSimulationTimer()
{
    m_simulationTimer.start();
}

void QHGraphView::simulationTick()
{
    // The result is acted on only at the end, so the positions of the last step are still taken
    // over, fitted and painted before the timer stops.
    const bool running = m_stepper.step();
    m_positions = m_stepper.positions();
    rebuildViewportTree();
    if (m_isAutoFitting)
        zoomToFit(false);
    update();
    if (!running)
        m_simulationTimer.stop();
}

void QHGraphView::rebuildViewportTree()
{
    const Bounds b = boundsOf(m_positions);
    if (m_positions.isEmpty() || !b.any) {
        m_viewportTree.reset();
        return;
    }
    // The margin of 50 on each side gives even a single node a box with an area, 100 by 100. Nodes
    // with x from -20 to 80 get a box that starts at -70 and is 200 wide.
    m_viewportTree = std::make_unique<Quadtree>(
        Quadtree::Rect { b.minX - 50, b.minY - 50, b.maxX - b.minX + 100, b.maxY - b.minY + 100 }, 4);
    for (qsizetype i = 0; i < m_positions.size(); ++i)
        m_viewportTree->insert(i, m_positions[i]);
}

// ---- Filters ----

void QHGraphView::setFilteredTagName(const std::optional<QString> &tag)
{
    // The tag filter removes no node: drawNodes dims those without the tag and drawLabels leaves
    // out their titles, while nodeIndex still finds them.
    m_filteredTagName = tag;
    update();
}

void QHGraphView::setShowOrphans(bool show)
{
    m_showOrphans = show;
    update();
}

void QHGraphView::setSearchResultIndices(const QSet<qsizetype> &indices)
{
    m_searchResultIndices = indices;
    update();
}

void QHGraphView::applySearch(const QString &query)
{
    // Every title contains the empty string, so without this case clearing the search would mark
    // all nodes.
    if (query.isEmpty()) {
        setSearchResultIndices({});
        return;
    }
    const QString needle = query.toLower();
    QSet<qsizetype> hits;
    qsizetype first = -1;
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].title.toLower().contains(needle)) {
            hits.insert(i);
            if (first < 0)
                first = i;
        }
    }
    setSearchResultIndices(hits);
    // The hit of the lowest index is centred.
    if (first >= 0 && first < m_positions.size()) {
        // Minus the node's position as translation puts it in the middle of the widget: for a node
        // at (200, -40) the translation is (-200, 40), and viewPoint gives the centre at any
        // scale. Before a layout is applied there are no positions, and only the hits are kept.
        m_scale = 1.5;
        m_translation = QPointF(-m_positions[first].x, -m_positions[first].y);
        update();
    }
}

// ---- Spinner ----

void QHGraphView::startSpinner()
{
    if (!m_spinner) {
        m_spinner = new QProgressBar(this);
        // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a share done.
        m_spinner->setRange(0, 0);
        m_spinner->setTextVisible(false);
        m_spinner->setFixedSize(120, 12);
        m_spinner->hide();
    }
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_spinner->show();
}

void QHGraphView::stopSpinner()
{
    if (m_spinner)
        m_spinner->hide();
}

bool QHGraphView::isSpinning() const
{
    // isHidden tells whether the spinner itself was hidden; isVisible would also be false while
    // the view or its window is not shown.
    return m_spinner && !m_spinner->isHidden();
}

// ---- Transform and fitting ----

QPointF QHGraphView::viewPoint(QHGraphPoint g) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    // Translation is in graph units and applied before the scale. In a 400 by 300 view with
    // translation (-10, 0) and scale 2, the graph point (60, 20) becomes (50, 20) * 2 + (200, 150)
    // = (300, 190), and graphPoint leads back.
    return (QPointF(g.x, g.y) + m_translation) * m_scale + c;
}

QHGraphPoint QHGraphView::graphPoint(QPointF v) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const QPointF g = (v - c) / m_scale - m_translation;
    return { float(g.x()), float(g.y()) };
}

void QHGraphView::setScale(double scale)
{
    // Taken as given, without the limits zoom applies. It must not be 0, because graphPoint and
    // the label sizes divide by it.
    m_scale = scale;
    update();
}

void QHGraphView::setTranslation(QPointF translation)
{
    m_translation = translation;
    update();
}

QHGraphView::FitAnimation QHGraphView::fitTarget() const
{
    const Bounds b = boundsOf(m_positions);
    const double spanX = double(b.maxX - b.minX) + 100;
    const double spanY = double(b.maxY - b.minY) + 100;
    // The tighter direction decides. With the margin, nodes spanning 700 by 300 need 800 by 400,
    // so an 800 by 600 view gives min(1, 1.5) = 1. A single node would give 6 there and is held at
    // 3 below.
    const double fit = std::min(width() / std::max(1.0, spanX), height() / std::max(1.0, spanY));
    FitAnimation target;
    target.toScale = std::min(3.0, fit);
    target.toTranslation = -QPointF((double(b.minX) + b.maxX) / 2, (double(b.minY) + b.maxY) / 2);
    return target;
}

void QHGraphView::zoomToFit(bool animated)
{
    if (m_positions.isEmpty())
        return;
    // A running animation would overwrite the new fit at its next tick.
    m_fitAnimationTimer.stop();
    // Without a size the fit would be a scale of 0, after which nothing can be drawn or hit: the
    // view keeps its scale and fits once it has a size.
    if (rect().isEmpty()) {
        m_fitPending = true;
        return;
    }
    m_fitPending = false;
    FitAnimation target = fitTarget();
    // The scale that node sizes and label visibility are measured against. It is set to the target
    // at once, even when the view moves there gradually, and is kept above 0 because both divide
    // by it.
    m_fitScale = std::max(0.01, target.toScale);
    if (!animated) {
        m_scale = target.toScale;
        m_translation = target.toTranslation;
        update();
        return;
    }
    target.fromScale = m_scale;
    target.fromTranslation = m_translation;
    target.clock.start();
    m_fitAnimation = target;
    m_fitAnimationTimer.start();
}

void QHGraphView::fitAnimationTick()
{
    const double t = std::min(1.0, m_fitAnimation.clock.elapsed() / 500.0);
    // Fast at first and slowing towards the end: after 250 of the 500 ms, t is 0.5 and e is 1 -
    // 0.125 = 0.875, so a scale going from 1 to 2 stands at 1.875.
    const double e = 1 - std::pow(1 - t, 3);
    m_scale = m_fitAnimation.fromScale + (m_fitAnimation.toScale - m_fitAnimation.fromScale) * e;
    m_translation
        = m_fitAnimation.fromTranslation + (m_fitAnimation.toTranslation - m_fitAnimation.fromTranslation) * e;
    update();
    if (t >= 1)
        m_fitAnimationTimer.stop();
}

void QHGraphView::zoom(double factor, QPointF anchor)
{
    const double next = std::max(minimumScale, std::min(maximumScale, m_scale * factor));
    // Keeps the graph point under the anchor where it is. With the anchor 100 pixels right of the
    // centre, no translation and a scale going from 1 to 2, that point is x = 100 before and 50
    // after; moving the translation by -50 brings 100 back under the anchor. At a scale limit both
    // points agree and nothing moves.
    const QHGraphPoint before = graphPoint(anchor);
    m_scale = next;
    const QHGraphPoint after = graphPoint(anchor);
    m_translation += QPointF(after.x - before.x, after.y - before.y);
    update();
}

void QHGraphView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    // Other resizes do not fit again. The transform is measured from the widget's middle, so the
    // graph point there stays there.
    if (m_fitPending && !rect().isEmpty())
        zoomToFit(false);
}

// ---- Hit test ----

std::optional<qsizetype> QHGraphView::nodeIndex(QPointF viewPoint, double radius) const
{
    if (m_positions.isEmpty())
        return std::nullopt;
    const QHGraphPoint g = graphPoint(viewPoint);
    // The radius is given in view pixels and compared in graph units: 10 pixels at scale 2 are 5
    // units.
    const float r = float(radius / m_scale);
    QList<qint64> candidates;
    if (m_viewportTree) {
        m_viewportTree->query({ g.x - r, g.y - r, 2 * r, 2 * r }, candidates);
    } else {
        candidates.resize(m_positions.size());
        std::iota(candidates.begin(), candidates.end(), qint64(0));
    }
    std::optional<qsizetype> best;
    float bestDistance = r * r;
    for (const qint64 i : std::as_const(candidates)) {
        if (i >= m_positions.size())
            continue;
        // What the drawing hides cannot be hovered or clicked either.
        if (!m_showOrphans && i < m_nodes.size() && m_nodes[i].degree == 0)
            continue;
        const float dx = m_positions[i].x - g.x;
        const float dy = m_positions[i].y - g.y;
        const float distance = dx * dx + dy * dy;
        // The query covers a square, so this also drops nodes in its corners beyond the radius.
        // The closest node wins, the first one found on a tie, and a position that is not a number
        // fails the comparison.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// ---- Drawing ----

void QHGraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGraph(painter);
}

double QHGraphView::nodeRadius(const GraphNode &node) const
{
    // At the fitted scale k is 0.5, and it reaches its limit of 1 at twice that scale. A node of
    // degree 7 has 1.3 * 3 + 3.5 = 7.4 pixels at full size and 3.7 at the fit. drawLabels repeats
    // this formula to place the titles, so both have to change together.
    const double k = std::clamp(0.5 * m_scale / m_fitScale, 0.4, 1.0);
    return (1.3 * std::log2(double(node.degree) + 1) + 3.5) * k;
}

void QHGraphView::paintGraph(QPainter &painter)
{
    painter.fillRect(rect(), m_cachedBackground);
    m_drawnLabels.clear();
    if (m_positions.isEmpty() || m_positions.size() != m_nodes.size())
        return;
    const QHGraphPoint topLeft = graphPoint(QPointF(0, 0));
    const QHGraphPoint bottomRight = graphPoint(QPointF(width(), height()));
    // The margin of 30 graph units keeps nodes whose centre is just outside the view but whose
    // disc may reach into it.
    const Quadtree::Rect visibleRect { topLeft.x - 30, topLeft.y - 30, bottomRight.x - topLeft.x + 60,
        bottomRight.y - topLeft.y + 60 };
    QList<qsizetype> visible;
    if (m_viewportTree) {
        QList<qint64> found;
        m_viewportTree->query(visibleRect, found);
        visible.reserve(found.size());
        for (const qint64 i : std::as_const(found)) {
            if (i < m_nodes.size())
                visible.append(i);
        }
    } else {
        visible.resize(m_nodes.size());
        std::iota(visible.begin(), visible.end(), qsizetype(0));
    }
    std::vector<char> isVisible(size_t(m_nodes.size()), 0);
    for (const qsizetype i : std::as_const(visible))
        isVisible[size_t(i)] = 1;
    // Edges go first, then nodes, then labels, so that each lies over the one before. At scales of
    // 0.15 and below the edges are left out.
    if (m_scale > 0.15)
        drawEdges(painter, isVisible);
    drawNodes(painter, visible);
    drawLabels(painter, isVisible);
}

void QHGraphView::drawEdges(QPainter &painter, const std::vector<char> &visible)
{
    const qreal ratio = devicePixelRatioF();
    const QSize deviceSize = (QSizeF(size()) * ratio).toSize();
    // The layer is kept between frames and made again only when the size in device pixels changes,
    // so it has to be cleared before each use.
    if (m_linkLayer.size() != deviceSize)
        m_linkLayer = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    const double alpha = m_scale > 1 ? 0.4 : m_scale > 0.5 ? 0.3 : 0.2;
    const double width = (m_scale > 1 ? 1.0 : 0.5) * ratio;
    QList<QLineF> lines;
    lines.reserve(m_edgeIndices.size());
    const qsizetype count = m_positions.size();
    for (const auto &[source, target] : std::as_const(m_edgeIndices)) {
        // One visible end is enough for an edge to be drawn; the other may lie outside the view.
        if (source >= count || target >= count || (!visible[size_t(source)] && !visible[size_t(target)]))
            continue;
        lines.append(QLineF(viewPoint(m_positions[source]) * ratio, viewPoint(m_positions[target]) * ratio));
    }
    if (lines.isEmpty())
        return;
    m_linkLayer.fill(Qt::transparent);
    QHLinkStroke::drawLines(m_linkLayer, withAlpha(m_cachedLightText, alpha), width, lines);
    m_linkLayer.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), m_linkLayer);
}

const QImage &QHGraphView::disc(QRgb color, double radius, qreal ratio)
{
    // Radii are rounded to quarters of a device pixel so that close sizes share an image. A radius
    // of 3.7 at ratio 2 is 29.6 quarters, rounded to 30: a device radius of 7.5 in an image 17
    // pixels wide, which leaves a rim for the smooth edge. The returned reference points into the
    // hash, so use it before the next call can insert.
    const quint32 quarters = quint32(std::lround(radius * ratio * 4));
    const quint64 key = (quint64(color) << 32) | quarters;
    auto found = m_discs.find(key);
    if (found != m_discs.end())
        return *found;
    const double deviceRadius = quarters / 4.0;
    const int side = int(std::ceil(2 * deviceRadius)) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color));
        p.drawEllipse(QPointF(side / 2.0, side / 2.0), deviceRadius, deviceRadius);
    }
    image.setDevicePixelRatio(ratio);
    return *m_discs.insert(key, image);
}

void QHGraphView::drawNodes(QPainter &painter, const QList<qsizetype> &visible)
{
    const qreal ratio = devicePixelRatioF();
    struct Ring {
        QPointF centre;
        double radius;
        QColor color;
        double width;
    };
    // Rings are collected and drawn after the last disc, or a neighbouring node could cover them.
    // Their distances of 1, 2 and 3 differ, so one node can show hover, current and search hit
    // together.
    QList<Ring> rings;
    for (const qsizetype i : visible) {
        const GraphNode &node = m_nodes[i];
        if (!m_showOrphans && node.degree == 0)
            continue;
        const bool dimmed = m_filteredTagName && !node.tags.contains(*m_filteredTagName);
        const double radius = nodeRadius(node);
        QColor fill;
        if (node.isCurrent)
            fill = m_cachedAccentText;
        else if (node.degree > 0)
            fill = m_cachedClusterColors.isEmpty()
                ? m_cachedBodyText
                : m_cachedClusterColors[qsizetype(std::llabs(node.clusterID) % m_cachedClusterColors.size())];
        else
            fill = withAlpha(m_cachedLightText, 0.6);
        // This replaces the alpha and does not multiply it, so an orphan's 0.6 also becomes 0.15.
        if (dimmed)
            fill = withAlpha(fill, 0.15);
        // Discs are drawn once per colour and radius and blitted at whole device pixels.
        const QImage &image = disc(fill.rgba(), radius, ratio);
        const QPointF centre = viewPoint(m_positions[i]);
        // Half the image in device pixels. At ratio 2 a centre at x = 100.3 and a 17 pixel image
        // give 200.6 - 8.5 = 192.1, rounded to 192 and drawn at 96.
        const double half = image.width() / 2.0;
        painter.drawImage(
            QPointF(std::round(centre.x() * ratio - half) / ratio, std::round(centre.y() * ratio - half) / ratio),
            image);
        if (node.isCurrent)
            rings.append({ centre, radius + 2, withAlpha(m_cachedAccentText, 0.6), 3 });
        if (m_searchResultIndices.contains(i))
            rings.append({ centre, radius + 3, m_cachedAccentText, 2.5 });
        if (m_hoveredNodeIndex == i)
            rings.append({ centre, radius + 1, withAlpha(m_cachedBodyText, 0.6), 1.5 });
    }
    if (rings.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const Ring &ring : std::as_const(rings)) {
        painter.setPen(QPen(ring.color, ring.width));
        painter.drawEllipse(ring.centre, ring.radius, ring.radius);
    }
    painter.restore();
}

// ---- Labels ----

QString QHGraphView::labelTitle(const QString &title)
{
    // A title of 25 graphemes stays whole, while one of 26 becomes 23 and the ellipsis. Counting
    // graphemes keeps a combined character from being cut in two.
    if (QHUnicode::graphemeCount(title) < 26)
        return title;
    return QHUnicode::leftGraphemes(title, 23) + QChar(0x2026);
}

QList<qint64> QHGraphView::labelCells(const QRectF &rect, double cellSize)
{
    QList<qint64> cells;
    // Rounding down keeps negative coordinates apart: -0.5 and 0.5 fall into cells -1 and 0, where
    // cutting off the fraction would put both into 0.
    const auto cell = [cellSize](double v) { return qint64(std::floor(v / cellSize)); };
    for (qint64 cx = cell(rect.left()); cx <= cell(rect.right()); ++cx) {
        for (qint64 cy = cell(rect.top()); cy <= cell(rect.bottom()); ++cy)
            cells.append(cx * 1000003 + cy);
    }
    return cells;
}

const QHGraphView::LabelText &QHGraphView::labelText(qsizetype index)
{
    // Cached by node index, which is why setGraph has to empty the cache. The size is measured at
    // 11 points, before any scaling.
    auto found = m_labelCache.find(index);
    if (found != m_labelCache.end())
        return *found;
    LabelText label;
    label.text = labelTitle(m_nodes[index].title);
    label.size = QFontMetricsF(labelFont(font())).size(Qt::TextSingleLine, label.text);
    return *m_labelCache.insert(index, label);
}

void QHGraphView::drawLabels(QPainter &painter, const std::vector<char> &visible)
{
    const double ratio = m_scale / m_fitScale;
    if (!(ratio > 1.5))
        return;
    // Laid out at 11 points and scaled: 11 points on screen from a scale of 1 up, smaller below.
    const double textScale = std::min(11 / m_scale, 11.0) / 11;
    // Boxes and cells are in graph units. At scale 2 textScale is 0.5, so a cell is 7.15 units and
    // the text is painted at 0.5 * 2 = 1, its full 11 points.
    const double cellSize = std::max(0.001, 11 * textScale * 1.3);
    const double k = std::clamp(0.5 * ratio, 0.4, 1.0);
    QSet<qint64> occupied;
    QList<qsizetype> candidates(m_searchResultIndices.cbegin(), m_searchResultIndices.cend());
    // A QSet has no fixed order, so the hits are sorted to compete in the same order in each
    // frame. They come before the other nodes and get room first.
    std::sort(candidates.begin(), candidates.end());
    for (const qsizetype i : std::as_const(m_labelOrder)) {
        if (!m_searchResultIndices.contains(i))
            candidates.append(i);
    }
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(labelFont(font()));
    painter.setPen(m_cachedBodyText);
    const QFontMetricsF metrics(painter.font());
    for (const qsizetype i : std::as_const(candidates)) {
        if (m_drawnLabels.size() >= maximumLabels)
            break;
        if (i >= m_nodes.size() || i >= m_positions.size() || !visible[size_t(i)])
            continue;
        const GraphNode &node = m_nodes[i];
        if (!m_showOrphans && node.degree == 0)
            continue;
        // Between 1.5 and 3 times the fitted scale only well-linked nodes, the current note and
        // search hits are named; above 3 the others join in.
        if (!(ratio > 3 || node.degree >= 5 || node.isCurrent || m_searchResultIndices.contains(i)))
            continue;
        if (m_filteredTagName && !node.tags.contains(*m_filteredTagName))
            continue;
        const LabelText &label = labelText(i);
        const double w = label.size.width() * textScale;
        const double h = label.size.height() * textScale;
        const double r = 1.3 * std::log2(double(node.degree) + 1) + 3.5;
        // The label is centred under the disc with a gap of 2 pixels, both turned into graph
        // units. At scale 2, with a radius of 7.4 and k at 1, the box starts 3.7 + 1 = 4.7 units
        // below the node.
        const QRectF box(m_positions[i].x - w / 2, m_positions[i].y + r * k / m_scale + 2 / m_scale, w, h);
        // Overlaps are found on a grid of cells, not by comparing rectangles.
        const QList<qint64> cells = labelCells(box, cellSize);
        // A label that is passed over takes no cells, so one of lower rank may still use the free
        // part.
        if (std::any_of(cells.cbegin(), cells.cend(), [&](qint64 c) { return occupied.contains(c); }))
            continue;
        for (const qint64 c : cells)
            occupied.insert(c);
        painter.save();
        painter.translate(viewPoint({ float(box.x()), float(box.y()) }));
        painter.scale(textScale * m_scale, textScale * m_scale);
        // drawText places the baseline, so the ascent moves the top of the text to the top of the
        // box.
        painter.drawText(QPointF(0, metrics.ascent()), label.text);
        painter.restore();
        m_drawnLabels.append(i);
    }
    painter.restore();
}
