#include "QHCore/Whiteboards/QHWhiteboardScene.h"

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include "QHPlatform/QHOffMain.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

class QtSceneTimer final : public QHSceneTimer {
public:
    QtSceneTimer() { m_timer.setSingleShot(true); }
    void start(int milliseconds, std::function<void()> fire) override
    {
        m_timer.stop();
        QObject::disconnect(m_connection);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
        m_timer.start(milliseconds);
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

struct Raster {
    QImage image;
    QImage small;
    qreal margin = 0;
};

// How far a card's shadow reaches beyond it: the blur of 10 points and 2 points down.
constexpr qreal shadowMargin = 12;

// The pre-blurred rounded shadow, in nine parts of 20 points a side, under a card at `card`.
void drawShadow(QPainter &painter, const QImage &shadow, const QRectF &card)
{
    const qreal m = 20;
    const QRectF s = card.translated(0, 2).adjusted(-10, -10, 10, 10);
    const qreal r = shadow.devicePixelRatio();
    const qreal sw = shadow.width() / r;
    const qreal sh = shadow.height() / r;
    if (s.width() <= 2 * m || s.height() <= 2 * m) {
        painter.drawImage(s, shadow);
        return;
    }
    const qreal xs[] = { s.left(), s.left() + m, s.right() - m, s.right() };
    const qreal ys[] = { s.top(), s.top() + m, s.bottom() - m, s.bottom() };
    const qreal us[] = { 0, m, sw - m, sw };
    const qreal vs[] = { 0, m, sh - m, sh };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            painter.drawImage(QRectF(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]), shadow,
                QRectF(us[i] * r, vs[j] * r, (us[i + 1] - us[i]) * r, (vs[j + 1] - vs[j]) * r));
}

// The card's picture at the raster scale, lowered until it fits the largest raster side, with
// its shadow when it casts one; with the quarter-size copy the compositor shows far out when the
// picture is for the lowest zoom step.
Raster raster(const QHCanvasCardLayout &layout, qreal scale, bool withSmall, const QImage &shadow)
{
    Raster result;
    if (layout.hasShadow && !shadow.isNull()) {
        const qreal m = shadowMargin;
        const QSizeF outer = layout.size + QSizeF(2 * m, 2 * m);
        if (auto bitmap = QHCanvasCardRenderer::makeBitmap(
                outer.width(), outer.height(), QHCanvasCardRenderer::fittedScale(outer, scale))) {
            QHCanvasCardRenderer::paintInPoints(*bitmap, [&](QPainter &painter) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                drawShadow(painter, shadow, QRectF(QPointF(m, m), layout.size));
                painter.translate(m, m);
                QHCanvasCardRenderer::draw(layout, painter);
            });
            result.image = *bitmap;
            result.margin = m;
        }
    } else {
        result.image = QHCanvasCardRenderer::image(layout, QHCanvasCardRenderer::fittedScale(layout.size, scale));
    }
    if (withSmall && !result.image.isNull())
        result.small = result.image.scaled(std::max(1, (result.image.width() + 3) / 4),
            std::max(1, (result.image.height() + 3) / 4), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

// The ground with its dots, opaque: a square dot of 1.6 points at every multiple of the pitch,
// its edges shaded by how much of each pixel they cover. Written pixel by pixel, fast enough for
// every frame of a zoom.
void drawGrid(QImage &image, const QSizeF &size, qreal pitch, qreal ratio, const QColor &ground, const QColor &dot)
{
    const QSize pixels(std::max(1, int(std::ceil(size.width() * ratio))), std::max(1, int(std::ceil(size.height() * ratio))));
    // A zoom redraws the grid every frame: the bitmap is kept when its size stays.
    if (image.size() != pixels || image.format() != QImage::Format_RGB32)
        image = QImage(pixels, QImage::Format_RGB32);
    image.fill(ground);
    const int width = image.width();
    const int height = image.height();
    const QRgb g = ground.rgb();
    const QRgb d = dot.rgb();
    const qreal alpha = dot.alphaF();
    const int gr = qRed(g), gg = qGreen(g), gb = qBlue(g);
    const int dr = qRed(d) - gr, dg = qGreen(d) - gg, db = qBlue(d) - gb;
    const qreal side = 1.6 * ratio;
    for (qreal y = 0; y < size.height(); y += pitch) {
        const qreal y0 = y * ratio;
        const qreal y1 = y0 + side;
        const int jEnd = std::min(height, int(std::ceil(y1)));
        for (qreal x = 0; x < size.width(); x += pitch) {
            const qreal x0 = x * ratio;
            const qreal x1 = x0 + side;
            const int iEnd = std::min(width, int(std::ceil(x1)));
            for (int j = int(y0); j < jEnd; ++j) {
                const qreal cy = (std::min(y1, j + 1.0) - std::max(y0, qreal(j))) * alpha;
                auto *row = reinterpret_cast<QRgb *>(image.scanLine(j));
                for (int i = int(x0); i < iEnd; ++i) {
                    const qreal c = cy * (std::min(x1, i + 1.0) - std::max(x0, qreal(i)));
                    row[i] = qRgb(gr + int(dr * c + 0.5), gg + int(dg * c + 0.5), gb + int(db * c + 0.5));
                }
            }
        }
    }
    if (image.devicePixelRatio() != ratio)
        image.setDevicePixelRatio(ratio);
}

QRectF grownBy(const QRectF &rect, qreal dx, qreal dy)
{
    return rect.adjusted(-dx, -dy, dx, dy);
}

QString scaleText(qreal value)
{
    return QString::number(value, 'g', 6);
}

// A blurred rounded rectangle of 60 × 60 points with the card's corners, drawn in nine parts.
QImage makeShadow(qreal opacity)
{
    constexpr int ratio = 2;
    constexpr int side = 60 * ratio;
    QImage scaled(side, side, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(opacity)));
        painter.drawRoundedRect(QRectF(10 * ratio, 10 * ratio, 40 * ratio, 40 * ratio), 10 * ratio, 10 * ratio);
    }
    // Three box blurs of radius 5 points come close to a Gaussian blur of that radius.
    const int radius = 5 * ratio / 2;
    auto *bits = reinterpret_cast<QRgb *>(scaled.bits());
    QList<QRgb> line(side);
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            for (int row = 0; row < side; ++row) {
                const auto at = [&](int i) -> QRgb & {
                    return horizontal ? bits[row * side + i] : bits[i * side + row];
                };
                for (int i = 0; i < side; ++i)
                    line[i] = at(i);
                for (int i = 0; i < side; ++i) {
                    int a = 0;
                    int n = 0;
                    for (int k = i - radius; k <= i + radius; ++k) {
                        if (k >= 0 && k < side)
                            a += qAlpha(line[k]);
                        ++n;
                    }
                    at(i) = qRgba(0, 0, 0, a / n);
                }
            }
        }
    }
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

} // namespace

struct QHWhiteboardScene::CardEntry {
    std::unique_ptr<QHSceneLayer> layer = std::make_unique<QHSceneLayer>();
    std::optional<QHCanvasCardLayout> layout;
    int version = 0;
    int rasterVersion = -1;
    qreal rasterBucket = 0;
};

struct QHWhiteboardScene::FrameEntry {
    std::unique_ptr<QHSceneLayer> layer = std::make_unique<QHSceneLayer>();
    std::unique_ptr<QHSceneLayer> label = std::make_unique<QHSceneLayer>();
    QString labelKey;
};

struct QHWhiteboardScene::EdgeEntry {
    std::unique_ptr<QHSceneLayer> line = std::make_unique<QHSceneLayer>();
    std::unique_ptr<QHSceneLayer> head = std::make_unique<QHSceneLayer>();
    std::unique_ptr<QHSceneLayer> tail = std::make_unique<QHSceneLayer>();
    std::unique_ptr<QHSceneLayer> label = std::make_unique<QHSceneLayer>();
    QString labelKey;
};

QHWhiteboardScene::QHWhiteboardScene(QObject *parent)
    : QObject(parent)
    , m_root(std::make_unique<QHSceneLayer>())
    , m_content(std::make_unique<QHSceneLayer>())
    , m_grid(std::make_unique<QHSceneLayer>())
    , m_world(std::make_unique<QHSceneLayer>())
    , m_frameGroup(std::make_unique<QHSceneLayer>())
    , m_edgeGroup(std::make_unique<QHSceneLayer>())
    , m_cardGroup(std::make_unique<QHSceneLayer>())
    , m_labelGroup(std::make_unique<QHSceneLayer>())
    , m_overlay(std::make_unique<QHSceneLayer>())
    , m_selection(std::make_unique<QHSceneLayer>())
    , m_handles(std::make_unique<QHSceneLayer>())
    , m_resize(std::make_unique<QHSceneLayer>())
    , m_marquee(std::make_unique<QHSceneLayer>())
    , m_live(std::make_unique<QHSceneLayer>())
    , m_liveHead(std::make_unique<QHSceneLayer>())
    , m_drop(std::make_unique<QHSceneLayer>())
    , m_timer(std::make_unique<QtSceneTimer>())
{
    m_root->addChild(m_content.get());
    int z = 0;
    for (QHSceneLayer *layer : { m_grid.get(), m_world.get(), m_overlay.get() }) {
        layer->z = z++;
        m_content->addChild(layer);
    }
    z = 0;
    for (QHSceneLayer *layer : { m_frameGroup.get(), m_edgeGroup.get(), m_cardGroup.get(), m_labelGroup.get() }) {
        layer->z = z++;
        m_world->addChild(layer);
    }
    z = 0;
    for (QHSceneLayer *layer : { m_selection.get(), m_resize.get(), m_drop.get(), m_marquee.get(), m_live.get(),
             m_liveHead.get(), m_handles.get() }) {
        layer->z = z++;
        m_overlay->addChild(layer);
    }
    m_selection->lineWidth = 2;
    m_drop->lineWidth = 2;
    m_drop->dashes = { 6, 4 };
    m_marquee->lineWidth = 1;
    m_live->lineWidth = 2;
    m_handles->lineWidth = 2;
    begin();
    applyPalette();
    redrawAll();
    commit();
}

QHWhiteboardScene::~QHWhiteboardScene()
{
    m_timer->stop();
    // Entries' layers leave their groups before the groups go.
    m_cards.clear();
    m_frames.clear();
    m_edges.clear();
}

qreal QHWhiteboardScene::scaleBucket(qreal scale)
{
    if (scale <= 0.5)
        return 0.5;
    if (scale <= 1)
        return 1;
    if (scale <= 2)
        return 2;
    return 4;
}

QPointF QHWhiteboardScene::toWorld(const QPointF &view) const
{
    return (view - m_offset) / m_scale;
}

QPointF QHWhiteboardScene::toView(const QPointF &world) const
{
    return world * m_scale + m_offset;
}

QRectF QHWhiteboardScene::toView(const QRectF &world) const
{
    return QRectF(toView(world.topLeft()), world.size() * m_scale);
}

QRectF QHWhiteboardScene::visibleWorldRect() const
{
    return QRectF(-m_offset / m_scale, m_viewSize / m_scale);
}

void QHWhiteboardScene::begin()
{
    ++m_batch;
}

void QHWhiteboardScene::commit()
{
    if (--m_batch > 0)
        return;
    if (m_dirty.isEmpty())
        return;
    const QRectF dirty = m_dirty;
    m_dirty = QRectF();
    emit changed(dirty);
}

void QHWhiteboardScene::touch(const QRectF &viewRect)
{
    const QRectF clipped = viewRect.intersected(QRectF(QPointF(0, 0), m_viewSize));
    if (!clipped.isEmpty())
        m_dirty = m_dirty.united(clipped);
}

void QHWhiteboardScene::touchAll()
{
    touch(QRectF(QPointF(0, 0), m_viewSize));
}

void QHWhiteboardScene::setTimer(std::unique_ptr<QHSceneTimer> timer)
{
    m_timer->stop();
    m_timer = std::move(timer);
}

void QHWhiteboardScene::applyPalette()
{
    m_root->background = m_palette.ground;
    m_grid->fill = m_palette.dot;
    m_gridCurrent = false;
    for (QHSceneLayer *layer : { m_selection.get(), m_drop.get(), m_marquee.get(), m_live.get() })
        layer->stroke = m_palette.accent;
    QColor wash = m_palette.accent;
    wash.setAlphaF(0.1f);
    m_marquee->fill = wash;
    m_liveHead->fill = m_palette.accent;
    m_resize->fill = m_palette.accent;
    m_handles->stroke = m_palette.accent;
    m_handles->fill = m_palette.paper;
    touchAll();
}

void QHWhiteboardScene::setPalette(const QHCanvasPalette &palette)
{
    m_palette = palette;
    begin();
    applyPalette();
    commit();
    redrawAll();
}

void QHWhiteboardScene::setScreenScale(qreal scale)
{
    if (scale == m_screenScale)
        return;
    m_screenScale = scale;
    m_gridCurrent = false;
    redrawAll();
}

void QHWhiteboardScene::redrawAll()
{
    for (const auto &entry : std::as_const(m_cards))
        entry->rasterVersion = -1;
    for (const auto &entry : std::as_const(m_frames))
        entry->labelKey.clear();
    for (const auto &entry : std::as_const(m_edges))
        entry->labelKey.clear();
    begin();
    updateNodeLayers(std::nullopt, std::nullopt);
    touchAll();
    commit();
    refreshCardRasters(24);
}

void QHWhiteboardScene::setViewSize(const QSizeF &size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    begin();
    m_content->size = size;
    m_overlay->size = size;
    updateGrid();
    touchAll();
    commit();
    scheduleSettle(40);
}

void QHWhiteboardScene::setView(qreal scale, const QPointF &offset)
{
    const bool scaleChanged = scale != m_scale;
    m_scale = scale;
    m_offset = offset;
    begin();
    m_world->transform = QTransform(scale, 0, 0, scale, offset.x(), offset.y());
    updateGrid();
    if (scaleChanged)
        updateLineWidths();
    touchAll();
    commit();
    scheduleSettle(120);
}

void QHWhiteboardScene::updateGrid()
{
    qreal pitch = m_scale * 24;
    if (!(pitch > 0))
        return;
    while (pitch < 14)
        pitch *= 2;
    if (pitch != m_lastGridPitch || m_viewSize != m_lastGridSize) {
        m_lastGridPitch = pitch;
        m_lastGridSize = m_viewSize;
        // The dots are drawn when the grid is next shown (gridPicture).
        m_gridCurrent = false;
    }
    const auto place = [pitch](qreal offset) {
        const qreal r = std::fmod(offset, pitch);
        return r > 0 ? r - pitch : r;
    };
    m_grid->position = QPointF(place(m_offset.x()), place(m_offset.y()));
}

qreal QHWhiteboardScene::frameLineWidth() const
{
    return m_scale <= 0.5 ? 3 : 1.5 / std::min(m_scale, 1.0);
}

void QHWhiteboardScene::updateLineWidths()
{
    for (const auto &entry : std::as_const(m_frames))
        entry->layer->lineWidth = frameLineWidth();
    const qreal divisor = std::clamp(m_scale, 0.5, 1.0);
    for (auto it = m_edges.cbegin(); it != m_edges.cend(); ++it)
        it.value()->line->lineWidth = (m_selectedEdge == it.key() ? 2.4 : 1.6) / divisor;
}

void QHWhiteboardScene::apply(const QHCanvasDocument &document,
    const std::optional<QHash<QString, QHCanvasCardLayout>> &layouts, const std::optional<QSet<QString>> &changed,
    int drawnAtOnce)
{
    m_lastDocument = document;
    if (layouts)
        m_lastLayouts = *layouts;
    begin();
    updateNodeLayers(layouts, changed);
    touchAll();
    commit();
    refreshCardRasters(drawnAtOnce);
}

void QHWhiteboardScene::updateNodeLayers(
    const std::optional<QHash<QString, QHCanvasCardLayout>> &layouts, const std::optional<QSet<QString>> &changed)
{
    QSet<QString> frames;
    QSet<QString> cards;
    int z = 0;
    for (const QHCanvasNode &node : std::as_const(m_lastDocument.nodes)) {
        if (node.type == QLatin1String("group")) {
            updateFrameLayer(node, z);
            frames.insert(node.id);
        } else {
            const bool due = changed ? changed->contains(node.id) : layouts.has_value();
            updateCardLayer(node, z, due);
            cards.insert(node.id);
        }
        ++z;
    }
    for (auto it = m_frames.begin(); it != m_frames.end();)
        it = frames.contains(it.key()) ? std::next(it) : m_frames.erase(it);
    for (auto it = m_cards.begin(); it != m_cards.end();)
        it = cards.contains(it.key()) ? std::next(it) : m_cards.erase(it);
    m_frameGroup->childOrderChanged();
    m_cardGroup->childOrderChanged();
    updateEdgeLayers();
}

void QHWhiteboardScene::updateFrameLayer(const QHCanvasNode &node, int z)
{
    auto &slot = m_frames[node.id];
    if (!slot) {
        slot = std::make_shared<FrameEntry>();
        slot->layer->dashes = { 6, 4 };
        slot->label->anchor = QPointF(0, 1);
        m_frameGroup->addChild(slot->layer.get());
        m_labelGroup->addChild(slot->label.get());
    }
    FrameEntry &entry = *slot;
    const std::optional<QColor> colour = QHCanvasPalette::tint(node.color);
    QPainterPath outline;
    outline.addRoundedRect(node.frame(), 10, 10);
    entry.layer->path = outline;
    QColor fill = colour.value_or(m_palette.muted);
    fill.setAlphaF(0.06f);
    entry.layer->fill = fill;
    entry.layer->stroke = colour ? QHCanvasPalette::mix(*colour, 0.55, m_palette.line) : m_palette.line;
    entry.layer->lineWidth = frameLineWidth();
    entry.layer->z = z;

    const QString title = node.label.value_or(QStringLiteral("Frame"));
    const QString key = QStringList { title, node.color.value_or(QString()), scaleText(scaleBucket(m_scale)),
        scaleText(m_screenScale) }
                            .join(u'|');
    if (key != entry.labelKey) {
        entry.labelKey = key;
        const QColor ink = colour ? QHCanvasPalette::mix(*colour, 0.7, m_palette.ink) : m_palette.ink;
        if (const auto label = QHCanvasCardRenderer::labelImage(title, 16, true, ink, std::nullopt, rasterScale())) {
            entry.label->image = label->image;
            entry.label->size = label->size;
        }
    }
    entry.label->position = QPointF(node.x + 2, node.y - 4);
}

void QHWhiteboardScene::updateCardLayer(const QHCanvasNode &node, int z, bool due)
{
    auto &slot = m_cards[node.id];
    if (!slot) {
        slot = std::make_shared<CardEntry>();
        m_cardGroup->addChild(slot->layer.get());
    }
    CardEntry &entry = *slot;
    if (due) {
        const auto it = m_lastLayouts.constFind(node.id);
        if (it != m_lastLayouts.constEnd()) {
            entry.layout = *it;
            ++entry.version;
        }
    }
    const QSizeF size = entry.layout ? entry.layout->size : QSizeF(node.width, node.height);
    QHSceneLayer &layer = *entry.layer;
    layer.position = QPointF(node.x, node.y);
    layer.size = size;
    const bool shadow = entry.layout && entry.layout->hasShadow;
    layer.shadowOpacity = shadow ? (m_palette.isDark ? 0.45 : 0.16) : 0;
    layer.z = z;
}

void QHWhiteboardScene::updateEdgeLayers()
{
    QHash<QString, QRectF> frames;
    for (const QHCanvasNode &node : std::as_const(m_lastDocument.nodes))
        frames.insert(node.id, node.frame());
    const QHash<QString, QHCanvasShape> shapes = QHCanvasGeometry::shapes(m_lastDocument.nodes);
    QSet<QString> drawn;
    const qreal divisor = std::clamp(m_scale, 0.5, 1.0);
    for (const QHCanvasEdge &edge : std::as_const(m_lastDocument.edges)) {
        const auto curve = QHCanvasGeometry::curve(edge, frames, shapes);
        if (!curve)
            continue;
        drawn.insert(edge.id);
        auto &slot = m_edges[edge.id];
        if (!slot) {
            slot = std::make_shared<EdgeEntry>();
            slot->line->cap = Qt::RoundCap;
            m_edgeGroup->addChild(slot->line.get());
            m_edgeGroup->addChild(slot->head.get());
            m_edgeGroup->addChild(slot->tail.get());
            slot->label->anchor = QPointF(0.5, 0.5);
            m_labelGroup->addChild(slot->label.get());
        }
        EdgeEntry &entry = *slot;
        const bool selected = m_selectedEdge == edge.id;
        const QColor colour = selected ? m_palette.accent : QHCanvasPalette::tint(edge.color).value_or(m_palette.muted);
        const qreal base = selected ? 2.4 : 1.6;
        entry.line->path = curve->path();
        entry.line->stroke = colour;
        entry.line->lineWidth = base / divisor;
        entry.head->path = edge.hasArrowAtEnd() ? QHCanvasGeometry::arrowHead(curve->end, curve->control2, 9) : QPainterPath();
        entry.head->fill = colour;
        entry.tail->path = edge.hasArrowAtStart() ? QHCanvasGeometry::arrowHead(curve->start, curve->control1, 9) : QPainterPath();
        entry.tail->fill = colour;
        const QString text = edge.label.value_or(QString());
        const QString key = QStringList { text, scaleText(scaleBucket(m_scale)), scaleText(m_screenScale) }.join(u'|');
        if (key != entry.labelKey) {
            entry.labelKey = key;
            const auto label = text.isEmpty()
                ? std::nullopt
                : QHCanvasCardRenderer::labelImage(text, 16, false, m_palette.muted, m_palette.ground, rasterScale());
            entry.label->image = label ? label->image : QImage();
            entry.label->size = label ? label->size : QSizeF();
        }
        entry.label->position = curve->midpoint();
    }
    for (auto it = m_edges.begin(); it != m_edges.end();)
        it = drawn.contains(it.key()) ? std::next(it) : m_edges.erase(it);
}

void QHWhiteboardScene::setSelectedEdge(const std::optional<QString> &id)
{
    if (id == m_selectedEdge)
        return;
    m_selectedEdge = id;
    begin();
    updateEdgeLayers();
    touchAll();
    commit();
}

void QHWhiteboardScene::setOverlay(const Overlay &overlay)
{
    begin();
    QPainterPath selection;
    for (const QRectF &rect : overlay.selection)
        selection.addRoundedRect(grownBy(toView(rect), 2, 2), 10, 10);
    m_selection->path = selection;
    QPainterPath handles;
    for (const QPointF &point : overlay.handles)
        handles.addEllipse(toView(point), 5.5, 5.5);
    m_handles->path = handles;
    QPainterPath resize;
    if (overlay.resizeHandle) {
        const QPointF p = toView(*overlay.resizeHandle);
        resize.addRoundedRect(QRectF(p.x() - 5, p.y() - 5, 10, 10), 3, 3);
    }
    m_resize->path = resize;
    QPainterPath marquee;
    if (overlay.marquee)
        marquee.addRect(toView(*overlay.marquee));
    m_marquee->path = marquee;
    QPainterPath drop;
    if (overlay.preview)
        drop.addRoundedRect(toView(*overlay.preview), 10, 10);
    else if (overlay.drop)
        drop.addRoundedRect(grownBy(toView(*overlay.drop), 3, 3), 10, 10);
    m_drop->path = drop;
    QPainterPath live;
    QPainterPath liveHead;
    if (overlay.liveCurve) {
        const QHCanvasCurve c { toView(overlay.liveCurve->start), toView(overlay.liveCurve->control1),
            toView(overlay.liveCurve->control2), toView(overlay.liveCurve->end) };
        live = c.path();
        liveHead = QHCanvasGeometry::arrowHead(c.end, c.control2, 9);
    }
    m_live->path = live;
    m_liveHead->path = liveHead;
    touchAll();
    commit();
}

std::optional<QRectF> QHWhiteboardScene::edgeLabelRect(const QString &id) const
{
    const auto it = m_edges.constFind(id);
    if (it == m_edges.constEnd() || (*it)->label->image.isNull())
        return std::nullopt;
    return (*it)->label->frame();
}

std::optional<QRectF> QHWhiteboardScene::frameLabelRect(const QString &id) const
{
    const auto it = m_frames.constFind(id);
    if (it == m_frames.constEnd())
        return std::nullopt;
    return (*it)->label->frame();
}

void QHWhiteboardScene::install(CardEntry &entry, QImage image, QImage small, qreal margin)
{
    begin();
    entry.layer->image = std::move(image);
    entry.layer->smallImage = std::move(small);
    entry.layer->imageMargin = margin;
    entry.layer->background.reset();
    entry.layer->cornerRadius = 0;
    touch(toView(entry.layer->frame().adjusted(-margin, -margin, margin, margin)));
    commit();
}

void QHWhiteboardScene::drawNow(CardEntry &entry)
{
    Raster result = raster(*entry.layout, rasterScale(), scaleBucket(m_scale) == 0.5, shadowImage(entry.layer->shadowOpacity));
    install(entry, std::move(result.image), std::move(result.small), result.margin);
}

void QHWhiteboardScene::drawInBackground(const QString &id, CardEntry &entry)
{
    const QHCanvasCardLayout layout = *entry.layout;
    const qreal scale = rasterScale();
    const bool withSmall = scaleBucket(m_scale) == 0.5;
    const int version = entry.version;
    const QImage shadow = shadowImage(entry.layer->shadowOpacity);
    qhOffMain(
        this, [layout, scale, withSmall, shadow] { return raster(layout, scale, withSmall, shadow); },
        [this, id, version](Raster result) {
            const auto it = m_cards.constFind(id);
            if (it == m_cards.constEnd() || (*it)->version != version)
                return;
            install(**it, std::move(result.image), std::move(result.small), result.margin);
        });
}

void QHWhiteboardScene::refreshCardRasters(int drawnAtOnce)
{
    if (!(m_viewSize.width() > 0) || !(m_scale > 0))
        return;
    const QRectF visible = visibleWorldRect();
    const QRectF near = grownBy(visible, visible.width() / 4, visible.height() / 4);
    const QRectF far = grownBy(visible, visible.width() * 2, visible.height() * 2);
    const qreal bucket = scaleBucket(m_scale);
    const bool releases = m_cards.size() >= 41;
    int drawn = 0;
    begin();
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        CardEntry &entry = **it;
        if (!entry.layout)
            continue;
        QHSceneLayer &layer = *entry.layer;
        const QRectF rect(layer.position, entry.layout->size);
        if (rect.intersects(far)) {
            if (!rect.intersects(near))
                continue;
            if (entry.rasterVersion == entry.version && entry.rasterBucket == bucket)
                continue;
            entry.rasterVersion = entry.version;
            entry.rasterBucket = bucket;
            if (drawn < drawnAtOnce) {
                drawNow(entry);
                ++drawn;
            } else {
                if (layer.image.isNull() && !entry.layout->shape) {
                    layer.background = m_palette.paper;
                    layer.cornerRadius = 10;
                    touch(toView(rect));
                }
                drawInBackground(it.key(), entry);
            }
        } else if (releases && !layer.image.isNull()) {
            layer.image = QImage();
            layer.smallImage = QImage();
            entry.rasterVersion = -1;
            touch(toView(rect));
        }
    }
    commit();
}

void QHWhiteboardScene::updateCard(const QString &id, const QHCanvasCardLayout &layout)
{
    m_lastLayouts.insert(id, layout);
    const auto it = m_cards.constFind(id);
    if (it == m_cards.constEnd())
        return;
    CardEntry &entry = **it;
    entry.layout = layout;
    ++entry.version;
    entry.rasterVersion = entry.version;
    entry.rasterBucket = scaleBucket(m_scale);
    drawNow(entry);
}

void QHWhiteboardScene::redrawCards(const QSet<QString> &ids)
{
    for (const QString &id : ids)
        if (const auto it = m_cards.constFind(id); it != m_cards.constEnd())
            ++(*it)->version;
    refreshCardRasters(0);
}

void QHWhiteboardScene::scheduleSettle(int milliseconds)
{
    QPointer<QHWhiteboardScene> scene(this);
    m_timer->start(milliseconds, [scene] {
        if (scene)
            scene->settle();
    });
}

void QHWhiteboardScene::settle()
{
    begin();
    QHash<QString, int> depth;
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it)
        depth.insert(it.key(), int(it.value()->layer->z));
    for (const QHCanvasNode &node : std::as_const(m_lastDocument.nodes))
        if (node.type == QLatin1String("group"))
            updateFrameLayer(node, depth.value(node.id, 0));
    m_frameGroup->childOrderChanged();
    updateEdgeLayers();
    touchAll();
    commit();
    refreshCardRasters(0);
    emit settled();
}

bool QHWhiteboardScene::hasCurrentPicture(const QString &id) const
{
    const auto it = m_cards.constFind(id);
    return it != m_cards.constEnd() && (*it)->layout && (*it)->rasterVersion == (*it)->version
        && (*it)->rasterBucket == scaleBucket(m_scale) && !(*it)->layer->image.isNull();
}

const QHSceneLayer *QHWhiteboardScene::cardLayer(const QString &id) const
{
    const auto it = m_cards.constFind(id);
    return it == m_cards.constEnd() ? nullptr : (*it)->layer.get();
}

const QHSceneLayer *QHWhiteboardScene::edgeLine(const QString &id) const
{
    const auto it = m_edges.constFind(id);
    return it == m_edges.constEnd() ? nullptr : (*it)->line.get();
}

const QHSceneLayer *QHWhiteboardScene::edgeHead(const QString &id) const
{
    const auto it = m_edges.constFind(id);
    return it == m_edges.constEnd() ? nullptr : (*it)->head.get();
}

const QHSceneLayer *QHWhiteboardScene::edgeTail(const QString &id) const
{
    const auto it = m_edges.constFind(id);
    return it == m_edges.constEnd() ? nullptr : (*it)->tail.get();
}

const QHSceneLayer *QHWhiteboardScene::frameLayer(const QString &id) const
{
    const auto it = m_frames.constFind(id);
    return it == m_frames.constEnd() ? nullptr : (*it)->layer.get();
}

QImage QHWhiteboardScene::shadowImage(qreal opacity)
{
    if (!(opacity > 0))
        return {};
    const int key = qRound(opacity * 1000);
    auto it = m_shadows.find(key);
    if (it == m_shadows.end())
        it = m_shadows.insert(key, makeShadow(opacity));
    return *it;
}

void QHWhiteboardScene::render(QPainter &painter, const QRectF &dirty)
{
    const QRectF area = dirty.intersected(QRectF(QPointF(0, 0), m_viewSize));
    if (area.isEmpty())
        return;
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    if (!(m_lastGridPitch > 0))
        painter.fillRect(area, *m_root->background);

    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    if (m_lastGridPitch > 0) {
        if (!m_gridCurrent || m_gridImage.devicePixelRatio() != ratio) {
            // The pitch stays below 28 points: one size of bitmap serves every zoom.
            drawGrid(m_gridImage, m_lastGridSize + QSizeF(28, 28), m_lastGridPitch, ratio,
                *m_root->background, *m_grid->fill);
            m_gridCurrent = true;
        }
        // Placed on whole pixels: resampling the whole view for a fraction of a pixel would cost
        // more than all the cards.
        const QPointF device = m_grid->position * ratio;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPointF(std::round(device.x()), std::round(device.y())) / ratio, m_gridImage);
    }

    QHSceneLayer::Context context;
    context.scale = ratio;
    context.dirty = area;
    context.useSmallImages = m_scale < 0.25;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_world->render(painter, context);
    m_overlay->render(painter, context);
    painter.restore();
}
