// The index as the launch brings it up: the cold build (rows from the file names, then filled from
// the files newest first) and the warm start (the launch's own warm branch: references from the
// rows, live sync, the refresh and the choice of the note to show), on the generated corpus or on
// a copy of the folder named by QH_BENCH_FOLDER. The figures to watch:
// - cold_to_rebuild: the cold build against the index rebuild of the same folder; at most 1.5;
// - warm_to_stat: the warm start with nothing changed against a stat of every note file; at most
//   5, with warm_reads 0 (note files read);
// - cost_10k_to_1k: the cold build of 10,000 notes, with an observer that recounts the rows each
//   time the list is told, against that of 1,000; at most 12;
// - max_main_slice_ms: the most processor time the main thread spent on one event during the cold
//   builds and the warm starts (cold_ and warm_max_main_slice_ms apart); at most 16;
// - plain_to_ours: the cold build of a folder where a fifth of the notes have no front matter
//   against the same folder with ours everywhere; at most 1.1, and no note written.

#include "bench/QHBenchMain.h"
#include "bench/QHMainThreadSlices.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFormat/QHNoteFileRead.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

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
    double maxSliceMs = 0;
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
    const QHMainThreadSlices slices;
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, &loop, [&] {
        delegate.buildColdSkeleton(engine,
            [&](const std::optional<QString> &) { delegate.enrichColdIndex(engine, false, [&] { loop.quit(); }); });
    });
    loop.exec();
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    // What the build's steps leave to be deleted goes as in the next turns of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run.maxSliceMs = slices.maxMs();
    return run;
}

// A launch window whose placeholder was already replaced: the launch chooses the note to show and
// leaves the window as it is.
class LaunchWindow : public QHMainWindowAccess {
public:
    QList<QWidget *> mainWindows() const override { return { m_window.get() }; }
    QWidget *splitView(QWidget *window) const override { return window; }
    bool holdsPristinePlaceholder(QWidget *) const override { return false; }
    void openNote(QWidget *, const QString &) override { }
    std::shared_ptr<QHSyncEngine> syncEngine(QWidget *) const override { return m_engine; }
    void setSyncEngine(QWidget *, const std::shared_ptr<QHSyncEngine> &engine) override { m_engine = engine; }
    void addTitlebarAccessory(QWidget *, QWidget *) override { }
    void removeTitlebarAccessory(QWidget *, QWidget *) override { }
    bool hasTitlebarAccessory(QWidget *, QWidget *) const override { return false; }
    QWidget *sheetParent() const override { return nullptr; }

private:
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
    std::shared_ptr<QHSyncEngine> m_engine;
};

struct WarmRun {
    double seconds = 0;
    double maxSliceMs = 0;
    qint64 reads = 0;
};

// The launch pipeline of the active collection, whose index a cold build completed, from its start
// to its end: the warm branch as a launch runs it.
WarmRun warmStart(AppDelegate &delegate)
{
    WarmRun run;
    QHMainWindowAccess::setRegistered(std::make_shared<LaunchWindow>());
    QHNoteFileRead::resetCount();
    QEventLoop loop;
    QTimer ended;
    ended.setInterval(1);
    QObject::connect(&ended, &QTimer::timeout, &loop, [&] {
        if (!delegate.startupTask)
            loop.quit();
    });
    const QHMainThreadSlices slices;
    QElapsedTimer timer;
    timer.start();
    delegate.startLaunchPipeline();
    ended.start();
    loop.exec();
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    // What the launch's steps leave to be deleted goes, as in the next turns of a launch, while
    // the delegate still holds the engine; the engine goes after, outside any event.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run.maxSliceMs = slices.maxMs();
    run.reads = QHNoteFileRead::count();
    if (const std::shared_ptr<QHSyncEngine> engine = std::exchange(delegate.syncEngine, nullptr))
        engine->stopMonitoring();
    QHMainWindowAccess::setRegistered(nullptr);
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
    // The large folder is the active collection, whose store every build fills, as the launch
    // finds it.
    QHCollectionStore &collections = QHCollectionStore::shared();
    const QHCollectionRecord record = collections.registerCollection(QStringLiteral("Large"), std::nullopt, large.root,
        false, QHCollectionMode::quillhive, std::nullopt, false, false);
    collections.setActive(record.id);
    QHModelContainer::shared().switchToCollection(record.id);
    QHModelContainer::shared().clearRebuildFlag();
    AppDelegate delegate;
    const auto smallEngine = std::make_shared<QHSyncEngine>(small.root);
    const auto largeEngine = std::make_shared<QHSyncEngine>(large.root);
    const QStringList files = QHFileIndex::noteFiles(large.root);

    ColdRun cold;
    ColdRun coldSmall;
    double rebuild = 0;
    WarmRun warm;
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
        // The start after the cold build installs the built-in queries, as the cold launch's own
        // pipeline would have; the next one finds nothing changed.
        const WarmRun first = warmStart(delegate);
        warm = warmStart(delegate);
        warm.maxSliceMs = std::max(warm.maxSliceMs, first.maxSliceMs);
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
    state.counters["warm_s"] = warm.seconds;
    state.counters["warm_to_stat"] = warm.seconds / stats;
    state.counters["warm_reads"] = double(warm.reads);
    state.counters["cost_10k_to_1k"] = cold.seconds / coldSmall.seconds;
    state.counters["posts"] = cold.posts;
    state.counters["cold_max_main_slice_ms"] = std::max(cold.maxSliceMs, coldSmall.maxSliceMs);
    state.counters["warm_max_main_slice_ms"] = warm.maxSliceMs;
    state.counters["max_main_slice_ms"] = std::max({ cold.maxSliceMs, coldSmall.maxSliceMs, warm.maxSliceMs });
    if (warm.reads != 0)
        state.SkipWithError("the warm start read note files although nothing changed");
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
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application<QApplication>());
}
