// The Bike Board over 5,000 rows in 50 outlines, shown offscreen at its default size.
// "Rebuild": a change of grouping until the visible cards are painted (1,000 cards made), timed
// against the 100 ms goal (counter rebuild_ms; ratio at most 1). "ApplyScan": taking a finished
// scan of those rows until the board shows them (counter apply_ms; against 100 ms). "Reflect": the
// longest main-thread turn of reflecting a changed 10,000-row outline open in an editor, the
// outline read on the pool, until the board shows the change (counter reflect_ms; against one
// 16 ms frame). "RebuildFloor": 1,000 plain frames made and painted the same way, the floor of a
// rebuild of widgets on this machine. "CalendarSame": the board's 5,000 rows handed to the
// calendar pane again unchanged (counter calendar_same_ms against one 16 ms frame, cells_refilled
// 0). "CalendarOneChanged": the same with one row's status changed (cells_refilled 1).
// "CalendarMake": the pane made and laid out at 440 wide, its 735 day cells with it (counter
// calendar_make_ms against 100 ms).

#include "bench/QHBenchMain.h"
#include "bench/QHMainThreadSlices.h"
#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/BikeBoard/QHBikeBoardOpenOutlines.h"
#include "Quillhive/BikeBoard/QHBikeBoardViewController.h"
#include "Quillhive/BikeBoard/QHBikeCalendarPane.h"
#include "Quillhive/BikeBoard/QHBikeCardView.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Puts a board and a calendar pane through repeated changes and reports what each change costs.
// board() and calendar() build their widget on first use and fill it with the made-up rows of
// scanOf(); later benchmarks share it, so the grouping or rows left by one are what the next
// finds. Most loops time one change with a stopwatch, pass it to SetIterationTime and let drain()
// settle the rest off the clock. BM_Reflect instead takes the longest main-thread slice while an
// editor's outline is reflected, and needs a lookup of open editors installed for that time.
constexpr double kGoalMS = 100;
constexpr double kFrameMS = 16;

// Runs the event loop until the condition holds, for at most 120 seconds. The condition is asked
// once more after the loop, so one that comes true in the last pass still counts. A failure ends
// the process, so no figure is reported for a board that did not settle.
template <class Done> void until(Done &&done)
{
    QDeadlineTimer deadline(120'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done())
        qFatal("the Bike Board did not settle");
}

// Several passes, because an event handled in one pass may post work for the next. The count is
// fixed and no condition is checked; where a certain result must be awaited, until() is used.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Every field follows from the outline and row numbers, with nothing random, so two calls with the
// same arguments give the same rows. BM_CalendarSame and BM_ApplyScan rely on this. Row ids start
// again at r0 in each outline, so a row is told apart by its file and id together.
QHBikeFolderScan scanOf(int outlines, int rowsEach)
{
    static const QStringList statuses { "todo", "started", "done", "canceled", "waiting", "review" };
    QHBikeFolderScan scan;
    for (int o = 0; o < outlines; ++o) {
        const QString file = QStringLiteral("/bench/outlines/Outline %1.bike").arg(o);
        for (int r = 0; r < rowsEach; ++r) {
            QHBikeTaskEntry entry;
            entry.fileURL = file;
            entry.bikeRowID = QStringLiteral("r%1").arg(r);
            entry.text = QStringLiteral("Row %1 of outline %2 with a few more words").arg(r).arg(o);
            entry.status = statuses.at(r % 6);
            // The first four statuses belong to tasks. Row 10 gives 10 % 6 = 4, so it is "waiting"
            // and no task.
            entry.isTask = r % 6 < 4;
            entry.attributes.insert(QStringLiteral("data-priority"), QString::number(1 + r % 3));
            // One row in five has a due date, 20 in an outline of 100 and 1,000 in 50 of them. Row
            // 5 gives month 1 + 5 = 6 and day 15, so 2026-06-15. The month stays within 1 to 9,
            // which the fixed zero before it needs, and the day is 10 or 15.
            if (r % 5 == 0)
                entry.attributes.insert(
                    QStringLiteral("data-due"), QStringLiteral("2026-0%1-1%2").arg(1 + r % 9).arg(r % 10));
            static const QStringList flags { "orange", "red", "purple", "blue", "yellow", "green" };
            // The status changes with each row and the flag with every sixth, so 36 rows in a row
            // cover all pairs of the two. Row 13 is "started" with flag 13 / 6 = 2, "purple".
            entry.attributes.insert(QStringLiteral("data-flagged"), flags.at((r / 6) % 6));
            entry.ancestorPath = { QStringLiteral("Project"), QStringLiteral("Phase") };
            entry.lineIndex = r;
            scan.entries.append(entry);
        }
        ++scan.scannedFiles;
    }
    return scan;
}

QHBikeBoardViewController &board()
{
    // Held by pointer and not deleted, so no widget is torn down by static destruction after the
    // application object is gone.
    static QHBikeBoardViewController *made = [] {
        // Set before the view is made, so the view finds the key already true.
        QHUserDefaults::standard().setBool(QHBikeBoardViewController::noticeSeenKey, true);
        auto *view = new QHBikeBoardViewController;
        // An empty list of folders leaves applyScan() as the source of the rows, with no outlines
        // read from disk.
        view->setFolderSource([] { return QStringList {}; });
        view->resize(1240, 700);
        view->show();
        drain();
        view->applyScan(scanOf(50, 100));
        drain();
        return view;
    }();
    return *made;
}

// The two groupings alternate, so each iteration asks for another one than the iteration before.
// setGroupBy() and a synchronous repaint() make up the timed span.
void BM_Rebuild(benchmark::State &state)
{
    QHBikeBoardViewController &view = board();
    double totalMS = 0;
    bool byStatus = false;
    for (auto _ : state) {
        byStatus = !byStatus;
        QElapsedTimer timer;
        timer.start();
        view.setGroupBy(
            QHBikeBoard::GroupBy::of(byStatus ? QHBikeBoard::GroupBy::Kind::status : QHBikeBoard::GroupBy::Kind::flag));
        // Paints what the viewport shows, the cards in view among it.
        view.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000);
        drain();
    }
    state.counters["rebuild_ms"] = totalMS / double(state.iterations());
    state.counters["cards_made"] = view.cardsMade();
    // A mean of 80 ms gives 0.8; above 1 the goal is missed.
    state.counters["ratio"] = totalMS / double(state.iterations()) / kGoalMS;
}
BENCHMARK(BM_Rebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor of a rebuild: 1,000 plain widgets of a card's size in five columns of a scroll area,
// made, shown and painted the same way, with nothing drawn in them.
void BM_RebuildFloor(benchmark::State &state)
{
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(1240, 640);
    scroll.show();
    drain();
    double totalMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Has no parent until setWidget() below hands it to the scroll area, which then owns it
        // and the tree under it.
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        // Five columns of 200 frames give the 1,000 widgets.
        for (int c = 0; c < 5; ++c) {
            auto *column = new QWidget;
            column->setFixedWidth(280);
            auto *stack = new QVBoxLayout(column);
            for (int i = 0; i < 200; ++i) {
                auto *card = new QFrame;
                card->setFrameShape(QFrame::StyledPanel);
                card->setFixedSize(280, 80);
                stack->addWidget(card);
            }
            row->addWidget(column);
        }
        // Null on the first round. Later, taking the old tree out first matters: setWidget() would
        // otherwise delete its 1,000 frames inside the timed span, while deleteLater() leaves that
        // to a later turn of the event loop.
        if (QWidget *old = scroll.takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        scroll.setWidget(content);
        scroll.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000);
        drain();
    }
    state.counters["floor_ms"] = totalMS / double(state.iterations());
}
BENCHMARK(BM_RebuildFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Hands the board rows equal to those board() gave it, so this is the cost of a scan that brings
// no news. The grouping is whatever the board was left with; after the ten flips of BM_Rebuild
// that is by flag.
void BM_ApplyScan(benchmark::State &state)
{
    QHBikeBoardViewController &view = board();
    const QHBikeFolderScan scan = scanOf(50, 100);
    double totalMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        view.applyScan(scan);
        view.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000);
        drain();
    }
    state.counters["apply_ms"] = totalMS / double(state.iterations());
    state.counters["ratio"] = totalMS / double(state.iterations()) / kGoalMS;
}
BENCHMARK(BM_ApplyScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A 10,000-row outline open in an editor over the board.
struct OpenOutline {
    // Declared first and so destroyed last: QTemporaryDir removes the directory, and the outline
    // in it, when it is destroyed.
    QTemporaryDir folder;
    QString path;
    QHDocument document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    QHEditorTextView view;

    // Goes from file to document to model to view, and each stage needs the one before it. The
    // lookup is installed last, when there is a shown view to point at.
    OpenOutline()
    {
        // Must come before the type for "bike" is looked up below, since that result is unwrapped
        // with value().
        QHBikeOutlineFiles::registerAll();
        path = folder.filePath(QStringLiteral("Big.bike"));
        QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                           "<head><meta charset=\"utf-8\"/></head>\n<body>\n<ul id=\"bigRoot\">\n";
        // Every third row also has a priority, 3,334 of the 10,000. Row 3 becomes an item with id
        // b3 and data-priority 2, row 4 one with id b4 and no priority.
        for (int r = 0; r < 10'000; ++r)
            bytes += QStringLiteral("<li id=\"b%1\" data-type=\"task\"%2><p>Task %1 of the big outline</p></li>\n")
                         .arg(r)
                         .arg(r % 3 == 0 ? QStringLiteral(" data-priority=\"2\"") : QString())
                         .toUtf8();
        bytes += "</ul>\n</body>\n</html>\n";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the big outline");
        file.close();
        document.initWithContentsOfURL(path, QHDocumentTypes::forExtension(QStringLiteral("bike")).value());
        document.undoManager()->setGroupsByEvent(false);
        model->attachToDocument(&document);
        // The view gets its model only once the presentation is complete, so that work does not
        // run into the measured rounds.
        while (model->presentationPending())
            QCoreApplication::processEvents();
        view.setDocumentModel(model);
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
        // The lambda keeps this and hands out the address of the view, so the object must outlive
        // the installed lookup.
        QHBikeBoardOpenOutlines::setLookup([this] {
            return QList<QHBikeBoardOpenOutlines::Editor> { { QHBikeTaskScanner::standardisedPath(path), &view } };
        });
    }
};

// Each round edits one row in the editor, lets the effects of that edit settle, then asks the
// board to reflect the open editors and waits for its rebuilt signal. The longest main-thread
// slice in between is the round's result.
void BM_Reflect(benchmark::State &state)
{
    QHBikeBoardViewController &view = board();
    // Made once and not deleted, which keeps the pointers held by its lookup valid.
    static OpenOutline *outline = new OpenOutline;
    int rebuilt = 0;
    QObject::connect(&view, &QHBikeBoardViewController::rebuilt, [&rebuilt] { ++rebuilt; });
    double longestMS = 0;
    int round = 0;
    for (auto _ : state) {
        // The open outline's first row reads differently each round.
        const QUuid first = outline->view.core()->paragraphs().at(0).id;
        outline->view.setBikeRowAttribute(
            QStringLiteral("data-flagged"), ++round % 2 ? QStringLiteral("red") : QStringLiteral("blue"), first);
        drain();
        // Read after drain(), so a rebuild set off by the edit itself is not mistaken for the
        // awaited one. With 3 rebuilds counted so far, the wait is for the fourth.
        const int target = rebuilt + 1;
        const QHMainThreadSlices slices;
        // Started from a timer so that the reflection runs inside a turn of the event loop, with
        // the slices already being recorded.
        QTimer::singleShot(0, &view, [&view] { view.reflectOpenEditors(); });
        until([&] { return rebuilt >= target; });
        drain();
        // Sums the longest slice of each round, so reflect_ms is a mean of maxima: 8, 10 and 12 ms
        // would give 10, and a ratio of 10 / 16 = 0.625.
        longestMS += slices.maxMs();
        state.SetIterationTime(slices.maxMs() / 1000);
    }
    // Takes the open outline away from the shared board, so later benchmarks do not find it.
    QHBikeBoardOpenOutlines::setLookup({});
    state.counters["reflect_ms"] = longestMS / double(state.iterations());
    state.counters["ratio"] = longestMS / double(state.iterations()) / kFrameMS;
}
BENCHMARK(BM_Reflect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

QHBikeCalendarPane &calendar()
{
    static QHBikeCalendarPane *made = [] {
        auto *pane = new QHBikeCalendarPane;
        pane->resize(440, 640);
        pane->show();
        drain();
        pane->setEntries(scanOf(50, 100).entries);
        drain();
        return pane;
    }();
    return *made;
}

void BM_CalendarSame(benchmark::State &state)
{
    QHBikeCalendarPane &pane = calendar();
    const QHBikeFolderScan scan = scanOf(50, 100);
    // Sets the starting rows afresh, because BM_CalendarOneChanged may have left row 0 with
    // another status. Without this the first timed call could carry a real change.
    pane.setEntries(scan.entries);
    const int before = pane.refilledCellCount();
    double totalMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        pane.setEntries(scan.entries);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["calendar_same_ms"] = totalMS / double(state.iterations());
    // The total over all iterations, where BM_CalendarOneChanged divides by them; a single refill
    // in any round shows here.
    state.counters["cells_refilled"] = pane.refilledCellCount() - before;
    state.counters["ratio"] = totalMS / double(state.iterations()) / kFrameMS;
}
BENCHMARK(BM_CalendarSame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CalendarOneChanged(benchmark::State &state)
{
    QHBikeCalendarPane &pane = calendar();
    QHBikeFolderScan scan = scanOf(50, 100);
    pane.setEntries(scan.entries);
    const int before = pane.refilledCellCount();
    double totalMS = 0;
    int round = 0;
    for (auto _ : state) {
        // Row 0 carries a due date; its status flips each round.
        scan.entries[0].status = ++round % 2 ? QStringLiteral("done") : QStringLiteral("todo");
        QElapsedTimer timer;
        timer.start();
        pane.setEntries(scan.entries);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["calendar_changed_ms"] = totalMS / double(state.iterations());
    // The refills of one round on average: 20 over 20 rounds give 1.
    state.counters["cells_refilled"] = double(pane.refilledCellCount() - before) / double(state.iterations());
}
BENCHMARK(BM_CalendarOneChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Times an empty pane, as no entries are set. A new one is made each round because the cost sought
// is that of construction and first layout.
void BM_CalendarMake(benchmark::State &state)
{
    double totalMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto *pane = new QHBikeCalendarPane;
        pane->resize(440, 640);
        pane->show();
        // Inside the timed span, so the events posted by resize() and show() are paid for here.
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000);
        // The pane has no parent, so the loop must delete it; this happens after the clock was
        // read.
        delete pane;
        drain();
    }
    state.counters["calendar_make_ms"] = totalMS / double(state.iterations());
    state.counters["ratio"] = totalMS / double(state.iterations()) / kGoalMS;
}
BENCHMARK(BM_CalendarMake)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// The benchmarks register themselves through the BENCHMARK macro, hence the empty third argument.
// The application comes from QHMainThreadSlices, whose slices BM_Reflect reads.
int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application<QApplication>());
}
