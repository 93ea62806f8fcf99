// The external folders' listing and search, each beside a plain loop doing the same file work in
// the same run: listFiles over a tree of 60,000 files against a QDirIterator walk that reads the
// same dates (goal: "ratio" at most 2); a search over 2,000 files of 50 KB, cold, against reading
// and matching the same bytes in one loop (goal: "ratio" at most 2); and a search repeated over
// unchanged files (goal: "warmToCold" at most 0.5).

#include "bench/QHBenchMain.h"
#include "Quillhive/Sidebar/QHExternalFilesSearchRunner.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kTreeFolders = 60;
constexpr int kFilesPerFolder = 1000;
constexpr int kSearchFiles = 2000;
constexpr int kSearchFileBytes = 50 * 1024;

struct Tree {
    QTemporaryDir dir;
    Tree()
    {
        for (int d = 0; d < kTreeFolders; ++d) {
            const QString folder = dir.path() + QStringLiteral("/folder %1").arg(d);
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                QFile(folder + QStringLiteral("/note %1.md").arg(i)).open(QIODevice::WriteOnly);
        }
    }
};

const Tree &tree()
{
    static Tree made;
    return made;
}

void BM_ListFiles(benchmark::State &state)
{
    const QString root = tree().dir.path();
    const QUuid id = QUuid::createUuid();
    double ourSeconds = 0;
    double plainSeconds = 0;
    qsizetype listed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        listed = QHExternalFoldersStore::listFiles(root, id, QString(), true).size();
        ourSeconds += timer.nsecsElapsed() / 1e9;

        timer.restart();
        qsizetype plain = 0;
        QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isFile() && info.lastModified().isValid() && info.birthTime().isValid())
                ++plain;
        }
        benchmark::DoNotOptimize(plain);
        plainSeconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["files"] = double(listed);
    state.counters["ourMs"] = 1000 * ourSeconds / double(state.iterations());
    state.counters["plainMs"] = 1000 * plainSeconds / double(state.iterations());
    state.counters["ratio"] = plainSeconds > 0 ? ourSeconds / plainSeconds : 0;
}
BENCHMARK(BM_ListFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// Files of 50 KB, one in ten holding the query near its end, in a registered folder.
struct SearchFolder {
    QTemporaryDir dir;
    QTemporaryDir storeDir;
    QHExternalFoldersStore store { storeDir.path() + QStringLiteral("/externalFolders.json") };
    QHExternalFolder folder;
    explicit SearchFolder(int files)
    {
        const QByteArray line = "Plain words of a note about gardens, weather and the week ahead.\n";
        QByteArray body;
        while (body.size() < kSearchFileBytes)
            body += line;
        body.truncate(kSearchFileBytes - 20);
        for (int i = 0; i < files; ++i) {
            QFile file(dir.path() + QStringLiteral("/note %1.md").arg(i, 4, 10, QLatin1Char('0')));
            file.open(QIODevice::WriteOnly);
            file.write(body);
            if (i % 10 == 0)
                file.write("The Needle.\n");
        }
        folder = *store.addFolder(dir.path());
    }
};

QHExternalFilesSearchRunner::Result runSearch(QHExternalFilesSearchRunner &runner, const QString &query)
{
    std::optional<QHExternalFilesSearchRunner::Result> result;
    runner.search(query, 0, false, QHExternalFilesSearchRunner::Scope::allFolders(), nullptr,
        [&](const QHExternalFilesSearchRunner::Result &r) { result = r; });
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return *result;
}

// Reads and matches the folder's files in one loop, as plainly as it can be done.
qsizetype plainSearch(const QString &folder, const QString &query)
{
    qsizetype found = 0;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        if (text.indexOf(query, 0, Qt::CaseInsensitive) >= 0)
            ++found;
    }
    return found;
}

const QString kQuery = QStringLiteral("needle");

// The most files a search reads: every search starts with an empty cache.
void BM_SearchCold(benchmark::State &state)
{
    static SearchFolder folder(kSearchFiles);
    double coldSeconds = 0;
    double plainSeconds = 0;
    double gatherSeconds = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        QHExternalFilesSearchRunner runner(folder.store);
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(runner.candidates(QHExternalFilesSearchRunner::Scope::allFolders()));
        gatherSeconds += timer.nsecsElapsed() / 1e9;

        timer.restart();
        found = runSearch(runner, kQuery).matches.size();
        coldSeconds += timer.nsecsElapsed() / 1e9;

        timer.restart();
        benchmark::DoNotOptimize(plainSearch(folder.dir.path(), kQuery));
        plainSeconds += timer.nsecsElapsed() / 1e9;
    }
    const double n = double(state.iterations());
    state.counters["matches"] = double(found);
    state.counters["coldMs"] = 1000 * coldSeconds / n;
    state.counters["plainMs"] = 1000 * plainSeconds / n;
    // Of each search, the part spent finding the files on the main thread.
    state.counters["gatherMs"] = 1000 * gatherSeconds / n;
    state.counters["ratio"] = plainSeconds > 0 ? coldSeconds / plainSeconds : 0;
}
BENCHMARK(BM_SearchCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// A search repeated over files it read before. The cache keeps 600 texts, so a folder of 2,000
// files would be read again whole: the repeat is measured over 500.
void BM_SearchWarm(benchmark::State &state)
{
    static SearchFolder folder(500);
    double coldSeconds = 0;
    double warmSeconds = 0;
    for (auto _ : state) {
        QHExternalFilesSearchRunner runner(folder.store);
        QElapsedTimer timer;
        timer.start();
        runSearch(runner, kQuery);
        coldSeconds += timer.nsecsElapsed() / 1e9;

        timer.restart();
        runSearch(runner, kQuery);
        warmSeconds += timer.nsecsElapsed() / 1e9;
    }
    const double n = double(state.iterations());
    state.counters["coldMs"] = 1000 * coldSeconds / n;
    state.counters["warmMs"] = 1000 * warmSeconds / n;
    state.counters["warmToCold"] = coldSeconds > 0 ? warmSeconds / coldSeconds : 0;
}
BENCHMARK(BM_SearchWarm)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
