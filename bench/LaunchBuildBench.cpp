// The index as the launch brings it up: the cold build (rows from the file names, then filled from
// the files newest first) and the warm start (references from the rows, then the refresh), on the
// generated corpus or on a copy of the folder named by QH_BENCH_FOLDER. The figures to watch:
// - cold_to_rebuild: the cold build against the index rebuild of the same folder; at most 1.5;
// - warm_to_stat: the warm start with nothing changed against a stat of every note file; at most 5;
// - cost_10k_to_1k: the cold build of 10,000 notes, with an observer that recounts the rows each
//   time the list is told, against that of 1,000; at most 12;
// - max_stall_ms: the longest the main thread was kept from its events during the cold build; at
//   most 16;
// - plain_to_ours: the cold build of a folder where a fifth of the notes have no front matter
//   against the same folder with ours everywhere; at most 1.1, and no note written.

#include "bench/QHBenchMain.h"
#include "bench/QHMainThreadStall.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

namespace {

constexpr quint64 kSeed = 20240105;

struct Collection {
    QTemporaryDir folder;
    QString root;

    explicit Collection(int notes, int plainPercent = 0)
    {
        root = QDir(folder.path()).canonicalPath();
        const QByteArray given = qgetenv("QH_BENCH_FOLDER");
        if (!given.isEmpty() && notes > 1000) {
            QHCorpus::copyCollection(QFile::decodeName(given), root);
        } else {
            QString error;
            if (!QHCorpus::writeCollection(root, { notes, kSeed, 0, plainPercent }, &error))
                qFatal("corpus: %s", qPrintable(error));
        }
        // As after any first launch (which writes no note).
        QHSyncEngine(root).discoverDocuments();
    }
};

struct ColdRun {
    double seconds = 0;
    double maxStallMs = 0;
    int posts = 0;
};

// Phase 1 and phases 2 and 3 of the launch, with the main thread's event loop running and an
// observer recounting the rows each time the list is told.
ColdRun coldBuild(AppDelegate &delegate, const std::shared_ptr<QHSyncEngine> &engine)
{
    ColdRun run;
    // As a note list would: one context of its own, the rows counted again on each notice.
    QObject observer;
    const std::unique_ptr<QHModelContext> listContext = QHModelContainer::shared().newContext();
    QHNotificationCenter::defaultCenter().addObserver(
        qhCacheRebuilt, &observer, QHNotificationCenter::Delivery::mainThread, [&](const QHNotification &) {
            ++run.posts;
            benchmark::DoNotOptimize(listContext->fetchCount<QHNote>());
        });
    QEventLoop loop;
    const QHMainThreadStall stall;
    QElapsedTimer timer;
    timer.start();
    delegate.buildColdSkeleton(
        engine, [&](const std::optional<QString> &) { delegate.enrichColdIndex(engine, false, [&] { loop.quit(); }); });
    loop.exec();
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.maxStallMs = stall.maxMs();
    return run;
}

void clearIndex()
{
    const auto context = QHModelContainer::shared().newContext();
    context->removeAll<QHNote>();
    context->save();
}

void BM_LaunchBuild(benchmark::State &state)
{
    static Collection small(1'000);
    static Collection large(10'000);
    AppDelegate delegate;
    const auto smallEngine = std::make_shared<QHSyncEngine>(small.root);
    const auto largeEngine = std::make_shared<QHSyncEngine>(large.root);
    const QStringList files = QHFileIndex::noteFiles(large.root);

    ColdRun cold;
    ColdRun coldSmall;
    double rebuild = 0;
    double warm = 0;
    double stats = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearIndex();
        state.ResumeTiming();
        coldSmall = coldBuild(delegate, smallEngine);
        state.PauseTiming();
        clearIndex();
        state.ResumeTiming();
        cold = coldBuild(delegate, largeEngine);

        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        for (const QString &path : files) {
            struct stat status { };
            benchmark::DoNotOptimize(::stat(QFile::encodeName(path).constData(), &status));
        }
        stats = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        const QList<QHDocumentReference> references = delegate.seedWarmRows(*largeEngine);
        largeEngine->seedReferences(references);
        delegate.refreshIndexFromFiles(*largeEngine, references);
        warm = double(timer.nsecsElapsed()) / 1e9;
        clearIndex();
        timer.restart();
        delegate.rebuildCache(*largeEngine);
        rebuild = double(timer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    state.counters["notes"] = double(files.size());
    state.counters["cold_s"] = cold.seconds;
    state.counters["rebuild_s"] = rebuild;
    state.counters["cold_to_rebuild"] = cold.seconds / rebuild;
    state.counters["warm_s"] = warm;
    state.counters["warm_to_stat"] = warm / stats;
    state.counters["cost_10k_to_1k"] = cold.seconds / coldSmall.seconds;
    state.counters["posts"] = cold.posts;
    state.counters["max_stall_ms"] = std::max(cold.maxStallMs, coldSmall.maxStallMs);
}

BENCHMARK(BM_LaunchBuild)->Unit(benchmark::kSecond)->Iterations(1);

// Every note file's path and bytes.
QMap<QString, QByteArray> contentsOf(const QString &root)
{
    QMap<QString, QByteArray> contents;
    for (const QString &path : QHFileIndex::noteFiles(root)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            contents.insert(path, file.readAll());
    }
    return contents;
}

// The cold build of a folder where a fifth of the notes have no front matter at all, beside the
// same folder with our block everywhere: it writes no note and costs at most 1.1 times the other.
// Alternating, the best of each, so that a busy moment of the machine weighs on neither.
void BM_ColdBuildWithoutFrontMatter(benchmark::State &state)
{
    static Collection ours(10'000);
    static Collection plain(10'000, 20);
    AppDelegate delegate;
    const auto oursEngine = std::make_shared<QHSyncEngine>(ours.root);
    const auto plainEngine = std::make_shared<QHSyncEngine>(plain.root);
    const QMap<QString, QByteArray> before = contentsOf(plain.root);
    double oursBest = std::numeric_limits<double>::max();
    double plainBest = std::numeric_limits<double>::max();
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            clearIndex();
            oursBest = std::min(oursBest, coldBuild(delegate, oursEngine).seconds);
            clearIndex();
            plainBest = std::min(plainBest, coldBuild(delegate, plainEngine).seconds);
        }
    }
    const QMap<QString, QByteArray> after = contentsOf(plain.root);
    qsizetype changed = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        changed += after.value(it.key()) != it.value() ? 1 : 0;
    const double ratio = plainBest / oursBest;
    state.counters["ours_s"] = oursBest;
    state.counters["plain_s"] = plainBest;
    state.counters["plain_to_ours"] = ratio;
    state.counters["notes_written"] = double(changed);
    if (changed > 0)
        state.SkipWithError("the cold build wrote notes that had no front matter");
    else if (ratio > 1.1)
        state.SkipWithError("the cold build of notes without front matter costs more than 1.1 times our own");
}

BENCHMARK(BM_ColdBuildWithoutFrontMatter)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
