// The task lists over a real index of 10,000 and 100,000 tasks: the direct fetch until the rows
// are made, and the snapshot of the six tabs, marks and Today count made of those rows. Each is
// timed beside plain SQLite stepping the same join in the same run, and "ratio" is the figure to
// watch (goals: fetch at most 2, snapshot at most 1.5). The snapshot's floor, the collator's sort
// keys of every task's note title and a stable sort of them, is printed beside it as "keysRatio".

#include "bench/QHBenchMain.h"
#include "bench/QHPlainSQLite.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"
#include "QHPlatform/QHNameOrder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

namespace {

constexpr int kTasksPerNote = 10;

// The reader's join, with the same columns and condition.
constexpr const char *kPlainJoin
    = "SELECT t.\"id\", n.\"id\", n.\"title\", n.\"dailyDate\", t.\"text\", t.\"statusRaw\", t.\"priority\","
      " t.\"dateDue\", t.\"dateScheduled\", t.\"dateCompleted\", t.\"project\", t.\"projectIsInherited\","
      " t.\"contexts\", t.\"detail\", t.\"headingPath\", t.\"paragraphIndex\", n.\"isFavourite\", n.\"modifiedDate\""
      " FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\""
      " WHERE n.\"isTrashed\" = 0 AND n.\"status\" IS NOT 'archived'";

// Notes of ten tasks each: some daily notes, a few trashed or archived, tasks open, in progress
// and done, with due and scheduled days around today, priorities and project paths.
struct Index {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("tasks.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    explicit Index(int tasks)
    {
        QRandomGenerator random(20250315);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHModelContext context(store);
        const QStringList projects { QString(), QString(), QStringLiteral("Work/Client A"),
            QStringLiteral("Work/Client B"), QStringLiteral("Home"), QStringLiteral("Home/Garden") };
        for (int n = 0; n * kTasksPerNote < tasks; ++n) {
            const bool daily = n % 7 == 0;
            std::optional<QDateTime> day;
            if (daily)
                day = QDateTime(now.date().addDays(-(n % 60)), QTime(0, 0), QTimeZone::utc());
            auto note = QHNote::create(daily ? QStringLiteral("Day %1").arg(n) : QStringLiteral("Note %1 plans").arg(n),
                QString(), n % 31 == 0, day);
            note->setIsTrashed(n % 97 == 0);
            if (n % 89 == 0)
                note->setStatus(QStringLiteral("archived"));
            note->setModifiedDate(now.addSecs(-qint64(random.bounded(86400 * 300))));
            context.insert(note);
            for (int t = 0; t < kTasksPerNote; ++t) {
                auto task = QHTask::create(
                    QUuid::createUuid(), QStringLiteral("Task %1 of note %2 due:2025-03-01").arg(t).arg(n), t * 2 + 1);
                const int status = int(random.bounded(10));
                task->setStatusRaw(status < 6 ? 0 : status < 7 ? 1 : status < 9 ? 2 : 3);
                task->setIsComplete(status >= 7);
                if (status >= 7)
                    task->setDateCompleted(now.addSecs(-qint64(random.bounded(86400 * 400))));
                if (random.bounded(3) == 0)
                    task->setDateDue(now.addDays(int(random.bounded(40)) - 20));
                if (random.bounded(4) == 0)
                    task->setDateScheduled(now.addDays(int(random.bounded(40)) - 15));
                task->setPriority(random.bounded(4));
                const QString project = projects.at(int(random.bounded(projects.size())));
                if (!project.isEmpty())
                    task->setProject(project);
                task->setHeadingPath({ QStringLiteral("Section %1").arg(t % 3) });
                task->setNote(note);
                context.insert(task);
            }
        }
        context.save();
    }
};

const Index &index(int tasks)
{
    static std::map<int, std::unique_ptr<Index>> built;
    std::unique_ptr<Index> &entry = built[tasks];
    if (!entry)
        entry = std::make_unique<Index>(tasks);
    return *entry;
}

// Milliseconds of plain SQLite stepping the join to its end.
double plainJoinMS(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, kPlainJoin, -1, &statement, nullptr);
    benchmark::DoNotOptimize(readAllRows(statement));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return double(timer.nsecsElapsed()) / 1e6;
}

template <class Work> double timedMS(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_Fetch(benchmark::State &state)
{
    const Index &built = index(int(state.range(0)));
    double fetchMS = 0;
    double joinMS = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const double ms = timedMS([&] { rows = QHTaskRowReader::read(*built.store).size(); });
        fetchMS += ms;
        joinMS += plainJoinMS(built.path);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["rows"] = double(rows);
    state.counters["fetch_ms"] = fetchMS / double(state.iterations());
    state.counters["join_ms"] = joinMS / double(state.iterations());
    state.counters["ratio"] = joinMS > 0 ? fetchMS / joinMS : 0;
}
BENCHMARK(BM_Fetch)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Snapshot(benchmark::State &state)
{
    const Index &built = index(int(state.range(0)));
    const QList<QHTaskListItem> items = QHTaskRowReader::read(*built.store);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    double snapshotMS = 0;
    double keysMS = 0;
    double joinMS = 0;
    for (auto _ : state) {
        const double ms = timedMS([&] { benchmark::DoNotOptimize(QHTaskListsModel::Snapshot::make(items, now)); });
        snapshotMS += ms;
        keysMS += timedMS([&] {
            const QCollator collator = QHNameOrder::localizedStandard();
            std::vector<QCollatorSortKey> keys;
            keys.reserve(items.size());
            for (const QHTaskListItem &item : items)
                keys.push_back(collator.sortKey(item.noteTitle));
            std::vector<qsizetype> order(keys.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(
                order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
            benchmark::DoNotOptimize(order.data());
        });
        joinMS += plainJoinMS(built.path);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["rows"] = double(items.size());
    state.counters["snapshot_ms"] = snapshotMS / double(state.iterations());
    state.counters["join_ms"] = joinMS / double(state.iterations());
    state.counters["ratio"] = joinMS > 0 ? snapshotMS / joinMS : 0;
    state.counters["keysRatio"] = joinMS > 0 ? keysMS / joinMS : 0;
}
BENCHMARK(BM_Snapshot)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
