// The search index over notes the generated corpus writes, at 10,000 and 100,000 notes, each timed
// against plain SQLite doing the same on a file of its own with nothing of ours in between:
// - BM_Reindex: a reindex of every note until its last batch is written, against filling the
//   same FTS5 table with the same folded texts in transactions of the same size. Figures: ourMs,
//   plainMs and ratio (ours / plain; at most 1.5).
// - BM_IndexSearch: "meeting", "meeting notes", a note's title and "gardn", each through search()
//   with a limit of 101 until its answer arrives, against the plain FTS5 query of the same string
//   with LIMIT 101 on a connection opened for it. Figures: worstMs (the slowest of ours),
//   worstRatio (ours / plain at its worst) and plainMs (plain's slowest); each case at most
//   1.5 times plain or 1 ms.

#include "bench/QHBenchMain.h"
#include "bench/QHPlainSQLite.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHPlatform/QHUnicode.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <array>
#include <map>

namespace {

constexpr quint64 kSeed = 20261228;
const QUuid kCollection { QStringLiteral("5EA5C000-0000-4000-8000-0000000000AA") };

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QList<QHSpotlightIndexer::NoteIndexData> corpusNotes(int count)
{
    QList<QHSpotlightIndexer::NoteIndexData> notes;
    notes.reserve(count);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    for (int i = 0; i < count; ++i) {
        const QHCorpus::Note generated = QHCorpus::generateNote(kSeed, i);
        QHSpotlightIndexer::NoteIndexData note;
        note.id = QUuid::createUuid();
        note.collectionID = kCollection;
        note.title = generated.fileName.chopped(3);
        note.fullText = generated.text;
        note.modifiedDate = start.addSecs(i * 60);
        note.createdDate = note.modifiedDate;
        note.collectionName = QStringLiteral("Bench");
        notes.append(note);
    }
    return notes;
}

const QList<QHSpotlightIndexer::NoteIndexData> &notesOf(int count)
{
    static std::map<int, QList<QHSpotlightIndexer::NoteIndexData>> made;
    auto found = made.find(count);
    if (found == made.end())
        found = made.emplace(count, corpusNotes(count)).first;
    return found->second;
}

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Plain SQLite: the same FTS5 table filled with the already folded texts, 100 rows a transaction.
double plainFill(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &folded)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    exec(db, "CREATE VIRTUAL TABLE items_text USING fts5(title, text, tokenize = 'unicode61 remove_diacritics 2')");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items_text (rowid, title, text) VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (i % 100 == 0)
            exec(db, "BEGIN");
        sqlite3_bind_int64(insert, 1, -1 - i);
        sqlite3_bind_text(insert, 2, folded[i].first.constData(), int(folded[i].first.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, folded[i].second.constData(), int(folded[i].second.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (i % 100 == 99 || i + 1 == folded.size())
            exec(db, "COMMIT");
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return msSince(timer);
}

void BM_Reindex(benchmark::State &state)
{
    const QList<QHSpotlightIndexer::NoteIndexData> &notes = notesOf(int(state.range(0)));
    QList<std::pair<QByteArray, QByteArray>> folded;
    folded.reserve(notes.size());
    for (const auto &note : notes)
        folded.append({ QHUnicode::searchFolded(note.title).toUtf8(), QHUnicode::searchFolded(note.fullText).toUtf8() });
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        QElapsedTimer timer;
        {
            QHSpotlightIndexer indexer(folder.filePath(QStringLiteral("search")));
            timer.start();
            indexer.reindexAll(notes, kCollection);
            indexer.waitForWrites();
            const double run = msSince(timer);
            ours += run;
            state.SetIterationTime(run / 1e3);
        }
        plain += plainFill(folder.filePath(QStringLiteral("plain.sqlite")), folded);
    }
    const double runs = double(state.iterations());
    state.counters["ourMs"] = ours / runs;
    state.counters["plainMs"] = plain / runs;
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_Reindex)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

struct SearchCorpus {
    QTemporaryDir folder;
    QHSpotlightIndexer indexer { folder.filePath(QStringLiteral("search")) };
    QString title;

    explicit SearchCorpus(int count)
    {
        const QList<QHSpotlightIndexer::NoteIndexData> &notes = notesOf(count);
        title = notes[count / 2].title;
        indexer.reindexAll(notes, kCollection);
        indexer.waitForWrites();
    }
    QString file() const { return indexer.domainFile(QHSpotlightIndexer::domainIdentifier(kCollection)); }

    double ours(const QString &text) const
    {
        QElapsedTimer timer;
        timer.start();
        bool answered = false;
        indexer.search(QHSpotlightIndexer::ParsedQuery::parse(text), std::nullopt, kCollection, 101, nullptr,
            [&](const QList<QHSpotlightIndexer::SearchResult> &results) {
                benchmark::DoNotOptimize(results.size());
                answered = true;
            });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return msSince(timer);
    }
    double plain(const QString &text) const
    {
        const QByteArray sql = QByteArrayLiteral("SELECT rowid, title FROM items_text WHERE items_text MATCH '")
            + QHSearchIndexStore::matchString(text).replace(QLatin1Char('\''), QStringLiteral("''")).toUtf8()
            + QByteArrayLiteral("' LIMIT 101");
        const std::array<const char *, 1> queries { sql.constData() };
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(readAllRows(file(), queries));
        return msSince(timer);
    }
};

void BM_IndexSearch(benchmark::State &state)
{
    static std::map<int, std::unique_ptr<SearchCorpus>> corpora;
    auto &corpus = corpora[int(state.range(0))];
    if (!corpus)
        corpus = std::make_unique<SearchCorpus>(int(state.range(0)));
    const QStringList texts { QStringLiteral("meeting"), QStringLiteral("meeting notes"), corpus->title,
        QStringLiteral("gardn") };
    QList<std::pair<double, double>> sums(texts.size());
    for (auto _ : state) {
        double total = 0;
        for (qsizetype c = 0; c < texts.size(); ++c) {
            const double ours = corpus->ours(texts[c]);
            sums[c].first += ours;
            sums[c].second += corpus->plain(texts[c]);
            total += ours;
        }
        state.SetIterationTime(total / 1e3);
    }
    const double runs = double(state.iterations());
    double worstMs = 0;
    double worstRatio = 0;
    double plainMs = 0;
    for (const auto &[ours, plain] : sums) {
        worstMs = std::max(worstMs, ours / runs);
        plainMs = std::max(plainMs, plain / runs);
        worstRatio = std::max(worstRatio, plain > 0 ? ours / plain : 0);
    }
    state.counters["worstMs"] = worstMs;
    state.counters["worstRatio"] = worstRatio;
    state.counters["plainMs"] = plainMs;
}
BENCHMARK(BM_IndexSearch)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
