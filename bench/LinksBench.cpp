// Link texts matched to note titles in a store of 100,000 notes, titled as the generated corpus
// titles them, whose links name other notes: linkMatches on an ASCII and a non-ASCII title and a
// 40-title notes batch, each timed interleaved with plain SQLite answering the same on a table of
// the same ids and title keys under an index of its own, built in the run. The figures:
// - ourMs: the slowest of the three through the title index; at most 16;
// - plainMs: plain SQLite's time for that one;
// - ratio: the worst of the three ours / plain; at most 3.

#include "bench/QHBenchMain.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Fills the note store and a plain SQLite table with the same ids and title keys, then asks both
// the same three questions in turn and compares the times. Corpus does the filling once, gathers
// the link texts and titles to ask for and prepares the SQLite statements; BM_LinkMatch times each
// question on both sides and adds up the times per question. The title index's share is reported
// as the benchmark's time, while the plain times go into the counters.
constexpr quint64 kSeed = 20261228;

struct Corpus {
    QStringList linkTexts;
    QString nonASCII;
    QTemporaryDir folder;
    sqlite3 *plain = nullptr;
    sqlite3_stmt *exact = nullptr;
    sqlite3_stmt *withExtension = nullptr;

    explicit Corpus(int count)
    {
        QList<std::pair<QUuid, QString>> rows;
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        for (int i = 0; i < count; ++i) {
            // Every note's links name other notes; its title is the one its file has.
            const QHCorpus::Note generated = QHCorpus::generateNote(kSeed, i, 0, 0, 100, count);
            const QString title = generated.fileName.chopped(3);
            // The store gets the first 400 characters only, while the links below are taken from
            // the whole text.
            auto note = QHNote::create(title, generated.text.left(400));
            context->insert(note);
            rows.append({ note->id(), note->titleKey() });
            if (linkTexts.size() < 40) {
                for (const QString &link : QHTagExtractor::extract(generated.text).backlinks) {
                    if (linkTexts.size() < 40 && !linkTexts.contains(link))
                        linkTexts.append(link);
                }
            }
            if (nonASCII.isEmpty()
                && std::any_of(title.cbegin(), title.cend(), [](QChar c) { return c.unicode() > 127; }))
                nonASCII = title;
            // Saves after each 5000 notes, at i = 4999, 9999 and so on; the save after the loop
            // takes the rest.
            if (i % 5000 == 4999)
                context->save();
        }
        if (nonASCII.isEmpty()) {
            // Used when no generated title has a character above 127. It mixes a decomposed
            // letter, A with U+0308, and a precomposed one, U+00E9.
            nonASCII = QStringLiteral("A\u0308rger und Caf\u00E9");
            auto note = QHNote::create(nonASCII);
            context->insert(note);
            rows.append({ note->id(), note->titleKey() });
        }
        context->save();

        sqlite3_open(QDir(folder.path()).filePath(QStringLiteral("plain.sqlite")).toUtf8().constData(), &plain);
        // One transaction around the inserts; without it SQLite would commit each row by itself.
        sqlite3_exec(plain, "CREATE TABLE notes (id TEXT, titleKey TEXT); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(plain, "INSERT INTO notes VALUES (?, ?)", -1, &insert, nullptr);
        for (const auto &[id, key] : std::as_const(rows)) {
            const QByteArray idText = id.toByteArray(QUuid::WithoutBraces);
            const QByteArray keyText = key.toUtf8();
            sqlite3_bind_text(insert, 1, idText.constData(), int(idText.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, keyText.constData(), int(keyText.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // Indexed after the rows are in, so the index is built once rather than updated by each
        // insert.
        sqlite3_exec(plain, "COMMIT; CREATE INDEX notes_key ON notes (titleKey)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(plain, "SELECT id, titleKey FROM notes WHERE titleKey = ?", -1, &exact, nullptr);
        sqlite3_prepare_v2(plain,
            "SELECT id, titleKey FROM notes WHERE titleKey = ?1 OR (titleKey >= ?2 AND titleKey < ?3)", -1,
            &withExtension, nullptr);
    }
    // Runs before the members are destroyed, so the database is closed before folder removes its
    // files. The statements go first, as sqlite3_close refuses to close while one is left.
    ~Corpus()
    {
        sqlite3_finalize(exact);
        sqlite3_finalize(withExtension);
        sqlite3_close(plain);
    }

    static qint64 rowsOf(sqlite3_stmt *statement)
    {
        qint64 rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
            ++rows;
        }
        sqlite3_reset(statement);
        return rows;
    }
    static void bind(sqlite3_stmt *statement, int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which utf8 gives up when this returns,
        // before the statement runs.
        sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // What linkMatches asks: the key, or it followed by "." and more.
    qint64 plainMatches(const QString &text) const
    {
        const QString key = QHNote::titleKeyOf(text);
        bind(withExtension, 1, key);
        // "/" is the character right after ".", so the range from key + "." up to but not
        // including key + "/" holds just the keys that start with key + ".". For the key plan it
        // takes plan.md and leaves out planet, and being a range it can be answered from the
        // index.
        bind(withExtension, 2, key + u'.');
        bind(withExtension, 3, key + u'/');
        return rowsOf(withExtension);
    }
    qint64 plainBatch() const
    {
        qint64 rows = 0;
        for (const QString &text : linkTexts) {
            bind(exact, 1, QHNote::titleKeyOf(text));
            rows += rowsOf(exact);
        }
        return rows;
    }
};

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_LinkMatch(benchmark::State &state)
{
    // Built on the first call with that call's size and then kept; a second Arg would go on using
    // the first store.
    static const Corpus corpus(int(state.range(0)));
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QString ascii = corpus.linkTexts.first();
    const QSet<QString> batch(corpus.linkTexts.cbegin(), corpus.linkTexts.cend());
    // Per case: ours, plain.
    double sums[3][2] = {};
    for (auto _ : state) {
        QElapsedTimer timer;
        double total = 0;
        for (int c = 0; c < 3; ++c) {
            timer.start();
            if (c == 2) {
                benchmark::DoNotOptimize(QHTitleIndex::notes(batch, *context, 40));
            } else {
                const QHLinkTitleMatches matches
                    = QHTitleIndex::linkMatches(c == 0 ? ascii : corpus.nonASCII, *context);
                benchmark::DoNotOptimize(matches.exact.size());
            }
            const double ours = msSince(timer);
            timer.start();
            benchmark::DoNotOptimize(
                c == 2 ? corpus.plainBatch() : corpus.plainMatches(c == 0 ? ascii : corpus.nonASCII));
            sums[c][0] += ours;
            sums[c][1] += msSince(timer);
            total += ours;
        }
        // In seconds, from milliseconds, and for the title index only: the plain queries stay out
        // of the reported time.
        state.SetIterationTime(total / 1e3);
    }
    const double runs = double(state.iterations());
    int slowest = 0;
    double worstRatio = 0;
    for (int c = 0; c < 3; ++c) {
        if (sums[c][0] > sums[slowest][0])
            slowest = c;
        // Taken over all three cases, so it need not belong to the slowest. With ours at 2, 4 and
        // 10 and plain at 1, 1 and 5, ourMs comes from the 10 and plainMs from the 5, but ratio is
        // 4. A plain time of zero counts as ratio 0.
        worstRatio = std::max(worstRatio, sums[c][1] > 0 ? sums[c][0] / sums[c][1] : 0);
    }
    state.counters["ourMs"] = sums[slowest][0] / runs;
    state.counters["plainMs"] = sums[slowest][1] / runs;
    state.counters["ratio"] = worstRatio;
}
BENCHMARK(BM_LinkMatch)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
