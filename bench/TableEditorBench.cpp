// The table sheet over a table of 1,000 rows and 10 columns. "Open": from making the sheet until
// its first paint, against a plain QTableView over a QStandardItemModel of the same cells made
// and painted in the same run (goal: open_to_plain at most 3). "Keystroke": one typed character
// in a cell being edited until it is painted (goal: at most 16 ms). "WriteBack": Done on an
// edited table of a note shown in the editor until the note's text holds it (goal: at most 50 ms).
// "FindKeystroke": one character typed into the find field over the same table until the sheet
// is painted (goal: at most 16 ms). "SortDates": 10,000 rows sorted by a column of dates against
// the same rows sorted by a column of text in the same run (goal: date_sort_to_text at most 3).
// "PasteRows": 20,000 tab-separated lines pasted into a cell until the sheet is painted again
// (goal: at most 1 s).

#include "bench/QHBenchEditor.h"
#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/TableEditor/QHTableEditModel.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/TableEditor/QHTableOverlayController.h"
#include "Quillhive/TableEditor/QHTableSheetTools.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

namespace {

// Both sides of the "Open" ratio are built to this size, so a change here alters the sheet and the
// plain view alike.
constexpr int kRows = 1000;
constexpr int kColumns = 10;

// Handling one event can post another, so several passes are made. The fixed count of five keeps a
// source that posts without end from holding the benchmark here.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

const QHTableData &bigTable()
{
    static const QHTableData table = [] {
        QHTableData data;
        for (int c = 0; c < kColumns; ++c)
            data.columns.append({ QStringLiteral("Column %1").arg(c + 1), QHTableData::Column::Alignment::none });
        for (int r = 0; r < kRows; ++r) {
            QStringList cells;
            // Rows 0, 7, 14 and so on up to 994 get the long text in the column titled "Column 4",
            // so row heights are not all alike. Row 7 has "r7 c2" beside its long cell.
            for (int c = 0; c < kColumns; ++c)
                cells.append(c == 3 && r % 7 == 0 ? QStringLiteral("a longer cell of row %1 that wraps in its column").arg(r)
                                                  : QStringLiteral("r%1 c%2").arg(r).arg(c));
            data.rows.append(cells);
        }
        return data;
    }();
    return table;
}

double openSheetMS()
{
    QElapsedTimer timer;
    timer.start();
    auto sheet = std::make_unique<QHTableEditorSheet>(bigTable(), nullptr);
    sheet->show();
    // show() leaves painting to the event loop, while repaint() paints before it returns, so the
    // reading below includes the first paint.
    sheet->repaint();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // The time is already taken. Destroying the sheet and draining here keeps its leftover events
    // out of the next measurement.
    sheet.reset();
    drain();
    return ms;
}

double openPlainMS()
{
    QElapsedTimer timer;
    timer.start();
    // Filling the model belongs to the timed work: 10,000 cell items and 10 header items, each
    // owned by the model once it is set.
    auto model = std::make_unique<QStandardItemModel>(kRows, kColumns);
    const QHTableData &table = bigTable();
    for (int c = 0; c < kColumns; ++c)
        model->setHorizontalHeaderItem(c, new QStandardItem(table.columns.at(c).name));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            model->setItem(r, c, new QStandardItem(table.rows.at(r).at(c)));
    }
    // setModel() does not take ownership. The view is made after the model and reset before it
    // goes, so it does not outlive the cells it shows.
    auto view = std::make_unique<QTableView>();
    view->setModel(model.get());
    view->resize(900, 650);
    view->show();
    view->repaint();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    view.reset();
    drain();
    return ms;
}

void BM_Open(benchmark::State &state)
{
    // One discarded run of each side pays the first-use costs, among them building the shared
    // table, before anything is measured.
    openSheetMS();
    openPlainMS();
    qhRunAgainstSmall(state, openSheetMS, openPlainMS);
    // The ratio can be copied only after the run has filled that counter.
    state.counters["open_to_plain"] = state.counters["ratio"];
}
BENCHMARK(BM_Open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Keystroke(benchmark::State &state)
{
    QHTableEditorSheet sheet(bigTable(), nullptr);
    sheet.show();
    drain();
    sheet.beginEditingCell(500, 3, true);
    QLineEdit *editor = sheet.cellEditor();
    if (!editor)
        qFatal("no cell editor");
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The line edit inserts the event's text, "a". sendEvent() delivers before it returns, so
        // the handlers run inside the timing and the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &release);
        sheet.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // The slowest keystroke is kept separately, because one long stall among 50 would barely
        // show in the average.
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["longest_ms"] = longest;
}
// With manual time the reported figure is what SetIterationTime() was given, in seconds: 12 ms is
// passed as 0.012. All 50 letters go into the same cell, so its text grows during the run.
BENCHMARK(BM_Keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_WriteBack(benchmark::State &state)
{
    QHTableData table = bigTable();
    const QString note = QStringLiteral("Intro\n\n") + table.toMarkdown() + QStringLiteral("\nAfter\n");
    for (auto _ : state) {
        state.PauseTiming();
        QHBenchEditor editor(note);
        QHDocumentCore *core = editor.view.core();
        QUuid tableID;
        // The note holds a single table, so the first paragraph found inside one gives the ID the
        // controller needs.
        for (const Paragraph &paragraph : core->paragraphs()) {
            if (paragraph.inTable) {
                tableID = paragraph.tableID;
                break;
            }
        }
        QHTableOverlayController *controller = QHTableOverlayController::forTextView(&editor.view);
        controller->beginEditing(tableID, &editor.view, core);
        drain();
        QHTableEditorSheet *sheet = controller->sheet();
        if (!sheet)
            qFatal("the sheet did not open");
        // No other cell, heading or surrounding paragraph contains "edited", so finding that word
        // in the note later shows that this change arrived.
        sheet->model()->setData(sheet->model()->index(10, 2), QStringLiteral("edited"));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        sheet->doneClicked();
        // Events must run for a write-back that finishes after doneClicked() returns. The 10
        // second limit ends the wait if the word does not appear, and the time spent is then
        // recorded.
        while (!editor.view.string().contains(QStringLiteral("edited")) && timer.elapsed() < 10'000)
            QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        state.counters["writeback_ms"] = ms;
    }
}
BENCHMARK(BM_WriteBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindKeystroke(benchmark::State &state)
{
    QHTableEditorSheet sheet(bigTable(), nullptr);
    sheet.show();
    sheet.showFindBar();
    drain();
    QLineEdit *field = sheet.findField();
    double longest = 0;
    int typed = 0;
    for (auto _ : state) {
        // "r1", "r12", "r123" and back: each keystroke finds again over every cell.
        const bool erase = typed % 4 == 3;
        // Four turns make a round: the field reads "r", "r1", "r12", then is emptied. With typed
        // at 6, 6 % 4 is 2, which gives the character "2".
        const QChar c = typed % 4 == 0 ? u'r' : QChar(u'0' + typed % 4);
        QElapsedTimer timer;
        timer.start();
        // Key_A stands in for letters and digits alike, since the field takes the character from
        // the event's text.
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier,
            erase ? QString() : QString(c));
        QCoreApplication::sendEvent(field, &press);
        // Backspace leaves "r1" of "r12". Clearing the rest, still inside the timing, lets the
        // next round start from an empty field.
        if (erase)
            field->clear();
        sheet.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000);
        ++typed;
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_FindKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

const QList<QStringList> &datedRows()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> made;
        const QDate start(2001, 1, 1);
        for (int r = 0; r < 10'000; ++r) {
            // 7919 shares no factor with 9000 or 10,000, so the steps scatter the rows without
            // early repeats: row 1 is 7919 days after the start, row 2 is 6838. Days repeat only
            // from row 9000 on, and each item number occurs once.
            const QDate day = start.addDays((r * 7919) % 9000);
            made.append({ day.toString(Qt::ISODate), QStringLiteral("item %1 of the list").arg((r * 7919) % 10'000) });
        }
        return made;
    }();
    return rows;
}

double sortMS(int column)
{
    QElapsedTimer timer;
    timer.start();
    // The sorted rows go to a new list and the source is const, so each call starts from the same
    // scattered order.
    const QList<QStringList> sorted = QHTableSheetTools::sortedRows(datedRows(), column, true);
    benchmark::DoNotOptimize(sorted.size());
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_SortDates(benchmark::State &state)
{
    // Only the column differs between the two sides: 30 ms for dates against 12 ms for text gives
    // 2.5.
    qhRunAgainstSmall(state, [] { return sortMS(0); }, [] { return sortMS(1); });
    state.counters["date_sort_to_text"] = state.counters["ratio"];
}
BENCHMARK(BM_SortDates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PasteRows(benchmark::State &state)
{
    QStringList lines;
    // Each line has four fields, two more than the table has columns. Row 29 becomes "row 29",
    // "87", "some text" and "2024-01-2", the day staying within 1 to 28 without a leading zero.
    for (int r = 0; r < 20'000; ++r)
        lines.append(QStringLiteral("row %1\t%2\tsome text\t2024-01-%3").arg(r).arg(r * 3).arg(r % 28 + 1));
    const QString text = lines.join(u'\n');
    for (auto _ : state) {
        state.PauseTiming();
        QHTableData small;
        small.columns = { { QStringLiteral("A"), QHTableData::Column::Alignment::none },
            { QStringLiteral("B"), QHTableData::Column::Alignment::none } };
        small.rows = { { QStringLiteral("x"), QStringLiteral("y") } };
        // A paste changes the sheet, so each iteration needs a new one holding a single row.
        auto sheet = std::make_unique<QHTableEditorSheet>(small, nullptr);
        sheet->show();
        drain();
        QGuiApplication::clipboard()->setText(text);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        // The call takes only a position, so the text must be on the clipboard beforehand. A
        // refused paste stops the program instead of being recorded as a very fast one.
        if (!sheet->pasteTabularText(1, 0))
            qFatal("the paste was not taken");
        sheet->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        state.counters["paste_ms"] = ms;
        state.PauseTiming();
        sheet.reset();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication, so one is supplied here. It keeps a reference to argc, which is
    // why the lambda takes it by reference and not as a copy that would end with the call.
    return qhRunBenchmarks(argc, argv, {}, [](int &argc, char **argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    });
}
