// Import Files of a whole folder of notes into an empty collection with a real index store,
// against copying the same folder with `cp -r` in the same run:
// - import_to_cp: the import against the copy; goal at most 25;
// - writes_to_cp: the floor of the import's writes, the same files made as the import makes them
//   (unsynced temporaries, one sync and the renames per 50 files), against the copy;
// - rebuild_to_cp: the floor of its index rows, the cold index build of the same imported files,
//   against the copy;
// - longest_turn_ms: the longest turn the import kept the main thread; goal at most 50.
// The same notes as an Obsidian vault (".obsidian", 20 folders, 500 pictures of 200 KB embedded
// by 2,000 notes, each by its bare name) through the Obsidian run, against `cp -r` of the vault:
// - obsidian_to_cp: goal at most 25;
// - attachment_walks: the walks of the vault from the collection of its pictures to the end of the
//   run: one, every reference being looked up in indexes made once;
// - longest_turn_ms as above.
// QH_BENCH_NOTES: another number of generated notes (10,000 by default, 90 % with front matter
// of another application).

#include "bench/QHBenchMain.h"
#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Import/QHImportRun.h"
#include "QHCore/Import/QHObsidianImporter.h"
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
#include <QtEndian>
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

// One corpus for both cases.
const Source &sharedSource()
{
    static const Source source;
    return source;
}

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

// An empty collection with its attachments folder.
QString collectionIn(const QTemporaryDir &target)
{
    const QString collection = QDir(target.path()).filePath(QStringLiteral("collection"));
    QDir().mkpath(collection + QStringLiteral("/.attachments"));
    return collection;
}

QHImportContext importContext(const QString &collection)
{
    QHImportContext context;
    context.destinationFolder = collection;
    context.attachmentsDirectory = collection + QStringLiteral("/.attachments");
    context.context = std::shared_ptr<QHModelContext>(QHModelContainer::shared().newContext());
    return context;
}

// Starts an import with the completion it is given and waits for its answer.
template <class Start> QHImportBatchResult awaitImport(Start start)
{
    std::optional<QHImportBatchResult> result;
    QEventLoop loop;
    start([&result, &loop](const QHImportBatchResult &answer) {
        result = answer;
        loop.quit();
    });
    if (!result)
        loop.exec();
    return result.value_or(QHImportBatchResult {});
}

void BM_ImportFiles(benchmark::State &state)
{
    const Source &source = sharedSource();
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
        const QString collection = collectionIn(target);
        copy += copySeconds(source.root, QDir(target.path()).filePath(QStringLiteral("copy")));
        writes += writeSeconds(files, QDir(target.path()).filePath(QStringLiteral("writes")));
        QHImportContext context = importContext(collection);
        QHImportRun::resetLongestTurn();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        const QHImportBatchResult result
            = awaitImport([&](auto done) { QHImportEngine::performImport(files, context, done); });
        import += double(timer.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        imported = result.importedCount;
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

constexpr int kFolders = 20;
constexpr int kPictures = 500;
constexpr int kEmbeddingNotes = 2'000;
constexpr qsizetype kPictureBytes = 200'000;

// The notes of the first case spread over 20 folders of a vault, the pictures among them.
struct Vault {
    QTemporaryDir folder;
    QString root;

    explicit Vault(const QStringList &notes)
    {
        root = QDir(folder.path()).filePath(QStringLiteral("vault"));
        QDir().mkpath(root + QStringLiteral("/.obsidian"));
        QFile settings(root + QStringLiteral("/.obsidian/app.json"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("{}\n");
        const auto folderName = [](int index) { return QStringLiteral("Folder %1").arg(index % kFolders); };
        QByteArray picture(kPictureBytes, '\0');
        for (int index = 0; index < kPictures; ++index) {
            for (qsizetype at = 0; at < picture.size(); at += 8)
                qToLittleEndian<quint64>(quint64(index) * 0x9E3779B97F4A7C15ULL ^ quint64(at), picture.data() + at);
            writeFile(QStringLiteral("%1/%2/picture %3.png").arg(root, folderName(index)).arg(index), picture);
        }
        for (qsizetype index = 0; index < notes.size(); ++index) {
            QByteArray bytes = QHRegularFile::readAll(notes.at(index));
            if (index < kEmbeddingNotes)
                bytes += QStringLiteral("\n![[picture %1.png]]\n").arg(index % kPictures).toUtf8();
            writeFile(QStringLiteral("%1/%2/%3")
                          .arg(root, folderName(int(index)), QFileInfo(notes.at(index)).fileName()),
                bytes);
        }
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("vault: cannot write %s", qPrintable(path));
    }
};

void BM_ImportObsidian(benchmark::State &state)
{
    const Source &source = sharedSource();
    static Vault vault(QHImportEngine::expandDirectories({ source.root }));
    double import = 0;
    double copy = 0;
    double longestTurn = 0;
    qint64 walks = 0;
    int imported = 0;
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyStore();
        const QTemporaryDir target;
        const QString collection = collectionIn(target);
        copy += copySeconds(vault.root, QDir(target.path()).filePath(QStringLiteral("copy")));
        const QList<QHObsidianEntry> notes = QHObsidianImporter::collectEntries(vault.root);
        entries = int(notes.size());
        const qint64 walksBefore = QHImportEngine::walkCount();
        const QStringList pictures = QHObsidianImporter::collectImages(vault.root);
        QHImportContext context = importContext(collection);
        QHImportRun::resetLongestTurn();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        const QHImportBatchResult result = awaitImport([&](auto done) {
            QHObsidianImporter::performImport(notes, pictures, vault.root, false, context, {}, done);
        });
        import += double(timer.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        walks = QHImportEngine::walkCount() - walksBefore;
        imported = result.importedCount;
        longestTurn = std::max(longestTurn, QHImportRun::longestTurnMs());
        if (QDir(collection + QStringLiteral("/.attachments")).entryList(QDir::Files).size() != kPictures)
            state.SkipWithError("not every picture was copied once");
        context.context.reset();
        emptyStore();
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["notes"] = imported;
    state.counters["import_s"] = import / runs;
    state.counters["cp_s"] = copy / runs;
    state.counters["obsidian_to_cp"] = import / copy;
    state.counters["attachment_walks"] = double(walks);
    state.counters["longest_turn_ms"] = longestTurn;
    if (imported != entries)
        state.SkipWithError("not every note was imported");
}

BENCHMARK(BM_ImportObsidian)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
