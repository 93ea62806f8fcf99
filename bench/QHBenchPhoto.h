#pragma once
// The large photo the picture benchmarks decode, written into a temporary folder.

#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

// A 4000 x 3000 photo-like JPEG: gradients and shapes, so it does not compress to nothing.
inline QString qhBenchPhoto(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 97) % 3900, (i * 61) % 2900, 100, 100, QColor::fromHsv((i * 7) % 360, 200, 200));
    painter.end();
    image.save(path, "JPEG", 90);
    return path;
}

// Times decode (the iteration's manual time) against a whole decode of the photo in the same
// run: the "ratio" counter is decode time over whole time, "full_ms" a whole decode's time.
inline void qhBenchAgainstFullDecode(
    benchmark::State &state, const QString &path, const std::function<QSize(const QString &)> &decode)
{
    using Clock = std::chrono::steady_clock;
    double measured = 0;
    double full = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(decode(path));
        const auto middle = Clock::now();
        QImageReader reader(path);
        benchmark::DoNotOptimize(reader.read().size());
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        measured += seconds;
        full += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = full > 0 ? measured / full : 0;
    state.counters["full_ms"] = full * 1000 / double(state.iterations());
}
