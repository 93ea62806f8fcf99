// Cost of showing a drawing in a dark theme: darkening a 4000 × 3000 drawing against inverting
// the same picture's pixels with Qt, in the same run. The "darken_ratio" counter, darkening time
// over inversion time, should stay at 3 or below.

#include "QHCore/Drawings/QHDrawingTheme.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

namespace {

// White paper with coloured, half-transparent-edged strokes.
const QImage &drawing()
{
    static const QImage image = [] {
        QImage picture(4000, 3000, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 200; ++i) {
            painter.setPen(QPen(QColor::fromHsv((i * 37) % 360, 200, 120 + i % 100), 6 + i % 20));
            painter.drawLine(QPointF((i * 97) % 4000, (i * 53) % 3000), QPointF((i * 191) % 4000, (i * 71) % 3000));
        }
        return picture;
    }();
    return image;
}

void BM_DarkenDrawing(benchmark::State &state)
{
    const QImage &source = drawing();
    double ours = 0;
    double invert = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QImage dark = QHDrawingTheme::darkened(source);
        const double darkenTime = double(timer.nsecsElapsed());
        benchmark::DoNotOptimize(dark.constBits());

        QImage copy = source.copy();
        timer.restart();
        copy.invertPixels();
        const double invertTime = double(timer.nsecsElapsed());
        benchmark::DoNotOptimize(copy.constBits());
        ours += darkenTime;
        invert += invertTime;
        state.SetIterationTime(darkenTime / 1e9);
    }
    state.counters["darken_ratio"] = invert > 0 ? ours / invert : 0;
}
BENCHMARK(BM_DarkenDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
