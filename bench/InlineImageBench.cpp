// Pictures under paragraphs: a 4000 x 3000 JPEG decoded for a picture drawn 600 points wide
// against decoding it whole in the same run (the "ratio" counter: downsampled time over full
// time), and the presence checker's answers asked from four threads at once against one (the
// "ratio" counter: time per answer with four threads over time per answer with one).

#include "bench/QHBenchMain.h"
#include "bench/QHBenchPhoto.h"
#include "QHCore/Attachments/QHAttachmentPresence.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"

#include <QFile>
#include <QImageReader>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BM_PictureAtDrawnWidthAgainstFullDecode(benchmark::State &state)
{
    QTemporaryDir dir;
    qhBenchAgainstFullDecode(state, qhBenchPhoto(dir), [](const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // 600 by 450 points at a scale of 1.
        return QHAttachmentThumbnailer::picture(&file, 600, 1).size();
    });
}
BENCHMARK(BM_PictureAtDrawnWidthAgainstFullDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

// Seconds per answer when the threads ask 200,000 times each about 100 references answered.
double secondsPerAnswer(QHAttachmentPresence<int> &presence, int threads)
{
    constexpr int perThread = 200000;
    const auto start = Clock::now();
    std::vector<std::thread> askers;
    for (int t = 0; t < threads; ++t) {
        askers.emplace_back([&presence, t] {
            for (int i = 0; i < perThread; ++i)
                benchmark::DoNotOptimize(presence.answer(QStringLiteral("p%1.png").arg((i + t) % 100), 1));
        });
    }
    for (std::thread &asker : askers)
        asker.join();
    return std::chrono::duration<double>(Clock::now() - start).count() / (double(perThread) * threads);
}

void BM_PresenceAnswersFromFourThreadsAgainstOne(benchmark::State &state)
{
    // Resolution runs at once on the asking thread, so every answer is stored before timing.
    const QHWorkQueue inline_ { [](std::function<void()> job) { job(); }, [](double, std::function<void()>) {} };
    QHAttachmentPresence<int> presence(
        [](const QString &reference, const int &) { return QUrl(reference); }, inline_, inline_, { 2 }, 300);
    for (int i = 0; i < 100; ++i)
        presence.answer(QStringLiteral("p%1.png").arg(i), 1);
    double one = 0;
    double four = 0;
    for (auto _ : state) {
        one += secondsPerAnswer(presence, 1);
        four += secondsPerAnswer(presence, 4);
    }
    state.counters["ratio"] = one > 0 ? four / one : 0;
    state.counters["ns_per_answer_1"] = one * 1e9 / double(state.iterations());
}
BENCHMARK(BM_PresenceAnswersFromFourThreadsAgainstOne)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
