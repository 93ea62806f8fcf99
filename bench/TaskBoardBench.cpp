// The task board over a real index. "Refresh", at 10,000 and 100,000 tasks: a refresh of the open
// board until its columns are built again, timed against plain SQLite stepping the reader's join
// of the same rows in the same run (goal: ratio at most 2); the task reader the board shares with
// the task lists, timed alone against the same join, is its floor ("readerRatio"). "ChunkTurn": the longest main-thread
// turn while every card view of the board is made anew in chunks, against making 40 card-shaped
// plain widgets (a frame of three labels) in one turn (goal: ratio at most 3). "LiveChange", at
// 10,000 tasks: the longest main-thread turn from a live change of one card until the board shows
// it, against one 16 ms frame (goal: ratio at most 1).

#include "bench/QHBenchMain.h"
#include "bench/QHBenchTaskIndex.h"
#include "bench/QHMainThreadSlices.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"
#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "Quillhive/TaskBoard/QHTaskBoardViewController.h"
#include "Quillhive/TaskBoard/TaskCardView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace {

constexpr double kFrameMS = 16;

template <class Done> void until(Done &&done)
{
    QDeadlineTimer deadline(120'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done())
        qFatal("the task board did not settle");
}

// What is left of a turn's work (layouts, paints) runs before the next measurement.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The board over an index of that size, shown at its default size, its first cards built.
struct Board {
    const QHBenchTaskIndex::Index &index;
    std::unique_ptr<QHTaskBoardViewController> view;
    int applied = 0;

    explicit Board(int tasks)
        : index(QHBenchTaskIndex::index(tasks))
    {
        QHTaskBoardViewController::Services services = QHTaskBoardViewController::Services::standard();
        services.store = [store = index.store] { return store; };
        services.knownProjects = [] { return QStringList {}; };
        view = std::make_unique<QHTaskBoardViewController>(std::move(services));
        QObject::connect(view.get(), &QHTaskBoardViewController::refreshApplied, [this] { ++applied; });
        view->resize(1100, 700);
        view->show();
        settle(1);
    }

    void settle(int refreshes)
    {
        const int target = applied + refreshes;
        until([&] { return applied >= target && !view->isChunkedBuildInProgress(); });
        drain();
    }
};

Board &board(int tasks)
{
    // Left to the end of the process: widgets cannot be destroyed after the application.
    static auto *made = new std::map<int, std::unique_ptr<Board>>;
    // Only the board measured is on the screen, so the others' turns are not timed with it.
    for (auto &[size, other] : *made) {
        if (size != tasks)
            other->view->hide();
    }
    std::unique_ptr<Board> &entry = (*made)[tasks];
    if (!entry)
        entry = std::make_unique<Board>(tasks);
    if (!entry->view->isVisible()) {
        entry->view->show();
        entry->settle(1);
    }
    return *entry;
}

void BM_Refresh(benchmark::State &state)
{
    Board &shared = board(int(state.range(0)));
    double refreshMS = 0;
    double joinMS = 0;
    double readerMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        shared.view->refresh();
        shared.settle(1);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        refreshMS += ms;
        joinMS += QHBenchTaskIndex::plainJoinMS(shared.index.path);
        QElapsedTimer reader;
        reader.start();
        benchmark::DoNotOptimize(QHTaskRowReader::read(*shared.index.store));
        readerMS += double(reader.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["cards"] = double(shared.view->currentFilteredCards().size());
    state.counters["refresh_ms"] = refreshMS / double(state.iterations());
    state.counters["join_ms"] = joinMS / double(state.iterations());
    state.counters["ratio"] = joinMS > 0 ? refreshMS / joinMS : 0;
    // The floor: the shared task reader alone against the same join.
    state.counters["readerRatio"] = joinMS > 0 ? readerMS / joinMS : 0;
}
BENCHMARK(BM_Refresh)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A frame holding the words, the place and the comment of a card, at the card's width.
QWidget *plainCard(int n)
{
    auto *card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    card->setFixedWidth(TaskCardView::cardWidth);
    auto *stack = new QVBoxLayout(card);
    auto *words = new QLabel(QStringLiteral("Task %1 of note %1 due:2025-03-01").arg(n));
    words->setWordWrap(true);
    stack->addWidget(words);
    stack->addWidget(new QLabel(QStringLiteral("Note %1 plans · Section %1").arg(n)));
    stack->addWidget(new QLabel(QStringLiteral("A comment line")));
    return card;
}

void BM_ChunkTurn(benchmark::State &state)
{
    Board &shared = board(10'000);
    QWidget column;
    auto *stack = new QVBoxLayout(&column);
    column.resize(TaskCardView::cardWidth, 700);
    column.show();
    double boardMS = 0;
    double plainMS = 0;
    for (auto _ : state) {
        double longest = 0;
        {
            const QHMainThreadSlices slices;
            QTimer::singleShot(0, shared.view.get(), [&] { shared.view->rebuildColumns(true); });
            QCoreApplication::processEvents();
            until([&] { return !shared.view->isChunkedBuildInProgress(); });
            drain();
            longest = slices.maxMs();
        }
        boardMS += longest;
        {
            const QHMainThreadSlices slices;
            QTimer::singleShot(0, &column, [&] {
                for (int n = 0; n < QHTaskBoardViewController::cardsPerChunk; ++n)
                    stack->addWidget(plainCard(n));
            });
            drain();
            plainMS += slices.maxMs();
        }
        while (QLayoutItem *item = stack->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        state.SetIterationTime(longest / 1000);
    }
    state.counters["longest_ms"] = boardMS / double(state.iterations());
    state.counters["plain_ms"] = plainMS / double(state.iterations());
    state.counters["ratio"] = plainMS > 0 ? boardMS / plainMS : 0;
}
BENCHMARK(BM_ChunkTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LiveChange(benchmark::State &state)
{
    Board &shared = board(10'000);
    double longestMS = 0;
    int round = 0;
    for (auto _ : state) {
        const TaskCard card = shared.view->columns().first().tasks.first();
        QHTaskLiveChange change;
        change.taskID = card.taskID;
        change.noteID = card.noteID;
        change.state = { int(card.statusRaw), card.dateDue, int(card.priority), card.dateScheduled };
        change.text = QStringLiteral("Changed %1: pay the invoice").arg(++round);
        const QHMainThreadSlices slices;
        QTimer::singleShot(0, shared.view.get(), [&] { change.post(); });
        until([&] {
            const QList<TaskCardView *> views = shared.view->cardViews(0);
            for (const TaskCardView *view : views) {
                if (view->card().taskID == card.taskID)
                    return view->card().text == *change.text;
            }
            return false;
        });
        drain();
        longestMS += slices.maxMs();
        state.SetIterationTime(slices.maxMs() / 1000);
    }
    state.counters["longest_ms"] = longestMS / double(state.iterations());
    state.counters["ratio"] = longestMS / double(state.iterations()) / kFrameMS;
}
BENCHMARK(BM_LiveChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application<QApplication>());
}
