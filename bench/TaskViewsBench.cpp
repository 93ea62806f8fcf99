// The task lists' view over 10,000 tasks. "Reload": a snapshot with one changed task reloads the
// Today tab; its longest main-thread turn is timed against one 16 ms frame (goal: ratio at most 1,
// the other cards' heights coming from the cache). "AllTab": switching to All, whose rows are all
// measured afresh, timed against laying out the same words with QTextLayout at the same width
// (goal: ratio at most 1.5); that floor is printed beside it as "layout_ms".

#include "bench/QHBenchMain.h"
#include "bench/QHMainThreadSlices.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/TaskViews/QHTaskCardLayout.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/TaskViews/QHTaskListsViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>

#include <memory>

namespace {

constexpr int kTasks = 10'000;
constexpr int kTasksPerNote = 8;
constexpr int kWidth = 720;
constexpr double kFrameMS = 16;

using Tab = QHTaskLists::Tab;

// Open tasks, eight to a note, a third of them due around today, some with a priority, context
// or project, and a finished task for every ten open ones.
QList<QHTaskListItem> tasks()
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<QHTaskListItem> items;
    for (int n = 0; n < kTasks; ++n) {
        const int note = n / kTasksPerNote;
        QHTaskListItem item;
        item.id = QUuid::createUuid();
        item.noteID = QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(note, 12, 10, QLatin1Char('0')));
        item.noteTitle = QStringLiteral("Note %1 plans").arg(note);
        item.noteModified = now.addSecs(-note * 60);
        item.text = QStringLiteral("Task %1 of note %2: write the summary and send it round before the meeting")
                        .arg(n % kTasksPerNote)
                        .arg(note);
        item.paragraphIndex = n % kTasksPerNote;
        if (n % 3 == 0)
            item.due = now.addDays(n % 9 - 4);
        item.priority = n % 4;
        if (n % 5 == 0)
            item.contexts = { QStringLiteral("office") };
        if (n % 7 == 0)
            item.project = QStringLiteral("Work/Client %1").arg(n % 3);
        items.append(item);
        if (n % 10 == 0) {
            QHTaskListItem done = item;
            done.id = QUuid::createUuid();
            done.statusRaw = 2;
            done.done = now.addDays(-1);
            done.due.reset();
            items.append(done);
        }
    }
    return items;
}

// The tasks behind a live model, and its view at a fixed width on the offscreen screen.
struct Lists {
    QTemporaryDir folder;
    QHUserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(folder.filePath(QStringLiteral("index.store"))).store;
    QList<QHTaskListItem> items = tasks();
    std::unique_ptr<QHTaskListsModel> model;
    std::unique_ptr<QHTaskListsViewController> view;

    Lists()
    {
        QHTaskListsModel::Services services = QHTaskListsModel::Services::standard();
        services.store = [this] { return store; };
        services.fetch = [this](const QHModelStore &) { return items; };
        model = std::make_unique<QHTaskListsModel>(std::move(services));
        model->start(true);
        until([&] { return model->hasLoaded(); });
    }

    void open(Tab tab)
    {
        view.reset();
        defaults.setString(QHTaskListsViewController::tabKey, QHTaskLists::rawValue(tab));
        QHTaskListsViewController::Services services = QHTaskListsViewController::Services::standard();
        services.model = model.get();
        services.defaults = &defaults;
        view = std::make_unique<QHTaskListsViewController>(services);
        view->resize(kWidth, 900);
        view->show();
        QCoreApplication::processEvents();
    }

    template <class Done> static void until(Done &&done)
    {
        QDeadlineTimer deadline(60'000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            qFatal("the task lists did not settle");
    }
};

Lists &lists()
{
    static Lists made;
    return made;
}

void BM_Reload(benchmark::State &state)
{
    Lists &shared = lists();
    shared.open(Tab::today);
    // A task of Today: due before or on this day.
    qsizetype changed = 0;
    while (!shared.items[changed].due || shared.items[changed].due->date() > QDate::currentDate())
        ++changed;
    const QUuid id = shared.items[changed].id;
    qsizetype rows = 0;
    double longestMS = 0;
    int round = 0;
    for (auto _ : state) {
        const QString text = QStringLiteral("Changed %1: pay the invoice").arg(++round);
        shared.items[changed].text = text;
        const QHMainThreadSlices slices;
        QTimer::singleShot(0, shared.model.get(), [&] { shared.model->refresh(); });
        Lists::until([&] {
            const std::optional<int> row = shared.view->row(id);
            return row && shared.view->item(*row)->text == text;
        });
        QCoreApplication::processEvents();
        longestMS += slices.maxMs();
        rows = shared.view->rows().size();
        state.SetIterationTime(slices.maxMs() / 1000);
    }
    state.counters["rows"] = double(rows);
    state.counters["longest_ms"] = longestMS / double(state.iterations());
    state.counters["ratio"] = longestMS / double(state.iterations()) / kFrameMS;
}
BENCHMARK(BM_Reload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Milliseconds of QTextLayout laying out the words of every card of the list at its text width.
double layoutMS(const QHTaskListsViewController &view)
{
    QElapsedTimer timer;
    timer.start();
    const qreal width = view.listView()->viewport()->width();
    qreal total = 0;
    for (int row = 0; row < view.rows().size(); ++row) {
        const std::optional<QHTaskListItem> item = view.item(row);
        if (!item)
            continue;
        QTextLayout layout(item->words(), QHTaskCardStyle::wordsFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(QHTaskCardLayout::textWidth(width, view.indent(row)));
            total += line.height();
        }
        layout.endLayout();
    }
    benchmark::DoNotOptimize(total);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_AllTab(benchmark::State &state)
{
    Lists &shared = lists();
    double switchMS = 0;
    double floorMS = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        // A new view on Done, whose finished tasks All does not show, so every card of All is
        // measured afresh.
        state.PauseTiming();
        shared.open(Tab::done);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        shared.view->select(Tab::all, true);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        switchMS += ms;
        rows = shared.view->rows().size();
        floorMS += layoutMS(*shared.view);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["rows"] = double(rows);
    state.counters["switch_ms"] = switchMS / double(state.iterations());
    state.counters["layout_ms"] = floorMS / double(state.iterations());
    state.counters["ratio"] = floorMS > 0 ? switchMS / floorMS : 0;
}
BENCHMARK(BM_AllTab)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application<QApplication>());
}
