// Attachment thumbnails: a 64-point thumbnail of a large photo against decoding the same JPEG
// whole in the same run (the "ratio" counter: thumbnail time over full decode time, which should
// stay at or below 0.25), and a fast scroll that asks for 1,000 thumbnails at once (the
// "max_running" counter: the most decodes that ran at the same time, never above "pool_width").

#include "bench/QHBenchMain.h"
#include "bench/QHBenchPhoto.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

void BM_ThumbnailAgainstFullDecode(benchmark::State &state)
{
    QTemporaryDir dir;
    qhBenchAgainstFullDecode(state, qhBenchPhoto(dir),
        [](const QString &path) { return QHAttachmentThumbnailer::picture(path, 64, 2).size(); });
}
BENCHMARK(BM_ThumbnailAgainstFullDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FastScrollOfAThousandRequests(benchmark::State &state)
{
    QTemporaryDir dir;
    QImage small(800, 600, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    const QString path = dir.filePath(QStringLiteral("small.jpg"));
    small.save(path, "JPEG", 90);
    int maxRunning = 0;
    for (auto _ : state) {
        std::atomic_int running = 0;
        std::atomic_int peak = 0;
        int delivered = 0;
        // A decode of the pool's own counts as running for as long as the pool holds it.
        for (int i = 0; i < 1000; ++i) {
            QHAttachmentThumbnailer::pool().start([&] {
                const int now = ++running;
                int seen = peak.load();
                while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
                benchmark::DoNotOptimize(QHAttachmentThumbnailer::picture(path, 64, 2).size());
                --running;
            });
            QHAttachmentThumbnailer::thumbnail(path, 64, [&](const QImage &) { ++delivered; });
        }
        while (delivered < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QHAttachmentThumbnailer::pool().waitForDone();
        maxRunning = std::max(maxRunning, peak.load());
    }
    state.counters["max_running"] = maxRunning;
    state.counters["pool_width"] = QHAttachmentThumbnailer::poolWidth();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FastScrollOfAThousandRequests)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
