// The destinations offered while the user types where a task goes, over an index of 100,000 notes:
// the groups for one keystroke of the search (and for the empty search the panel opens with),
// each against the title index's suggestions for the same text in the same run. The figure to
// watch is "ratio" (groups over suggestions; the goal is at most 2).

#include "bench/QHBenchMain.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/TaskEdits/QHTaskMove.h"
#include "QHCore/TaskEdits/QHTaskMoveChoices.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

constexpr int kNotes = 100'000;

struct Index {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("bench.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;
    QUuid collection = QUuid::createUuid();
    QUuid source;

    Index()
    {
        static const QStringList words { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
            "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa" };
        QHModelContext context(store);
        QHModelContext::BulkWrites bulk(context);
        // Sixteen project tags and as many plain ones.
        QList<std::shared_ptr<QHTag>> tags;
        for (const QString &word : words) {
            tags.append(QHTag::create(QStringLiteral("projects/") + word));
            tags.append(QHTag::create(word));
        }
        for (const auto &tag : std::as_const(tags))
            context.insert(tag);
        const QDateTime base = QDateTime::currentDateTime();
        for (int i = 0; i < kNotes; ++i) {
            const QString title = words.at(i % 16) + u' ' + words.at((i / 16) % 16) + u' ' + QString::number(i);
            auto note = QHNote::create(title, QStringLiteral("Body of note ") + QString::number(i));
            note->setFileURL(folder.path() + u'/' + title + QStringLiteral(".md"));
            note->setModifiedDate(base.addSecs(-qint64(i) * 37));
            note->setIsTrashed(i % 50 == 0);
            if (i % 40 == 1)
                note->setStatus(QStringLiteral("archived"));
            if (i % 30 == 2)
                note->setDailyDate(base.addDays(-i));
            // One note in 100 belongs to a project.
            note->addTag(tags.at(2 * (i % 16) + (i % 100 == 3 ? 0 : 1)));
            context.insert(note);
            if (i == 5)
                source = note->id();
        }
        context.save();
        for (int i = 0; i < QHTaskMove::recentLimit; ++i) {
            QHModelContext fetch(store);
            const auto rows = fetch.fetch<QHNote>({ QHPredicate::equal(QStringLiteral("title"),
                                                        words.at(i) + u' ' + words.at(0) + u' ' + QString::number(i)),
                {}, 1 });
            if (!rows.isEmpty())
                QHTaskMove::remember(rows.first()->id(), collection);
        }
    }
};

const Index &index()
{
    static const Index instance;
    return instance;
}

// Each iteration asks for the groups, then for the title index's suggestions for the same text,
// each in a fresh context as the panel does.
void compare(benchmark::State &state, const QString &query, const std::optional<QString> &project)
{
    const Index &store = index();
    QSet<QUuid> archived;
    {
        QHModelContext context(store.store);
        archived = QHTaskMoveChoices::archivedNoteIDs(context);
    }
    double groupsSeconds = 0;
    double suggestionsSeconds = 0;
    qsizetype offered = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            QHModelContext context(store.store);
            const QList<QHTaskMoveChoices::Group> groups
                = QHTaskMoveChoices::groups(query, store.source, project, store.collection, archived, context);
            offered = 0;
            for (const auto &group : groups)
                offered += group.notes.size();
        }
        const double groups = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        {
            QHModelContext context(store.store);
            benchmark::DoNotOptimize(QHTitleIndex::linkSuggestions(
                query.trimmed(), store.source, QHTaskMoveChoices::listLimit, true, context));
        }
        suggestionsSeconds += double(timer.nsecsElapsed()) / 1e9;
        groupsSeconds += groups;
        state.SetIterationTime(groups);
    }
    state.counters["offered"] = double(offered);
    state.counters["groups_ms"] = 1000 * groupsSeconds / double(state.iterations());
    state.counters["suggestions_ms"] = 1000 * suggestionsSeconds / double(state.iterations());
    state.counters["ratio"] = suggestionsSeconds > 0 ? groupsSeconds / suggestionsSeconds : 0;
}

void BM_OneKeystrokeOfTheSearch(benchmark::State &state)
{
    compare(state, QStringLiteral("e"), QStringLiteral("golf"));
}
BENCHMARK(BM_OneKeystrokeOfTheSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_TheEmptySearchWithAProject(benchmark::State &state)
{
    compare(state, QString(), QStringLiteral("golf"));
}
BENCHMARK(BM_TheEmptySearchWithAProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
