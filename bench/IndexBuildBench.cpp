// The index rebuilt from the note files of a collection: the generated 10,000 notes (or as many as
// QH_BENCH_NOTES says), or a copy of the folder named by QH_BENCH_FOLDER (the build may give plain notes a front matter, so it never
// runs on the folder itself). The figures to watch, in one run:
// - rebuild_to_cmark: a rebuild into an empty store against cmark-gfm (GFM extensions, one
//   thread, this process) parsing the same files; at most 1.0 (writer_cpu_s: the processor
//   time of the thread that calls it, the one writer);
// - bulk_floor_to_cmark: SQLite's own floor for what the rebuild writes as it writes it, the built
//   store's rows copied into a new file with no journal, no syncs until one at the end, an
//   exclusive lock, 16 KB pages and the other indexes made after the rows, against the same
//   cmark-gfm time; a rebuild cannot take less;
// - sqlite_copy_to_cmark: the same copy with the live store's journal and sync settings, the floor
//   of filling the store in place (a store in memory is filled so);
// - peak_added_to_corpus: the peak memory the rebuild adds against the corpus bytes; at most 1.5;
// - warm_to_stat: the warm seed and refresh with nothing changed against a stat of every note
//   file; at most 5, with warm_reads 0 (note files read).

#include "bench/QHBenchMain.h"
#include "bench/QHCmarkTiming.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFormat/QHNoteFileRead.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

namespace {

constexpr int kNotes = 10'000;
constexpr quint64 kSeed = 20240105;

struct Collection {
    QTemporaryDir folder;
    QString root;
    qint64 bytes = 0;

    Collection()
    {
        root = QDir(folder.path()).canonicalPath();
        const QByteArray given = qgetenv("QH_BENCH_FOLDER");
        if (!given.isEmpty()) {
            QHCorpus::copyCollection(QFile::decodeName(given), root);
        } else {
            QString error;
            // QH_BENCH_NOTES: another number of generated notes, to see how the costs grow.
            const int notes = qEnvironmentVariableIsSet("QH_BENCH_NOTES") ? qEnvironmentVariableIntValue("QH_BENCH_NOTES")
                                                                           : kNotes;
            if (!QHCorpus::writeCollection(root, { notes, kSeed }, &error))
                qFatal("corpus: %s", qPrintable(error));
        }
    }
};

// Resets the process's peak resident memory, so the next reading is the peak of what follows.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Kilobytes of "VmHWM" (peak) or "VmRSS" (now) in /proc/self/status.
qint64 statusKB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The processor time of the calling thread: the rebuild's one writer, whose time bounds it.
double threadCPUSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double statSeconds(const QStringList &files)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : files) {
        struct stat status { };
        benchmark::DoNotOptimize(::stat(QFile::encodeName(path).constData(), &status));
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void execute(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString failure = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        qFatal("sqlite copy: %s: %s", qPrintable(sql), qPrintable(failure));
    }
}

QStringList column(sqlite3 *db, const QString &sql)
{
    QStringList values;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        qFatal("sqlite copy: %s", sqlite3_errmsg(db));
    while (sqlite3_step(statement) == SQLITE_ROW)
        values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    return values;
}

// What SQLite alone takes to write the rows the rebuild wrote: every table of the built store
// copied into an empty file made with the same tables, in one transaction, the unique indexes
// first and the others after the rows. Journalled: with the live store's journal and sync
// settings, ending with the checkpoint a fill in place ends with. In bulk: as a rebuild writes its
// new file, no journal, no syncs, the lock kept, 16 KB pages, then one sync of the file.
double sqliteCopySeconds(const QString &storePath, const QString &copyPath, bool bulk)
{
    const QStringList companions = { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") };
    for (const QString &suffix : companions)
        QFile::remove(copyPath + suffix);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(copyPath).constData(), &db) != SQLITE_OK)
        qFatal("sqlite copy: cannot open %s", qPrintable(copyPath));
    const QStringList settings = bulk
        ? QStringList { QStringLiteral("PRAGMA page_size = 16384"), QStringLiteral("PRAGMA main.journal_mode = OFF"),
              QStringLiteral("PRAGMA main.synchronous = OFF"), QStringLiteral("PRAGMA main.locking_mode = EXCLUSIVE") }
        : QStringList { QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA synchronous = NORMAL"),
              QStringLiteral("PRAGMA wal_autocheckpoint = 0") };
    for (const QString &setting : settings)
        execute(db, setting);
    execute(db, QStringLiteral("PRAGMA cache_size = -16384"));
    execute(db, QStringLiteral("ATTACH DATABASE '%1' AS built").arg(QString(storePath).replace(u'\'', QStringLiteral("''"))));
    const QString schema = QStringLiteral("SELECT sql FROM built.sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' AND type = ");
    const QStringList indexes = column(db, schema + QStringLiteral("'index'"));
    const QStringList tables
        = column(db, QStringLiteral("SELECT name FROM built.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    if (tables.isEmpty())
        qFatal("sqlite copy: no store at %s", qPrintable(storePath));

    QElapsedTimer timer;
    timer.start();
    execute(db, QStringLiteral("BEGIN"));
    for (const QString &sql : column(db, schema + QStringLiteral("'table'")))
        execute(db, sql);
    for (const QString &sql : indexes) {
        if (sql.startsWith(QStringLiteral("CREATE UNIQUE")))
            execute(db, sql);
    }
    for (const QString &table : tables)
        execute(db, QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM built.\"%1\"").arg(table));
    for (const QString &sql : indexes) {
        if (!sql.startsWith(QStringLiteral("CREATE UNIQUE")))
            execute(db, sql);
    }
    execute(db, QStringLiteral("COMMIT"));
    if (!bulk)
        execute(db, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    sqlite3_close(db);
    if (bulk) {
        QFile file(copyPath);
        if (file.open(QIODevice::ReadWrite))
            ::fsync(file.handle());
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    for (const QString &suffix : companions)
        QFile::remove(copyPath + suffix);
    return seconds;
}

void BM_IndexBuild(benchmark::State &state)
{
    static Collection collection;
    AppDelegate delegate;
    QHSyncEngine engine(collection.root);
    // Plain notes are given their front matter by the first scan; the figures are for a folder
    // whose notes all have one, as after any first launch.
    engine.discoverDocuments();
    const QStringList files = QHFileIndex::noteFiles(collection.root);
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(file).size();

    double rebuild = 0;
    double writerCPU = 0;
    double cmark = 0;
    double sqliteCopy = 0;
    double bulkFloor = 0;
    const QTemporaryDir copyFolder;
    double warm = 0;
    double stats = 0;
    qint64 peakAddedKB = 0;
    qint64 warmReads = 0;
    qint64 notes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const auto context = QHModelContainer::shared().newContext();
            context->removeAll<QHNote>();
            context->save();
        }
        const qint64 before = statusKB("VmRSS:");
        resetPeak();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCPUSeconds();
        notes = delegate.rebuildCache(engine).first;
        writerCPU += threadCPUSeconds() - cpuBefore;
        rebuild += double(timer.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        peakAddedKB = std::max(peakAddedKB, statusKB("VmHWM:") - before);
        cmark += cmarkSeconds(files);
        const QString copy = QDir(copyFolder.path()).filePath(QStringLiteral("copy.sqlite"));
        sqliteCopy += sqliteCopySeconds(QHModelContainer::defaultStorePath(), copy, false);
        bulkFloor += sqliteCopySeconds(QHModelContainer::defaultStorePath(), copy, true);
        stats += statSeconds(files);
        QHNoteFileRead::resetCount();
        timer.restart();
        const QList<QHDocumentReference> references = delegate.seedWarmRows(engine);
        delegate.refreshIndexFromFiles(engine, references);
        warm += double(timer.nsecsElapsed()) / 1e9;
        warmReads = QHNoteFileRead::count();
        state.ResumeTiming();
    }
    state.counters["notes"] = double(notes);
    state.counters["corpus_MB"] = double(bytes) / 1e6;
    state.counters["rebuild_s"] = rebuild / state.iterations();
    state.counters["writer_cpu_s"] = writerCPU / state.iterations();
    state.counters["cmark_s"] = cmark / state.iterations();
    state.counters["rebuild_to_cmark"] = rebuild / cmark;
    state.counters["bulk_floor_s"] = bulkFloor / state.iterations();
    state.counters["bulk_floor_to_cmark"] = bulkFloor / cmark;
    state.counters["store_MB"] = double(QFileInfo(QHModelContainer::defaultStorePath()).size()) / 1e6;
    state.counters["sqlite_copy_s"] = sqliteCopy / state.iterations();
    state.counters["sqlite_copy_to_cmark"] = sqliteCopy / cmark;
    state.counters["peak_added_MB"] = double(peakAddedKB) / 1024.0;
    state.counters["peak_added_to_corpus"] = double(peakAddedKB) * 1024.0 / double(bytes);
    state.counters["warm_s"] = warm / state.iterations();
    state.counters["stat_s"] = stats / state.iterations();
    state.counters["warm_to_stat"] = warm / stats;
    state.counters["warm_reads"] = double(warmReads);
    if (warmReads != 0)
        state.SkipWithError("the warm seed and refresh read note files although nothing changed");
}

BENCHMARK(BM_IndexBuild)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
