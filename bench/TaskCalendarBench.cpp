// The task calendar over 10,000 cards spread over its weeks. "MovedCard": a refresh after one card
// moved to another day, timed against computing the signatures and day buckets of the same cards
// in the same run (goal: ratio at most 1.5). "Rebuild": a full rebuild of the calendar against the
// same (goal: ratio at most 4).

#include "bench/QHBenchMain.h"
#include "bench/QHMainThreadSlices.h"
#include "QHCore/Days/QHCalendar.h"
#include "Quillhive/TaskViews/QHTaskCalendarModel.h"
#include "Quillhive/TaskViews/QHTaskCalendarView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

namespace Model = QHTaskCalendarModel;

void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Cards due over the two years around today, a third of them also planned for an earlier day.
QList<TaskCard> cards(int count)
{
    const QHCalendar calendar = QHCalendar::current();
    const QDate today = calendar.day(QDateTime::currentDateTimeUtc());
    QList<TaskCard> made;
    made.reserve(count);
    for (int n = 0; n < count; ++n) {
        TaskCard card;
        card.taskID = QUuid::createUuid();
        card.noteID = QUuid::createUuid();
        card.noteTitle = QStringLiteral("Note %1").arg(n / 20);
        card.text = QStringLiteral("Task %1: call about the invoice").arg(n);
        card.statusRaw = n % 4;
        card.priority = n % 4;
        const QDate due = today.addDays((n * 7919) % 730 - 365);
        card.dateDue = calendar.startOfDay(due).addSecs(9 * 3600);
        if (n % 3 == 0)
            card.dateScheduled = calendar.startOfDay(due.addDays(-(n % 5) - 1));
        made.append(card);
    }
    return made;
}

// What any calendar must work out for the cards: their signature, their days and each day's signature.
double bucketsMS(const QList<TaskCard> &shown)
{
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(Model::tasksSignature(shown));
    const Model::Buckets buckets = Model::dayBuckets(shown, QHCalendar::current());
    const QSet<QUuid> selected;
    size_t sum = 0;
    for (const QList<TaskCard> &bucket : buckets)
        sum += Model::bucketSignature(bucket, selected);
    benchmark::DoNotOptimize(sum);
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Calendar {
    QList<TaskCard> shown = cards(10'000);
    std::unique_ptr<QHTaskCalendarView> view;

    Calendar()
    {
        view = std::make_unique<QHTaskCalendarView>(shown, nullptr, nullptr, nullptr);
        view->resize(700, 800);
        view->show();
        drain();
    }
};

Calendar &calendar()
{
    // Left to the end of the process: widgets cannot be destroyed after the application.
    static auto *made = new Calendar;
    return *made;
}

void BM_MovedCard(benchmark::State &state)
{
    Calendar &shared = calendar();
    double refreshMS = 0;
    double baseMS = 0;
    int round = 0;
    for (auto _ : state) {
        TaskCard &moved = shared.shown[(++round * 101) % shared.shown.size()];
        moved.dateDue = moved.dateDue->addDays(1);
        QElapsedTimer timer;
        timer.start();
        shared.view->setTasks(shared.shown);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        drain();
        refreshMS += ms;
        baseMS += bucketsMS(shared.shown);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["refresh_ms"] = refreshMS / double(state.iterations());
    state.counters["buckets_ms"] = baseMS / double(state.iterations());
    state.counters["ratio"] = baseMS > 0 ? refreshMS / baseMS : 0;
}
BENCHMARK(BM_MovedCard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Rebuild(benchmark::State &state)
{
    Calendar &shared = calendar();
    double rebuildMS = 0;
    double baseMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        shared.view->applyLocalChanges({});
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        drain();
        rebuildMS += ms;
        baseMS += bucketsMS(shared.shown);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["rebuild_ms"] = rebuildMS / double(state.iterations());
    state.counters["buckets_ms"] = baseMS / double(state.iterations());
    state.counters["ratio"] = baseMS > 0 ? rebuildMS / baseMS : 0;
}
BENCHMARK(BM_Rebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application<QApplication>());
}
