// A board of 2,000 cards in 50 columns on a 1440 × 900 view at pixel ratio 1, with the cards'
// pictures made. Pan (at the fitted scale and at scale 1) and Zoom (steps of 1.1 within one zoom
// step) time a scene update and its render against painting the same pictures into the same
// rectangles with QPainter alone (goal: "ratio" at most 1.3, median "frameMs" at most 16).
// FirstLayout times the layouts of 2,000 text and shape cards against QTextLayout of their texts
// alone (goal: "ratio" at most 2).

#include "bench/QHBenchMain.h"
#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace {

// Draws frames of a generated card grid through the whiteboard scene and, right after each one,
// paints the same card pictures with a bare QPainter as the yardstick. A shared Board holds the
// document, its layouts, the scene and the target image. Panning and zooming first call prepare(),
// which hands the document to the scene, and then frame() and plain() with one scale and offset,
// so both cover the same view. The layout benchmark stands apart: it makes its own document and
// needs no scene.
constexpr QSize viewSize(1440, 900);

QHCanvasDocument makeBoard()
{
    QHCanvasDocument document;
    for (int i = 0; i < 2000; ++i) {
        QHCanvasNode node;
        node.id = QString::asprintf("%016x", i);
        // Card 1,999 lands in column 49 of row 39, at x = 14,700 and y = 7,800.
        node.x = (i % 50) * 300;
        node.y = (i / 50) * 200;
        node.width = 260;
        node.height = 140;
        node.text = QStringLiteral("Card %1: the garden, the weather and **the plans** for the week, see [[Plan]]").arg(i);
        // Every fourth card gets a shape. As 4 and 9 share no factor, the index runs through all
        // of 0 to 8: cards 1, 5, 9 and 13 take 1, 5, 0 and 4.
        if (i % 4 == 1)
            node.qhShape = QHCanvasShapes::rawValue(QHCanvasShapes::allCases()[i % 9]);
        if (i % 5 == 0)
            node.color = QStringLiteral("3");
        document.nodes.append(node);
    }
    return document;
}

QHash<QString, QHCanvasCardLayout> layoutsOf(const QHCanvasDocument &document)
{
    QHash<QString, QHCanvasCardLayout> layouts;
    for (const QHCanvasNode &node : document.nodes)
        layouts.insert(node.id, QHCanvasCardRenderer::layout(node, {}));
    return layouts;
}

struct Board {
    QHCanvasDocument document = makeBoard();
    // Must stay declared after document, since members are initialised in that order and this one
    // reads it.
    QHash<QString, QHCanvasCardLayout> layouts = layoutsOf(document);
    QHWhiteboardScene scene;
    QImage target { viewSize, QImage::Format_ARGB32_Premultiplied };

    Board()
    {
        scene.setScreenScale(1);
        scene.setViewSize(viewSize);
    }
    qreal fittedScale() const
    {
        // The bounds are dereferenced unchecked, which relies on the board having cards.
        const QRectF bounds = *QHCanvasGeometry::bounds([this] {
            QList<QRectF> rects;
            for (const QHCanvasNode &node : document.nodes)
                rects.append(node.frame());
            return rects;
        }());
        // The smaller factor lets both sides fit. The frames span 14,960 by 7,940, so the width
        // decides: 1440 / 14960 is about 0.096, while 900 / 7940 is about 0.113.
        return std::min(viewSize.width() / bounds.width(), viewSize.height() / bounds.height());
    }
    // Shows the board at the scale with every picture near the view made.
    void prepare(qreal scale, const QPointF &offset)
    {
        // apply() is given no scale or offset, so the view has to be set before it.
        scene.setView(scale, offset);
        scene.apply(document, layouts, std::nullopt, 1000000);
    }
    double frame(qreal scale, const QPointF &offset)
    {
        QElapsedTimer timer;
        timer.start();
        // Moving the view is timed with the drawing, as both belong to the cost of a frame.
        scene.setView(scale, offset);
        QPainter painter(&target);
        scene.render(painter, QRectF(QPointF(0, 0), QSizeF(viewSize)));
        painter.end();
        return timer.nsecsElapsed() / 1e6;
    }
    // The same pictures into the same rectangles, with QPainter alone.
    double plain(qreal scale, const QPointF &offset)
    {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(target.rect(), QHCanvasPalette::plain().ground);
        const QRectF view(QPointF(0, 0), QSizeF(viewSize));
        for (const QHCanvasNode &node : std::as_const(document.nodes)) {
            // Used for every card, in view or not, so the document must have been applied to the
            // scene before.
            const QHSceneLayer *layer = scene.cardLayer(node.id);
            const qreal m = layer->imageMargin;
            // The picture reaches m beyond the card on each side. With m = 8, scale 0.5 and offset
            // (10, 10), a 260 by 140 card at (300, 200) is painted at (156, 106), 138 by 78 in
            // size.
            const QRectF rect((layer->position - QPointF(m, m)) * scale + offset, (layer->size + QSizeF(2 * m, 2 * m)) * scale);
            if (!rect.intersects(view))
                continue;
            // The fitted scale, near 0.1, takes the small picture where there is one; scale 1 and
            // the zoom range take the full one.
            const QImage &picture = scale < 0.25 && !layer->smallImage.isNull() ? layer->smallImage : layer->image;
            painter.drawImage(rect, picture);
        }
        painter.end();
        return timer.nsecsElapsed() / 1e6;
    }
};

Board &board()
{
    static Board made;
    return made;
}

// Sorts the caller's frames in place to find the median; of 60 frames it takes the one at index
// 30, the upper of the middle two.
void report(benchmark::State &state, std::vector<double> &frames, double ours, double plain)
{
    std::sort(frames.begin(), frames.end());
    state.counters["frameMs"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["plainMs"] = plain / double(state.iterations());
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}

void pan(benchmark::State &state, qreal scale, const QPointF &start)
{
    Board &b = board();
    b.prepare(scale, start);
    std::vector<double> frames;
    double ours = 0, plain = 0;
    int step = 0;
    for (auto _ : state) {
        // Stays within 20 points of the prepared start: x runs from -20 to 19 and then jumps back,
        // y moves one point every third frame.
        const QPointF offset = start + QPointF((step % 40) - 20, ((step / 3) % 30) - 15);
        ++step;
        const double ms = b.frame(scale, offset);
        frames.push_back(ms);
        ours += ms;
        plain += b.plain(scale, offset);
        // Only the scene's frame counts as the iteration's time; the plain painting shows up in
        // the counters alone.
        state.SetIterationTime(ms / 1000);
    }
    report(state, frames, ours, plain);
}

void BM_PanFitted(benchmark::State &state)
{
    const qreal scale = board().fittedScale();
    pan(state, scale, QPointF(10, 10));
}

void BM_PanScaleOne(benchmark::State &state)
{
    // The view starts at board point (3000, 2000) and shows five columns and five rows, 25 cards,
    // against nearly the whole board at the fitted scale.
    pan(state, 1, QPointF(-3000, -2000));
}

void BM_Zoom(benchmark::State &state)
{
    Board &b = board();
    const QPointF centre(720, 450);
    const QPointF world(7500, 4000);
    std::vector<qreal> scales;
    // Gives seven scales, from 0.52 to about 0.92; the next would be 1.01.
    for (qreal s = 0.52; s <= 1; s *= 1.1)
        scales.push_back(s);
    // Keeps one board point under the middle of the view: at 0.52 the offset is 720 - 3900 = -3180
    // and 450 - 2080 = -1630.
    const auto offsetAt = [&](qreal s) { return centre - world * s; };
    b.prepare(scales.front(), offsetAt(scales.front()));
    // Pictures of the whole range are drawn once, for the zoom step they share.
    for (qreal s : scales) {
        b.scene.setView(s, offsetAt(s));
        b.scene.refreshCardRasters(1000000);
    }
    std::vector<double> frames;
    double ours = 0, plain = 0;
    size_t step = 0;
    for (auto _ : state) {
        // After the largest scale it starts again at the smallest, so 60 frames go round eight
        // times and a bit.
        const qreal s = scales[step++ % scales.size()];
        const double ms = b.frame(s, offsetAt(s));
        frames.push_back(ms);
        ours += ms;
        plain += b.plain(s, offsetAt(s));
        state.SetIterationTime(ms / 1000);
    }
    report(state, frames, ours, plain);
}

void BM_FirstLayout(benchmark::State &state)
{
    const QHCanvasDocument document = makeBoard();
    double ours = 0, plain = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const QHCanvasNode &node : document.nodes)
            benchmark::DoNotOptimize(QHCanvasCardRenderer::layout(node, {}));
        ours += timer.nsecsElapsed() / 1e6;
        timer.restart();
        const QFont font = QHCanvasCardRenderer::systemFont(16);
        for (const QHCanvasNode &node : document.nodes) {
            QTextLayout layout(*node.text, font, const_cast<QPaintDevice *>(QHCanvasCardRenderer::textDevice()));
            layout.beginLayout();
            // createLine() answers an invalid line once the text is used up. Each line gets its
            // width, 260 - 26 = 234, before the next is made, because the width decides where the
            // next one begins.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(node.width - 26);
            layout.endLayout();
            benchmark::DoNotOptimize(layout.lineCount());
        }
        plain += timer.nsecsElapsed() / 1e6;
        // The floor: QTextLayout of the styled texts with their faces, and nothing else.
        QList<QHCanvasText> styled;
        for (const QHCanvasNode &node : document.nodes)
            styled.append(QHCanvasCardRenderer::styledText(*node.text, QHCanvasPalette::plain(), false, 16).text);
        // Restarted after the styling, whose cost therefore lands in neither plain nor floor.
        timer.restart();
        for (qsizetype i = 0; i < styled.size(); ++i) {
            QTextLayout layout;
            // styled follows the order of the nodes, so one index fits both.
            styled[i].layOut(layout, document.nodes[i].width - 26, std::nullopt, false);
            benchmark::DoNotOptimize(layout.lineCount());
        }
        floor += timer.nsecsElapsed() / 1e6;
    }
    state.counters["floorMs"] = floor / double(state.iterations());
    state.counters["ourMs"] = ours / double(state.iterations());
    state.counters["plainMs"] = plain / double(state.iterations());
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}

} // namespace

BENCHMARK(BM_PanFitted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_PanScaleOne)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_Zoom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
// No manual time here: the printed time takes in all three passes and the styling, so read the
// counters.
BENCHMARK(BM_FirstLayout)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
