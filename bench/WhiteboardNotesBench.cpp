// Note cards over an index of 10,000 generated notes in a store file.
// Resolve: the contents of 500 note cards found by id, their tags and digests made, against the
// plain SQLite fetch of the same 500 rows plus cmark-gfm parsing their texts (goal: "ratio" at
// most 2); "floorRatio" is what the plain fetch and the lexing of every line alone cost against
// the same reference. LongNote: the digest and the card layout of a 1 MB note, as a board shows it unscrolled
// (goal: median "frameMs" at most 16), beside the same for a short note ("shortMs").

#include "bench/QHBenchMain.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmark-gfm.h>

#include <algorithm>
#include <vector>

namespace {

QString bodyOf(const QString &file)
{
    if (!file.startsWith(QLatin1String("---\n")))
        return file;
    const qsizetype end = file.indexOf(QLatin1String("\n---\n"), 4);
    return end < 0 ? file : file.mid(end + 5);
}

struct Corpus {
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("notes.store")).store;
    QList<QHWhiteboardNoteRef> cards;
    QList<qint64> keys;

    Corpus()
    {
        QHModelContext context(store);
        {
            QHModelContext::BulkWrites bulk(context);
            QList<std::shared_ptr<QHTag>> tags;
            for (const char *word : { "work", "home", "ideas", "reading", "area/garden" }) {
                tags.append(QHTag::create(word));
                context.insert(tags.last());
            }
            for (int i = 0; i < 10000; ++i) {
                const QHCorpus::Note generated = QHCorpus::generateNote(11, i);
                const QString title = QFileInfo(generated.fileName).completeBaseName();
                auto note = QHNote::create(title, bodyOf(generated.text));
                note->setFileURL(QStringLiteral("/collection/") + generated.fileName);
                note->addTag(tags.at(i % tags.size()));
                note->addTag(tags.at((i + 2) % tags.size()));
                context.insert(note);
                // Every 20th note is on the board: 500 cards.
                if (i % 20 == 0)
                    cards.append({ QString::number(i), note->id(), generated.fileName });
            }
            context.save();
        }
        for (const QStringList &row : context.query(QStringLiteral("SELECT pk FROM notes ORDER BY pk")))
            keys.append(row.value(0).toLongLong());
        QList<qint64> chosen;
        for (qsizetype i = 0; i < keys.size(); i += 20)
            chosen.append(keys[i]);
        keys = chosen;
    }
};

Corpus &corpus()
{
    static Corpus made;
    return made;
}

// The same rows read with one plain statement, and their texts parsed by cmark-gfm; digestMs the
// digests of those texts alone, lexMs the lexing of their lines alone.
double plainFetchAndParse(const Corpus &c, double *digestMs = nullptr, double *lexMs = nullptr, double *fetchMs = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    QHModelContext context(c.store);
    QStringList marks;
    QVariantList arguments;
    for (const qint64 key : c.keys) {
        marks.append(QStringLiteral("?%1").arg(arguments.size() + 1));
        arguments.append(key);
    }
    const QList<QStringList> rows = context.query(
        QStringLiteral("SELECT text, title, fileURL, modifiedDate FROM notes WHERE pk IN (") + marks.join(u',') + u')',
        arguments);
    if (fetchMs)
        *fetchMs += double(timer.nsecsElapsed()) / 1e6;
    for (const QStringList &row : rows) {
        const QByteArray text = row.value(0).toUtf8();
        cmark_node *document = cmark_parse_document(text.constData(), size_t(text.size()), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (digestMs) {
        QElapsedTimer digests;
        digests.start();
        for (const QStringList &row : rows)
            benchmark::DoNotOptimize(
                QHCanvasNoteContent::parse(QUuid(), row.value(1), row.value(0), {}, std::nullopt, 0, 0, 0));
        *digestMs += double(digests.nsecsElapsed()) / 1e6;
    }
    if (lexMs) {
        // The floor of a digest: every line lexed on its own, as a card reads it.
        QElapsedTimer lexing;
        lexing.start();
        for (const QStringList &row : rows)
            for (const QString &line : row.value(0).split(u'\n'))
                benchmark::DoNotOptimize(Lexer(line).lex());
        *lexMs += double(lexing.nsecsElapsed()) / 1e6;
    }
    return ms;
}

void BM_Resolve(benchmark::State &state)
{
    Corpus &c = corpus();
    double ours = 0;
    double plain = 0;
    double digests = 0;
    double lexing = 0;
    double fetching = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QHModelContext context(c.store);
        const auto answer = QHWhiteboardCacheNoteSource::resolve(context, c.cards, {});
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        found = std::size_t(answer.size());
        ours += ms;
        plain += plainFetchAndParse(c, &digests, &lexing, &fetching);
        state.SetIterationTime(ms / 1000);
    }
    const double n = double(state.iterations());
    state.counters["cards"] = double(found);
    state.counters["ourMs"] = ours / n;
    state.counters["plainMs"] = plain / n;
    state.counters["digestMs"] = digests / n;
    state.counters["lexMs"] = lexing / n;
    // The floor: the plain fetch and the lexing that reading every line takes, against the reference.
    state.counters["floorRatio"] = plain > 0 ? (fetching + lexing) / plain : 0;
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}

QString longNote()
{
    QString text;
    int lines = 20000;
    while (text.size() < 1000000) {
        text = QHCorpus::noteOfLines(5, lines);
        lines += 10000;
    }
    return text;
}

double cardOf(const QString &body)
{
    QElapsedTimer timer;
    timer.start();
    const QHCanvasNoteContent content
        = QHCanvasNoteContent::parse(QUuid(), QStringLiteral("Long"), body, {}, std::nullopt, 3, 2, 0);
    QHCanvasNode node;
    node.id = QStringLiteral("card");
    node.type = QStringLiteral("file");
    node.file = QStringLiteral("Long.md");
    node.width = 300;
    node.height = 420;
    QHCanvasCardInputs inputs;
    inputs.note = content;
    const QHCanvasCardLayout layout = QHCanvasCardRenderer::layout(node, inputs);
    benchmark::DoNotOptimize(layout.body.size());
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_LongNote(benchmark::State &state)
{
    static const QString body = longNote();
    static const QString shortBody = QHCorpus::noteOfLines(5, 40);
    std::vector<double> frames;
    double shortTotal = 0;
    for (auto _ : state) {
        const double ms = cardOf(body);
        frames.push_back(ms);
        shortTotal += cardOf(shortBody);
        state.SetIterationTime(ms / 1000);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["bytes"] = double(body.toUtf8().size());
    state.counters["frameMs"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["shortMs"] = shortTotal / double(state.iterations());
}

} // namespace

BENCHMARK(BM_Resolve)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_LongNote)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
