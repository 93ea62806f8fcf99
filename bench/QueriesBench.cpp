// The live count of a saved query over an index of 20,000 generated notes (note, tag and task
// rows), with five rules that together read every kind of row, run on a worker thread as the query
// builder runs it; beside it, plain SQLite reading the same rows in the same run. The figure to
// watch is "ratio" (the goal is at most 3).

#include "bench/QHBenchMain.h"
#include "bench/QHPlainSQLite.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/Queries/QHQueryExecutor.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <future>

namespace {

constexpr int kNotes = 20'000;
constexpr quint64 kSeed = 20240611;

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

// An index of the generated notes, built once.
struct Index {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("bench.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;
    qint64 tasks = 0;

    Index()
    {
        QHModelContext context(store);
        QHash<QString, std::shared_ptr<QHTag>> tags;
        for (int i = 0; i < kNotes; ++i) {
            const QHCorpus::Note generated = QHCorpus::generateNote(kSeed, i);
            QHFileFrontMatter::Document document;
            try {
                document = QHFileFrontMatter::parseDocument(generated.text);
            } catch (...) {
                continue;
            }
            auto note = QHNote::create();
            note->setId(document.frontMatter.id);
            note->syncProperties(QStringLiteral("/bench/") + generated.fileName, generated.fileName,
                QDateTime::currentDateTimeUtc().addDays(-(i % 400)), document.frontMatter, document.body, std::nullopt);
            note->setIsTrashed(i % 50 == 0);
            context.insert(note);
            const QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(document.body);
            for (const QString &text : extracted.tags) {
                auto &tag = tags[text];
                if (!tag) {
                    tag = QHTag::create(text);
                    context.insert(tag);
                }
                note->addTag(tag);
            }
            for (const auto &info : extracted.tasks) {
                auto task = QHTask::create(QUuid::createUuid(), info.text, info.paragraphIndex);
                task->setIsComplete(info.isComplete);
                task->setStatusRaw(info.statusRaw);
                task->setDateDue(info.dueDate);
                task->setPriority(info.priority);
                task->setContexts(info.contexts);
                task->setDateScheduled(info.scheduledDate);
                task->setProject(info.project);
                task->setNote(note);
                context.insert(task);
                ++tasks;
            }
        }
        context.save();
    }
};

const Index &index()
{
    static const Index instance;
    return instance;
}

// Five rules that hold for most notes, so that every rule is read for most of them: flags, a date,
// the whole text, the tags and the tasks.
QHSavedQuery fiveRules()
{
    return QHSavedQuery(QUuid::createUuid(), QStringLiteral("Bench"), QHSavedQuery::Combiner::all,
        { { Field::isArchived, Operator::isFalse, {} }, { Field::dateModified, Operator::withinLastDays, "3650" },
            { Field::content, Operator::doesNotContain, "zebra crossing" },
            { Field::tag, Operator::notUnder, "nowhere" },
            { Field::taskProject, Operator::doesNotContain, "nowhere" } },
        QDateTime::currentDateTimeUtc());
}

// The live count as the query builder runs it: its own context on a worker thread, the count
// handed back before the context lets its rows go.
qint64 liveCount(const QHSavedQuery &query, const std::shared_ptr<QHModelStore> &store)
{
    auto result = std::make_shared<std::promise<qint64>>();
    std::future<qint64> counted = result->get_future();
    QThreadPool::globalInstance()->start([query, store, result] {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            qFatal("the live count ran on the main thread");
        QHModelContext context(store);
        result->set_value(QHQueryExecutor::countMatchingNotes(query, context));
    });
    return counted.get();
}

// The same rows read with plain SQLite: the untrashed notes, their tasks and their tags.
qint64 plainRows(const QString &path)
{
    static const char *const queries[] = {
        "SELECT * FROM notes WHERE \"isTrashed\" = 0",
        "SELECT tasks.* FROM tasks JOIN notes ON tasks.note_pk = notes.pk WHERE notes.\"isTrashed\" = 0",
        "SELECT tags.*, note_tags.note_pk FROM note_tags JOIN tags ON tags.pk = note_tags.tag_pk "
        "JOIN notes ON notes.pk = note_tags.note_pk WHERE notes.\"isTrashed\" = 0",
    };
    return readAllRows(path, queries);
}

void BM_LiveCountAgainstPlainSQLite(benchmark::State &state)
{
    const Index &built = index();
    const QHSavedQuery query = fiveRules();
    double liveSeconds = 0;
    double plainSeconds = 0;
    qint64 matched = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        matched = liveCount(query, built.store);
        liveSeconds += double(timer.nsecsElapsed()) / 1e9;
        // The worker lets the rows go before the plain read starts, so the two never overlap.
        QThreadPool::globalInstance()->waitForDone();
        timer.restart();
        rows = plainRows(built.path);
        plainSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["notes"] = kNotes;
    state.counters["tasks"] = double(built.tasks);
    state.counters["matched"] = double(matched);
    state.counters["plainRows"] = double(rows);
    state.counters["liveMs"] = 1000 * liveSeconds / double(state.iterations());
    state.counters["plainMs"] = 1000 * plainSeconds / double(state.iterations());
    state.counters["ratio"] = plainSeconds > 0 ? liveSeconds / plainSeconds : 0;
}
BENCHMARK(BM_LiveCountAgainstPlainSQLite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
