// The due-task reminders over three collections of 10,000 tasks each: gathering the open due tasks
// of every store must cost little more than the plain SQLite query of the same rows (goal: ratio
// at most 2), and a whole reconcile must never hold the main thread longer than one frame (goal:
// the longest turn over 16 ms at most 1).

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/TaskNotifications/QHTaskNotificationScheduler.h"
#include "QHPlatform/QHUserDefaults.h"
#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "bench/QHMainThreadSlices.h"
#include "bench/QHPlainSQLite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int kStores = 3;
constexpr int kNotesPerStore = 500;
constexpr int kTasksPerNote = 20;

using Scheduler = QHTaskNotificationScheduler;

// Three stores of realistic tasks: most open with due days from two months back to two ahead,
// some done or cancelled or undated, a few notes trashed or archived.
const QList<Scheduler::Store> &stores()
{
    // Built on the first call and kept for the whole run, so both benchmarks read the same stores.
    // Whoever calls first pays for writing 30,000 tasks.
    static const QList<Scheduler::Store> made = [] {
        QList<Scheduler::Store> list;
        const QDateTime today = QDateTime(QDate::currentDate(), QTime(0, 0)).toUTC();
        for (int s = 0; s < kStores; ++s) {
            const QUuid collection = QUuid::createUuid();
            auto context = QHModelContainer::shared().newContext(collection);
            {
                QHModelContext::BulkWrites bulk(*context);
                // Counts tasks across the notes of one store, from 0 to 9,999, so the patterns
                // below don't restart with each note; every store gets the same mix.
                int n = 0;
                for (int i = 0; i < kNotesPerStore; ++i) {
                    auto note = QHNote::create(QStringLiteral("Project note %1").arg(i));
                    // Of 500 notes, 13 are trashed (0, 40, up to 480) and 20 others archived (7,
                    // 32, up to 482); the two sets never meet.
                    note->setIsTrashed(i % 40 == 0);
                    if (i % 25 == 7)
                        note->setStatus(QStringLiteral("archived"));
                    context->insert(note);
                    for (int t = 0; t < kTasksPerNote; ++t, ++n) {
                        auto task = QHTask::create(QUuid::createUuid(),
                            QStringLiteral("Follow up with **team %1** on #area/topic-%2 see [[Plan %1|the plan]] "
                                           "due:2024-05-01 priority:high")
                                .arg(n % 97)
                                .arg(n % 13),
                            t);
                        // The first test that matches wins: task 70 gets 2 although 7 divides it
                        // too, and task 119 gets 3, not 1. The plain query leaves out 2 and 3, so
                        // 0 and 1 both count as open.
                        task->setStatusRaw(n % 10 == 0 ? 2 : n % 17 == 0 ? 3 : n % 7 == 0 ? 1 : 0);
                        // Every ninth task stays undated. The others run from 60 days back to 59
                        // ahead: task 1 falls 59 days ago, task 119 in 59 days, and task 120
                        // starts again at 60 days ago.
                        if (n % 9 != 0)
                            task->setDateDue(today.addDays(n % 120 - 60));
                        task->setNote(note);
                        context->insert(task);
                    }
                }
                context->save();
            }
            list.append({ collection, QHModelContainer::storePath(collection) });
        }
        return list;
    }();
    return made;
}

double plainQueryMs()
{
    QElapsedTimer timer;
    timer.start();
    qint64 rows = 0;
    for (const Scheduler::Store &store : stores()) {
        // The NULL test on status is needed because in SQL a NULL compared with 'archived' is not
        // true, which would drop the tasks of every note without a status.
        static const char *const dueTasks[] = {
            "SELECT t.id, t.text, t.dateDue, n.title, n.id FROM tasks t JOIN notes n ON n.pk = t.note_pk "
            "WHERE t.dateDue IS NOT NULL AND t.statusRaw NOT IN (2, 3) AND n.isTrashed = 0 "
            "AND (n.status IS NULL OR n.status <> 'archived')",
        };
        rows += readAllRows(store.path, dueTasks);
    }
    benchmark::DoNotOptimize(rows);
    return double(timer.nsecsElapsed()) / 1e6;
}

double gatherMs()
{
    QElapsedTimer timer;
    timer.start();
    const QList<Scheduler::TaskInfo> tasks = Scheduler::dueTasks(stores());
    benchmark::DoNotOptimize(tasks.size());
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_Gather(benchmark::State &state)
{
    // Fills the stores before any timing; both timed functions call stores() with their timer
    // already running.
    stores();
    qhRunAgainstSmall(state, gatherMs, plainQueryMs);
    // Gathers once more just for the count, apart from the timed comparison.
    state.counters["tasks"] = double(Scheduler::dueTasks(stores()).size());
}
BENCHMARK(BM_Gather)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Shows nothing: the reconcile schedules for later.
struct SilentPresenter final : QHUserNotificationCenter::Presenter {
    void present(const QHNotificationRequest &, const QList<QHNotificationAction> &, quint32,
        std::function<void(quint32)> shown) override
    {
        // Answers within the call, so nothing is left waiting for a notification to appear.
        shown(0);
    }
    void findService(std::function<void(bool)> found) override { found(false); }
};

void BM_ReconcileStall(benchmark::State &state)
{
    stores();
    QHUserDefaults::standard().setBool(QHNotificationSettingsKeys::enabled, true);
    QHUserDefaults::standard().setInteger(QHNotificationSettingsKeys::timing, 2);
    QTemporaryDir folder;
    SilentPresenter presenter;
    // The center gets a pointer to the presenter and the scheduler a reference to the center, so
    // this order of declaration destroys each user before what it uses.
    QHUserNotificationCenter center(folder.path(), &presenter);
    Scheduler scheduler(center);
    scheduler.setStores([] { return stores(); });
    double longest = 0;
    qint64 pending = 0;
    for (auto _ : state) {
        const QHMainThreadSlices slices;
        QEventLoop loop;
        // With the loop as context, the connection ends with the iteration and handlers don't pile
        // up on the shared scheduler.
        QObject::connect(&scheduler, &Scheduler::reconciled, &loop, [&] {
            // The center writes its file on the pool once the turn's changes are made.
            QTimer::singleShot(0, &loop, [&] {
                // If the file is already written, waiting for the signal could leave the loop
                // running forever, so the state is checked first.
                if (center.isSaved())
                    loop.quit();
                else
                    QObject::connect(&center, &QHUserNotificationCenter::saved, &loop, &QEventLoop::quit);
            });
        });
        // Started from inside the loop, the reconcile counts as a turn of its own, and a quit
        // can't come before exec(), where it would be lost.
        QTimer::singleShot(0, &loop, [&] { scheduler.reconcile(); });
        loop.exec();
        // Keeps the worst turn of all iterations rather than a mean, as one long stall is what
        // matters: 12 ms gives a ratio of 0.75.
        longest = std::max(longest, slices.maxMs());
        center.getPendingRequests([&](const QList<QHNotificationRequest> &list) { pending = list.size(); });
        // Lets an answer that arrives through the event queue reach the pending count before the
        // next iteration.
        QCoreApplication::processEvents();
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["ratio"] = longest / 16.0;
    state.counters["pending"] = double(pending);
}
// Without manual time, the reported time covers the whole iteration, including the wait for the
// save; the stall itself is in the counters.
BENCHMARK(BM_ReconcileStall)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application());
}
