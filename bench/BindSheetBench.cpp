// The Bind Manuscript sheet over 10,000 notes with 2,000 ranked tags: the longest turn of the main
// thread while the sheet opens and fills its popups, and gathering the 300 notes of one tag (the
// index rows in rank order and their files read) against plain SQLite reading the same rows plus
// reading the same files, in the same run.

#include "QHCore/Bind/QHBindGather.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "bench/QHBenchMain.h"
#include "bench/QHMainThreadSlices.h"
#include "bench/QHPlainSQLite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Writes and indexes a collection once, then measures two things on it: gathering the notes of one
// tag and opening the sheet. Both benchmarks call collection() first, for its effect of filling
// the index and making its container the current one. The gathering runs in pairs, ours and then
// plain SQLite on the same store, and only ours is reported as the iteration's time. Each
// measurement checks the number of notes or tags it got and aborts on a mismatch, so a wrong
// result is never timed as a fast one.
constexpr int kNotes = 10000;
constexpr int kTags = 2000;
constexpr int kNovel = 300;
const QString kNovelTag = QStringLiteral("novel");

// The first 300 notes share one tag and the other 9,700 cycle through 1,999 more, which makes
// 2,000 in all. Note 300 gets books/t0300, note 1999 gets books/t0000, and note 2299 gets
// books/t0300 again.
QString tagOf(int note)
{
    return note < kNovel ? kNovelTag : QStringLiteral("books/t%1").arg(note % (kTags - 1), 4, 10, QChar(u'0'));
}

// The collection written and indexed once.
const QString &collection()
{
    static const QString root = [] {
        const QString folder = QDir::homePath() + QStringLiteral("/Documents/Quillhive");
        QDir().mkpath(folder);
        for (int n = 0; n < kNotes; ++n) {
            const QString tag = tagOf(n);
            // The two strings fill %1 and %2 in one call, then each further call fills the lowest
            // marker left. Ranks are padded to five digits so that their order as text is their
            // order as numbers: r00002 sorts before r00010. The padded note number also keeps each
            // id unique and in the shape of a UUID.
            QByteArray text = QStringLiteral("---\nid: %1\ncreated: 2026-01-01T09:00:00Z\nqh-tag-rank:\n  %2: r%3\n"
                                             "manuscript-role: chapter\n---\n# Chapter %4\n\n")
                                  .arg(QStringLiteral("B17D0000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')), tag)
                                  .arg(n, 5, 10, QChar(u'0'))
                                  .arg(n)
                                  .toUtf8();
            for (int p = 0; p < 12; ++p)
                text += "The road ran on past the orchard and the old mill, and the light held a while longer. #"
                    + tag.toUtf8() + "\n";
            QFile file(folder + QStringLiteral("/Note %1.md").arg(n));
            file.open(QIODevice::WriteOnly);
            file.write(text);
        }
        QHCollectionStore &collections = QHCollectionStore::shared();
        // A default collection is ensured first, since the next line reads the active collection's
        // id. The rebuild comes last, when the files are on disk and the container has been
        // switched to the collection they belong to.
        collections.ensureDefaultCollection();
        QHModelContainer::shared().switchToCollection(collections.activeCollection()->id);
        AppDelegate delegate;
        QHSyncEngine engine(QDir(folder).canonicalPath());
        delegate.rebuildCache(engine);
        return folder;
    }();
    return root;
}

// The same rows by plain SQLite, then the same files read.
double plainGather()
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(QHModelContainer::shared().container()->path()).constData(), &db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *statement = nullptr;
    // The status test needs its IS NULL arm: comparing NULL with 'archived' gives NULL in SQL, not
    // true, so notes without a status would drop out.
    sqlite3_prepare_v2(db,
        "SELECT n.pk, n.title, n.fileURL, n.tagRanksJSON, n.sortModifiedDate FROM notes n "
        "JOIN note_tags nt ON nt.note_pk = n.pk JOIN tags t ON t.pk = nt.tag_pk "
        "WHERE t.text = ? AND n.isTrashed = 0 AND (n.status IS NULL OR n.status != 'archived')",
        -1, &statement, nullptr);
    // This literal has to stay equal to kNovelTag, or the two gathers would read different notes.
    // SQLITE_STATIC fits because a literal outlives the statement.
    sqlite3_bind_text(statement, 1, "novel", -1, SQLITE_STATIC);
    QStringList files;
    while (sqlite3_step(statement) == SQLITE_ROW)
        files << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 2)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    qint64 bytes = 0;
    for (const QString &path : files) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Decoding to QString is part of the measured work, and the summed size gives the compiler
        // a result it may not discard.
        bytes += QString::fromUtf8(file.readAll()).size();
    }
    benchmark::DoNotOptimize(bytes);
    if (files.size() != kNovel)
        qFatal("plain gather found %lld notes", qlonglong(files.size()));
    return double(timer.nsecsElapsed()) / 1e6;
}

double ourGather()
{
    QElapsedTimer timer;
    timer.start();
    const QList<QHBindNoteInput> notes
        = QHBindGather::gatherTagNotes(QHModelContainer::shared().container(), kNovelTag);
    if (notes.size() != kNovel)
        qFatal("gathered %lld notes", qlonglong(notes.size()));
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_GatherTag(benchmark::State &state)
{
    collection();
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        const double o = ourGather();
        ours += o;
        plain += plainGather();
        state.SetIterationTime(o / 1000.0);
    }
    // This divides the sums over all iterations, so a slow iteration weighs more than it would in
    // a mean of ratios.
    state.counters["gather_ratio"] = plain > 0 ? ours / plain : 0;
    state.counters["gather_ms"] = ours / double(state.iterations());
    state.counters["plain_ms"] = plain / double(state.iterations());
}
BENCHMARK(BM_GatherTag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenSheet(benchmark::State &state)
{
    collection();
    double maxTurn = 0;
    for (auto _ : state) {
        QHMainThreadSlices slices;
        QEventLoop loop;
        std::unique_ptr<QHBindSheetViewController> sheet;
        QElapsedTimer timer;
        // Creating and showing the sheet happens inside an event of the loop, so that work counts
        // as a turn of the main thread. The timer starts there too, which leaves out the wait for
        // the event.
        QTimer::singleShot(0, [&] {
            timer.start();
            sheet = std::make_unique<QHBindSheetViewController>(kNovelTag);
            // Connected before show(), because this signal is what ends the loop; if it were
            // missed, exec() would not return.
            QObject::connect(sheet.get(), &QHBindSheetViewController::loaded, &loop, &QEventLoop::quit);
            sheet->show();
        });
        loop.exec();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (sheet->allLeafTags.size() != kTags)
            qFatal("the sheet offers %lld tags", qlonglong(sheet->allLeafTags.size()));
        // The worst turn over all iterations is kept, not a mean, so one long stall stays visible.
        maxTurn = std::max(maxTurn, slices.maxMs());
    }
    state.counters["max_turn_ms"] = maxTurn;
}
BENCHMARK(BM_OpenSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application<QApplication>());
}
