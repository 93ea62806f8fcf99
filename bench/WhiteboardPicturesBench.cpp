// A board's picture of a 4000 × 3000 photo (gradients and noise of ±3, JPEG quality 90, about
// 1 MB, made in the run) asked for a 300-point card on a screen of pixel ratio 2, so 600 pixels
// and the 768 bucket, from a fresh cache until its bitmap is there; against QImageReader scaled
// to 768 × 576 straight from the file (goal: "ratio" at most 1.3) and against a whole decode
// (goal: "wholeRatio" at most 0.4).

#include "bench/QHBenchMain.h"

#include "QHCore/Whiteboards/QHWhiteboardPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

QString photo()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString made = folder.filePath(QStringLiteral("photo.jpg"));
        QImage image(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random.bounded(7)) - 3;
                line[x] = qRgb(std::clamp(x * 255 / 4000 + noise, 0, 255), std::clamp(y * 255 / 3000 + noise, 0, 255),
                    std::clamp((x + y) * 255 / 7000 + noise, 0, 255));
            }
        }
        image.save(made, "JPEG", 90);
        return made;
    }();
    return path;
}

double ourMilliseconds()
{
    const QString path = photo();
    QHWhiteboardPictures::Options options;
    options.resolve = [path](const QString &) { return std::optional(QUrl::fromLocalFile(path)); };
    const auto pictures = QHWhiteboardPictures::create(std::move(options));
    const QString name = QStringLiteral("photo.jpg");
    QElapsedTimer clock;
    clock.start();
    while (pictures->image(name, 600, false).isNull()) {
        pictures->want(name, 600);
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    return clock.nsecsElapsed() / 1e6;
}

double readerMilliseconds(bool scaled)
{
    QElapsedTimer clock;
    clock.start();
    QImageReader reader(photo());
    if (scaled)
        reader.setScaledSize(QSize(768, 576));
    benchmark::DoNotOptimize(reader.read());
    return clock.nsecsElapsed() / 1e6;
}

void BM_Bucket768(benchmark::State &state)
{
    photo();
    double ours = 0;
    double reference = 0;
    double whole = 0;
    for (auto _ : state) {
        const double ms = ourMilliseconds();
        ours += ms;
        reference += readerMilliseconds(true);
        whole += readerMilliseconds(false);
        state.SetIterationTime(ms / 1000);
    }
    const double n = double(state.iterations());
    state.counters["ourMs"] = ours / n;
    state.counters["readerMs"] = reference / n;
    state.counters["wholeMs"] = whole / n;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["wholeRatio"] = whole > 0 ? ours / whole : 0;
    state.counters["fileMB"] = QFileInfo(photo()).size() / 1e6;
}

} // namespace

BENCHMARK(BM_Bucket768)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
