// The table sheet over a table of 1,000 rows and 10 columns. "Open": from making the sheet until
// its first paint, against a plain QTableView over a QStandardItemModel of the same cells made
// and painted in the same run (goal: open_to_plain at most 3). "Keystroke": one typed character
// in a cell being edited until it is painted (goal: at most 16 ms). "WriteBack": Done on an
// edited table of a note shown in the editor until the note's text holds it (goal: at most 50 ms).

#include "bench/QHBenchEditor.h"
#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/TableEditor/QHTableEditModel.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/TableEditor/QHTableOverlayController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

namespace {

constexpr int kRows = 1000;
constexpr int kColumns = 10;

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
    sheet->repaint();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sheet.reset();
    drain();
    return ms;
}

double openPlainMS()
{
    QElapsedTimer timer;
    timer.start();
    auto model = std::make_unique<QStandardItemModel>(kRows, kColumns);
    const QHTableData &table = bigTable();
    for (int c = 0; c < kColumns; ++c)
        model->setHorizontalHeaderItem(c, new QStandardItem(table.columns.at(c).name));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            model->setItem(r, c, new QStandardItem(table.rows.at(r).at(c)));
    }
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
    openSheetMS();
    openPlainMS();
    qhRunAgainstSmall(state, openSheetMS, openPlainMS);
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
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &release);
        sheet.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["longest_ms"] = longest;
}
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
        sheet->model()->setData(sheet->model()->index(10, 2), QStringLiteral("edited"));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        sheet->doneClicked();
        while (!editor.view.string().contains(QStringLiteral("edited")) && timer.elapsed() < 10'000)
            QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        state.counters["writeback_ms"] = ms;
    }
}
BENCHMARK(BM_WriteBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, [](int &argc, char **argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    });
}
