// Import Files of a whole folder of notes into an empty collection with a real index store,
// against copying the same folder with `cp -r` in the same run:
// - import_to_cp: the import against the copy; goal at most 25;
// - writes_to_cp: the floor of the import's writes, the same files made as the import makes them
//   (unsynced temporaries, one sync and the renames per 50 files), against the copy;
// - rebuild_to_cp: the floor of its index rows, the cold index build of the same imported files,
//   against the copy;
// - longest_turn_ms: the longest turn the import kept the main thread; goal at most 50.
// QH_BENCH_NOTES: another number of generated notes (10,000 by default, 90 % with front matter
// of another application).

#include "bench/QHBenchMain.h"
#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Import/QHImportRun.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHFileTemporary.h"
#include "QHPlatform/QHRegularFile.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

constexpr int kNotes = 10'000;
constexpr quint64 kSeed = 20240119;

struct Source {
    QTemporaryDir folder;
    QString root;

    Source()
    {
        root = QDir(folder.path()).filePath(QStringLiteral("export"));
        const int notes
            = qEnvironmentVariableIsSet("QH_BENCH_NOTES") ? qEnvironmentVariableIntValue("QH_BENCH_NOTES") : kNotes;
        QHCorpus::Options options;
        options.noteCount = notes;
        options.seed = kSeed;
        options.foreignPercent = 90;
        options.linkedPercent = 50;
        QString error;
        if (!QHCorpus::writeCollection(root, options, &error))
            qFatal("corpus: %s", qPrintable(error));
    }
};

double copySeconds(const QString &from, const QString &to)
{
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), { QStringLiteral("-r"), from, to });
    cp.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e9;
}

// The files made as the import makes its notes: an unsynced temporary each, and per 50 one sync
// of the file system and the renames into place.
double writeSeconds(const QStringList &files, const QString &to)
{
    QDir().mkpath(to);
    QElapsedTimer timer;
    timer.start();
    std::vector<std::pair<QHFileTemporary::File, QString>> batch;
    const auto commit = [&batch] {
        QList<QHFileTemporary::File *> pending;
        for (auto &entry : batch)
            pending << &entry.first;
        QHFileTemporary::syncFileSystem(pending);
        for (auto &[file, path] : batch) {
            QHFileCreate::renameWithoutReplacing(file.syncedPath(), QFile::encodeName(path));
            file.placed();
        }
        batch.clear();
    };
    for (const QString &file : files) {
        const QByteArray bytes = QHRegularFile::readAll(file);
        batch.emplace_back(QHFileTemporary::write(to, QHFileTemporary::Purpose::create, bytes, 0644),
            QDir(to).filePath(QFileInfo(file).fileName()));
        if (batch.size() == 50)
            commit();
    }
    commit();
    return double(timer.nsecsElapsed()) / 1e9;
}

void emptyStore()
{
    const auto context = QHModelContainer::shared().newContext();
    context->removeAll<QHNote>();
    context->removeAll<QHTag>();
    context->save();
}

void BM_ImportFiles(benchmark::State &state)
{
    static Source source;
    const QStringList files = QHImportEngine::expandDirectories({ source.root });
    double import = 0;
    double copy = 0;
    double writes = 0;
    double rebuild = 0;
    double longestTurn = 0;
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyStore();
        const QTemporaryDir target;
        const QString collection = QDir(target.path()).filePath(QStringLiteral("collection"));
        QDir().mkpath(collection + QStringLiteral("/.attachments"));
        copy += copySeconds(source.root, QDir(target.path()).filePath(QStringLiteral("copy")));
        writes += writeSeconds(files, QDir(target.path()).filePath(QStringLiteral("writes")));
        QHImportContext context;
        context.destinationFolder = collection;
        context.attachmentsDirectory = collection + QStringLiteral("/.attachments");
        context.context = std::shared_ptr<QHModelContext>(QHModelContainer::shared().newContext());
        QHImportRun::resetLongestTurn();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        std::optional<QHImportBatchResult> result;
        QEventLoop loop;
        QHImportEngine::performImport(files, context, [&result, &loop](const QHImportBatchResult &answer) {
            result = answer;
            loop.quit();
        });
        if (!result)
            loop.exec();
        import += double(timer.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        imported = result->importedCount;
        longestTurn = std::max(longestTurn, QHImportRun::longestTurnMs());
        context.context.reset();
        emptyStore();
        {
            AppDelegate delegate;
            QHSyncEngine engine(collection);
            engine.discoverDocuments();
            timer.restart();
            delegate.rebuildCache(engine);
            rebuild += double(timer.nsecsElapsed()) / 1e9;
        }
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["notes"] = imported;
    state.counters["import_s"] = import / runs;
    state.counters["cp_s"] = copy / runs;
    state.counters["writes_s"] = writes / runs;
    state.counters["rebuild_s"] = rebuild / runs;
    state.counters["import_to_cp"] = import / copy;
    state.counters["writes_to_cp"] = writes / copy;
    state.counters["rebuild_to_cp"] = rebuild / copy;
    state.counters["longest_turn_ms"] = longestTurn;
    if (imported != files.size())
        state.SkipWithError("not every note was imported");
}

BENCHMARK(BM_ImportFiles)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
