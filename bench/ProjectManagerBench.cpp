// The project manager's reload and refilter: gathering the rows of 10,000 notes and 163,392 tasks
// in a real store against plain SQLite running the same two grouped queries, and one filter
// keystroke over 2,000 projects.

#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "bench/QHPlainSQLite.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Projects/QHProjectTree.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <array>

namespace {

constexpr int kNotes = 10'000;
constexpr int kTasks = 163'392;
constexpr int kProjects = 2'000;

QString projectName(int i)
{
    return QStringLiteral("Area %1/Project %2").arg(i % 40).arg(i);
}

struct Fixture {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("projects.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    Fixture()
    {
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        QRandomGenerator random(20251228);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHModelContext context(store);
        QList<std::shared_ptr<QHTag>> tags;
        for (int i = 0; i < kProjects / 4; ++i) {
            tags.append(QHTag::create(QStringLiteral("projects/") + projectName(i)));
            context.insert(tags.last());
        }
        int made = 0;
        for (int n = 0; n < kNotes; ++n) {
            auto note = QHNote::create(QStringLiteral("Note %1").arg(n));
            note->setIsTrashed(n % 97 == 0);
            note->setModifiedDate(now.addSecs(-qint64(random.bounded(86400 * 300))));
            context.insert(note);
            note->addTag(tags.at(int(random.bounded(tags.size()))));
            const int count = kTasks / kNotes + (n < kTasks % kNotes ? 1 : 0);
            for (int t = 0; t < count; ++t, ++made) {
                auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Task %1").arg(made), t);
                task->setStatusRaw(int(random.bounded(4)));
                if (random.bounded(5) != 0)
                    task->setProject(projectName(int(random.bounded(kProjects))));
                task->setProjectIsInherited(random.bounded(3) == 0);
                task->setNote(note);
                context.insert(task);
            }
        }
        context.save();
    }
};

Fixture &fixture()
{
    static Fixture built;
    return built;
}

double plainGroupedMS(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const std::array<const char *, 2> queries { QHProjectIndexUse::tagsQuery, QHProjectIndexUse::tasksQuery };
    benchmark::DoNotOptimize(readAllRows(path, queries));
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_Reload(benchmark::State &state)
{
    Fixture &shared = fixture();
    qhRunAgainstSmall(
        state,
        [&] {
            QElapsedTimer timer;
            timer.start();
            QHModelContext context(shared.store);
            QHProjectStore::shared().invalidateCache();
            const QList<QHProjectTree::Row> rows = QHProjectTree::gatherRows(QHProjectStore::shared(), context);
            benchmark::DoNotOptimize(rows.size());
            return double(timer.nsecsElapsed()) / 1e6;
        },
        [&] { return plainGroupedMS(shared.path); });
}
BENCHMARK(BM_Reload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Refilter(benchmark::State &state)
{
    QList<QHProjectTree::Row> rows;
    QRandomGenerator random(7);
    for (int i = 0; i < kProjects; ++i) {
        QHProjectTree::Row row;
        row.name = projectName(i);
        row.counts.notes = int(random.bounded(20));
        row.counts.tasks = int(random.bounded(200));
        row.isArchived = i % 50 == 0;
        rows.append(row);
    }
    QHProjectTree::View view;
    const QStringList keystrokes { QStringLiteral("p"), QStringLiteral("pr"), QStringLiteral("pro"),
        QStringLiteral("proj") };
    double totalMS = 0;
    int turn = 0;
    for (auto _ : state) {
        view.text = keystrokes.at(turn++ % keystrokes.size());
        QElapsedTimer timer;
        timer.start();
        const QList<QHProjectTree::Row> shown = QHProjectTree::filtered(rows, view);
        benchmark::DoNotOptimize(QHProjectTree::buildTree(shown).size());
        benchmark::DoNotOptimize(QHProjectTree::countSummary(rows, int(shown.size()), view));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = totalMS / double(state.iterations());
}
BENCHMARK(BM_Refilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
