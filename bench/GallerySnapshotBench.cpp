// The gallery renders cards in a pool of four off-screen web views. This measures cards per second
// for 200 generated notes through the pool, against the same notes rendered one at a time (each
// request made only when the one before has called back) in the same run. "speedup" is the pool's
// rate over the one-at-a-time rate; the goal is at least 2.

#include "bench/QHBenchMain.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "Quillhive/DocList/QHGallerySnapshotRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int kNotes = 200;
constexpr quint64 kSeed = 20261218;

QList<QString> notes()
{
    QList<QString> texts;
    for (int i = 0; i < kNotes; ++i)
        texts.append(QHCorpus::generateNote(kSeed, i).text);
    return texts;
}

// Seconds to render every note; requests are all made at once, or each after the one before.
double render(const QList<QString> &texts, bool oneAtATime, const QString &pass)
{
    QTemporaryDir attachments;
    QHGallerySnapshotRenderer renderer([&] { return attachments.path(); });
    QEventLoop loop;
    int done = 0;
    std::function<void(int)> request = [&](int index) {
        renderer.snapshot(QUuid::createUuid(), pass + QString::number(index), texts[index], [&, index](const QImage &) {
            if (++done == texts.size())
                loop.quit();
            else if (oneAtATime)
                request(index + 1);
        });
    };
    QElapsedTimer timer;
    timer.start();
    if (oneAtATime) {
        request(0);
    } else {
        for (int i = 0; i < texts.size(); ++i)
            request(i);
    }
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    return timer.elapsed() / 1000.0;
}

void BM_GalleryCards(benchmark::State &state)
{
    const QList<QString> texts = notes();
    double pooled = 0;
    double single = 0;
    int pass = 0;
    for (auto _ : state) {
        pooled += render(texts, false, QStringLiteral("p%1-").arg(pass));
        single += render(texts, true, QStringLiteral("s%1-").arg(pass));
        ++pass;
    }
    const double pooledRate = kNotes * pass / pooled;
    const double singleRate = kNotes * pass / single;
    state.counters["notes"] = kNotes;
    state.counters["poolCardsPerSecond"] = pooledRate;
    state.counters["oneAtATimeCardsPerSecond"] = singleRate;
    state.counters["speedup"] = pooledRate / singleRate;
}
BENCHMARK(BM_GalleryCards)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The web engine's sandbox refuses to start as root (containers, build machines).
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Pages only know the scheme when it is registered before the application object exists.
    QHAttachmentSchemeHandler::registerScheme();
    return qhRunBenchmarks(argc, argv, {}, [](int &argc, char **argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    });
}
