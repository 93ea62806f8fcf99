// Switching the active collection to the generated 10,000 notes (or a copy of the folder named by
// QH_BENCH_FOLDER), from a small collection, in one run: once with its index store damaged, so that
// the switch rebuilds it, and once with the store intact, so that the switch only refreshes it.
// The figures to watch:
// - rebuild_switch_to_cmark: the switch that rebuilds against cmark-gfm parsing the same files;
//   at most 0.5, the index rebuild's own bound;
// - rebuild_switch_to_rebuild: the switch that rebuilds against the index rebuild alone on the same
//   store; the switch's own work is what lies above 1;
// - intact_to_rebuild_switch: the switch to the intact store against the one that rebuilds; below 1;
// - max_main_slice_ms: the most processor time the main thread spent on one event during either
//   switch or the one back to the small collection between them; at most 16.

#include "bench/QHBenchMain.h"
#include "bench/QHCmarkTiming.h"
#include "bench/QHMainThreadSlices.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int kNotes = 10'000;
constexpr quint64 kSeed = 20240105;

struct Folders {
    QTemporaryDir big;
    QTemporaryDir small;
    QString bigRoot;
    QString smallRoot;

    Folders()
    {
        bigRoot = QDir(big.path()).canonicalPath();
        smallRoot = QDir(small.path()).canonicalPath();
        const QByteArray given = qgetenv("QH_BENCH_FOLDER");
        if (!given.isEmpty()) {
            const QString source = QFile::decodeName(given);
            QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                const QString target = QDir(bigRoot).filePath(QDir(source).relativeFilePath(file));
                QDir().mkpath(QFileInfo(target).path());
                QFile::copy(file, target);
            }
        } else {
            QString error;
            if (!QHCorpus::writeCollection(bigRoot, { kNotes, kSeed }, &error))
                qFatal("corpus: %s", qPrintable(error));
        }
        QFile note(smallRoot + QStringLiteral("/Small.md"));
        if (note.open(QIODevice::WriteOnly))
            note.write("# Small\n");
    }
};

struct Switch {
    double seconds = 0;
    // The most processor time the main thread spent on one event meanwhile.
    double maxSliceMs = 0;
};

// The switch from start to end, started from the event loop as a menu command starts it.
Switch timedSwitch(AppDelegate &delegate, const QHCollectionRecord &record)
{
    Switch run;
    const QHMainThreadSlices slices;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { delegate.switchCollection(record, [&loop] { loop.quit(); }); });
    loop.exec();
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    // What the switch's steps leave to be deleted goes as in the next turns of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run.maxSliceMs = slices.maxMs();
    return run;
}

void damageStore(const QUuid &id)
{
    const QString path = QHCollectionStore::cacheStoreURL(id);
    for (const QString &file : { path, path + QStringLiteral("-shm"), path + QStringLiteral("-wal") })
        QFile::remove(file);
    QFile store(path);
    if (store.open(QIODevice::WriteOnly))
        store.write("not a store");
}

void BM_CollectionSwitch(benchmark::State &state)
{
    static Folders folders;
    QHCollectionStore &collections = QHCollectionStore::shared();
    const QHCollectionRecord big = collections.registerCollection(QStringLiteral("Big"), std::nullopt, folders.bigRoot,
        false, QHCollectionMode::quillhive, std::nullopt, false, false);
    const QHCollectionRecord small = collections.registerCollection(QStringLiteral("Small"), std::nullopt,
        folders.smallRoot, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    // Plain notes are given their front matter by the first scan; the figures are for a folder
    // whose notes all have one, as after any first launch.
    QHSyncEngine(folders.bigRoot).discoverDocuments();
    const QStringList files = QHFileIndex::noteFiles(folders.bigRoot);

    AppDelegate delegate;
    double rebuildSwitch = 0;
    double intactSwitch = 0;
    double maxSliceMs = 0;
    double cmark = 0;
    double rebuild = 0;
    for (auto _ : state) {
        state.PauseTiming();
        timedSwitch(delegate, small);
        damageStore(big.id);
        state.ResumeTiming();
        const Switch rebuilding = timedSwitch(delegate, big);
        rebuildSwitch += rebuilding.seconds;
        state.PauseTiming();
        // Away from the large collection: its engine and references are let go of.
        const Switch away = timedSwitch(delegate, small);
        state.ResumeTiming();
        const Switch intact = timedSwitch(delegate, big);
        intactSwitch += intact.seconds;
        maxSliceMs = std::max({ maxSliceMs, rebuilding.maxSliceMs, away.maxSliceMs, intact.maxSliceMs });
        state.PauseTiming();
        cmark += cmarkSeconds(files);
        {
            QHSyncEngine engine(folders.bigRoot);
            QElapsedTimer timer;
            timer.start();
            delegate.rebuildCache(engine);
            rebuild += double(timer.nsecsElapsed()) / 1e9;
        }
        state.ResumeTiming();
    }
    state.counters["notes"] = double(files.size());
    state.counters["rebuild_switch_s"] = rebuildSwitch / state.iterations();
    state.counters["intact_switch_s"] = intactSwitch / state.iterations();
    state.counters["cmark_s"] = cmark / state.iterations();
    state.counters["rebuild_s"] = rebuild / state.iterations();
    state.counters["rebuild_switch_to_cmark"] = rebuildSwitch / cmark;
    state.counters["rebuild_switch_to_rebuild"] = rebuildSwitch / rebuild;
    state.counters["intact_to_rebuild_switch"] = intactSwitch / rebuildSwitch;
    state.counters["max_main_slice_ms"] = maxSliceMs;
    if (intactSwitch >= rebuildSwitch)
        state.SkipWithError("the switch to an intact store took as long as the one that rebuilt it");
}

BENCHMARK(BM_CollectionSwitch)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application());
}
