// The task rules on the paths the task lists and file edits take for every task: the next
// occurrence of a repeating task must cost a few microseconds however far back it is anchored
// (a daily task scheduled 30 years ago once stepped through 11,000 days), and reading a task
// line's state and repeat rule stays cheap enough to run over every task of a collection.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "QHCore/Tasks/QHTaskRepeat.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace {

// A zone with daylight saving, so that day arithmetic meets days of 23 and 25 hours.
const QHCalendar &calendar()
{
    static const QHCalendar berlin { QTimeZone("Europe/Berlin") };
    return berlin;
}

QDateTime closedOn()
{
    return *calendar().moment(QDate(2024, 5, 1), QTime(18, 30));
}

void nextAnchorYearsBack(benchmark::State &state, const char *written)
{
    const QHTaskRepeat rule = *QHTaskRepeat::fromWritten(QString::fromLatin1(written));
    const QDateTime anchor = calendar().startOfDay(QDate(2024 - int(state.range(0)), 5, 1));
    const QDateTime closed = closedOn();
    for (auto _ : state)
        benchmark::DoNotOptimize(rule.nextAnchor(anchor, closed, calendar()));
}

void BM_NextAnchorDaily(benchmark::State &state)
{
    nextAnchorYearsBack(state, "daily");
}
BENCHMARK(BM_NextAnchorDaily)->Arg(0)->Arg(1)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_NextAnchorWeekdays(benchmark::State &state)
{
    nextAnchorYearsBack(state, "2weeks-mon+wed+fri");
}
BENCHMARK(BM_NextAnchorWeekdays)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_NextAnchorMonthEnd(benchmark::State &state)
{
    nextAnchorYearsBack(state, "last-fri");
}
BENCHMARK(BM_NextAnchorMonthEnd)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

// Closing the whole line: reading its tokens, the dates, and writing the next line.
void BM_NextClosingDailyLine(benchmark::State &state)
{
    const QString line = QStringLiteral("- [x] Journal scheduled:%1-05-01 due:%1-05-02 repeat:daily done:2024-05-01")
                             .arg(2024 - int(state.range(0)));
    const QDateTime closed = closedOn();
    for (auto _ : state)
        benchmark::DoNotOptimize(QHTaskRepeat::nextClosing(line, closed, calendar()));
}
BENCHMARK(BM_NextClosingDailyLine)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_RepeatRuleRoundTrip(benchmark::State &state)
{
    const QString texts[] = { QStringLiteral("weekly"), QStringLiteral("3days-after"), QStringLiteral("mon+wed+fri"),
        QStringLiteral("2months-last-day"), QStringLiteral("3months-2nd-tue") };
    for (auto _ : state) {
        for (const QString &text : texts)
            benchmark::DoNotOptimize(QHTaskRepeat::fromWritten(text)->written());
    }
    state.SetItemsProcessed(state.iterations() * std::size(texts));
}
BENCHMARK(BM_RepeatRuleRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_TaskLineState(benchmark::State &state)
{
    const QString line = QStringLiteral("\t- [/] Pay rent due:2024-05-01 priority:high scheduled:2024-04-28 #home");
    for (auto _ : state)
        benchmark::DoNotOptimize(QHTaskDiscreteState::parse(line));
}
BENCHMARK(BM_TaskLineState)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
